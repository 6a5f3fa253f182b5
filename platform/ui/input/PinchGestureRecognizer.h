#pragma once

#include <memory>

#include "platform/ui/input/TwoFingerGestureRecognizer.h"

namespace pf {

// A continuous gesture of two fingers moving apart or together: it begins once their distance
// has changed by Hysteresis points and ends when either lifts. The scale is the distance over
// the distance when the second finger came down (times the scale last set, so that a handler
// may reset it to 1 and consume it step by step); further fingers are ignored. Its velocity is
// scale per second.
class PinchGestureRecognizer : public TwoFingerGestureRecognizer {
public:
    static std::shared_ptr<PinchGestureRecognizer> make(Action action = {});

    double scale() const { return scale_; }
    void setScale(double scale);

protected:
    void startMeasuring() override;
    std::optional<Step> measureMove() override;
    void reset() override;

private:
    void rebase();

    double startSpread_ = 0;
    double baseSpread_ = 0;
    double baseScale_ = 1;
    double scale_ = 1;
};

}  // namespace pf
