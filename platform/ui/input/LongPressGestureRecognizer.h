#pragma once

#include <map>
#include <memory>

#include "platform/ui/input/GestureRecognizer.h"

namespace pf {

// A continuous gesture: fingers held still for the minimum duration begin it; it changes as they
// move afterwards and ends when they lift. Moving further than the allowable movement, or lifting,
// before the duration has passed fails it.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<LongPressGestureRecognizer> make(Action action = {});

    // Seconds (0.5 by default).
    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double seconds);
    // Points (10 by default).
    double allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(double points);
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int touches);

protected:
    void touchesBegan(const TouchList& touches, Event* event) override;
    void touchesMoved(const TouchList& touches, Event* event) override;
    void touchesEnded(const TouchList& touches, Event* event) override;
    void reset() override;

private:
    double minimumPressDuration_ = 0.5;
    double allowableMovement_ = 10;
    int touchesRequired_ = 1;
    std::map<const Touch*, Point> starts_;
};

}  // namespace pf
