/*
 * Measures a pinch as the ratio of the fingers' present distance to a base distance, times a base
 * scale. The base moves whenever the scale is set, while startSpread_ stays, so resetting the
 * scale does not disturb the distance reported for the hysteresis.
 */
#include "platform/ui/input/PinchGestureRecognizer.h"

#include <cmath>
#include <stdexcept>

namespace pf {

std::shared_ptr<PinchGestureRecognizer> PinchGestureRecognizer::make(Action action) {
    auto r = std::make_shared<PinchGestureRecognizer>();
    if (action) r->addAction(std::move(action));
    return r;
}

void PinchGestureRecognizer::rebase() {
    baseSpread_ = spread();
    baseScale_ = scale_;
}

void PinchGestureRecognizer::setScale(double scale) {
    if (!std::isfinite(scale)) throw std::invalid_argument("A pinch's scale must be a finite number");
    scale_ = scale;
    rebase();
}

void PinchGestureRecognizer::startMeasuring() {
    startSpread_ = spread();
    rebase();
}

std::optional<TwoFingerGestureRecognizer::Step> PinchGestureRecognizer::measureMove() {
    const double d = spread();
    // Fingers that came down on one spot give no ratio until they part.
    if (!(baseSpread_ > 0)) {
        rebase();
        return std::nullopt;
    }
    // From a base of 100 points at scale 1, a distance of 150 gives 1.5. After setScale(1) there,
    // 180 gives 180 / 150 = 1.2.
    const double scale = baseScale_ * d / baseSpread_;
    const double change = scale - scale_;
    scale_ = scale;
    return Step{change, std::abs(d - startSpread_)};
}

void PinchGestureRecognizer::reset() {
    TwoFingerGestureRecognizer::reset();
    startSpread_ = baseSpread_ = 0;
    baseScale_ = scale_ = 1;
}

}  // namespace pf
