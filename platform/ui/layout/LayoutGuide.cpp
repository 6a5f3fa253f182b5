/*
 * Stores the frame its owner assigns and reports real changes to the layout engine, until
 * detaching withdraws its constraints and clears the owner.
 */
#include "platform/ui/layout/LayoutGuide.h"

namespace pf {

LayoutGuide::LayoutGuide(LayoutItem& owner) : owner_(&owner) {}

LayoutGuide::~LayoutGuide() = default;

Status LayoutGuide::setLayoutFrame(const Rect& frame) {
    if (frame == frame_) return {};
    frame_ = frame;
    return layoutRectDidChange();
}

void LayoutGuide::detachFromOwner() {
    if (!owner_) return;
    layoutSuperitemWillChange();
    owner_ = nullptr;
}

}  // namespace pf
