#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/foundation/models/QVJSONProcessorModule.h"
#include "app/foundation/models/QVJSONValueDemuxer.h"

// Resolves muxers: JSON objects whose "type" is "muxer", with "selectBy" naming the demuxer and
// "muxedValue" holding the alternatives. A chosen alternative that is itself a muxer is resolved
// again.
class QVJSONDemuxerProcessor : public QVJSONProcessorModule {
public:
    using Demuxers = std::map<std::string, std::shared_ptr<const QVJSONValueDemuxer>, std::less<>>;

    // The three demuxers under "device", "screenHeight" and "splitScreenMode".
    QVJSONDemuxerProcessor();
    // The map must not be empty.
    explicit QVJSONDemuxerProcessor(Demuxers demuxers);

    const Demuxers& demuxers() const { return demuxers_; }
    bool shouldProcessValue(const pf::Value& value) const override;
    // A muxer without a known "selectBy" or without "muxedValue" is an error, as is one whose
    // demuxer refuses its alternatives.
    pf::Result<pf::Value> processValue(const pf::Value& value) const override;

private:
    Demuxers demuxers_;
};
