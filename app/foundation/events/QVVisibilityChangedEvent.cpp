/*
 * Creates events for interface items shown or hidden and turns them into text. The four named
 * factories fix the state, leave the key out or pass it on, and end in screen, which fills the
 * event. Item and state numbers become words through two tables.
 */
#include "app/foundation/events/QVVisibilityChangedEvent.h"

#include "app/foundation/events/QVEventNames.h"

namespace {
// One name for each item value from 0 to 10, in enum order; item 7, PresetsUserNew, gives
// Presets.User.New.
const char* const kVisibilityChangedEventItemNames[] = {"Color Drawer", "Photo Drawer", "Help",         "Help (First Use)",
                                  "Main Menu",    "Tool Tip",     "StateBar",     "Presets.User.New",
                                  "Rating",       "Alert",        "Tutorial Mode"};
// Shown is 0 and Hidden is 1.
const char* const kVisibilityChangedEventVisibilityStateNames[] = {"Shown", "Hidden"};
}  // namespace

std::shared_ptr<QVVisibilityChangedEvent> QVVisibilityChangedEvent::screen(std::uint64_t item,
                                                                           std::optional<std::string> key,
                                                                           std::uint64_t state) {
    auto event = std::make_shared<QVVisibilityChangedEvent>();
    event->setItem(item);
    event->setKey(std::move(key));
    event->setState(state);
    return event;
}

std::shared_ptr<QVVisibilityChangedEvent> QVVisibilityChangedEvent::itemShown(std::uint64_t item) {
    // The key is absent here rather than empty, and description treats the two differently.
    return screen(item, std::nullopt, Shown);
}

std::shared_ptr<QVVisibilityChangedEvent> QVVisibilityChangedEvent::itemHidden(std::uint64_t item) {
    return screen(item, std::nullopt, Hidden);
}

std::shared_ptr<QVVisibilityChangedEvent> QVVisibilityChangedEvent::itemShown(std::uint64_t item, std::string key) {
    return screen(item, std::move(key), Shown);
}

std::shared_ptr<QVVisibilityChangedEvent> QVVisibilityChangedEvent::itemHidden(std::uint64_t item, std::string key) {
    return screen(item, std::move(key), Hidden);
}

std::optional<std::string> QVVisibilityChangedEvent::itemName() const {
    return qv_eventName(kVisibilityChangedEventItemNames, item());
}

std::optional<std::string> QVVisibilityChangedEvent::stateName() const {
    return qv_eventName(kVisibilityChangedEventVisibilityStateNames, state());
}

std::string QVVisibilityChangedEvent::description() const {
    // Tests whether a key is present, not whether it has text. Alert with key k reads "Alert k
    // Shown"; an empty key leaves two spaces in the middle.
    if (key()) return qv_textOrNull(itemName()) + " " + *key() + " " + qv_textOrNull(stateName());
    return qv_textOrNull(itemName()) + " " + qv_textOrNull(stateName());
}

std::string QVVisibilityChangedEvent::eventName() const {
    // The key is left out, so events for one item with different keys share a name.
    return qv_textOrNull(itemName());
}
