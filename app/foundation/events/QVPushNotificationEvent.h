#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/ClassDescription.h"

// Push notifications: the user-notification settings registered, or a notification received.
class QVPushNotificationEvent : public pf::Object {
    PF_CLASS(QVPushNotificationEvent, pf::Object)
public:
    enum : std::uint64_t { Registered = 0, Received = 1 };

    PF_PROPERTY(std::uint64_t, pushNotificationAction, PushNotificationAction, 0)
    // The registered settings (action 0), as the platform describes them.
    PF_PROPERTY(pf::Value, notificationSettings, NotificationSettings)
    // A text standing for the received payload (action 1).
    PF_PROPERTY(std::optional<std::string>, payloadData, PayloadData)

    static std::shared_ptr<QVPushNotificationEvent> notificationRegistered(pf::Value settings);
    static std::shared_ptr<QVPushNotificationEvent> notificationReceivedWithPayloadData(
        std::optional<std::string> payload);

    // None for an action other than 0 or 1.
    std::optional<std::string> descriptionText() const;
    std::string description() const override;
};
