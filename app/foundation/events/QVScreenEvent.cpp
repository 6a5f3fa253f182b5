/*
 * Creates screen events under a key chosen by the caller and describes them. The named factories
 * pick the state and hand over to screen, which fills the event.
 */
#include "app/foundation/events/QVScreenEvent.h"

#include "app/foundation/events/QVEventNames.h"

namespace {
// The order follows the state numbers 0 to 3.
const char* const kScreenEventStateNames[] = {"Started", "Accepted", "Accepted Without Changes", "Discarded"};
}

std::shared_ptr<QVScreenEvent> QVScreenEvent::screen(std::string key, std::uint64_t state) {
    auto event = std::make_shared<QVScreenEvent>();
    event->setKey(std::move(key));
    event->setState(state);
    return event;
}

std::shared_ptr<QVScreenEvent> QVScreenEvent::screenStarted(std::string key) {
    return screen(std::move(key), Started);
}

std::shared_ptr<QVScreenEvent> QVScreenEvent::screenAccepted(std::string key, bool withChanges) {
    // True gives state 1 and false state 2, which differ in their text but are both endings for
    // isStart.
    return screen(std::move(key), withChanges ? Accepted : AcceptedWithoutChanges);
}

std::shared_ptr<QVScreenEvent> QVScreenEvent::screenDiscarded(std::string key) {
    return screen(std::move(key), Discarded);
}

std::optional<std::string> QVScreenEvent::stateName() const {
    return qv_eventName(kScreenEventStateNames, state());
}

std::string QVScreenEvent::description() const {
    return key() + " " + qv_textOrNull(stateName());
}
