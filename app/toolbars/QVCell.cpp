/*
 * Stretches one QVView over the cell's content view, so the container follows the content view's
 * size without any layout code in the cell.
 */
#include "app/toolbars/QVCell.h"

#include "MVKit/MVLogger.h"
#include "platform/ui/layout/LayoutConstraint.h"

QVCell::QVCell(const pf::Rect& frame) : pf::CollectionViewCell(frame), containerView_(QVView::make()) {
    pf::View& content = *contentView();
    content.addSubview(containerView_);
    // Turned off before the edge constraints are activated, so that the container's frame does not
    // produce competing ones.
    if (pf::Status s = containerView_->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Cell layout: %s", s.error().debugDescription().c_str());
    pf::Status layout = pf::LayoutConstraint::activate({
        containerView_->leftAnchor().constraintEqualTo(content.leftAnchor()),
        containerView_->rightAnchor().constraintEqualTo(content.rightAnchor()),
        containerView_->topAnchor().constraintEqualTo(content.topAnchor()),
        containerView_->bottomAnchor().constraintEqualTo(content.bottomAnchor()),
    });
    if (!layout) MVLogError("Cell layout: %s", layout.error().debugDescription().c_str());
}
