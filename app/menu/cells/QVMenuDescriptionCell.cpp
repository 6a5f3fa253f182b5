/*
 * Puts an item's text into a wrapping label and lets the row grow with it. setItem starts an
 * observation of the item's "text", whose first report fills the label, so setItem sets no text
 * itself. Reports run through textChanged, which rebuilds the attributed text and, where the
 * report carries an old value, has the delegate reload the row.
 */
#include "app/menu/cells/QVMenuDescriptionCell.h"

#include <algorithm>

#include "MVKit/MVAssert.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "platform/ui/widgets/Label.h"

QVMenuDescriptionCell::QVMenuDescriptionCell(const pf::Rect& frame) : QVMenuCell(frame) {
    // A virtual call in a constructor reaches no override of a subclass, so the call names this
    // class's version outright.
    QVMenuDescriptionCell::setupCell();
}

void QVMenuDescriptionCell::setupCell() {
    QVMenuCell::setupCell();
    if (!descriptionView_) createDescriptionView();
}

void QVMenuDescriptionCell::createDescriptionView() {
    MVParameterAssert(!descriptionView_, "!self.descriptionView");
    descriptionView_ = pf::Label::make();
    descriptionView_->setNumberOfLines(0);
    descriptionView_->setLineBreakMode(pf::LineBreakMode::ByWordWrapping);
    containerView()->addSubview(descriptionView_);
    useConstraints(*descriptionView_);
    // The insets tie the label to the container, while this minimum ties the content view to the
    // label, so longer text pushes the row taller.
    auto growWithText = contentView()->heightAnchor().constraintGreaterThanOrEqualTo(descriptionView_->heightAnchor());
    static_cast<void>(growWithText->setPriority(QVMenuCellHeightPriority));
    activate({descriptionView_->topAnchor().constraintEqualTo(containerView()->topAnchor(), TopInset),
              descriptionView_->bottomAnchor().constraintEqualTo(containerView()->bottomAnchor(), -BottomInset),
              descriptionView_->leftAnchor().constraintEqualTo(containerView()->leftAnchor()),
              descriptionView_->rightAnchor().constraintEqualTo(containerView()->rightAnchor()),
              growWithText});
    // Sideways the label yields easily: a long paragraph wraps at the container's width instead of
    // forcing the row wider.
    static_cast<void>(
        descriptionView_->setContentCompressionResistancePriority(pf::LayoutPriorityDefaultLow, pf::LayoutAxis::Horizontal));
}

void QVMenuDescriptionCell::setItem(const std::shared_ptr<QVMenuItem>& item) {
    QVMenuCell::setItem(item);
    auto description = descriptionItem();
    // The raw pointer serves only to recognise the item and owns nothing. A null item has no
    // active observation, so it passes this test and is cleared below.
    if (description.get() == observedItem_ && textObservation_.isActive()) return;
    observedItem_ = description.get();
    // An item of another kind arrives here as null too, because descriptionItem casts dynamically;
    // the old paragraph must not stay in a reused cell.
    if (!description) {
        textObservation_ = pf::Observation();
        descriptionView_->setAttributedText(std::nullopt);
        return;
    }
    // shared_from_this needs a cell already owned by a shared_ptr, so no item can be set from a
    // constructor. The weak pointer keeps the observation from holding its own cell alive.
    std::weak_ptr<QVMenuDescriptionCell> weakSelf = std::static_pointer_cast<QVMenuDescriptionCell>(shared_from_this());
    textObservation_ =
        qv_observeWithInitial(*description, "text", [weakSelf](const pf::Value& oldValue, const pf::Value&) {
            if (auto self = weakSelf.lock()) self->textChanged(!oldValue.isNil());
        });
}

// The label takes the new text before the delegate is told, so that a reload measures the new
// paragraph and not the old one.
void QVMenuDescriptionCell::textChanged(bool hadText) {
    descriptionView_->setAttributedText(attributedDescription());
    // Only a change after the first display alters a measured row.
    if (!hadText) return;
    if (auto delegate = this->delegate()) delegate->menuCellDidInvalidateLayout(*this);
}

std::optional<pf::AttributedString> QVMenuDescriptionCell::attributedDescription() const {
    auto item = descriptionItem();
    if (!item || !item->text() || item->text()->empty()) return std::nullopt;
    pf::TextAttributes attributes;
    attributes.font = fontForItem(item.get());
    if (item->foregroundColor()) attributes.color = *item->foregroundColor();
    attributes.paragraphStyle.alignment = pf::TextAlignment::Left;
    // Line spacing is what the line height leaves over the font size: height 20 with size 14 gives
    // 6, while height 12 with size 14 would give -2 and is held at 0.
    attributes.paragraphStyle.lineSpacing = std::max(item->lineHeight() - item->fontSize(), 0.0);
    return pf::AttributedString(*item->text(), attributes);
}
