/*
 * Builds the event for a parameter's new value and formats it.
 */
#include "app/foundation/events/QVValueAdjustedEvent.h"

#include "MVKit/MVStringWithFormat.h"

std::shared_ptr<QVValueAdjustedEvent> QVValueAdjustedEvent::valueOf(std::string keyPath, double adjustedTo) {
    auto event = std::make_shared<QVValueAdjustedEvent>();
    event->setKeyPath(std::move(keyPath));
    event->setValue(adjustedTo);
    return event;
}

std::string QVValueAdjustedEvent::description() const {
    // %g keeps six significant digits, so 0.1234567 shows as 0.123457.
    return MVStringWithFormat("%s value adjusted to %g", keyPath().c_str(), value());
}
