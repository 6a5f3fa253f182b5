/*
 * Turns the phases of one tracked touch into control events and runs the actions registered for
 * them. touchesBegan picks the touch, and the later phases return early unless that same touch is
 * in their list. Each phase updates the tracking flags, asks the overridable tracking hook, sets
 * the highlight and then sends its events. Flag changes reach subclasses through stateDidChange,
 * which runs only when a value really differs.
 */
#include "platform/ui/widgets/Control.h"

#include <algorithm>

#include "platform/ui/input/Event.h"

namespace pf {

std::shared_ptr<Control> Control::make(const Rect& frame) {
    return std::make_shared<Control>(frame);
}

Control::Control(const Rect& frame) : View(frame) {}

void Control::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    stateDidChange();
}

void Control::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    stateDidChange();
}

// Combines the flags, so a disabled and selected control gives 2 | 4 = 6; normal is simply the
// absence of bits.
std::uint32_t Control::state() const {
    std::uint32_t s = ControlStateNormal;
    if (highlighted_) s |= ControlStateHighlighted;
    if (!enabled_) s |= ControlStateDisabled;
    if (selected_) s |= ControlStateSelected;
    return s;
}

Control::ActionId Control::addTarget(const std::shared_ptr<Object>& target, Action action, std::uint32_t events) {
    const ActionId id = nextId_++;
    // hasTarget is stored because an expired weak pointer looks like one that never had a target.
    // The raw address is only compared, so removeTarget still finds the entry once the weak
    // pointer has expired.
    actions_.push_back({id, target != nullptr, target, target.get(), std::move(action), events});
    return id;
}

void Control::removeTarget(const Object* target, std::uint32_t events) {
    for (auto& r : actions_)
        if (!target || (r.hasTarget && r.targetAddress == target)) r.events &= ~events;
    actions_.erase(
        std::remove_if(actions_.begin(), actions_.end(), [](const Registration& r) { return r.events == 0; }),
        actions_.end());
}

void Control::removeAction(ActionId id) {
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [&](const Registration& r) { return r.id == id; }),
                   actions_.end());
}

std::uint32_t Control::allControlEvents() const {
    std::uint32_t all = 0;
    for (const auto& r : actions_) all |= r.events;
    return all;
}

void Control::sendActionsForControlEvents(std::uint32_t events, Event* event) {
    // Actions may add or remove actions, or drop the last reference to the control.
    auto keep = weak_from_this().lock();
    // Looping over a copy means an action added meanwhile waits for the next send, and one removed
    // meanwhile still runs in this one.
    const auto registered = actions_;
    for (const auto& r : registered) {
        if (!(r.events & events) || !r.action) continue;
        std::shared_ptr<Object> target;
        if (r.hasTarget) {
            // The lock holds the target until its action returns. A dead target's action is
            // skipped but stays registered.
            target = r.target.lock();
            if (!target) continue;
        }
        r.action(*this, event);
    }
}

bool Control::beginTrackingWithTouch(Touch&, Event*) {
    return true;
}

bool Control::continueTrackingWithTouch(Touch&, Event*) {
    return true;
}

void Control::endTrackingWithTouch(Touch*, Event*) {}

void Control::cancelTrackingWithEvent(Event*) {}

bool Control::insideTolerance(const Touch& touch) const {
    const Point p = touch.locationInView(this);
    // Negative insets widen the bounds: a control 100 wide accepts touches from about -70 to 170
    // across.
    return bounds().insetBy(-TouchInsideTolerance, -TouchInsideTolerance).contains(p);
}

void Control::touchesBegan(const TouchList& touches, Event* event) {
    if (!enabled_ || tracking_ || touches.empty()) return;
    auto touch = touches.front();
    // Set before the hook so that an override already sees the touch as inside; undone if the hook
    // refuses the touch.
    touchInside_ = true;
    if (!beginTrackingWithTouch(*touch, event)) {
        touchInside_ = false;
        return;
    }
    tracking_ = true;
    trackedTouch_ = touch;
    setHighlighted(true);
    std::uint32_t events = ControlEventTouchDown;
    if (touch->tapCount() > 1) events |= ControlEventTouchDownRepeat;
    sendActionsForControlEvents(events, event);
}

void Control::touchesMoved(const TouchList& touches, Event* event) {
    if (!tracking_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
    // This copy keeps the touch alive when trackedTouch_ is reset below.
    auto touch = trackedTouch_;
    const bool wasInside = touchInside_;
    touchInside_ = insideTolerance(*touch);
    // A refusal ends tracking without sending an event, neither a drag nor a cancel.
    if (!continueTrackingWithTouch(*touch, event)) {
        tracking_ = false;
        trackedTouch_.reset();
        setHighlighted(false);
        return;
    }
    setHighlighted(touchInside_);
    std::uint32_t events = touchInside_ ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
    // The crossing bit joins the drag bit in one send, so an action registered for both runs once.
    if (touchInside_ != wasInside) events |= touchInside_ ? ControlEventTouchDragEnter : ControlEventTouchDragExit;
    sendActionsForControlEvents(events, event);
}

void Control::touchesEnded(const TouchList& touches, Event* event) {
    if (!tracking_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
    auto touch = trackedTouch_;
    touchInside_ = insideTolerance(*touch);
    // Tracking ends before the hook and the actions run, so both see isTracking() as false, and
    // the highlight is off by the time the touch-up actions run.
    tracking_ = false;
    trackedTouch_.reset();
    endTrackingWithTouch(touch.get(), event);
    setHighlighted(false);
    sendActionsForControlEvents(touchInside_ ? ControlEventTouchUpInside : ControlEventTouchUpOutside, event);
    touchInside_ = false;
}

void Control::touchesCancelled(const TouchList& touches, Event* event) {
    if (!tracking_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
    tracking_ = false;
    trackedTouch_.reset();
    cancelTrackingWithEvent(event);
    setHighlighted(false);
    touchInside_ = false;
    sendActionsForControlEvents(ControlEventTouchCancel, event);
}

}  // namespace pf
