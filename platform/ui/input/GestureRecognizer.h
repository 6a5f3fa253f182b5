#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Point.h"
#include "platform/runtime/Object.h"
#include "platform/ui/input/Touch.h"

namespace pf {

class Event;
class GestureDispatcher;
class GestureRecognizer;
class Timer;
class View;
class Window;

// The platform's values. A discrete gesture (a tap, a swipe) goes from Possible straight to
// Recognized; a continuous one (a pan, a pinch) through Began and Changed to Ended or Cancelled.
enum class GestureRecognizerState {
    Possible = 0,
    Began = 1,
    Changed = 2,
    Ended = 3,
    Cancelled = 4,
    Failed = 5,
    Recognized = Ended,
};

// What an owner may decide about a recognizer (every answer has a default).
class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    // Asked when the recognizer would leave Possible; false makes it fail.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    // Whether the two may be recognized over the same touches at once; either delegate may allow it.
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) {
        return false;
    }
    // Asked before the recognizer sees a new touch; false keeps the touch from it.
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, Touch&) { return true; }
};

// Turns the touches that begin in its view (or the view's subviews) into a gesture, and calls its
// actions as the gesture's state moves: at Began, Changed, Ended (Recognized) and Cancelled.
//
// The window offers each touch first to the recognizers of the hit view and its superviews
// (deepest first), then to the hit view. Recognizers that see a touch in common exclude each
// other: once one begins (or is recognized), the others that are still possible fail, and one
// cannot begin while another is under way, unless a delegate allows both. A recognizer that must
// wait for another to fail (requireGestureRecognizerToFail) holds its recognition back until that
// one fails, and fails when that one is recognized.
//
// Towards the view, a recognizer that begins cancels the view's touches (cancelsTouchesInView),
// may hold back the touches' beginnings until it has failed (delaysTouchesBegan, off by default)
// and holds back their ends while it may still be recognized (delaysTouchesEnded, on by default),
// so that a view does not act on a tap that turns out to be part of a double tap.
//
// Recognizers are reset to Possible once their gesture is over and their touches have lifted.
// Disabling one cancels (or fails) a gesture in progress and ignores its touches. Timing (tap
// intervals, press durations) runs on the shared clock, in timers of the main run loop that fire
// while a touch is tracked too. Main thread only.
class GestureRecognizer : public Object {
public:
    using State = GestureRecognizerState;
    using Action = std::function<void(GestureRecognizer&)>;
    using ActionId = std::uint64_t;

    GestureRecognizer();
    ~GestureRecognizer() override;

    // Target-action: with a target, the action runs only while the target lives (the recognizer
    // does not keep it alive) and can be removed by target.
    ActionId addTarget(const std::shared_ptr<Object>& target, Action action);
    ActionId addAction(Action action) { return addTarget(nullptr, std::move(action)); }
    void removeTarget(const Object* target);
    void removeAction(ActionId id);

    State state() const { return state_; }
    // The view the recognizer is attached to.
    std::shared_ptr<View> view() const;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }

    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    // Turning a delay off lets what it held back reach the view at once.
    bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
    void setDelaysTouchesBegan(bool delays);
    bool delaysTouchesEnded() const { return delaysTouchesEnded_; }
    void setDelaysTouchesEnded(bool delays);

    // This recognizer is recognized only once `other` has failed.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

    // The centroid of the touches being tracked, in the view's coordinates (a null view gives
    // window coordinates); after the touches lifted, where they were last.
    Point locationInView(const View* view) const;
    std::size_t numberOfTouches() const { return touches_.size(); }
    Point locationOfTouch(std::size_t index, const View* view) const;

    // Whether the two may be under way together, by either delegate's answer.
    static bool canRecognizeSimultaneously(GestureRecognizer& a, GestureRecognizer& b);

protected:
    // Subclasses follow the touches that reach them here (the base records nothing to call).
    virtual void touchesBegan(const TouchList&, Event*) {}
    virtual void touchesMoved(const TouchList&, Event*) {}
    virtual void touchesEnded(const TouchList&, Event*) {}
    // The system took the touches away: a gesture under way is cancelled, one that was not yet
    // recognized fails.
    virtual void touchesCancelled(const TouchList& touches, Event* event);
    // Back to Possible: subclasses forget their gesture.
    virtual void reset() {}

    // Moves the state machine. Leaving Possible may be refused (a delegate, a recognizer under way
    // or one to wait for); the recognizer then fails or waits, which state() tells.
    void setState(State state);

    // The touches being tracked, in the order they began.
    const TouchList& touches() const { return touches_; }
    // The centroid of the tracked touches in window coordinates (where they were last, once
    // they lifted), and the window of the touches.
    Point centroid() const;
    std::shared_ptr<Window> touchWindow() const { return window_.lock(); }

    // A one-shot timer on the shared clock (one per recognizer; starting another replaces it).
    void startTimer(double seconds, std::function<void()> fired);
    void cancelTimer();

    // Stops following one touch (a finger beyond those the gesture uses).
    void ignoreTouch(const Touch& touch);

private:
    friend class GestureDispatcher;
    friend class View;
    struct Registration {
        ActionId id;
        bool hasTarget;
        std::weak_ptr<Object> target;
        const Object* targetAddress;
        Action action;
    };
    void sendActions();
    void resetToPossible();
    bool isTerminal() const;

    State state_ = State::Possible;
    // A recognition held back until the recognizers it waits for have failed.
    std::optional<State> pending_;
    // Set by the view, which clears it as it goes (it may be attached while being made).
    View* view_ = nullptr;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<Registration> actions_;
    ActionId nextId_ = 1;
    std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
    TouchList touches_;
    // Every touch seen since the last reset (recognizers that shared one exclude each other).
    TouchList sequence_;
    Point lastLocation_;
    std::weak_ptr<Window> window_;
    std::shared_ptr<Timer> timer_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool delaysTouchesBegan_ = false;
    bool delaysTouchesEnded_ = true;
};

}  // namespace pf
