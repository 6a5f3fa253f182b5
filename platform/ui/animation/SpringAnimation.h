#pragma once

#include <memory>
#include <string>

#include "platform/ui/animation/BasicAnimation.h"

namespace pf {

// A basic animation that moves like a mass on a damped spring from its start value (at rest, or
// with an initial velocity) towards its end value. The motion does not stop by itself: the
// animation lasts its duration and then shows the end value, so a duration of at least
// settlingDuration() hides the cut. The timing function is not used.
class SpringAnimation : public BasicAnimation {
public:
    static std::shared_ptr<SpringAnimation> withKeyPath(std::string keyPath);
    explicit SpringAnimation(std::string keyPath) : BasicAnimation(std::move(keyPath)) {}

    // The spring settles within `duration` seconds with the given damping ratio (1 arrives without
    // overshoot, less swings past the end value), starting with `velocity` in whole distances per
    // second: the stiffness is chosen so that the swing has died down to a thousandth of the
    // distance at the end.
    static std::shared_ptr<SpringAnimation> withDuration(std::string keyPath, double duration, double dampingRatio,
                                                         double velocity);

    double mass() const { return mass_; }
    void setMass(double m) { mass_ = m > 0 ? m : 1; }
    double stiffness() const { return stiffness_; }
    void setStiffness(double k) { stiffness_ = k > 0 ? k : 1; }
    double damping() const { return damping_; }
    void setDamping(double c) { damping_ = c >= 0 ? c : 0; }
    // In whole distances (start to end) per second; positive moves towards the end.
    double initialVelocity() const { return initialVelocity_; }
    void setInitialVelocity(double v) { initialVelocity_ = v; }

    // The time after which the distance left stays below a thousandth of the whole.
    double settlingDuration() const;
    // The fraction of the way from the start value after `seconds`.
    double position(double seconds) const;

    std::shared_ptr<Animation> copy() const override;

protected:
    double progress(double fraction) const override;

private:
    double mass_ = 1, stiffness_ = 100, damping_ = 10, initialVelocity_ = 0;
};

}  // namespace pf
