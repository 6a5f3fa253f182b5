/*
 * Recognizes fingers held down in place. touchesBegan() notes where each finger landed and, once
 * enough are down, starts a timer that moves the state from Possible to Began. Until then too many
 * fingers, too much movement or a lift fails the gesture; afterwards moves report Changed and a
 * lift Ended.
 */
#include "platform/ui/input/LongPressGestureRecognizer.h"

#include <cmath>
#include <stdexcept>

namespace pf {

std::shared_ptr<LongPressGestureRecognizer> LongPressGestureRecognizer::make(Action action) {
    auto r = std::make_shared<LongPressGestureRecognizer>();
    if (action) r->addAction(std::move(action));
    return r;
}

void LongPressGestureRecognizer::setMinimumPressDuration(double seconds) {
    // The negated comparison also turns away NaN, which compares false with everything.
    if (!(seconds >= 0) || !std::isfinite(seconds))
        throw std::invalid_argument("A long press's minimum duration must be a finite number of seconds, 0 or more");
    minimumPressDuration_ = seconds;
}

void LongPressGestureRecognizer::setAllowableMovement(double points) {
    // Infinity passes, and then no movement fails the press; NaN does not.
    if (!(points >= 0)) throw std::invalid_argument("A long press's allowable movement must be 0 or more");
    allowableMovement_ = points;
}

void LongPressGestureRecognizer::setNumberOfTouchesRequired(int touches) {
    if (touches < 1) throw std::invalid_argument("A long press needs at least one touch");
    touchesRequired_ = touches;
}

void LongPressGestureRecognizer::touchesBegan(const TouchList& touches, Event*) {
    for (const auto& t : touches) starts_[t.get()] = t->windowLocation();
    if (state() != State::Possible) {
        // Fingers beyond those of the press under way are not part of it.
        for (const auto& t : touches) ignoreTouch(*t);
        return;
    }
    if (numberOfTouches() > std::size_t(touchesRequired_)) return setState(State::Failed);
    // With two touches required, the first finger alone starts no timer.
    if (numberOfTouches() == std::size_t(touchesRequired_)) {
        startTimer(minimumPressDuration_, [this] {
            if (state() == State::Possible && numberOfTouches() == std::size_t(touchesRequired_))
                setState(State::Began);
        });
    }
}

void LongPressGestureRecognizer::touchesMoved(const TouchList& touches, Event*) {
    if (state() != State::Possible) return setState(State::Changed);
    for (const auto& t : touches) {
        // Measured in a straight line from the landing point, not along the path: at 10 points,
        // moving 6 out and 6 back is still a press.
        auto it = starts_.find(t.get());
        if (it != starts_.end() && distance(t->windowLocation(), it->second) > allowableMovement_)
            return setState(State::Failed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchList&, Event*) {
    // The first lift decides, even if other fingers stay down.
    setState(state() == State::Possible ? State::Failed : State::Ended);
}

void LongPressGestureRecognizer::reset() {
    // The keys are bare pointers to touches, so no entry may be carried into the next gesture.
    starts_.clear();
}

}  // namespace pf
