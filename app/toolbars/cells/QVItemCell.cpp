/*
 * Keeps a cell in step with the disabled state of the item bound to it. Binding applies the
 * current state at once and then observes later changes; both routes pass through
 * itemDisabledValueChangedTo. Reuse is a binding to null, which ends the observation.
 */
#include "app/toolbars/cells/QVItemCell.h"

#include "app/foundation/utilities/QVObjectUtilities.h"

void QVItemCell::setFeatureItem(const QVFeatureItemPtr& item) {
    featureItem_ = item;
    // A null item leaves touch handling and opacity as they were; the next item bound sets both,
    // whichever state it is in.
    if (featureItem_) updateItemDisabledStatus();
    setupItemDisabledObservation();
}

void QVItemCell::updateItemDisabledStatus() {
    // itemDisabled and itemEnabled start a fade themselves, so this wrapper is what makes a newly
    // bound cell appear in its final state.
    pf::View::performWithoutAnimation([this] { itemDisabledValueChangedTo(featureItem_->isDisabled()); });
}

void QVItemCell::setupItemDisabledObservation() {
    if (!featureItem_) {
        setItemDisabledObservation(pf::Observation());
        return;
    }
    std::weak_ptr<QVItemCell> weak = weakCell<QVItemCell>();
    setItemDisabledObservation(qv_observe(*featureItem_, "isDisabled", [weak](const pf::Value&, const pf::Value& now) {
        if (auto self = weak.lock()) self->itemDisabledValueChangedTo(now.boolValue());
    }));
}

void QVItemCell::setItemDisabledObservation(pf::Observation observation) {
    itemDisabledObservation_.remove();
    itemDisabledObservation_ = std::move(observation);
}

void QVItemCell::itemDisabledValueChangedTo(bool disabled) {
    if (disabled)
        itemDisabled();
    else
        itemEnabled();
}

void QVItemCell::itemDisabled() {
    setUserInteractionEnabled(false);
    updateHighlighting();
    // The block holds the content view itself, not the cell, so the fade does not depend on the
    // cell's lifetime.
    const std::shared_ptr<pf::View> content = contentView();
    pf::View::animateWithDuration(kDisabledFadeDuration, [content] { content->setAlpha(disabledCellOpacity()); });
}

void QVItemCell::itemEnabled() {
    setUserInteractionEnabled(true);
    updateHighlighting();
    const std::shared_ptr<pf::View> content = contentView();
    pf::View::animateWithDuration(kDisabledFadeDuration, [content] { content->setAlpha(1); });
}

bool QVItemCell::isEnabled() const {
    return !featureItem_ || !featureItem_->isDisabled();
}

bool QVItemCell::shouldHighlightCell() const {
    return (isSelected() || isHighlighted()) && isEnabled();
}

void QVItemCell::prepareForReuse() {
    QVCell::prepareForReuse();
    // This call is virtual: a subclass's own setFeatureItem runs here with null and must cope with
    // it.
    setFeatureItem(nullptr);
}

void QVItemCell::setHighlighted(bool highlighted) {
    QVCell::setHighlighted(highlighted);
    updateHighlighting();
}

void QVItemCell::setSelected(bool selected) {
    QVCell::setSelected(selected);
    updateHighlighting();
}
