#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/Object.h"

namespace pf {

class DynamicAnimator;
class View;

// A part of a physics animation run by a DynamicAnimator on views' centres. A behaviour may hold
// child behaviours (a composite); its action, when set, runs after every step of the animator.
class DynamicBehavior : public Object {
public:
    DynamicBehavior() = default;

    const std::vector<std::shared_ptr<DynamicBehavior>>& childBehaviors() const { return children_; }
    void addChildBehavior(const std::shared_ptr<DynamicBehavior>& behavior);
    void removeChildBehavior(const DynamicBehavior* behavior);

    const std::function<void()>& action() const { return action_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }

    // The animator the behaviour (or its parent) was added to, while it is there.
    DynamicAnimator* dynamicAnimator() const { return animator_; }

    // The views the behaviour moves (its own, not its children's).
    virtual std::vector<std::shared_ptr<View>> items() const { return {}; }

protected:
    friend class DynamicAnimator;
    // Adds this behaviour's acceleration of the item at the given state (points per second²).
    virtual void accelerate(const View& /*item*/, double /*x*/, double /*y*/, double /*vx*/, double /*vy*/,
                            double& /*ax*/, double& /*ay*/) const {}
    // A velocity damping rate (per second) for the item, applied exactly over each step.
    virtual double damping(const View& /*item*/) const { return 0; }
    // Where the behaviour holds the item at rest, if it does.
    virtual bool restingPoint(const View& /*item*/, double& /*x*/, double& /*y*/) const { return false; }
    // Tells the animator that the behaviour changed, so that a paused animation runs again.
    void changed();
    // Told when the behaviour (or its parent) joins an animator or leaves one.
    virtual void didMoveToAnimator() {}

private:
    void setAnimator(DynamicAnimator* animator);

    std::vector<std::shared_ptr<DynamicBehavior>> children_;
    std::function<void()> action_;
    DynamicAnimator* animator_ = nullptr;
};

}  // namespace pf
