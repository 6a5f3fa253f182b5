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
    return density_ * s.width * s.height / 10000.0;
}

double DynamicItemBehavior::damping(const View& item) const {
    return holds(item) ? resistance_ : 0;
}

Point DynamicItemBehavior::linearVelocityForItem(const View& item) const {
    auto* animator = dynamicAnimator();
    return animator && holds(item) ? animator->velocityOf(item) : Point{0, 0};
}

void DynamicItemBehavior::addLinearVelocity(Point velocity, const View& item) {
    auto* animator = dynamicAnimator();
    if (!animator || !holds(item)) return;
    animator->setVelocityOf(item, animator->velocityOf(item) + velocity);
}

}  // namespace pf
