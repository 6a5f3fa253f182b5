/*
 * Decides which gesture recognizers see a touch, which of them win, and when the views hear of it.
 * beginTouch must run for a touch before dispatch, which skips touches without a record. dispatch
 * calls the recognizers, whose setState comes back through transition into recognize or fail while
 * dispatch is still running; the views are served afterwards from what those decisions left.
 * Phases held back wait in the touch's record until flushDelayed finds no recognizer holding them.
 * Finished recognizers are reset later, from the main queue.
 */
#include "platform/ui/input/GestureDispatcher.h"

#include <algorithm>

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/input/Event.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"

namespace pf {

namespace {

bool contains(const TouchList& list, const Touch* touch) {
    return std::any_of(list.begin(), list.end(), [&](const auto& t) { return t.get() == touch; });
}

// Called with sequence_ lists, which keep lifted touches: two recognizers still compete over a
// finger that has left the screen.
bool sharesTouches(const TouchList& aSequence, const TouchList& bSequence) {
    for (const auto& t : aSequence)
        if (contains(bSequence, t.get())) return true;
    return false;
}

// Ended counts too, so a recognized gesture goes on blocking its rivals until the reset puts it
// back to Possible. Cancelled and Failed block nobody.
bool isUnderWay(GestureRecognizerState s) {
    return s == GestureRecognizerState::Began || s == GestureRecognizerState::Changed ||
           s == GestureRecognizerState::Ended;
}

}  // namespace

GestureDispatcher& GestureDispatcher::shared() {
    // Never destroyed: recognizers may go away during static destruction.
    static GestureDispatcher* dispatcher = new GestureDispatcher();
    return *dispatcher;
}

GestureDispatcher::RecordPtr GestureDispatcher::find(const Touch& touch) const {
    for (const auto& r : records_)
        if (r->touch.get() == &touch) return r;
    return nullptr;
}

bool GestureDispatcher::isTracking(const Touch& touch) const {
    return find(touch) != nullptr;
}

// The shared pointers keep the recognizers alive while the caller runs delegates and actions,
// which may release them or change participants_.
std::vector<std::shared_ptr<GestureRecognizer>> GestureDispatcher::liveParticipants() const {
    std::vector<std::shared_ptr<GestureRecognizer>> live;
    for (const auto& w : participants_)
        if (auto r = w.lock()) live.push_back(r);
    return live;
}

// ---- touches ----------------------------------------------------------------------------------

void GestureDispatcher::beginTouch(const std::shared_ptr<Touch>& touch, const std::shared_ptr<View>& view, bool toView,
                                   const std::shared_ptr<Event>& event) {
    auto record = std::make_shared<Record>();
    record->touch = touch;
    record->view = view;
    record->toView = toView;
    record->lastEvent = event;
    // Going outwards from the hit view gives record->recognizers its deepest-first order, and
    // thereby the order of the calls in dispatch.
    for (View* v = view.get(); v; v = v->superview().get()) {
        const auto recognizers = v->gestureRecognizers();
        for (const auto& r : recognizers) {
            // Recognizers done with their gesture, or waiting to be recognized, take no new touches.
            const bool takes =
                r->isEnabled() && !r->pending_ &&
                (r->state_ == GestureRecognizerState::Possible || r->state_ == GestureRecognizerState::Began ||
                 r->state_ == GestureRecognizerState::Changed);
            if (!takes) continue;
            if (auto d = r->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(*r, *touch)) continue;
            // An empty sequence_ means that the recognizer is not in participants_ yet; with a
            // second finger it is already there and must not be listed twice. The reset clears
            // both.
            if (r->sequence_.empty()) participants_.push_back(r);
            r->touches_.push_back(touch);
            r->sequence_.push_back(touch);
            r->window_ = touch->window();
            record->recognizers.push_back(r);
        }
    }
    records_.push_back(record);
}

void GestureDispatcher::dispatch(const std::shared_ptr<Event>& event, const Window& window) {
    struct Change {
        RecordPtr record;
        TouchPhase phase;
    };
    // Phases are copied before any handler runs, so recognizers and views work from the same list.
    // The shared pointers keep a record alive even if a handler's call makes the dispatcher forget
    // it.
    std::vector<Change> changes;
    for (const auto& touch : event->allTouches()) {
        if (touch->window().get() != &window || touch->phase() == TouchPhase::Stationary) continue;
        if (auto record = find(*touch)) {
            record->lastEvent = event;
            changes.push_back({record, touch->phase()});
        }
    }

    // Recognizers first, deepest view first, each with its touches of the event by phase.
    std::vector<std::shared_ptr<GestureRecognizer>> order;
    for (const auto& c : changes) {
        for (const auto& w : c.record->recognizers) {
            auto r = w.lock();
            // A recognizer that dropped the touch, by ignoreTouch or detach, is left out. One that
            // follows two changed touches is listed once.
            if (r && contains(r->touches_, c.record->touch.get()) &&
                std::find(order.begin(), order.end(), r) == order.end())
                order.push_back(r);
        }
    }
    for (const auto& r : order) {
        // Indexed by the number of the TouchPhase, which must lie in 0 to 4.
        TouchList byPhase[5];
        for (const auto& c : changes)
            if (contains(r->touches_, c.record->touch.get())) byPhase[int(c.phase)].push_back(c.record->touch);
        // Checked again before each call: touchesBegan may already have recognized, failed or
        // disabled the recognizer, and then the later phases of this event are not for it.
        auto follows = [&] { return r->enabled_ && !r->pending_ && !r->isTerminal(); };
        if (!byPhase[int(TouchPhase::Began)].empty() && follows())
            r->touchesBegan(byPhase[int(TouchPhase::Began)], event.get());
        if (!byPhase[int(TouchPhase::Moved)].empty() && follows())
            r->touchesMoved(byPhase[int(TouchPhase::Moved)], event.get());
        if (!byPhase[int(TouchPhase::Ended)].empty() && follows())
            r->touchesEnded(byPhase[int(TouchPhase::Ended)], event.get());
        if (!byPhase[int(TouchPhase::Cancelled)].empty() && follows())
            r->touchesCancelled(byPhase[int(TouchPhase::Cancelled)], event.get());
        // Lifted touches leave; where they were stays the gesture's location.
        TouchList gone = byPhase[int(TouchPhase::Ended)];
        gone.insert(gone.end(), byPhase[int(TouchPhase::Cancelled)].begin(), byPhase[int(TouchPhase::Cancelled)].end());
        if (!gone.empty()) {
            // Taken before the erase, while the lifted touches still count. Fingers at (0, 0) and
            // (10, 0) that lift together leave (5, 0); after the erase centroid() would just
            // return the old value.
            r->lastLocation_ = r->centroid();
            r->touches_.erase(std::remove_if(r->touches_.begin(), r->touches_.end(),
                                             [&](const auto& t) { return contains(gone, t.get()); }),
                              r->touches_.end());
        }
    }

    // Then the views, grouped by view and phase as a touch screen reports them.
    struct Delivery {
        std::shared_ptr<View> view;
        TouchPhase phase;
        TouchList touches;
    };
    std::vector<Delivery> deliveries;
    for (const auto& c : changes) {
        Record& record = *c.record;
        // Set before the checks below, since forgetFinishedRecords needs it even for touches that
        // no view receives.
        if (c.phase == TouchPhase::Ended || c.phase == TouchPhase::Cancelled) record.ended = true;
        auto view = record.view.lock();
        if (!view || !record.toView || record.viewCancelled) continue;
        if (c.phase == TouchPhase::Cancelled) {
            // A cancellation overtakes what is queued: a held Ended is dropped, not delivered
            // first.
            record.delayed.clear();
            if (!record.viewBegan) {
                // The view never knew of the touch.
                record.viewCancelled = true;
                continue;
            }
        } else if (!record.delayed.empty() || holds(record, c.phase)) {
            // Once one phase is queued, later ones must queue behind it, or the view could see
            // Moved before Began. The event is stored too, because delivery may come after
            // dispatch has returned.
            record.delayed.push_back({c.phase, event});
            continue;
        }
        if (c.phase == TouchPhase::Began) record.viewBegan = true;
        if (c.phase == TouchPhase::Ended || c.phase == TouchPhase::Cancelled) record.viewFinished = true;
        // Two fingers that go down in one view in the same event make one touchesBegan with two
        // touches.
        auto it = std::find_if(deliveries.begin(), deliveries.end(),
                               [&](const Delivery& d) { return d.view == view && d.phase == c.phase; });
        if (it != deliveries.end())
            it->touches.push_back(record.touch);
        else
            deliveries.push_back({view, c.phase, {record.touch}});
    }
    for (auto& d : deliveries) {
        switch (d.phase) {
            case TouchPhase::Began:
                d.view->touchesBegan(d.touches, event.get());
                break;
            case TouchPhase::Moved:
                d.view->touchesMoved(d.touches, event.get());
                break;
            case TouchPhase::Ended:
                d.view->touchesEnded(d.touches, event.get());
                break;
            case TouchPhase::Cancelled:
                d.view->touchesCancelled(d.touches, event.get());
                break;
            case TouchPhase::Stationary:
                break;
        }
    }
    forgetFinishedRecords();
    scheduleReset();
}

// Only a recognizer that is Possible holds a touch back, and a pending one still is.
// delaysTouchesBegan_ holds every phase; with the default flags just Ended waits, and the view
// sees Began and Moved at once.
bool GestureDispatcher::holds(const Record& record, TouchPhase phase) const {
    for (const auto& w : record.recognizers) {
        auto r = w.lock();
        if (!r || !r->enabled_ || r->state_ != GestureRecognizerState::Possible) continue;
        if (!contains(r->sequence_, record.touch.get())) continue;
        if (r->delaysTouchesBegan_) return true;
        if (phase == TouchPhase::Ended && r->delaysTouchesEnded_) return true;
    }
    return false;
}

void GestureDispatcher::flushDelayed() {
    // The view handlers called below can lead back here, for instance through setEnabled. Such a
    // nested call just asks for another pass, which keeps each touch's phases in order.
    if (flushing_) {
        flushAgain_ = true;
        return;
    }
    flushing_ = true;
    do {
        flushAgain_ = false;
        const auto records = records_;
        for (const auto& record : records) {
            // Asked anew for each queued phase: a recognizer that delays only ends lets Began and
            // Moved go and stops at Ended.
            while (!record->delayed.empty() && !record->viewCancelled &&
                   !holds(*record, record->delayed.front().phase)) {
                // Copied and removed before the handler runs, since a handler that leads to
                // cancelTouchesInView clears the queue.
                const Delayed d = record->delayed.front();
                record->delayed.pop_front();
                auto view = record->view.lock();
                // The queue of a view that is gone is still emptied, otherwise
                // forgetFinishedRecords would keep the record.
                if (!view) continue;
                const TouchList touches{record->touch};
                switch (d.phase) {
                    case TouchPhase::Began:
                        record->viewBegan = true;
                        view->touchesBegan(touches, d.event.get());
                        break;
                    case TouchPhase::Moved:
                        view->touchesMoved(touches, d.event.get());
                        break;
                    case TouchPhase::Ended:
                        record->viewFinished = true;
                        view->touchesEnded(touches, d.event.get());
                        break;
                    default:
                        break;
                }
            }
            if (record->viewCancelled) record->delayed.clear();
        }
    } while (flushAgain_);
    flushing_ = false;
    forgetFinishedRecords();
}

void GestureDispatcher::cancelTouchesInView(GestureRecognizer& recognizer) {
    struct Cancellation {
        std::shared_ptr<View> view;
        TouchList touches;
        std::shared_ptr<Event> event;
    };
    std::vector<Cancellation> cancellations;
    // sequence_ rather than touches_, so that lifted touches are covered. When a double tap is
    // recognized, the first tap's Ended may still be queued: the view then gets touchesCancelled
    // instead of touchesEnded.
    for (const auto& touch : recognizer.sequence_) {
        auto record = find(*touch);
        if (!record || !record->toView || record->viewCancelled) continue;
        record->viewCancelled = true;
        record->delayed.clear();
        // A view that heard nothing of the touch, or already saw it finish, gets no cancellation.
        if (!record->viewBegan || record->viewFinished) continue;
        record->viewFinished = true;
        auto view = record->view.lock();
        if (!view) continue;
        auto it = std::find_if(cancellations.begin(), cancellations.end(),
                               [&](const Cancellation& c) { return c.view == view; });
        if (it != cancellations.end())
            it->touches.push_back(touch);
        else
            cancellations.push_back({view, {touch}, record->lastEvent});
    }
    // Called once all the flags are set, because a handler may come back into the dispatcher and
    // change the records.
    for (auto& c : cancellations) c.view->touchesCancelled(c.touches, c.event.get());
}

// ---- state machine ----------------------------------------------------------------------------

void GestureDispatcher::transition(GestureRecognizer& r, GestureRecognizerState state) {
    using S = GestureRecognizerState;
    auto keep = r.shared_from_this();
    const S current = r.state_;
    switch (state) {
        case S::Possible:
            // Only a reset returns a recognizer to Possible.
            return;
        case S::Began:
        case S::Ended:
            if (current == S::Possible) {
                // Leaving Possible has to be won in recognize. While a recognition is pending,
                // further requests are ignored and the state first asked for stays.
                if (!r.pending_) recognize(r, state);
            } else if (state == S::Ended && (current == S::Began || current == S::Changed)) {
                r.state_ = S::Ended;
                r.sendActions();
                flushDelayed();
                scheduleReset();
            }
            return;
        case S::Changed:
            if (current == S::Began || current == S::Changed) {
                r.state_ = S::Changed;
                r.sendActions();
            }
            return;
        case S::Cancelled:
            if (current == S::Began || current == S::Changed) {
                r.state_ = S::Cancelled;
                r.sendActions();
                flushDelayed();
                scheduleReset();
            } else if (current == S::Possible) {
                // Nothing was recognized yet, so it ends as Failed and no action runs.
                fail(r);
            }
            return;
        case S::Failed:
            fail(r);
            return;
    }
}

void GestureDispatcher::recognize(GestureRecognizer& r, GestureRecognizerState state) {
    using S = GestureRecognizerState;
    const auto participants = liveParticipants();
    auto participates = [&](const GestureRecognizer& other) {
        return std::any_of(participants.begin(), participants.end(), [&](const auto& p) { return p.get() == &other; });
    };
    // Recognizers to wait for: one not involved in these touches counts as failed.
    for (const auto& w : r.requiredToFail_) {
        auto other = w.lock();
        if (!other || !participates(*other) || other->state_ == S::Failed) continue;
        // Say a single tap requires a double tap to fail. While the double tap is Possible, the
        // single tap stores Ended in pending_ and stays Possible; when the double tap fails,
        // fail() calls here again. If the double tap was recognized instead, the single tap fails.
        if (other->state_ == S::Possible) {
            r.pending_ = state;
            return;
        }
        fail(r);
        return;
    }
    r.pending_.reset();
    if (!r.enabled_) return fail(r);
    if (auto d = r.delegate(); d && !d->gestureRecognizerShouldBegin(r)) return fail(r);
    // A rival already under way wins over this recognizer, unless a delegate allows both.
    for (const auto& other : participants) {
        if (other.get() == &r || !isUnderWay(other->state_)) continue;
        if (sharesTouches(r.sequence_, other->sequence_) && !GestureRecognizer::canRecognizeSimultaneously(r, *other))
            return fail(r);
    }
    // Set before any other recognizer fails: a failure below can release a waiting recognizer into
    // its own recognize call, which has to find this one under way.
    r.state_ = state;
    r.cancelTimer();
    // Before the others fail, so that what they held back for the view is dropped, not delivered.
    if (r.cancelsTouchesInView_) cancelTouchesInView(r);
    // The state is read afresh on each turn, as failing one recognizer may already have changed
    // the next.
    for (const auto& other : participants) {
        if (other.get() == &r || other->state_ != S::Possible) continue;
        const bool waitsForThis = std::any_of(other->requiredToFail_.begin(), other->requiredToFail_.end(),
                                              [&](const auto& w) { return w.lock().get() == &r; });
        if (waitsForThis ||
            (sharesTouches(r.sequence_, other->sequence_) && !GestureRecognizer::canRecognizeSimultaneously(r, *other)))
            fail(*other);
    }
    r.sendActions();
    flushDelayed();
    scheduleReset();
}

void GestureDispatcher::fail(GestureRecognizer& r) {
    using S = GestureRecognizerState;
    if (r.state_ != S::Possible) return;
    auto keep = r.shared_from_this();
    r.pending_.reset();
    r.state_ = S::Failed;
    r.cancelTimer();
    // Those that waited for this one may go now.
    for (const auto& other : liveParticipants()) {
        if (!other->pending_) continue;
        const bool waits = std::any_of(other->requiredToFail_.begin(), other->requiredToFail_.end(),
                                       [&](const auto& w) { return w.lock().get() == &r; });
        if (!waits) continue;
        // Copied before the reset. recognize starts its checks over and may set pending_ again if
        // another required recognizer is still Possible.
        const S wanted = *other->pending_;
        other->pending_.reset();
        recognize(*other, wanted);
    }
    flushDelayed();
    scheduleReset();
}

// An idle recognizer, Possible with an empty sequence_, keeps its state. Otherwise sequence_ stays
// filled, so it remains a participant until the reset; touches_ is emptied, so that reset need not
// wait for the fingers to lift.
void GestureDispatcher::detach(GestureRecognizer& r) {
    using S = GestureRecognizerState;
    auto keep = r.shared_from_this();
    if (r.state_ == S::Began || r.state_ == S::Changed) {
        r.state_ = S::Cancelled;
        r.sendActions();
    } else if (r.state_ == S::Possible && !r.sequence_.empty()) {
        fail(r);
    }
    r.cancelTimer();
    if (!r.touches_.empty()) r.lastLocation_ = r.centroid();
    r.touches_.clear();
    flushDelayed();
    scheduleReset();
}

// ---- housekeeping -----------------------------------------------------------------------------

void GestureDispatcher::scheduleReset() {
    // Several endings in one event share one reset. It is queued rather than run here, so that
    // code still on the stack, such as a subclass after setState, can read the final state.
    if (resetScheduled_) return;
    resetScheduled_ = true;
    DispatchQueue::main()->async([] {
        GestureDispatcher& d = shared();
        // Cleared first, so that a gesture ending during the reset can schedule another round.
        d.resetScheduled_ = false;
        d.resetFinishedRecognizers();
    });
}

void GestureDispatcher::resetFinishedRecognizers() {
    const auto participants = liveParticipants();
    std::vector<std::shared_ptr<GestureRecognizer>> done;
    // A finished recognizer with a finger still down waits; the dispatch that sees the finger lift
    // schedules another reset.
    for (const auto& r : participants)
        if (r->isTerminal() && r->touches_.empty()) done.push_back(r);
    participants_.erase(std::remove_if(participants_.begin(), participants_.end(),
                                       [&](const auto& w) {
                                           auto r = w.lock();
                                           return !r || std::find(done.begin(), done.end(), r) != done.end();
                                       }),
                        participants_.end());
    for (const auto& r : done) r->resetToPossible();
    if (!done.empty()) flushDelayed();
}

void GestureDispatcher::forgetFinishedRecords() {
    const auto participants = liveParticipants();
    records_.erase(std::remove_if(records_.begin(), records_.end(),
                                  [&](const RecordPtr& record) {
                                      if (!record->touch->window()) return true;
                                      if (!record->ended || !record->delayed.empty()) return false;
                                      // The record must outlast a lifted touch while a recognizer
                                      // remembers it, because cancelTouchesInView finds the view
                                      // through the record.
                                      return std::none_of(participants.begin(), participants.end(), [&](const auto& r) {
                                          return contains(r->sequence_, record->touch.get());
                                      });
                                  }),
                   records_.end());
}

}  // namespace pf
