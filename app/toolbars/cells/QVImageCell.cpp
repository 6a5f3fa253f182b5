/*
 * Shows a feature item as a picture with its value written over the middle. Binding an item loads
 * the picture by name, then looks for the object whose presentableValue should feed the label. One
 * value observation is held at a time, and its block reaches the cell through a weak reference, so
 * the label is written both by that block and by the paths that clear it.
 */
#include "app/toolbars/cells/QVImageCell.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutConstraint.h"

QVImageCell::QVImageCell(const pf::Rect& frame) : QVItemCell(frame) {
    imageLoader_ = pf::Injector::defaultInjector()->get<MVImageLoader>();
    // The image view has to exist before the label, whose constraints refer to its centre.
    if (!imageView_) setupImageView();
    if (!valueLabel_) setupValueLabel();
}

void QVImageCell::setupImageView() {
    imageView_ = std::make_shared<pf::ImageView>(pf::Rect::zero());
    containerView()->addSubview(imageView_);
    pf::Status s = imageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (s)
        s = pf::LayoutConstraint::activate({
            imageView_->topAnchor().constraintEqualTo(containerView()->topAnchor()),
            imageView_->leftAnchor().constraintEqualTo(containerView()->leftAnchor()),
            imageView_->bottomAnchor().constraintEqualTo(containerView()->bottomAnchor()),
            imageView_->rightAnchor().constraintEqualTo(containerView()->rightAnchor()),
        });
    if (!s) MVLogError("Image cell layout: %s", s.error().description().c_str());
}

void QVImageCell::setupValueLabel() {
    valueLabel_ = pf::Label::make(pf::Rect::zero());
    valueLabel_->setTextAlignment(pf::TextAlignment::Center);
    valueLabel_->setTextColor(qv_activeColor());
    valueLabel_->setFont(qv_numericValueFont());
    containerView()->addSubview(valueLabel_);
    pf::Status s = valueLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (s)
        s = pf::LayoutConstraint::activate({
            valueLabel_->centerXAnchor().constraintEqualTo(imageView_->centerXAnchor()),
            valueLabel_->centerYAnchor().constraintEqualTo(imageView_->centerYAnchor()),
        });
    if (!s) MVLogError("Image cell layout: %s", s.error().description().c_str());
}

void QVImageCell::setFeatureItem(const QVFeatureItemPtr& item) {
    // The base stores the item first, because observeValueChanges reads it back through
    // featureItem().
    QVItemCell::setFeatureItem(item);
    const auto name = item ? item->imageName() : std::nullopt;
    imageView_->setImage(name && imageLoader_ ? imageLoader_->imageNamed(*name) : nullptr);
    observeValueChanges();
}

void QVImageCell::observeValueChanges() {
    const QVFeatureItemPtr& item = featureItem();
    QVFeatureItemPtr target = targetItemForValueObservation();
    // A non-adjustable item shows no value even if its collection could supply one, so the old
    // text and the old observation both go.
    if ((item && item->nonAdjustable()) || !target) {
        valueLabel_->setText({});
        setValueObservation(pf::Observation());
        return;
    }
    // weakCell relies on shared_from_this, so the cell must already be owned by a shared_ptr when
    // an item with a value is bound.
    std::weak_ptr<QVImageCell> weak = weakCell<QVImageCell>();
    setValueObservation(
        qv_observeWithInitial(*target, "presentableValue", [weak](const pf::Value&, const pf::Value& now) {
            if (auto self = weak.lock()) self->valueLabel_->setText(now.isString() ? *now.asString() : std::string());
        }));
}

QVFeatureItemPtr QVImageCell::targetItemForValueObservation() const {
    const QVFeatureItemPtr& item = featureItem();
    if (!item) return nullptr;
    // The item's own key path wins. An item without one, shown by a one-of-many collection that
    // has one, yields the collection, so the label follows the collection's value.
    if (item->targetObjectValueKeyPath()) return item;
    auto container = item->visualContainerItem();
    if (container && container->isOneOfManyCollection() && container->targetObjectValueKeyPath()) return container;
    return nullptr;
}

void QVImageCell::prepareForReuse() {
    // The base call comes back to this class's setFeatureItem with null, which ends the value
    // observation before the views are cleared.
    QVItemCell::prepareForReuse();
    imageView_->setImage(nullptr);
    valueLabel_->setText({});
}

void QVImageCell::setValueObservation(pf::Observation observation) {
    valueObservation_.remove();
    valueObservation_ = std::move(observation);
}
