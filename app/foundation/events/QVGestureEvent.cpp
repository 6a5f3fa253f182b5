/*
 * Builds began and ended events for a gesture number and derives their texts from two name tables.
 * The description shows gesture and state together, while the event name shows the gesture alone.
 */
#include "app/foundation/events/QVGestureEvent.h"

#include "app/foundation/events/QVEventNames.h"

namespace {
// The gesture value is the index, so entries may not be reordered on their own: 0 is "Move Center"
// and 16, the last, "Help Drawer Pan".
const char* const kGestureEventGestureNames[] = {"Move Center",
                                     "Change Spread",
                                     "Overlay Rotation",
                                     "Overlay Scaling",
                                     "Object Translation",
                                     "Object Rotation",
                                     "Object Scaling",
                                     "Canvas Stroke",
                                     "Control Point Move",
                                     "Object Transform",
                                     "Pinch",
                                     "Pan",
                                     "Double Tap",
                                     "Value Adjust",
                                     "Color Sample",
                                     "Compare Press",
                                     "Help Drawer Pan"};
const char* const kGestureEventStateNames[] = {"Began", "Ended"};

// Both factories go through here, so a began and an ended event differ in their state only. The
// gesture number is not checked.
std::shared_ptr<QVGestureEvent> make(std::uint64_t gesture, std::uint64_t state) {
    auto event = std::make_shared<QVGestureEvent>();
    event->setGesture(gesture);
    event->setState(state);
    return event;
}
}  // namespace

std::shared_ptr<QVGestureEvent> QVGestureEvent::gestureBegan(std::uint64_t gesture) {
    return make(gesture, Began);
}

std::shared_ptr<QVGestureEvent> QVGestureEvent::gestureEnded(std::uint64_t gesture) {
    return make(gesture, Ended);
}

std::optional<std::string> QVGestureEvent::gestureName() const {
    return qv_eventName(kGestureEventGestureNames, gesture());
}

std::optional<std::string> QVGestureEvent::stateName() const {
    return qv_eventName(kGestureEventStateNames, state());
}

// Each half falls back separately: an unknown gesture that began reads "(null) Began".
std::string QVGestureEvent::description() const {
    return qv_textOrNull(gestureName()) + " " + qv_textOrNull(stateName());
}

// Leaves the state out so that the start and end of one gesture give equal text, by which a
// duration is paired. Gesture values of 17 and above all share "(null)".
std::string QVGestureEvent::eventName() const {
    return qv_textOrNull(gestureName());
}
