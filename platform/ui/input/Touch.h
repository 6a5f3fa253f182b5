#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/Point.h"
#include "platform/runtime/Object.h"

namespace pf {

class View;
class Window;

// The platform's values.
enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };
enum class TouchType { Direct = 0, Indirect = 1 };

// One finger on the screen, from the moment it comes down until it lifts or the system cancels
// it: the same object throughout, so identity tells fingers apart across phases. Locations are
// kept in window coordinates and converted for any view on request.
class Touch : public Object {
public:
    Touch(std::shared_ptr<Window> window, Point location, double timestamp, int tapCount, double majorRadius,
          double majorRadiusTolerance);

    TouchPhase phase() const { return phase_; }
    TouchType type() const { return TouchType::Direct; }
    // Seconds on the shared clock of the touch's latest change.
    double timestamp() const { return timestamp_; }
    // 1 for a single tap, 2 for the second tap of a double tap, ...
    int tapCount() const { return tapCount_; }
    // Radius of the contact in points, and how far off it may be.
    double majorRadius() const { return majorRadius_; }
    double majorRadiusTolerance() const { return majorRadiusTolerance_; }

    // The view the touch began in (the hit-test result), and its window. The touch does not keep
    // them alive: views often keep the touches they track.
    std::shared_ptr<View> view() const { return view_.lock(); }
    std::shared_ptr<Window> window() const { return window_.lock(); }

    // In the view's coordinates; a null view gives window coordinates.
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;

    // For event sources (synthetic touches, SDL input) and the window's routing.
    // A change in one event: the location it had becomes the previous location.
    void update(TouchPhase phase, Point location, double timestamp);
    // Unchanged in an event that changed other touches.
    void markStationary();
    void setMajorRadius(double radius) { majorRadius_ = radius; }
    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }
    Point windowLocation() const { return location_; }

private:
    std::weak_ptr<Window> window_;
    std::weak_ptr<View> view_;
    TouchPhase phase_ = TouchPhase::Began;
    Point location_, previous_;
    double timestamp_;
    int tapCount_;
    double majorRadius_, majorRadiusTolerance_;
};

using TouchList = std::vector<std::shared_ptr<Touch>>;

}  // namespace pf
