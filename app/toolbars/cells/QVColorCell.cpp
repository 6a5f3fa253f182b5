#include "app/toolbars/cells/QVColorCell.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "platform/ui/layout/LayoutConstraint.h"

QVColorCell::QVColorCell(const pf::Rect& frame) : QVNamedItemCell(frame) {
    setupColorView();
}

void QVColorCell::setupColorView() {
    if (colorView_) return;
    colorView_ = pf::View::make(pf::Rect::zero());
    colorView_->setBackgroundColor(pf::Color::clear());
    containerView()->addSubview(colorView_);
    pf::Status s = colorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (s)
        s = pf::LayoutConstraint::activate({
            colorView_->centerXAnchor().constraintEqualTo(containerView()->centerXAnchor()),
            colorView_->widthAnchor().constraintEqualToConstant(colorHeight()),
            colorView_->heightAnchor().constraintEqualToConstant(colorHeight()),
            colorView_->bottomAnchor().constraintEqualTo(containerView()->centerYAnchor(), colorOffset()),
        });
    if (!s) MVLogError("Colour cell layout: %s", s.error().debugDescription().c_str());
}

double QVColorCell::colorHeight() {
    static const pf::Dictionary table = qv_heightTable(
        {{480, pf::Value(20.0)}, {568, pf::Value(20.0)}, {667, pf::Value(24.0)}, {736, pf::Value(27.0)}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), table);
}

double QVColorCell::colorOffset() {
    static const pf::Dictionary table =
        qv_heightTable({{480, pf::Value(2.0)}, {568, pf::Value(2.0)}, {667, pf::Value(2.0)}, {736, pf::Value(3.0)}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), table);
}

std::shared_ptr<QVFeatureColorItem> QVColorCell::colorItem() const {
    return std::dynamic_pointer_cast<QVFeatureColorItem>(featureItem());
}

void QVColorCell::prepareForReuse() {
    QVNamedItemCell::prepareForReuse();
    colorView_->setBackgroundColor(pf::Color::clear());
}

void QVColorCell::setFeatureItem(const QVFeatureItemPtr& item) {
    QVNamedItemCell::setFeatureItem(item);
    observeColor();
}

void QVColorCell::observeColor() {
    // Only colour items carry a presentable colour.
    auto item = colorItem();
    if (!item) {
        setColorObservation(pf::Observation());
        return;
    }
    std::weak_ptr<QVColorCell> weak = weakCell<QVColorCell>();
    setColorObservation(
        qv_observeWithInitial(*item, "presentableColor", [weak](const pf::Value&, const pf::Value& now) {
            auto self = weak.lock();
            if (!self) return;
            const auto color = now.structValue<pf::Color>();
            self->colorView_->setBackgroundColor(color ? *color : pf::Color::clear());
        }));
}

void QVColorCell::setColorObservation(pf::Observation observation) {
    colorObservation_.remove();
    colorObservation_ = std::move(observation);
}
