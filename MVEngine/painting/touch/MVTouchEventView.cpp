/*
 * Turns the platform's touch callbacks into delegate calls. Each callback first runs the base
 * view's handling; then delegateTouches sorts the touches, finds the identifier of each in a map
 * keyed by the touch's address, and converts its coalesced and predicted touches into events. The
 * map is the state the callbacks share: a begin fills it before delivering, and an end or
 * cancellation empties it only after delivering, so the delegate sees the same identifier from
 * first call to last.
 */
#include "MVEngine/painting/touch/MVTouchEventView.h"

#include <algorithm>

#include "MVKit/MVAssert.h"
#include "platform/ui/input/Event.h"

std::shared_ptr<MVTouchEventView> MVTouchEventView::viewWithFrame(
    const pf::Rect& frame, const std::shared_ptr<MVTouchEventDelegate>& delegate) {
    return std::make_shared<MVTouchEventView>(frame, delegate);
}

// Only the weak reference is kept, so the caller must own the delegate; once it is gone,
// deliveries are dropped silently.
MVTouchEventView::MVTouchEventView(const pf::Rect& frame, const std::shared_ptr<MVTouchEventDelegate>& delegate)
    : pf::View(frame), delegate_(delegate) {
    MVParameterAssert(delegate, "Provided touch event delegate must not be nil");
    // Every finger is a sequence of its own.
    setMultipleTouchEnabled(true);
}

// Const because lookups call it, which is why the map is mutable.
void MVTouchEventView::purgeExpiredEntries() const {
    std::erase_if(touchToSequenceID_, [](const auto& entry) { return entry.second.touch.expired(); });
}

std::optional<unsigned long> MVTouchEventView::sequenceIDForTouch(const pf::Touch& touch) const {
    purgeExpiredEntries();
    const auto found = touchToSequenceID_.find(&touch);
    if (found == touchToSequenceID_.end()) return std::nullopt;
    return found->second.sequenceID;
}

std::size_t MVTouchEventView::numberOfTrackedTouches() const {
    purgeExpiredEntries();
    return touchToSequenceID_.size();
}

void MVTouchEventView::touchesBegan(const pf::TouchList& touches, pf::Event* event) {
    pf::View::touchesBegan(touches, event);
    // Must precede the assertion below: a touch that vanished without an end leaves its entry
    // behind, and a new touch at the same address would trip the check.
    purgeExpiredEntries();
    for (const auto& touch : touches) {
        MVAssert(!touchToSequenceID_.count(touch.get()),
                 "Touch (%s) belonging to a starting touch event sequence should not exist in the maptable",
                 touch->description().c_str());
        touchToSequenceID_[touch.get()] = {touch, sequenceID_};
        // Numbers follow the order of the list, not of time: on a new view, touches listed with
        // timestamps 2.0 and 1.0 get 0 and 1, yet 1 is delivered first.
        ++sequenceID_;
    }
    delegateTouches(touches, event, MVTouchEventSequenceStateStart);
}

void MVTouchEventView::touchesMoved(const pf::TouchList& touches, pf::Event* event) {
    pf::View::touchesMoved(touches, event);
    delegateTouches(touches, event, MVTouchEventSequenceStateContinuation);
}

void MVTouchEventView::touchesEnded(const pf::TouchList& touches, pf::Event* event) {
    pf::View::touchesEnded(touches, event);
    delegateTouches(touches, event, MVTouchEventSequenceStateEnd);
    // Forgetting any earlier would make the lookup in delegateTouches miss, and the last events
    // would carry 0.
    forgetTouches(touches);
}

void MVTouchEventView::touchesCancelled(const pf::TouchList& touches, pf::Event* event) {
    pf::View::touchesCancelled(touches, event);
    delegateTouches(touches, event, MVTouchEventSequenceStateCancellation);
    forgetTouches(touches);
}

void MVTouchEventView::forgetTouches(const pf::TouchList& touches) {
    for (const auto& touch : touches) touchToSequenceID_.erase(touch.get());
}

// Unlike the other deliveries, all updated touches go to the delegate in one call, and an unknown
// touch is an error, since its identifier is dereferenced.
void MVTouchEventView::touchesEstimatedPropertiesUpdated(const pf::TouchList& touches) {
    MVTouchEvents events;
    for (const auto& touch : sortedTouches(touches)) {
        const auto identifier = sequenceIDForTouch(*touch);
        MVAssert(identifier.has_value(),
                 "Touch (%s) belonging to a currently occurring touch sequence should exist in the map table",
                 touch->description().c_str());
        events.push_back(MVTouchEvent::touchEventWithPropertiesOfTouch(*touch, *identifier));
    }
    if (auto delegate = delegate_.lock()) delegate->receivedUpdatesOfTouchEvents(events);
}

// Works on a copy, so the caller's list keeps its order.
pf::TouchList MVTouchEventView::sortedTouches(const pf::TouchList& touches) {
    pf::TouchList sorted = touches;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a->timestamp() < b->timestamp(); });
    return sorted;
}

// The result is never empty. Coalesced touches replace the main touch and take its identifier, as
// they have no map entries of their own.
MVTouchEvents MVTouchEventView::touchEventsForMainTouch(const std::shared_ptr<pf::Touch>& touch,
                                                        unsigned long sequenceID, const pf::Event* event) const {
    // Where the platform gives no coalesced touches for this one, the touch stands for itself.
    const pf::TouchList coalesced = event ? coalescedTouchesForTouch(*touch, *event) : pf::TouchList{};
    MVTouchEvents events;
    if (coalesced.empty()) {
        events.push_back(MVTouchEvent::touchEventWithPropertiesOfTouch(*touch, sequenceID));
        return events;
    }
    for (const auto& each : sortedTouches(coalesced))
        events.push_back(MVTouchEvent::touchEventWithPropertiesOfTouch(*each, sequenceID));
    return events;
}

MVTouchEvents MVTouchEventView::predictedTouchEventsForMainTouch(const std::shared_ptr<pf::Touch>& touch,
                                                                 unsigned long sequenceID,
                                                                 const pf::Event* event) const {
    MVTouchEvents events;
    // Without an event there is nothing to ask for predictions, and the list stays empty.
    if (!event) return events;
    for (const auto& each : sortedTouches(predictedTouchesForTouch(*touch, *event)))
        events.push_back(MVTouchEvent::touchEventWithPropertiesOfTouch(*each, sequenceID));
    return events;
}

pf::TouchList MVTouchEventView::coalescedTouchesForTouch(const pf::Touch& touch, const pf::Event& event) const {
    return event.coalescedTouchesForTouch(touch);
}

pf::TouchList MVTouchEventView::predictedTouchesForTouch(const pf::Touch& touch, const pf::Event& event) const {
    return event.predictedTouchesForTouch(touch);
}

void MVTouchEventView::delegateTouches(const pf::TouchList& touches, const pf::Event* event,
                                       MVTouchEventSequenceState state) {
    for (const auto& touch : sortedTouches(touches)) {
        // A touch the view did not see begin is reported under identifier 0.
        const unsigned long identifier = sequenceIDForTouch(*touch).value_or(0);
        const auto events = touchEventsForMainTouch(touch, identifier, event);
        const auto predicted = predictedTouchEventsForMainTouch(touch, identifier, event);
        // Locked anew for each touch, because the delegate may be released between calls; the
        // local pointer keeps it alive during its own call.
        if (auto delegate = delegate_.lock()) delegate->receivedTouchEvents(events, predicted, state);
    }
}
