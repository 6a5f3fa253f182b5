/*
 * Shows a title and a value side by side and keeps the value current. setItem fills both labels
 * and then observes the item's "value"; each report refills the value label alone, without
 * involving the delegate.
 */
#include "app/menu/cells/QVMenuLabelCell.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/menu/appearance/QVMenuPalette.h"
#include "platform/ui/widgets/Label.h"

QVMenuLabelCell::QVMenuLabelCell(const pf::Rect& frame) : QVMenuCell(frame) {
    QVMenuLabelCell::setupCell();
}

void QVMenuLabelCell::setupCell() {
    QVMenuCell::setupCell();
    // The title's constraints refer to the value label.
    if (!valueLabel_) createValueLabel();
    if (!titleLabel_) createTitleLabel();
}

void QVMenuLabelCell::createValueLabel() {
    MVParameterAssert(!valueLabel_, "!self.valueLabel");
    valueLabel_ = addRowLabel(*containerView(), pf::TextAlignment::Right, qv_quarvelMenuDescriptionTextColor());
    activate({valueLabel_->rightAnchor().constraintEqualTo(containerView()->rightAnchor())});
}

void QVMenuLabelCell::createTitleLabel() {
    MVParameterAssert(!titleLabel_, "!self.titleLabel");
    titleLabel_ = addRowLabel(*containerView(), pf::TextAlignment::Left, qv_quarvelMenuSettingsTextColor());
    // The title may end anywhere left of the value but not beyond its left edge, so a long title
    // is the one bounded by the other label.
    activate({titleLabel_->leftAnchor().constraintEqualTo(containerView()->leftAnchor()),
              titleLabel_->rightAnchor().constraintLessThanOrEqualTo(valueLabel_->leftAnchor())});
}

// This observation gives no first report, unlike those started with qv_observeWithInitial, so the
// value must be written here by hand. The title is not observed: a changed title shows at the next
// setItem.
void QVMenuLabelCell::setItem(const std::shared_ptr<QVMenuItem>& item) {
    QVMenuCell::setItem(item);
    updateTitle();
    updateValue();
    updateValueObservation();
}

void QVMenuLabelCell::updateTitle() {
    auto item = labelItem();
    // A missing item and an item without a title both give an empty string, which clears what a
    // reused cell showed before.
    showItemText(*titleLabel_, item.get(), item ? item->title().value_or("") : "");
}

void QVMenuLabelCell::updateValue() {
    auto item = labelItem();
    showItemText(*valueLabel_, item.get(), item ? item->value().value_or("") : "");
}

void QVMenuLabelCell::updateValueObservation() {
    auto item = labelItem();
    // setItem runs again for the same item; its observation stays as it is.
    if (item.get() == observedItem_ && valueObservation_.isActive()) return;
    observedItem_ = item.get();
    // Items of another kind count as none here, and the previous item's reports stop.
    if (!item) {
        valueObservation_ = pf::Observation();
        return;
    }
    std::weak_ptr<QVMenuLabelCell> weakSelf = std::static_pointer_cast<QVMenuLabelCell>(shared_from_this());
    // The reported values are ignored because updateValue reads the item afresh, together with its
    // text style. The weak pointer lets a report that outlives the cell do nothing.
    valueObservation_ = qv_observe(*item, "value", [weakSelf](const pf::Value&, const pf::Value&) {
        if (auto self = weakSelf.lock()) self->updateValue();
    });
}
