/*
 * Holds one finger's current and previous window locations and converts them to a view's
 * coordinates when asked. Each change shifts the current location into the previous one.
 */
#include "platform/ui/input/Touch.h"

#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"

namespace pf {

Touch::Touch(std::shared_ptr<Window> window, Point location, double timestamp, int tapCount, double majorRadius,
             double majorRadiusTolerance)
    : window_(window),
      location_(location),
      previous_(location),
      timestamp_(timestamp),
      tapCount_(tapCount),
      majorRadius_(majorRadius),
      majorRadiusTolerance_(majorRadiusTolerance) {}

// Falls back to window coordinates when the view is null or the window is gone.
Point Touch::locationInView(const View* view) const {
    auto window = window_.lock();
    if (!view || !window) return location_;
    return view->convertPointFromView(location_, window.get());
}

Point Touch::previousLocationInView(const View* view) const {
    auto window = window_.lock();
    if (!view || !window) return previous_;
    return view->convertPointFromView(previous_, window.get());
}

void Touch::update(TouchPhase phase, Point location, double timestamp) {
    // Must come before location_ is overwritten, or the movement would read as zero.
    previous_ = location_;
    location_ = location;
    phase_ = phase;
    timestamp_ = timestamp;
}

void Touch::markStationary() {
    // Equal locations make a resting finger report no movement; the timestamp stays that of its
    // last change.
    previous_ = location_;
    phase_ = TouchPhase::Stationary;
}

}  // namespace pf
