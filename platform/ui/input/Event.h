#pragma once

#include <memory>

#include "platform/runtime/Object.h"
#include "platform/ui/input/Touch.h"

namespace pf {

// The platform's values.
enum class EventType { Touches = 0, Motion = 1, RemoteControl = 2, Presses = 3 };

// A change of the fingers on a window: every touch that is down (the changed ones in phases
// other than Stationary) at the moment of the change.
class Event : public Object {
public:
    Event(double timestamp, TouchList touches) : timestamp_(timestamp), touches_(std::move(touches)) {}

    EventType type() const { return EventType::Touches; }
    double timestamp() const { return timestamp_; }
    const TouchList& allTouches() const { return touches_; }
    TouchList touchesForView(const View* view) const;
    TouchList touchesForWindow(const Window* window) const;
    // Intermediate and predicted touches are not recorded by this platform: both are empty.
    TouchList coalescedTouchesForTouch(const Touch&) const { return {}; }
    TouchList predictedTouchesForTouch(const Touch&) const { return {}; }

private:
    double timestamp_;
    TouchList touches_;
};

}  // namespace pf
