/*
 * Builds button events from a key path and an action number, and describes them for display.
 */
#include "app/foundation/events/QVButtonPressedEvent.h"

#include "app/foundation/events/QVEventNames.h"

namespace {
// Position is the action value, as numbered in the enum: 2 is Toggled.
const char* const kButtonPressedEventActionNames[] = {"Selected", "Reset", "Toggled", "Deselected"};
}

// The action is stored unchecked; a value outside the table shows up only when the event is named.
std::shared_ptr<QVButtonPressedEvent> QVButtonPressedEvent::button(std::string keyPath, std::uint64_t action) {
    auto event = std::make_shared<QVButtonPressedEvent>();
    event->setKeyPath(std::move(keyPath));
    event->setAction(action);
    return event;
}

std::shared_ptr<QVButtonPressedEvent> QVButtonPressedEvent::buttonSelected(std::string keyPath) {
    return button(std::move(keyPath), Selected);
}

std::optional<std::string> QVButtonPressedEvent::actionName() const {
    return qv_eventName(kButtonPressedEventActionNames, action());
}

std::string QVButtonPressedEvent::description() const {
    // Key path "crop" with action 1 reads "crop Reset"; with action 4 it reads "crop (null)".
    return keyPath() + " " + qv_textOrNull(actionName());
}
