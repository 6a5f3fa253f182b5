/*
 * Keeps a tree of behaviours pointed at one animator: joining or leaving hands the animator
 * pointer down through the children, and edits to the tree report back through it so that a paused
 * animation runs again.
 */
#include "platform/ui/animation/DynamicBehavior.h"

#include <algorithm>
#include <stdexcept>

#include "platform/ui/animation/DynamicAnimator.h"

namespace pf {

void DynamicBehavior::addChildBehavior(const std::shared_ptr<DynamicBehavior>& behavior) {
    if (!behavior || behavior.get() == this) throw std::invalid_argument("DynamicBehavior: invalid child behaviour");
    if (std::find(children_.begin(), children_.end(), behavior) != children_.end()) return;
    children_.push_back(behavior);
    // While the parent is outside an animator this passes null, and the child joins later together
    // with the parent.
    behavior->setAnimator(animator_);
    changed();
}

void DynamicBehavior::removeChildBehavior(const DynamicBehavior* behavior) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == behavior; });
    if (it == children_.end()) return;
    (*it)->setAnimator(nullptr);
    children_.erase(it);
    changed();
}

void DynamicBehavior::setAnimator(DynamicAnimator* animator) {
    animator_ = animator;
    for (auto& child : children_) child->setAnimator(animator);
    didMoveToAnimator();
}

void DynamicBehavior::changed() {
    if (animator_) animator_->behaviorsChanged();
}

}  // namespace pf
