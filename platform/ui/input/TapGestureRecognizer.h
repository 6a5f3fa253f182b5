#pragma once

#include <map>
#include <memory>

#include "platform/ui/input/GestureRecognizer.h"

namespace pf {

// A discrete gesture: a number of taps, each with a number of fingers together. It fails when a
// finger moves too far, when more fingers come down than a tap takes, when a later tap lands too
// far from the first, or when the next tap does not begin within MaximumTapInterval of the last
// one's end.
class TapGestureRecognizer : public GestureRecognizer {
public:
    // Matching the touch screen's own tap counting.
    static constexpr double MaximumTapInterval = 0.35;
    static constexpr double MaximumTapDistance = 44;
    // How far a finger may slide during a tap, in points.
    static constexpr double AllowableMovement = 10;

    static std::shared_ptr<TapGestureRecognizer> make(Action action = {});

    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int taps);
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int touches);

protected:
    void touchesBegan(const TouchList& touches, Event* event) override;
    void touchesMoved(const TouchList& touches, Event* event) override;
    void touchesEnded(const TouchList& touches, Event* event) override;
    void reset() override;

private:
    int tapsRequired_ = 1;
    int touchesRequired_ = 1;
    int taps_ = 0;
    std::size_t mostTouches_ = 0;
    Point firstLocation_;
    std::map<const Touch*, Point> starts_;
};

}  // namespace pf
