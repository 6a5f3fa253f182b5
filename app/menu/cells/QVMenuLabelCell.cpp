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
    valueLabel_ = pf::Label::make();
    valueLabel_->setTextAlignment(pf::TextAlignment::Right);
    valueLabel_->setTextColor(qv_quarvelMenuDescriptionTextColor());
    containerView()->addSubview(valueLabel_);
    useConstraints(*valueLabel_);
    activate({valueLabel_->rightAnchor().constraintEqualTo(containerView()->rightAnchor()),
              valueLabel_->centerYAnchor().constraintEqualTo(containerView()->centerYAnchor())});
}

void QVMenuLabelCell::createTitleLabel() {
    MVParameterAssert(!titleLabel_, "!self.titleLabel");
    titleLabel_ = pf::Label::make();
    titleLabel_->setTextAlignment(pf::TextAlignment::Left);
    titleLabel_->setTextColor(qv_quarvelMenuSettingsTextColor());
    containerView()->addSubview(titleLabel_);
    useConstraints(*titleLabel_);
    activate({titleLabel_->leftAnchor().constraintEqualTo(containerView()->leftAnchor()),
              titleLabel_->centerYAnchor().constraintEqualTo(containerView()->centerYAnchor()),
              titleLabel_->rightAnchor().constraintLessThanOrEqualTo(valueLabel_->leftAnchor())});
}

void QVMenuLabelCell::setItem(const std::shared_ptr<QVMenuItem>& item) {
    QVMenuCell::setItem(item);
    updateTitle();
    updateValue();
    updateValueObservation();
}

void QVMenuLabelCell::updateTitle() {
    auto item = labelItem();
    titleLabel_->setText(item ? item->title().value_or("") : "");
    if (item && item->foregroundColor()) titleLabel_->setTextColor(*item->foregroundColor());
    titleLabel_->setFont(fontForItem(item.get()));
}

void QVMenuLabelCell::updateValue() {
    auto item = labelItem();
    valueLabel_->setText(item ? item->value().value_or("") : "");
    if (item && item->foregroundColor()) valueLabel_->setTextColor(*item->foregroundColor());
    valueLabel_->setFont(fontForItem(item.get()));
}

void QVMenuLabelCell::updateValueObservation() {
    auto item = labelItem();
    // setItem runs again for the same item; its observation stays as it is.
    if (item.get() == observedItem_ && valueObservation_.isActive()) return;
    observedItem_ = item.get();
    if (!item) {
        valueObservation_ = pf::Observation();
        return;
    }
    std::weak_ptr<QVMenuLabelCell> weakSelf = std::static_pointer_cast<QVMenuLabelCell>(shared_from_this());
    valueObservation_ = qv_observe(*item, "value", [weakSelf](const pf::Value&, const pf::Value&) {
        if (auto self = weakSelf.lock()) self->updateValue();
    });
}
