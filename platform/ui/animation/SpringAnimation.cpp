#include "platform/ui/animation/SpringAnimation.h"

#include <algorithm>
#include <cmath>

namespace pf {

namespace {
// ln(1000): the envelope of the swing falls to a thousandth after this many time constants.
constexpr double kSettle = 6.907755278982137;
}  // namespace

std::shared_ptr<SpringAnimation> SpringAnimation::withKeyPath(std::string keyPath) {
    return std::make_shared<SpringAnimation>(std::move(keyPath));
}

std::shared_ptr<SpringAnimation> SpringAnimation::withDuration(std::string keyPath, double duration,
                                                               double dampingRatio, double velocity) {
    auto s = withKeyPath(std::move(keyPath));
    const double d = duration > 0 ? duration : Animation::DefaultDuration;
    const double zeta = std::clamp(dampingRatio, 0.01, 1.0);
    // Undamped angular frequency whose envelope exp(−ζ·ω·t) reaches a thousandth at t = d.
    const double omega = kSettle / (zeta * d);
    s->setDuration(d);
    s->setMass(1);
    s->setStiffness(omega * omega);
    s->setDamping(2 * zeta * omega);
    s->setInitialVelocity(velocity);
    return s;
}

double SpringAnimation::position(double t) const {
    // x(t) is the distance still to go, as a fraction: x(0) = 1, x'(0) = −v0.
    const double omega = std::sqrt(stiffness_ / mass_);
    const double zeta = damping_ / (2 * std::sqrt(stiffness_ * mass_));
    const double x0 = 1, v0 = -initialVelocity_;
    double x;
    if (zeta < 1) {
        const double wd = omega * std::sqrt(1 - zeta * zeta);
        const double b = (v0 + zeta * omega * x0) / wd;
        x = std::exp(-zeta * omega * t) * (x0 * std::cos(wd * t) + b * std::sin(wd * t));
    } else if (zeta == 1) {
        x = std::exp(-omega * t) * (x0 + (v0 + omega * x0) * t);
    } else {
        const double s = std::sqrt(zeta * zeta - 1);
        const double r1 = -omega * (zeta - s), r2 = -omega * (zeta + s);
        const double c2 = (v0 - r1 * x0) / (r2 - r1);
        const double c1 = x0 - c2;
        x = c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
    }
    return 1 - x;
}

double SpringAnimation::settlingDuration() const {
    // Step through time until the distance left stays small for a while.
    const double step = 1.0 / 240;
    double quietSince = 0;
    for (double t = 0; t < 60; t += step) {
        if (std::fabs(1 - position(t)) > 1e-3) {
            quietSince = t + step;
        } else if (t - quietSince > 0.25) {
            return quietSince;
        }
    }
    return 60;
}

double SpringAnimation::progress(double fraction) const {
    if (fraction >= 1) return 1;
    return position(fraction * duration());
}

std::shared_ptr<Animation> SpringAnimation::copy() const {
    auto c = std::make_shared<SpringAnimation>(keyPath());
    copyBasicTo(*c);
    c->mass_ = mass_;
    c->stiffness_ = stiffness_;
    c->damping_ = damping_;
    c->initialVelocity_ = initialVelocity_;
    return c;
}

}  // namespace pf
