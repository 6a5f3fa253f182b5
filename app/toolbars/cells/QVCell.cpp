/*
 * Gives each cell a container view as it is constructed, so subclass constructors can already add
 * their views to it.
 */
#include "app/toolbars/cells/QVCell.h"

#include "MVKit/MVAssert.h"
#include "platform/ui/layout/LayoutConstraint.h"

QVCell::QVCell(const pf::Rect& frame) : pf::CollectionViewCell(frame) {
    if (!containerView_) setupContainerView();
}

// The container is a child of the content view but is pinned to the edges of the cell itself. It
// starts with a zero frame and takes its size from these four constraints; a layout failure is
// only logged.
void QVCell::setupContainerView() {
    containerView_ = QVView::make(pf::Rect::zero());
    contentView()->addSubview(containerView_);
    if (pf::Status s = containerView_->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Cell layout: %s", s.error().description().c_str());
    pf::Status pinned = pf::LayoutConstraint::activate({
        containerView_->topAnchor().constraintEqualTo(topAnchor()),
        containerView_->leftAnchor().constraintEqualTo(leftAnchor()),
        containerView_->bottomAnchor().constraintEqualTo(bottomAnchor()),
        containerView_->rightAnchor().constraintEqualTo(rightAnchor()),
    });
    if (!pinned) MVLogError("Cell layout: %s", pinned.error().description().c_str());
}
