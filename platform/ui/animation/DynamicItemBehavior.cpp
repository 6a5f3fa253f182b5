/*
 * Holds a weak list of views and gives the animator their resistance as a damping rate. Velocity
 * lives in the animator while the behaviour is attached; before that it gathers in a pending list,
 * which joining empties into the animator. Views that have died stay in the list but no longer
 * match or show up in results.
 */
#include "platform/ui/animation/DynamicItemBehavior.h"

#include <stdexcept>

#include "platform/ui/animation/DynamicAnimator.h"
#include "platform/ui/views/View.h"

namespace pf {

std::shared_ptr<DynamicItemBehavior> DynamicItemBehavior::make(std::vector<std::shared_ptr<View>> items) {
    return std::make_shared<DynamicItemBehavior>(std::move(items));
}

DynamicItemBehavior::DynamicItemBehavior(std::vector<std::shared_ptr<View>> items) {
    for (auto& item : items) addItem(item);
}

std::vector<std::shared_ptr<View>> DynamicItemBehavior::items() const {
    std::vector<std::shared_ptr<View>> out;
    for (const auto& weak : items_)
        if (auto item = weak.lock()) out.push_back(item);
    return out;
}

void DynamicItemBehavior::addItem(const std::shared_ptr<View>& item) {
    if (!item) throw std::invalid_argument("DynamicItemBehavior: null item");
    if (!holds(*item)) items_.push_back(item);
    changed();
}

bool DynamicItemBehavior::holds(const View& item) const {
    for (const auto& weak : items_)
        if (weak.lock().get() == &item) return true;
    return false;
}

void DynamicItemBehavior::setDensity(double density) {
    // The negated comparison refuses NaN as well as zero and negative values.
    if (!(density > 0)) throw std::invalid_argument("DynamicItemBehavior: the density must be positive");
    density_ = density;
}

void DynamicItemBehavior::setResistance(double resistance) {
    if (!(resistance >= 0)) throw std::invalid_argument("DynamicItemBehavior: the resistance must not be negative");
    resistance_ = resistance;
    changed();
}

double DynamicItemBehavior::massOfItem(const View& item) const {
    const Size s = item.bounds().size;
    // A 50 × 200 point item of density 2 weighs 2 · 50 · 200 / 10000 = 2.
    return density_ * s.width * s.height / 10000.0;
}

double DynamicItemBehavior::damping(const View& item) const {
    return holds(item) ? resistance_ : 0;
}

Point DynamicItemBehavior::linearVelocityForItem(const View& item) const {
    if (!holds(item)) return {0, 0};
    if (auto* animator = dynamicAnimator()) return animator->velocityOf(item);
    for (const auto& [weak, v] : pending_)
        if (weak.lock().get() == &item) return v;
    return {0, 0};
}

void DynamicItemBehavior::addLinearVelocity(Point velocity, const View& item) {
    if (!holds(item)) return;
    if (auto* animator = dynamicAnimator()) {
        animator->setVelocityOf(item, animator->velocityOf(item) + velocity);
        return;
    }
    for (auto& [weak, v] : pending_)
        if (weak.lock().get() == &item) {
            v = v + velocity;
            return;
        }
    // The caller gives a plain reference, so the owning pointer is looked up in the list to let
    // the pending entry watch the view weakly.
    for (const auto& weak : items_)
        if (auto held = weak.lock(); held.get() == &item) pending_.emplace_back(held, velocity);
}

void DynamicItemBehavior::didMoveToAnimator() {
    auto* animator = dynamicAnimator();
    // Leaving an animator also ends up here, with nobody to give the velocities to.
    if (!animator) return;
    // Emptied before the animator is called, so that a later join cannot add the same velocity
    // twice.
    auto pending = std::move(pending_);
    pending_.clear();
    for (const auto& [weak, v] : pending)
        if (auto item = weak.lock()) animator->setVelocityOf(*item, animator->velocityOf(*item) + v);
}

}  // namespace pf
