#pragma once

#include <memory>

#include "platform/ui/input/GestureRecognizer.h"

namespace pf {

// The platform's direction bits.
enum SwipeDirection : unsigned {
    SwipeDirectionRight = 1u << 0,
    SwipeDirectionLeft = 1u << 1,
    SwipeDirectionUp = 1u << 2,
    SwipeDirectionDown = 1u << 3,
};

// A discrete gesture: the fingers travel MinimumDistance points in one of the allowed directions,
// straying sideways by at most half that, within MaximumDuration seconds of coming down. It is
// recognized as soon as they have; travelling that far any other way, lifting early or taking
// too long fails it.
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double MinimumDistance = 50;
    static constexpr double MaximumDuration = 0.5;

    static std::shared_ptr<SwipeGestureRecognizer> make(unsigned directions = SwipeDirectionRight, Action action = {});

    unsigned direction() const { return direction_; }
    void setDirection(unsigned directions) { direction_ = directions; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int touches);

protected:
    void touchesBegan(const TouchList& touches, Event* event) override;
    void touchesMoved(const TouchList& touches, Event* event) override;
    void touchesEnded(const TouchList& touches, Event* event) override;
    void reset() override;

private:
    unsigned direction_ = SwipeDirectionRight;
    int touchesRequired_ = 1;
    bool started_ = false;
    Point start_;
};

}  // namespace pf
