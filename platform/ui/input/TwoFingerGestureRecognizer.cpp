/*
 * Drives the gesture's state from the touch callbacks. tracking_ gates all measuring, measureMove
 * supplies each step, and until the state leaves Possible the steps only feed the hysteresis test
 * and the velocity.
 */
#include "platform/ui/input/TwoFingerGestureRecognizer.h"

namespace pf {

double TwoFingerGestureRecognizer::spread() const {
    const auto& t = touches();
    return t.size() < 2 ? 0 : distance(t[0]->windowLocation(), t[1]->windowLocation());
}

void TwoFingerGestureRecognizer::touchesBegan(const TouchList& touches, Event*) {
    // Walks from the back of the list, so of three fingers landing together the last one is
    // ignored.
    for (auto it = touches.rbegin(); it != touches.rend() && numberOfTouches() > 2; ++it) ignoreTouch(**it);
    if (tracking_ || numberOfTouches() < 2) return;
    tracking_ = true;
    startMeasuring();
    lastTime_ = touches.front()->timestamp();
}

void TwoFingerGestureRecognizer::touchesMoved(const TouchList& touches, Event*) {
    if (!tracking_) return;
    const std::optional<Step> step = measureMove();
    if (!step) return;
    const double t = touches.front()->timestamp();
    // Two moves with the same timestamp keep the earlier velocity instead of dividing by zero.
    if (t > lastTime_) velocity_ = step->change / (t - lastTime_);
    lastTime_ = t;
    if (state() != State::Possible) return setState(State::Changed);
    if (step->travelled > Hysteresis) setState(State::Began);
}

void TwoFingerGestureRecognizer::touchesEnded(const TouchList& ended, Event*) {
    // The ended touches are still counted here, hence the subtraction.
    const std::size_t remaining = numberOfTouches() - ended.size();
    if (state() != State::Possible) {
        if (remaining < 2) setState(State::Ended);
        return;
    }
    if (remaining == 0) return setState(State::Failed);
    if (remaining < 2) tracking_ = false;
}

void TwoFingerGestureRecognizer::reset() {
    tracking_ = false;
    velocity_ = 0;
}

}  // namespace pf
