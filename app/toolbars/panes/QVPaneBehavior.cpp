/*
 * Builds the motion from two child behaviours on the same item: a lasting one that carries
 * density, resistance and velocity, and a snap that is replaced for each new target.
 */
#include "app/toolbars/panes/QVPaneBehavior.h"

#include "MVKit/MVAssert.h"
#include "platform/ui/animation/DynamicItemBehavior.h"
#include "platform/ui/animation/SnapBehavior.h"
#include "platform/ui/views/View.h"

std::shared_ptr<QVPaneBehavior> QVPaneBehavior::make(std::shared_ptr<pf::View> item) {
    return std::make_shared<QVPaneBehavior>(std::move(item));
}

QVPaneBehavior::QVPaneBehavior(std::shared_ptr<pf::View> item) : item_(std::move(item)) {
    MVParameterAssert(item_, "A pane behaviour needs an item");
    setup();
}

void QVPaneBehavior::setup() {
    itemBehavior_ = pf::DynamicItemBehavior::make({item_});
    itemBehavior_->setDensity(kDensity);
    itemBehavior_->setResistance(kResistance);
    itemBehavior_->setAllowsRotation(false);
    addChildBehavior(itemBehavior_);
}

void QVPaneBehavior::setTargetPoint(pf::Point point) {
    targetPoint_ = point;
    updateSnapBehavior();
}

void QVPaneBehavior::updateSnapBehavior() {
    auto snap = pf::SnapBehavior::make(item_, targetPoint_);
    // The first call has no snap to remove. Later the old one must go, or two snaps would pull the
    // item to different points.
    if (snapBehavior_) removeChildBehavior(snapBehavior_.get());
    addChildBehavior(snap);
    snapBehavior_ = std::move(snap);
}

void QVPaneBehavior::setVelocity(pf::Point velocity) {
    velocity_ = velocity;
    // The item behaviour can only add velocity, so the difference is added: at 30 with 100 wanted,
    // it adds 70.
    const pf::Point current = itemBehavior_->linearVelocityForItem(*item_);
    itemBehavior_->addLinearVelocity(velocity - current, *item_);
}
