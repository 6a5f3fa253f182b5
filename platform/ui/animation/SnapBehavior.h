#pragma once

#include <memory>

#include "platform/graphics/Point.h"
#include "platform/ui/animation/DynamicBehavior.h"

namespace pf {

// Pulls an item's centre to a point as a damped spring: the acceleration is
// ω²·(point − centre) − 2·damping·ω·velocity with ω = Frequency, so that an item of any mass
// arrives alike; a damping of 1 arrives without overshoot, less swings about the point before it
// settles. At rest the item sits exactly on the point.
class SnapBehavior : public DynamicBehavior {
public:
    static constexpr double Frequency = 4 * 3.14159265358979323846;  // radians per second
    static constexpr double DefaultDamping = 0.5;

    static std::shared_ptr<SnapBehavior> make(std::shared_ptr<View> item, Point snapPoint);
    SnapBehavior(std::shared_ptr<View> item, Point snapPoint);

    std::vector<std::shared_ptr<View>> items() const override;
    Point snapPoint() const { return point_; }
    void setSnapPoint(Point point);
    // From 0 (most swinging) to 1 (none).
    using DynamicBehavior::damping;
    double damping() const { return damping_; }
    void setDamping(double damping);

protected:
    void accelerate(const View& item, double x, double y, double vx, double vy, double& ax, double& ay) const override;
    bool restingPoint(const View& item, double& x, double& y) const override;

private:
    std::weak_ptr<View> item_;
    Point point_;
    double damping_ = DefaultDamping;
};

}  // namespace pf
