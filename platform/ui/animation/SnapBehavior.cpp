/*
 * Pulls one weakly held view towards a point by adding spring and damping terms to its
 * acceleration, and names that point as its place of rest; other views are left alone, and a new
 * point or damping wakes a paused animator.
 */
#include "platform/ui/animation/SnapBehavior.h"

#include <algorithm>
#include <stdexcept>

#include "platform/ui/views/View.h"

namespace pf {

std::shared_ptr<SnapBehavior> SnapBehavior::make(std::shared_ptr<View> item, Point snapPoint) {
    return std::make_shared<SnapBehavior>(std::move(item), snapPoint);
}

SnapBehavior::SnapBehavior(std::shared_ptr<View> item, Point snapPoint) : item_(item), point_(snapPoint) {
    if (!item) throw std::invalid_argument("SnapBehavior: null item");
}

std::vector<std::shared_ptr<View>> SnapBehavior::items() const {
    if (auto item = item_.lock()) return {item};
    return {};
}

void SnapBehavior::setSnapPoint(Point point) {
    point_ = point;
    changed();
}

void SnapBehavior::setDamping(double damping) {
    damping_ = std::clamp(damping, 0.0, 1.0);
    changed();
}

void SnapBehavior::accelerate(const View& item, double x, double y, double vx, double vy, double& ax,
                              double& ay) const {
    if (item_.lock().get() != &item) return;
    const double w = Frequency;
    // Added, not assigned, so that the pulls of several behaviours sum. An item at rest 10 points
    // away gets (4π)² · 10 ≈ 1579 points per second².
    ax += w * w * (point_.x - x) - 2 * damping_ * w * vx;
    ay += w * w * (point_.y - y) - 2 * damping_ * w * vy;
}

bool SnapBehavior::restingPoint(const View& item, double& x, double& y) const {
    if (item_.lock().get() != &item) return false;
    x = point_.x;
    y = point_.y;
    return true;
}

}  // namespace pf
