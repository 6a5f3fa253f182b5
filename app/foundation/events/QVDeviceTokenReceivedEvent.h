#pragma once

#include <memory>
#include <optional>

#include "app/foundation/events/QVAppLifecycleEvent.h"

// The push device token arrived, or registration for remote notifications failed (no token).
class QVDeviceTokenReceivedEvent : public QVAppLifecycleEvent {
    PF_CLASS(QVDeviceTokenReceivedEvent, QVAppLifecycleEvent)
public:
    PF_PROPERTY(std::optional<pf::Data>, deviceToken, DeviceToken)

    static std::shared_ptr<QVDeviceTokenReceivedEvent> deviceTokenReceived(std::optional<pf::Data> token);
    // Always "device token received", whatever was set.
    std::uint64_t type() const override { return DeviceTokenReceived; }
};
