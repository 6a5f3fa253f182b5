/*
 * Creates the event from the key path of the item the slider went to.
 */
#include "app/foundation/events/QVSliderAttachedEvent.h"

std::shared_ptr<QVSliderAttachedEvent> QVSliderAttachedEvent::attachedToItem(std::string keyPath) {
    auto event = std::make_shared<QVSliderAttachedEvent>();
    event->setKeyPath(std::move(keyPath));
    return event;
}
