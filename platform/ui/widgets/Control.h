#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/views/View.h"

namespace pf {

// The platform's control-event bits. Bits 24 to 27 are the application's own.
enum ControlEvents : std::uint32_t {
    ControlEventTouchDown = 1u << 0,
    ControlEventTouchDownRepeat = 1u << 1,
    ControlEventTouchDragInside = 1u << 2,
    ControlEventTouchDragOutside = 1u << 3,
    ControlEventTouchDragEnter = 1u << 4,
    ControlEventTouchDragExit = 1u << 5,
    ControlEventTouchUpInside = 1u << 6,
    ControlEventTouchUpOutside = 1u << 7,
    ControlEventTouchCancel = 1u << 8,
    ControlEventValueChanged = 1u << 12,
    ControlEventPrimaryActionTriggered = 1u << 13,
    ControlEventEditingDidBegin = 1u << 16,
    ControlEventEditingChanged = 1u << 17,
    ControlEventEditingDidEnd = 1u << 18,
    ControlEventEditingDidEndOnExit = 1u << 19,
    ControlEventAllTouchEvents = 0x00000FFFu,
    ControlEventAllEditingEvents = 0x000F0000u,
    ControlEventApplicationReserved = 0x0F000000u,
    ControlEventSystemReserved = 0xF0000000u,
    ControlEventAllEvents = 0xFFFFFFFFu,
};

// The platform's control-state bits.
enum ControlState : std::uint32_t {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1u << 0,
    ControlStateDisabled = 1u << 1,
    ControlStateSelected = 1u << 2,
    ControlStateFocused = 1u << 3,
    ControlStateApplication = 0x00FF0000u,
    ControlStateReserved = 0xFF000000u,
};

// A view that turns touches into control events and sends them to the actions registered for
// them (target-action). A touch that begins on the control is tracked until it ends: the control
// is highlighted while the touch is inside (its bounds widened by TouchInsideTolerance), sends
// drag events as the touch moves and touch-up-inside or touch-up-outside when it lifts. Subclasses
// refine the tracking through the four tracking members; a continueTracking that returns false
// ends the tracking at once, and the touch's later phases are then ignored. A disabled control
// ignores touches (they do not pass on to its superview either).
class Control : public View {
public:
    static constexpr double TouchInsideTolerance = 70;

    static std::shared_ptr<Control> make(const Rect& frame = Rect::zero());
    explicit Control(const Rect& frame = Rect::zero());

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    std::uint32_t state() const;

    bool isTracking() const { return tracking_; }
    // Whether the tracked touch is inside now.
    bool isTouchInside() const { return touchInside_; }

    // Target-action. An action runs for any of its events. With a target, the action runs only
    // while the target lives (the control does not keep it alive) and can be removed by target.
    using Action = std::function<void(Control& sender, Event* event)>;
    using ActionId = std::uint64_t;
    ActionId addTarget(const std::shared_ptr<Object>& target, Action action, std::uint32_t events);
    ActionId addAction(Action action, std::uint32_t events) { return addTarget(nullptr, std::move(action), events); }
    // Takes the events away from the target's actions (all targets' for a null target); an action
    // left without events goes.
    void removeTarget(const Object* target, std::uint32_t events);
    void removeAction(ActionId id);
    std::uint32_t allControlEvents() const;
    // Runs, in the order they were added, the actions registered for any of the events.
    void sendActionsForControlEvents(std::uint32_t events, Event* event = nullptr);

    // Tracking, in the control's coordinates through the touch. beginTracking decides whether the
    // touch is tracked at all; continueTracking whether tracking goes on.
    virtual bool beginTrackingWithTouch(Touch& touch, Event* event);
    virtual bool continueTrackingWithTouch(Touch& touch, Event* event);
    virtual void endTrackingWithTouch(Touch* touch, Event* event);
    virtual void cancelTrackingWithEvent(Event* event);

    void touchesBegan(const TouchList& touches, Event* event) override;
    void touchesMoved(const TouchList& touches, Event* event) override;
    void touchesEnded(const TouchList& touches, Event* event) override;
    void touchesCancelled(const TouchList& touches, Event* event) override;

protected:
    // Called after enabled, selected or highlighted changed, for subclasses that show the state.
    virtual void stateDidChange() {}

private:
    struct Registration {
        ActionId id;
        bool hasTarget;
        std::weak_ptr<Object> target;
        const Object* targetAddress;
        Action action;
        std::uint32_t events;
    };
    bool insideTolerance(const Touch& touch) const;

    std::vector<Registration> actions_;
    ActionId nextId_ = 1;
    std::shared_ptr<Touch> trackedTouch_;
    bool enabled_ = true, selected_ = false, highlighted_ = false;
    bool tracking_ = false, touchInside_ = false;
};

}  // namespace pf
