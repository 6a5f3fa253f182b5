#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/Point.h"
#include "platform/ui/animation/DynamicBehavior.h"

namespace pf {

// The physical properties of items: density (an item's mass is its density times its area, with
// a 100 × 100 point item of density 1 weighing 1), resistance (the rate at which its speed decays:
// a free item's velocity falls as e^(−resistance·t)), and whether it may turn (items do not turn
// here: no behaviour applies a torque). It also holds the items' velocities, which flicks set.
class DynamicItemBehavior : public DynamicBehavior {
public:
    static std::shared_ptr<DynamicItemBehavior> make(std::vector<std::shared_ptr<View>> items);
    explicit DynamicItemBehavior(std::vector<std::shared_ptr<View>> items);

    std::vector<std::shared_ptr<View>> items() const override;
    void addItem(const std::shared_ptr<View>& item);

    double density() const { return density_; }
    void setDensity(double density);
    double resistance() const { return resistance_; }
    void setResistance(double resistance);
    bool allowsRotation() const { return allowsRotation_; }
    void setAllowsRotation(bool allows) { allowsRotation_ = allows; }

    // The item's mass from its density and size.
    double massOfItem(const View& item) const;
    // In points per second, in the reference view's coordinates. Velocity added before the
    // behaviour joins an animator is held and given to the items when it joins (a flick handed
    // over before the behaviour is added). Adding velocity wakes a paused animator.
    Point linearVelocityForItem(const View& item) const;
    void addLinearVelocity(Point velocity, const View& item);

protected:
    double damping(const View& item) const override;
    void didMoveToAnimator() override;

private:
    bool holds(const View& item) const;

    std::vector<std::weak_ptr<View>> items_;
    std::vector<std::pair<std::weak_ptr<View>, Point>> pending_;
    double density_ = 1;
    double resistance_ = 0;
    bool allowsRotation_ = true;
};

}  // namespace pf
