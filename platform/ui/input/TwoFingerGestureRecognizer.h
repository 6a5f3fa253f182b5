#pragma once

#include <optional>

#include "platform/ui/input/GestureRecognizer.h"

namespace pf {

// The shared course of the continuous two-finger gestures (pinch, rotation): the first two fingers
// are measured and further ones ignored; the gesture begins once the fingers have travelled more
// than Hysteresis points in its own measure and ends when either lifts. Before it begins, a finger
// that lifts leaves the other waiting for a new second finger; when both lift, it fails.
class TwoFingerGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double Hysteresis = 8;

    // The change of the gesture's value per second, over the latest movement.
    double velocity() const { return velocity_; }

protected:
    // One movement: how much the gesture's value changed, and how far, in points, the fingers
    // have travelled in the gesture's measure since the second one came down.
    struct Step {
        double change;
        double travelled;
    };
    // The second finger came down: the gesture measures from here.
    virtual void startMeasuring() = 0;
    // The fingers moved: update the value; nothing when there is no measure yet.
    virtual std::optional<Step> measureMove() = 0;

    // The distance between the two fingers, in points (0 with fewer than two).
    double spread() const;

    void touchesBegan(const TouchList& touches, Event* event) final;
    void touchesMoved(const TouchList& touches, Event* event) final;
    void touchesEnded(const TouchList& touches, Event* event) final;
    // Subclasses that override it call it too.
    void reset() override;

private:
    bool tracking_ = false;
    double velocity_ = 0;
    double lastTime_ = 0;
};

}  // namespace pf
