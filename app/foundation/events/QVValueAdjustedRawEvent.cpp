/*
 * Builds the event for a drag on a parameter and describes it.
 */
#include "app/foundation/events/QVValueAdjustedRawEvent.h"

#include "app/foundation/events/QVEventNames.h"

std::shared_ptr<QVValueAdjustedRawEvent> QVValueAdjustedRawEvent::valueOf(std::string keyPath, pf::Point adjustedBy) {
    auto event = std::make_shared<QVValueAdjustedRawEvent>();
    event->setKeyPath(std::move(keyPath));
    event->setTranslation(adjustedBy);
    return event;
}

std::string QVValueAdjustedRawEvent::description() const {
    // An offset, hence "by"; QVValueAdjustedEvent holds the value reached and says "to".
    return keyPath() + " value adjusted by " + qv_stringFromPoint(translation());
}
