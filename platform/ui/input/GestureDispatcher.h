#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/input/Touch.h"

namespace pf {

class Event;
class View;
class Window;

// The arbiter between touches, gesture recognizers and views, shared by the windows of the main
// thread. A window routes each new touch to a view and hands the event over; the dispatcher then
// offers the touches to the recognizers that took them, decides between recognizers that compete
// for the same touches, and passes the touches on to the views, holding back or cancelling what
// the recognizers ask it to (see GestureRecognizer).
class GestureDispatcher {
public:
    static GestureDispatcher& shared();

    // Returns the recognizers whose gesture is over, and whose touches lifted, to Possible.
    void resetFinishedRecognizers();

    // A touch that began in `view`: the enabled recognizers of the view and its superviews that
    // take it (their delegates are asked) will see it; `toView` tells whether the view's own
    // handlers receive it too.
    void beginTouch(const std::shared_ptr<Touch>& touch, const std::shared_ptr<View>& view, bool toView,
                    const std::shared_ptr<Event>& event);
    bool isTracking(const Touch& touch) const;

    // Hands the changed touches of the window in the event to their recognizers, then to their
    // views.
    void dispatch(const std::shared_ptr<Event>& event, const Window& window);

    // For recognizers.
    void transition(GestureRecognizer& recognizer, GestureRecognizerState state);
    // The recognizer stops following its touches (disabled or taken from its view): a gesture
    // under way is cancelled, a possible one fails.
    void detach(GestureRecognizer& recognizer);
    // Passes on what the recognizers no longer hold back from the views.
    void flushDelayed();

private:
    struct Delayed {
        TouchPhase phase;
        std::shared_ptr<Event> event;
    };
    struct Record {
        std::shared_ptr<Touch> touch;
        std::weak_ptr<View> view;
        bool toView = false;
        bool viewBegan = false;      // the view's touchesBegan ran
        bool viewFinished = false;   // the view saw the touch end or cancel
        bool viewCancelled = false;  // the view sees nothing more of the touch
        bool ended = false;
        std::deque<Delayed> delayed;
        std::vector<std::weak_ptr<GestureRecognizer>> recognizers;
        std::shared_ptr<Event> lastEvent;
    };
    using RecordPtr = std::shared_ptr<Record>;

    GestureDispatcher() = default;
    RecordPtr find(const Touch& touch) const;
    std::vector<std::shared_ptr<GestureRecognizer>> liveParticipants() const;
    bool holds(const Record& record, TouchPhase phase) const;
    void recognize(GestureRecognizer& recognizer, GestureRecognizerState state);
    void fail(GestureRecognizer& recognizer);
    void cancelTouchesInView(GestureRecognizer& recognizer);
    void scheduleReset();
    void forgetFinishedRecords();

    std::vector<RecordPtr> records_;
    // Recognizers that saw touches since their last reset, or wait to be recognized.
    std::vector<std::weak_ptr<GestureRecognizer>> participants_;
    bool resetScheduled_ = false;
    bool flushing_ = false;
    bool flushAgain_ = false;
};

}  // namespace pf
