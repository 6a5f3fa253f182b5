/*
 * Builds registration and receipt events, each factory filling only its own payload, and picks the
 * text by action.
 */
#include "app/foundation/events/QVPushNotificationEvent.h"

#include "app/foundation/events/QVEventNames.h"

std::shared_ptr<QVPushNotificationEvent> QVPushNotificationEvent::notificationRegistered(pf::Value settings) {
    auto event = std::make_shared<QVPushNotificationEvent>();
    event->setPushNotificationAction(Registered);
    event->setNotificationSettings(std::move(settings));
    return event;
}

std::shared_ptr<QVPushNotificationEvent> QVPushNotificationEvent::notificationReceivedWithPayloadData(
    std::optional<std::string> payload) {
    auto event = std::make_shared<QVPushNotificationEvent>();
    event->setPushNotificationAction(Received);
    event->setPayloadData(std::move(payload));
    return event;
}

// Only the field that belongs to the action is read, so payload data set on a registered event
// does not show.
std::optional<std::string> QVPushNotificationEvent::descriptionText() const {
    switch (pushNotificationAction()) {
        case Received:
            return "Push received: " + qv_textOrNull(payloadData());
        case Registered:
            // Nil settings are worded as (null) without being asked for a description.
            return "Push registered: " +
                   (notificationSettings().isNil() ? std::string("(null)") : notificationSettings().description());
        default:
            // Another action has no text here; description still returns a string because it goes
            // through qv_textOrNull.
            return std::nullopt;
    }
}

std::string QVPushNotificationEvent::description() const {
    return qv_textOrNull(descriptionText());
}
