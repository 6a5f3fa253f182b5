/*
 * Builds the event around an optional token, moving it in; an empty one is kept as none.
 */
#include "app/foundation/events/QVDeviceTokenReceivedEvent.h"

std::shared_ptr<QVDeviceTokenReceivedEvent> QVDeviceTokenReceivedEvent::deviceTokenReceived(
    std::optional<pf::Data> token) {
    auto event = std::make_shared<QVDeviceTokenReceivedEvent>();
    event->setDeviceToken(std::move(token));
    return event;
}
