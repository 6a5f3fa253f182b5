/*
 * Measures a rotation by adding up the small turns of the line between two fingers from event to
 * event, which lets the total pass a full turn.
 */
#include "platform/ui/input/RotationGestureRecognizer.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace pf {

std::shared_ptr<RotationGestureRecognizer> RotationGestureRecognizer::make(Action action) {
    auto r = std::make_shared<RotationGestureRecognizer>();
    if (action) r->addAction(std::move(action));
    return r;
}

// Needs two touches. Window y grows downwards, so a growing angle is clockwise on screen.
double RotationGestureRecognizer::angle() const {
    const auto& t = touches();
    const Point d = t[1]->windowLocation() - t[0]->windowLocation();
    return std::atan2(d.y, d.x);
}

void RotationGestureRecognizer::setRotation(double radians) {
    if (!std::isfinite(radians)) throw std::invalid_argument("A rotation must be a finite number of radians");
    rotation_ = radians;
}

void RotationGestureRecognizer::startMeasuring() {
    lastAngle_ = angle();
    turned_ = 0;
}

// Going from 3.1 to -3.1 radians is a difference of -6.2, which the remainder turns into a step of
// about +0.08.
std::optional<TwoFingerGestureRecognizer::Step> RotationGestureRecognizer::measureMove() {
    const double a = angle();
    // The step the shorter way round: fingers cannot turn half a circle between two events.
    const double step = std::remainder(a - lastAngle_, 2 * std::numbers::pi);
    lastAngle_ = a;
    turned_ += step;
    rotation_ += step;
    // Arc length is angle times radius, half the spread: 0.1 radians at a spread of 200 is 10
    // points.
    return Step{step, std::abs(turned_) * spread() / 2};
}

void RotationGestureRecognizer::reset() {
    TwoFingerGestureRecognizer::reset();
    lastAngle_ = turned_ = rotation_ = 0;
}

}  // namespace pf
