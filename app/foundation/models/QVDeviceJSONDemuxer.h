#pragma once

#include <memory>

#include "app/foundation/models/QVJSONValueDemuxer.h"
#include "platform/foundation/Device.h"

// Chooses by the kind of device: "iphone" on a phone, "ipad" on a pad, else "default".
class QVDeviceJSONDemuxer : public QVJSONValueDemuxer {
public:
    // The device the default injector gives (the current device when it gives none).
    QVDeviceJSONDemuxer();
    explicit QVDeviceJSONDemuxer(std::shared_ptr<pf::Device> device) : device_(std::move(device)) {}

    const std::shared_ptr<pf::Device>& device() const { return device_; }
    pf::Result<pf::Value> demuxValue(const pf::Value& muxedValue) const override;

private:
    std::shared_ptr<pf::Device> device_;
};
