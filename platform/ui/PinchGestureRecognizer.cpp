/*
 * Measures the distance between two touches against a baseline and turns the ratio into a scale, a
 * velocity and state changes. A second finger starts tracking and sets the baseline; moves then
 * update the scale until a finger lifts.
 */
#include "platform/ui/PinchGestureRecognizer.h"

#include <cmath>
#include <stdexcept>

namespace pf {

std::shared_ptr<PinchGestureRecognizer> PinchGestureRecognizer::make(Action action) {
    auto r = std::make_shared<PinchGestureRecognizer>();
    if (action) r->addAction(std::move(action));
    return r;
}

double PinchGestureRecognizer::spread() const {
    const auto& t = touches();
    return t.size() < 2 ? 0 : distance(t[0]->windowLocation(), t[1]->windowLocation());
}

void PinchGestureRecognizer::rebase() {
    baseSpread_ = spread();
    baseScale_ = scale_;
}

// Taking a new baseline makes later moves relative to the set value: with the fingers 150 points
// apart and the scale set to 1, a spread of 165 gives 1 * 165 / 150 = 1.1.
void PinchGestureRecognizer::setScale(double scale) {
    if (!std::isfinite(scale)) throw std::invalid_argument("A pinch's scale must be a finite number");
    scale_ = scale;
    rebase();
}

void PinchGestureRecognizer::touchesBegan(const TouchList& touches, Event*) {
    // Only the first two fingers pinch.
    for (auto it = touches.rbegin(); it != touches.rend() && numberOfTouches() > 2; ++it) ignoreTouch(**it);
    if (tracking_ || numberOfTouches() < 2) return;
    tracking_ = true;
    startSpread_ = spread();
    rebase();
    lastTime_ = touches.front()->timestamp();
}

void PinchGestureRecognizer::touchesMoved(const TouchList& touches, Event*) {
    if (!tracking_) return;
    const double d = spread();
    // Fingers that came down on one spot give no ratio until they part.
    if (!(baseSpread_ > 0)) return rebase();
    const double scale = baseScale_ * d / baseSpread_;
    const double t = touches.front()->timestamp();
    // Events with equal timestamps keep the previous velocity, which avoids dividing by zero.
    if (t > lastTime_) velocity_ = (scale - scale_) / (t - lastTime_);
    lastTime_ = t;
    scale_ = scale;
    if (state() != State::Possible) return setState(State::Changed);
    // Compared with startSpread_, which setScale leaves alone. From 100 points, 108 is still
    // Possible and 109 begins, with the scale already at 1.09.
    if (std::abs(d - startSpread_) > Hysteresis) setState(State::Began);
}

void PinchGestureRecognizer::touchesEnded(const TouchList& ended, Event*) {
    // Counts on the ended touches still being included in numberOfTouches().
    const std::size_t remaining = numberOfTouches() - ended.size();
    if (state() != State::Possible) {
        if (remaining < 2) setState(State::Ended);
        return;
    }
    if (remaining == 0) return setState(State::Failed);
    // Waits for another second finger.
    if (remaining < 2) tracking_ = false;
}

void PinchGestureRecognizer::reset() {
    tracking_ = false;
    startSpread_ = baseSpread_ = 0;
    baseScale_ = scale_ = 1;
    velocity_ = 0;
}

}  // namespace pf
