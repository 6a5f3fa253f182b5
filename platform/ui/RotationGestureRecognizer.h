#pragma once

#include <memory>

#include "platform/ui/GestureRecognizer.h"

namespace pf {

// A continuous gesture of two fingers turning about each other: it begins once they have turned
// far enough to move Hysteresis points along their circle, and ends when either lifts. The
// rotation is in radians, clockwise on screen positive, counted through full turns, from the
// rotation last set (0 at first); further fingers are ignored.
class RotationGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double Hysteresis = 8;

    static std::shared_ptr<RotationGestureRecognizer> make(Action action = {});

    double rotation() const { return rotation_; }
    void setRotation(double radians);
    // Radians per second, over the latest movement.
    double velocity() const { return velocity_; }

protected:
    void touchesBegan(const TouchList& touches, Event* event) override;
    void touchesMoved(const TouchList& touches, Event* event) override;
    void touchesEnded(const TouchList& touches, Event* event) override;
    void reset() override;

private:
    double angle() const;
    double spread() const;

    bool tracking_ = false;
    double lastAngle_ = 0;
    double turned_ = 0;  // since the second finger came down
    double rotation_ = 0;
    double velocity_ = 0;
    double lastTime_ = 0;
};

}  // namespace pf
