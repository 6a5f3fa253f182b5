/*
 * Holds one or two child controllers and places their views side by side or on top of each other.
 * Changes to the children go through adopt and release, which keep the parent link and the view
 * hierarchy in step, and then ask for layout. viewDidLayoutSubviews alone decides frames and
 * visibility, from the current traits and bounds.
 */
#include "platform/ui/controllers/SplitViewController.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/ui/views/View.h"

namespace pf {

std::shared_ptr<SplitViewController> SplitViewController::make() {
    return std::make_shared<SplitViewController>();
}

std::vector<std::shared_ptr<ViewController>> SplitViewController::viewControllers() const {
    std::vector<std::shared_ptr<ViewController>> out;
    if (primary_) out.push_back(primary_);
    if (secondary_) out.push_back(secondary_);
    return out;
}

void SplitViewController::adopt(const std::shared_ptr<ViewController>& child) {
    addChildViewController(child);
    view()->addSubview(child->view());
    child->didMoveToParentViewController(this);
}

// Mirrors adopt in reverse: the child hears of the move first, then its view goes, then the parent
// link.
void SplitViewController::release(const std::shared_ptr<ViewController>& child) {
    child->willMoveToParentViewController(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParentViewController();
}

void SplitViewController::setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers) {
    if (controllers.empty() || controllers.size() > 2 || !controllers[0] ||
        (controllers.size() == 2 && (!controllers[1] || controllers[1] == controllers[0])))
        throw std::invalid_argument("SplitViewController: a primary controller and at most one secondary");
    const auto keep = controllers;  // the old ones may be the only holders of the new ones
    // Old children leave before new ones enter, so a controller can change places: going from A, B
    // to B, A releases both and adopts both again. One that keeps its place is not touched and
    // does not disappear and reappear.
    if (primary_ && primary_ != keep[0]) release(primary_);
    if (secondary_ && (keep.size() < 2 || secondary_ != keep[1])) release(secondary_);
    const auto oldPrimary = primary_;
    const auto oldSecondary = secondary_;
    primary_ = keep[0];
    secondary_ = keep.size() == 2 ? keep[1] : nullptr;
    if (primary_ != oldPrimary) adopt(primary_);
    if (secondary_ && secondary_ != oldSecondary) adopt(secondary_);
    view()->setNeedsLayout();
}

void SplitViewController::showDetailViewController(const std::shared_ptr<ViewController>& controller) {
    if (!controller || controller == secondary_) return;
    if (controller == primary_)
        throw std::invalid_argument("SplitViewController: the primary controller cannot be the secondary too");
    if (secondary_) release(secondary_);
    secondary_ = controller;
    adopt(secondary_);
    view()->setNeedsLayout();
}

void SplitViewController::setPreferredPrimaryColumnWidth(double width) {
    // An infinite, negative or NaN width is ignored and the earlier one stays.
    if (!std::isfinite(width) || width < 0) return;
    primaryWidth_ = width;
    if (isViewLoaded()) view()->setNeedsLayout();
}

bool SplitViewController::isCollapsed() const {
    // Anything other than Regular counts as collapsed.
    return traitCollection().horizontalSizeClass != UserInterfaceSizeClass::Regular;
}

void SplitViewController::viewDidLayoutSubviews() {
    const Rect b = view()->bounds();
    if (isCollapsed()) {
        if (primary_) {
            primary_->view()->setFrame(b);
            // Hidden, not removed, so the primary stays a child and shows again when the secondary
            // goes or the split widens.
            primary_->view()->setHidden(secondary_ != nullptr);
        }
        if (secondary_) {
            secondary_->view()->setFrame(b);
            secondary_->view()->setHidden(false);
        }
        return;
    }
    // With a width of 320 in bounds 1024 wide, the secondary gets 704. In bounds of 300 the
    // primary is cut to 300 and the secondary gets 0, never a negative width. Alone, the primary
    // fills the bounds.
    const double primaryWidth = secondary_ ? std::min(primaryWidth_, b.width()) : b.width();
    if (primary_) {
        // Undoes the hiding left by a collapsed pass.
        primary_->view()->setHidden(false);
        primary_->view()->setFrame(Rect::make(b.minX(), b.minY(), primaryWidth, b.height()));
    }
    if (secondary_) {
        secondary_->view()->setHidden(false);
        secondary_->view()->setFrame(
            Rect::make(b.minX() + primaryWidth, b.minY(), b.width() - primaryWidth, b.height()));
    }
}

}  // namespace pf
