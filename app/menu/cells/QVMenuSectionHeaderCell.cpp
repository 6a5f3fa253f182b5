/*
 * Shows a section's title in uppercase on a single label. setItem builds the attributed text once
 * from the item and observes nothing, so a later change of title shows at the next setItem.
 */
#include "app/menu/cells/QVMenuSectionHeaderCell.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "platform/ui/widgets/Label.h"

QVMenuSectionHeaderCell::QVMenuSectionHeaderCell(const pf::Rect& frame) : QVMenuCell(frame) {
    QVMenuSectionHeaderCell::setupCell();
}

void QVMenuSectionHeaderCell::setupCell() {
    QVMenuCell::setupCell();
    if (!titleView_) createTitleView();
}

void QVMenuSectionHeaderCell::createTitleView() {
    MVParameterAssert(!titleView_, "!self.titleView");
    titleView_ = pf::Label::make();
    titleView_->setTextAlignment(pf::TextAlignment::Left);
    containerView()->addSubview(titleView_);
    useConstraints(*titleView_);
    // The label sits one point below the middle: in a container 40 high its centre is at 21. No
    // right edge is set, so its width comes from its text.
    activate({titleView_->leftAnchor().constraintEqualTo(containerView()->leftAnchor()),
              titleView_->centerYAnchor().constraintEqualTo(containerView()->centerYAnchor(), 1)});
}

void QVMenuSectionHeaderCell::setItem(const std::shared_ptr<QVMenuItem>& item) {
    QVMenuCell::setItem(item);
    // The cast gives null for no item and for one of another kind; the text then becomes none,
    // which clears a reused cell's old title.
    titleView_->setAttributedText(attributedTextForItem(dynamic_cast<const QVMenuSectionHeaderItem*>(item.get())));
}

std::optional<pf::AttributedString> QVMenuSectionHeaderCell::attributedTextForItem(const QVMenuSectionHeaderItem* item) {
    if (!item) return std::nullopt;
    pf::TextAttributes attributes;
    attributes.font = fontForItem(item);
    // An item without a colour leaves the attribute at its default.
    if (item->foregroundColor()) attributes.color = *item->foregroundColor();
    attributes.kerning = Kerning;
    return pf::AttributedString(qv_uppercaseStringWithLocale(item->title()), attributes);
}
