/*
 * Shows the value of one feature item on an indicator view while attached to it. Attaching drops
 * the earlier binding, asks the delegate for the item's target object, styles the view from the
 * item and then observes the target's value key; each change reaches the view as a fraction of the
 * value's range. The delegate must be set before attaching, and so must the image loader if the
 * item names a gradient. The instance must be owned by a shared_ptr, because the observation finds
 * it through weak_from_this.
 */
#include "app/feature/behaviors/QVSliderIndicatorBehavior.h"

#include "MVKit/MVAssert.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/behaviors/QVFeatureItemObjectProvider.h"
#include "app/feature/items/QVFeatureValueItem.h"
#include "app/feature/items/QVPropertyRange.h"
#include "app/feature/views/QVSliderIndicatorView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/utilities/QVObjectUtilities.h"

std::shared_ptr<QVSliderIndicatorBehavior> QVSliderIndicatorBehavior::make(
    std::shared_ptr<QVSliderIndicatorView> sliderIndicator) {
    return std::make_shared<QVSliderIndicatorBehavior>(std::move(sliderIndicator));
}

QVSliderIndicatorBehavior::QVSliderIndicatorBehavior(std::shared_ptr<QVSliderIndicatorView> sliderIndicator)
    : sliderIndicator_(std::move(sliderIndicator)) {
    MVParameterAssert(sliderIndicator_);
    hideSlider(0);
}

QVSliderIndicatorBehavior::~QVSliderIndicatorBehavior() {
    // Works during destruction because the fade-out block holds the view and not this object, so
    // it can finish after the behaviour is gone.
    detach();
}

// Checks in turn that the item names a key path, that the delegate has an object for it, and that
// the path is a single key the object responds to. attachToItem relies on this when it
// dereferences both the result and the item's key path. A delegate that has expired counts as
// having no object.
std::shared_ptr<pf::Object> QVSliderIndicatorBehavior::targetObjectForFeatureItem(const QVFeatureItem& item) const {
    const std::string keyPath = item.targetObjectValueKeyPath().value_or("");
    MVParameterAssert(!keyPath.empty(), "Item (%s) attached to slider indicator must proivde target object key-path",
                      item.keyPath().c_str());
    auto delegate = delegate_.lock();
    std::shared_ptr<pf::Object> targetObject = delegate ? delegate->targetObjectForFeatureItem(item) : nullptr;
    MVParameterAssert(targetObject, "Could not retreive target object for item %s", item.keyPath().c_str());
    MVParameterAssert(keyPath.find('.') == std::string::npos && targetObject->respondsTo(keyPath),
                      "Target object doesn't implement the key-path '%s'", keyPath.c_str());
    return targetObject;
}

void QVSliderIndicatorBehavior::attachToItem(const std::shared_ptr<QVFeatureItem>& item) {
    MVParameterAssert(item);
    // Comes before the target is checked, so an item that fails the checks leaves the indicator
    // hidden and unbound, not still following the previous item.
    detach();
    auto targetObject = targetObjectForFeatureItem(*item);
    // Styling comes before observing, since the observation delivers the current value as it
    // starts and the bar should have its new look by then.
    setupSliderForItem(*item, *targetObject);
    attachToValueKeyPath(*item->targetObjectValueKeyPath(), targetObject);
    attachedItem_ = item;
    showSlider();
}

void QVSliderIndicatorBehavior::attachToValueKeyPath(const std::string& keyPath,
                                                     const std::shared_ptr<pf::Object>& targetObject) {
    std::weak_ptr<QVSliderIndicatorBehavior> weakSelf = weak_from_this();
    std::weak_ptr<pf::Object> weakTarget = targetObject;
    setSliderObservation(qv_observeWithInitial(
        *targetObject, keyPath, [weakSelf, weakTarget, keyPath](const pf::Value&, const pf::Value&) {
            auto self = weakSelf.lock();
            auto target = weakTarget.lock();
            // The reported values are ignored: the view needs a position within the range, which
            // is worked out from the target and the key. Both references are weak, so the
            // observation keeps neither the behaviour nor the target alive.
            if (self && target) self->sliderIndicator_->setValue(qv_fractionInRangeForKeyPath(*target, keyPath));
        }));
}

void QVSliderIndicatorBehavior::setupSliderForItem(const QVFeatureItem& item, const pf::Object& targetObject) {
    sliderIndicator_->setIndicatorStyle(sliderIndicatorStyleForItem(item, targetObject));
    sliderIndicator_->setIndicatorColor(sliderIndicatorColorForItem(item));
    sliderIndicator_->setBackgroundColor(sliderBackgroundColorForItem(item));
    sliderIndicator_->setBackgroundImage(sliderBackgroundImageForItem(item));
}

std::uint64_t QVSliderIndicatorBehavior::sliderIndicatorStyleForItem(const QVFeatureItem& item,
                                                                     const pf::Object& targetObject) const {
    auto valueItem = dynamic_cast<const QVFeatureValueItem*>(&item);
    // A gradient wins over the range: such an item gets a marker even when its range is symmetric.
    // Of the rest, a symmetric range fills from the centre and any other from the left.
    if (valueItem && valueItem->gradientImageName()) return QVSliderIndicatorStyleMarker;
    if (qv_isValueRangeSymmetricForKey(targetObject, item.targetObjectValueKeyPath().value_or("")))
        return QVSliderIndicatorStyleCenterToEdges;
    return QVSliderIndicatorStyleLeftToRight;
}

pf::Color QVSliderIndicatorBehavior::sliderIndicatorColorForItem(const QVFeatureItem& item) const {
    auto feature = item.feature();
    // An item without a feature, or whose category yields no colour, gets opaque white.
    return qv_colorForCategory(feature ? feature->featureCategory() : std::nullopt)
        .value_or(pf::Color::rgba(1, 1, 1, 1));
}

pf::Color QVSliderIndicatorBehavior::sliderBackgroundColorForItem(const QVFeatureItem& item) const {
    // Derived from the indicator colour, so the two stay in step; the white fallback gives white
    // at 0.3 alpha.
    return sliderIndicatorColorForItem(item).withAlpha(0.3);
}

std::shared_ptr<pf::Image> QVSliderIndicatorBehavior::sliderBackgroundImageForItem(const QVFeatureItem& item) const {
    auto valueItem = dynamic_cast<const QVFeatureValueItem*>(&item);
    // Null is a normal result here, and setupSliderForItem passes it on so that the previous
    // item's gradient does not stay behind the bar.
    if (!valueItem || !valueItem->gradientImageName()) return nullptr;
    const std::string& name = *valueItem->gradientImageName();
    // With no loader set the image is null, so an item that does name a gradient fails the
    // assertion below.
    std::shared_ptr<pf::Image> backgroundImage = imageLoader_ ? imageLoader_(name) : nullptr;
    MVAssert(backgroundImage, "Failed to load gradient image: '%s' for value item: %s", name.c_str(),
             item.description().c_str());
    return backgroundImage;
}

void QVSliderIndicatorBehavior::detach() {
    hideSlider();
    // Storing an empty observation ends the current one. Detaching with nothing attached is an
    // ordinary case: attachToItem does it on first use and the destructor after an earlier detach.
    setSliderObservation(pf::Observation());
    attachedItem_.reset();
}

void QVSliderIndicatorBehavior::setSliderObservation(pf::Observation observation) {
    // The old observation is ended explicitly before it is overwritten. On first use this acts on
    // a default-constructed one.
    sliderObservation_.remove();
    sliderObservation_ = std::move(observation);
}

void QVSliderIndicatorBehavior::showSlider() {
    auto view = sliderIndicator_;
    pf::View::animateWithDuration(FadeDuration, [view] { view->setAlpha(1); });
}

void QVSliderIndicatorBehavior::hideSlider(double duration) {
    auto view = sliderIndicator_;
    pf::View::animateWithDuration(duration, [view] { view->setAlpha(0); });
}
