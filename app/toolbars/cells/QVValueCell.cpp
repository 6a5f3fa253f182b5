/*
 * Adds a value label to the named item cell and keeps its text in step with the item's presentable
 * value. Binding an item replaces the observation, and the callback writes each reported string
 * straight into the label. The label's colour is handled apart from its text, whenever
 * highlighting is updated.
 */
#include "app/toolbars/cells/QVValueCell.h"

#include "MVKit/MVAssert.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "platform/ui/layout/LayoutConstraint.h"

QVValueCell::QVValueCell(const pf::Rect& frame) : QVNamedItemCell(frame) {
    setupValueLabel();
}

void QVValueCell::setupValueLabel() {
    if (valueLabel_) return;
    valueLabel_ = pf::Label::make(pf::Rect::zero());
    valueLabel_->setFont(qv_numericValueFont());
    valueLabel_->setTextColor(qv_inactiveColor());
    containerView()->addSubview(valueLabel_);
    pf::Status s = valueLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The constraints are activated only if the previous step succeeded, so the single log line
    // below reports whichever step failed first.
    if (s)
        s = pf::LayoutConstraint::activate({
            valueLabel_->centerXAnchor().constraintEqualTo(containerView()->centerXAnchor()),
            valueLabel_->bottomAnchor().constraintEqualTo(containerView()->centerYAnchor(), valueLabelOffset()),
        });
    if (!s) MVLogError("Value cell layout: %s", s.error().description().c_str());
}

// The table is built once, while the screen is looked up on each call. A positive offset puts the
// value's bottom below the centre, by 8 at a screen height of 667.
double QVValueCell::valueLabelOffset() {
    static const pf::Dictionary table =
        qv_heightTable({{480, pf::Value(6.0)}, {568, pf::Value(6.0)}, {667, pf::Value(8.0)}, {736, pf::Value(6.0)}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), table);
}

std::shared_ptr<QVFeatureValueItem> QVValueCell::valueItem() const {
    return std::dynamic_pointer_cast<QVFeatureValueItem>(featureItem());
}

void QVValueCell::prepareForReuse() {
    QVNamedItemCell::prepareForReuse();
    valueLabel_->setText({});
}

void QVValueCell::setFeatureItem(const QVFeatureItemPtr& item) {
    QVNamedItemCell::setFeatureItem(item);
    observeValue();
}

void QVValueCell::observeValue() {
    const QVFeatureItemPtr& item = featureItem();
    // A cell without an item shows nothing at all; the dash is kept for a bound item without a
    // value.
    if (!item) {
        setValueObservation(pf::Observation());
        valueLabel_->setText({});
        return;
    }
    // Weak, because the cell owns the observation that holds this callback.
    std::weak_ptr<QVValueCell> weak = weakCell<QVValueCell>();
    setValueObservation(
        qv_observeWithInitial(*item, "presentableValue", [weak](const pf::Value&, const pf::Value& now) {
            auto self = weak.lock();
            if (!self) return;
            // No value yet (nothing on the canvas to take one from): a dash holds its place.
            const std::string* text = now.asString();
            // A value that is not a string and an empty string both become the dash; other text is
            // shown unchanged.
            self->valueLabel_->setText(text && !text->empty() ? *text : std::string(kNoValueText));
        }));
}

void QVValueCell::updateHighlighting() {
    QVNamedItemCell::updateHighlighting();
    std::optional<pf::Color> color;
    if (shouldHighlightCell() && featureItem()) {
        auto feature = featureItem()->feature();
        color = qv_colorForCategory(feature ? feature->featureCategory() : std::nullopt);
    }
    // The inactive colour also covers a highlighted cell that has no item.
    valueLabel_->setTextColor(color ? *color : qv_inactiveColor());
}

void QVValueCell::setValueObservation(pf::Observation observation) {
    valueObservation_.remove();
    valueObservation_ = std::move(observation);
}
