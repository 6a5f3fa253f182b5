#pragma once

#include <memory>

#include "platform/ui/input/TwoFingerGestureRecognizer.h"

namespace pf {

// A continuous gesture of two fingers turning about each other: it begins once they have turned
// far enough to move Hysteresis points along their circle, and ends when either lifts. The
// rotation is in radians, clockwise on screen positive, counted through full turns, from the
// rotation last set (0 at first); further fingers are ignored. Its velocity is radians per second.
class RotationGestureRecognizer : public TwoFingerGestureRecognizer {
public:
    static std::shared_ptr<RotationGestureRecognizer> make(Action action = {});

    double rotation() const { return rotation_; }
    void setRotation(double radians);

protected:
    void startMeasuring() override;
    std::optional<Step> measureMove() override;
    void reset() override;

private:
    double angle() const;

    double lastAngle_ = 0;
    double turned_ = 0;  // since the second finger came down
    double rotation_ = 0;
};

}  // namespace pf
