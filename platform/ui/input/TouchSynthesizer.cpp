/*
 * Keeps the touches that are down by finger number and turns each call into window events. Public
 * calls change the touches first, then send() gathers all held fingers into one event; lifts and
 * cancels share finish(), which removes the fingers afterwards. A lone lift is remembered so that
 * the next touch-down can work out its tap count. The window is held weakly, and once it is gone
 * the bookkeeping goes on without events.
 */
#include "platform/ui/input/TouchSynthesizer.h"

#include <algorithm>

#include "platform/ui/input/Event.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Window.h"

namespace pf {

TouchSynthesizer::TouchSynthesizer(std::shared_ptr<Window> window) : window_(window) {}

std::shared_ptr<Touch> TouchSynthesizer::touch(int finger) const {
    auto it = down_.find(finger);
    return it == down_.end() ? nullptr : it->second;
}

double TouchSynthesizer::now() const {
    return eventTime_.value_or(RenderServer::shared().now());
}

int TouchSynthesizer::nextTapCount(Point location, double now) {
    // After a first tap ending at 2.0 s at (100, 100), a finger at 2.3 s at (110, 100) is 0.3 s
    // and 10 points away, so it gets count 2. This only reads the record; finish() writes it.
    const bool continues = lastTapLocation_ && now - lastTapTime_ <= MultiTapInterval &&
                           distance(*lastTapLocation_, location) <= MultiTapDistance;
    return continues ? lastTapCount_ + 1 : 1;
}

void TouchSynthesizer::send(const std::vector<std::shared_ptr<Touch>>& changed) {
    auto window = window_.lock();
    if (!window) return;
    const double now = this->now();
    TouchList all;
    for (auto& [finger, t] : down_) {
        // Fingers outside this change must not repeat their last phase, or an old Began or Moved
        // would be seen twice.
        if (std::find(changed.begin(), changed.end(), t) == changed.end()) t->markStationary();
        all.push_back(t);
    }
    for (const auto& t : changed)
        if (std::find(all.begin(), all.end(), t) == all.end()) all.push_back(t);
    auto event = std::make_shared<Event>(now, all);
    window->sendEvent(event);
}

std::shared_ptr<Touch> TouchSynthesizer::touchDown(int finger, Point location, double radius, double radiusTolerance) {
    // The implied lift is a full event and is recorded as a tap, so coming down again nearby
    // counts one higher.
    if (isDown(finger)) touchUp(finger);
    const double now = this->now();
    auto t =
        std::make_shared<Touch>(window_.lock(), location, now, nextTapCount(location, now), radius, radiusTolerance);
    down_[finger] = t;
    changedInFrame_.insert(finger);
    send({t});
    return t;
}

TouchList TouchSynthesizer::touchesDown(const std::vector<std::pair<int, Point>>& fingers) {
    // All lifts go out before any new touch is made, so the new fingers arrive together in a
    // single event.
    for (const auto& [finger, location] : fingers)
        if (isDown(finger)) touchUp(finger);
    const double now = this->now();
    TouchList made;
    for (const auto& [finger, location] : fingers) {
        // Fingers landing together do not continue a multi-tap, so the count is fixed at 1.
        auto t = std::make_shared<Touch>(window_.lock(), location, now, 1, DefaultRadius, DefaultRadiusTolerance);
        down_[finger] = t;
        changedInFrame_.insert(finger);
        made.push_back(t);
    }
    send(made);
    return made;
}

void TouchSynthesizer::touchMove(int finger, Point location) {
    touchesMove({{finger, location}});
}

void TouchSynthesizer::touchesMove(const std::vector<std::pair<int, Point>>& fingers) {
    const double now = this->now();
    TouchList moved;
    for (const auto& [finger, location] : fingers) {
        auto t = touch(finger);
        if (!t) continue;
        t->update(TouchPhase::Moved, location, now);
        // Marks the finger as active so that endInputFrame() leaves its Moved phase in place for
        // this frame.
        changedInFrame_.insert(finger);
        moved.push_back(t);
    }
    if (!moved.empty()) send(moved);
}

void TouchSynthesizer::finish(const std::vector<int>& fingers, TouchPhase phase, std::optional<Point> location) {
    const double now = this->now();
    TouchList ended;
    for (int finger : fingers) {
        auto t = touch(finger);
        if (!t) continue;
        // Without a given location the touch ends where it is, and its previous location becomes
        // equal to it.
        t->update(phase, location.value_or(t->windowLocation()), now);
        ended.push_back(t);
    }
    if (ended.empty()) return;
    // Lifted fingers still belong to this event, then leave.
    send(ended);
    // Erased only after sending, because send() builds the event from down_.
    for (int finger : fingers) down_.erase(finger);
    // Cancelled touches and fingers lifted together leave the earlier tap record as it was.
    if (phase == TouchPhase::Ended && ended.size() == 1) {
        lastTapLocation_ = ended.front()->windowLocation();
        lastTapTime_ = now;
        lastTapCount_ = ended.front()->tapCount();
    }
}

void TouchSynthesizer::touchUp(int finger, std::optional<Point> location) {
    finish({finger}, TouchPhase::Ended, location);
}

void TouchSynthesizer::touchesUp(const std::vector<int>& fingers) {
    finish(fingers, TouchPhase::Ended, std::nullopt);
}

void TouchSynthesizer::cancel(int finger) {
    finish({finger}, TouchPhase::Cancelled, std::nullopt);
}

void TouchSynthesizer::cancelAll() {
    // The numbers are copied out first because finish() erases from down_.
    std::vector<int> fingers;
    for (const auto& [finger, t] : down_) fingers.push_back(finger);
    finish(fingers, TouchPhase::Cancelled, std::nullopt);
}

void TouchSynthesizer::endInputFrame() {
    for (auto& [finger, t] : down_)
        if (!changedInFrame_.count(finger)) t->markStationary();
    // Cleared for the next frame: a finger that moved in this one reads as stationary after the
    // next if it stays still.
    changedInFrame_.clear();
}

void TouchSynthesizer::tap(Point location) {
    // One fixed number serves every call, so it must not be used for a finger held down elsewhere.
    // Two quick calls at the same point give tap counts 1 and 2.
    constexpr int kTapFinger = -1000;
    touchDown(kTapFinger, location);
    touchUp(kTapFinger);
}

}  // namespace pf
