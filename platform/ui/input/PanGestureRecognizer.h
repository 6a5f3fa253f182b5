#pragma once

#include <cstddef>
#include <deque>
#include <limits>
#include <memory>

#include "platform/ui/input/GestureRecognizer.h"

namespace pf {

// A continuous gesture of fingers dragged across the screen: it begins once the fingers' centroid
// has moved Hysteresis points with a number of fingers between the minimum and the maximum, and
// ends when the last finger lifts. The translation follows the centroid (fingers coming or going
// do not make it jump) and can be reset, so that a handler may consume it step by step. The
// velocity is the centroid's over the last VelocityWindow seconds of the shared clock, from where
// the finger last turned against its latest direction if it turned within them.
class PanGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double Hysteresis = 10;
    static constexpr double VelocityWindow = 0.1;

    static std::shared_ptr<PanGestureRecognizer> make(Action action = {});

    std::size_t minimumNumberOfTouches() const { return minimumTouches_; }
    void setMinimumNumberOfTouches(std::size_t touches);
    std::size_t maximumNumberOfTouches() const { return maximumTouches_; }
    void setMaximumNumberOfTouches(std::size_t touches);

    // In the coordinates of `view` (window coordinates for none).
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    // Points per second in the coordinates of `view`.
    Point velocityInView(const View* view) const;

protected:
    void touchesBegan(const TouchList& touches, Event* event) override;
    void touchesMoved(const TouchList& touches, Event* event) override;
    void touchesEnded(const TouchList& touches, Event* event) override;
    void reset() override;
    // Whether a pan that has moved `translation` (window coordinates) past the hysteresis may
    // begin; false fails it.
    virtual bool mayBeginWithTranslation(Point) { return true; }

private:
    struct Sample {
        double time;
        Point location;
    };
    // Moves the start and the samples along when the set of fingers changes the centroid.
    void followCentroid(Point centroid);
    void sample(double time, Point location);

    std::size_t minimumTouches_ = 1;
    std::size_t maximumTouches_ = std::numeric_limits<std::size_t>::max();
    bool started_ = false;
    Point start_;  // window coordinates
    Point lastCentroid_;
    std::deque<Sample> samples_;
};

}  // namespace pf
