/*
 * Measures how far the fingers' centroid has travelled since the latest finger came down and
 * settles the gesture during a move. Touch-down sets the start point and starts one timer for the
 * whole attempt; a lift or the timer running out fails it.
 */
#include "platform/ui/input/SwipeGestureRecognizer.h"

#include <cmath>
#include <stdexcept>

namespace pf {

std::shared_ptr<SwipeGestureRecognizer> SwipeGestureRecognizer::make(unsigned directions, Action action) {
    auto r = std::make_shared<SwipeGestureRecognizer>();
    r->setDirection(directions);
    if (action) r->addAction(std::move(action));
    return r;
}

void SwipeGestureRecognizer::setNumberOfTouchesRequired(int touches) {
    if (touches < 1) throw std::invalid_argument("A swipe needs at least one touch");
    touchesRequired_ = touches;
}

void SwipeGestureRecognizer::touchesBegan(const TouchList&, Event*) {
    if (numberOfTouches() > std::size_t(touchesRequired_)) return setState(State::Failed);
    // The fingers of a swipe come down together; the swipe is measured from where they were then.
    start_ = centroid();
    // Only the first touch-down starts the timer, so later fingers move the start point without
    // gaining extra time.
    if (!started_) {
        started_ = true;
        startTimer(MaximumDuration, [this] { setState(State::Failed); });
    }
}

void SwipeGestureRecognizer::touchesMoved(const TouchList&, Event*) {
    // With fewer fingers than required the centroid is not comparable with the intended start, so
    // such moves are ignored.
    if (numberOfTouches() != std::size_t(touchesRequired_)) return;
    const Point d = centroid() - start_;
    struct Way {
        SwipeDirection direction;
        double along, across;
    };
    // Window y grows downwards, hence the negated y for up.
    const Way ways[] = {{SwipeDirectionRight, d.x, d.y},
                        {SwipeDirectionLeft, -d.x, d.y},
                        {SwipeDirectionUp, -d.y, d.x},
                        {SwipeDirectionDown, d.y, d.x}};
    for (const Way& w : ways) {
        // A move of (60, 20) is a right swipe, since 20 is within 60 / 2; (60, 40) is not.
        if ((direction_ & w.direction) && w.along >= MinimumDistance && std::abs(w.across) <= w.along / 2)
            return setState(State::Recognized);
    }
    // No allowed direction matched, yet the distance is used up: (40, 40) is about 57 points and
    // fails.
    if (std::hypot(d.x, d.y) >= MinimumDistance) setState(State::Failed);
}

void SwipeGestureRecognizer::touchesEnded(const TouchList&, Event*) {
    setState(State::Failed);
}

void SwipeGestureRecognizer::reset() {
    started_ = false;
    start_ = Point{};
}

}  // namespace pf
