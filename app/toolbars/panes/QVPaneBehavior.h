#pragma once

#include <memory>

#include "platform/graphics/Point.h"
#include "platform/ui/animation/DynamicBehavior.h"

namespace pf {
class DynamicItemBehavior;
class SnapBehavior;
class View;
}  // namespace pf

// Heavy, damped motion of one item without rotation, snapped to a target point: the flick of
// every sliding surface. Owners set the target, then the release velocity, then add the
// behaviour to their animator; one behaviour serves every flick of its owner.
class QVPaneBehavior : public pf::DynamicBehavior {
public:
    static constexpr double kDensity = 100;
    static constexpr double kResistance = 10;

    static std::shared_ptr<QVPaneBehavior> make(std::shared_ptr<pf::View> item);
    explicit QVPaneBehavior(std::shared_ptr<pf::View> item);

    pf::Point targetPoint() const { return targetPoint_; }
    // Rebuilds the snap, so a running animation heads for the new point.
    void setTargetPoint(pf::Point point);
    pf::Point velocity() const { return velocity_; }
    // The item moves at exactly this velocity afterwards, whatever it moved at before.
    void setVelocity(pf::Point velocity);

    const std::shared_ptr<pf::View>& item() const { return item_; }
    const std::shared_ptr<pf::DynamicItemBehavior>& itemBehavior() const { return itemBehavior_; }
    const std::shared_ptr<pf::SnapBehavior>& snapBehavior() const { return snapBehavior_; }

private:
    void setup();
    void updateSnapBehavior();

    std::shared_ptr<pf::View> item_;
    std::shared_ptr<pf::DynamicItemBehavior> itemBehavior_;
    std::shared_ptr<pf::SnapBehavior> snapBehavior_;
    pf::Point targetPoint_;
    pf::Point velocity_;
};
