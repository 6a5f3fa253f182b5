#pragma once

#include <memory>

#include "platform/ui/GestureRecognizer.h"

namespace pf {

// A continuous gesture of two fingers moving apart or together: it begins once their distance
// has changed by Hysteresis points and ends when either lifts. The scale is the distance over
// the distance when the second finger came down (times the scale last set, so that a handler
// may reset it to 1 and consume it step by step); further fingers are ignored.
class PinchGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double Hysteresis = 8;

    static std::shared_ptr<PinchGestureRecognizer> make(Action action = {});

    double scale() const { return scale_; }
    void setScale(double scale);
    // Scale per second, over the latest movement.
    double velocity() const { return velocity_; }

protected:
    void touchesBegan(const TouchList& touches, Event* event) override;
    void touchesMoved(const TouchList& touches, Event* event) override;
    void touchesEnded(const TouchList& touches, Event* event) override;
    void reset() override;

private:
    double spread() const;
    void rebase();

    bool tracking_ = false;
    double startSpread_ = 0;
    double baseSpread_ = 0;
    double baseScale_ = 1;
    double scale_ = 1;
    double velocity_ = 0;
    double lastTime_ = 0;
};

}  // namespace pf
