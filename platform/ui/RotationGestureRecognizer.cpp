/*
 * Adds up the small turns of the line between two touches into a rotation, with a velocity and
 * state changes alongside. Tracking starts with the second finger; each move then adds its step to
 * both the reported rotation and the separate sum that decides when the gesture begins.
 */
#include "platform/ui/RotationGestureRecognizer.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace pf {

std::shared_ptr<RotationGestureRecognizer> RotationGestureRecognizer::make(Action action) {
    auto r = std::make_shared<RotationGestureRecognizer>();
    if (action) r->addAction(std::move(action));
    return r;
}

// Needs two touches and does not check for them; its callers test the count or tracking_ first.
double RotationGestureRecognizer::angle() const {
    const auto& t = touches();
    const Point d = t[1]->windowLocation() - t[0]->windowLocation();
    return std::atan2(d.y, d.x);
}

double RotationGestureRecognizer::spread() const {
    const auto& t = touches();
    return distance(t[0]->windowLocation(), t[1]->windowLocation());
}

// No new baseline is needed, because moves add steps to rotation_ and simply carry on from this
// value.
void RotationGestureRecognizer::setRotation(double radians) {
    if (!std::isfinite(radians)) throw std::invalid_argument("A rotation must be a finite number of radians");
    rotation_ = radians;
}

void RotationGestureRecognizer::touchesBegan(const TouchList& touches, Event*) {
    for (auto it = touches.rbegin(); it != touches.rend() && numberOfTouches() > 2; ++it) ignoreTouch(**it);
    if (tracking_ || numberOfTouches() < 2) return;
    tracking_ = true;
    lastAngle_ = angle();
    // Only the sum for the threshold restarts with a new second finger; rotation_ keeps what was
    // turned before.
    turned_ = 0;
    lastTime_ = touches.front()->timestamp();
}

void RotationGestureRecognizer::touchesMoved(const TouchList& touches, Event*) {
    if (!tracking_) return;
    // Going from 3.1 to -3.1 radians differs by -6.2, which the remainder below turns into a step
    // of about 0.08 instead of nearly a full turn back.
    const double a = angle();
    // The step the shorter way round: fingers cannot turn half a circle between two events.
    double step = std::remainder(a - lastAngle_, 2 * std::numbers::pi);
    lastAngle_ = a;
    turned_ += step;
    rotation_ += step;
    const double t = touches.front()->timestamp();
    if (t > lastTime_) velocity_ = step / (t - lastTime_);
    lastTime_ = t;
    if (state() != State::Possible) return setState(State::Changed);
    // Arc length is angle times radius, and the radius is half the spread: fingers 100 points
    // apart must turn more than 8 / 50 = 0.16 radians.
    if (std::abs(turned_) * spread() / 2 > Hysteresis) setState(State::Began);
}

void RotationGestureRecognizer::touchesEnded(const TouchList& ended, Event*) {
    const std::size_t remaining = numberOfTouches() - ended.size();
    if (state() != State::Possible) {
        if (remaining < 2) setState(State::Ended);
        return;
    }
    if (remaining == 0) return setState(State::Failed);
    if (remaining < 2) tracking_ = false;
}

// lastTime_ can stay, since touchesBegan sets it before a move reads it.
void RotationGestureRecognizer::reset() {
    tracking_ = false;
    lastAngle_ = turned_ = rotation_ = velocity_ = 0;
}

}  // namespace pf
