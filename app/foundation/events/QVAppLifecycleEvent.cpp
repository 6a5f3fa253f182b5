/*
 * Creates life-cycle events from a number and turns that number into display text through the
 * table below.
 */
#include "app/foundation/events/QVAppLifecycleEvent.h"

#include "app/foundation/events/QVEventNames.h"

namespace {
// Indexed by the enum value, so both must keep the same order: DidReceiveMemoryWarning is 3 and
// finds the fourth name.
const char* const kAppLifecycleEventTypeNames[] = {"Did enter background",       "Will enter foreground", "Did become active",
                                  "Did receive memory warning", "Device token received", "Trait collection changed",
                                  "Did finish launching",       "Will terminate"};
}

std::shared_ptr<QVAppLifecycleEvent> QVAppLifecycleEvent::event(std::uint64_t type) {
    auto event = std::make_shared<QVAppLifecycleEvent>();
    event->setType(type);
    return event;
}

std::optional<std::string> QVAppLifecycleEvent::typeName() const {
    // Asks the virtual type(), so a subclass's fixed type determines the name; 8 or more gives
    // none.
    return qv_eventName(kAppLifecycleEventTypeNames, type());
}

std::string QVAppLifecycleEvent::description() const {
    return qv_textOrNull(typeName());
}
