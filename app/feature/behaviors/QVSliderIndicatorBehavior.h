#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/runtime/Observation.h"

namespace pf {
class Image;
class Object;
}  // namespace pf
class QVFeatureItem;
class QVFeatureItemObjectProvider;
class QVSliderIndicatorView;

// Binds the slider indicator to one item: picks the bar's style, colours and gradient from the
// item, follows the item's target value by observation, and fades the bar in while attached and
// out while detached. The observation ends on detaching, on attaching elsewhere and when the
// behaviour goes. Main thread only.
class QVSliderIndicatorBehavior : public std::enable_shared_from_this<QVSliderIndicatorBehavior> {
public:
    static constexpr double FadeDuration = 0.1;
    // Finds the gradient images that value items name.
    using ImageLoader = std::function<std::shared_ptr<pf::Image>(const std::string& name)>;

    // Hides the view at once.
    static std::shared_ptr<QVSliderIndicatorBehavior> make(std::shared_ptr<QVSliderIndicatorView> sliderIndicator);
    explicit QVSliderIndicatorBehavior(std::shared_ptr<QVSliderIndicatorView> sliderIndicator);
    ~QVSliderIndicatorBehavior();
    QVSliderIndicatorBehavior(const QVSliderIndicatorBehavior&) = delete;
    QVSliderIndicatorBehavior& operator=(const QVSliderIndicatorBehavior&) = delete;

    const std::shared_ptr<QVSliderIndicatorView>& sliderIndicator() const { return sliderIndicator_; }
    const std::shared_ptr<QVFeatureItem>& attachedItem() const { return attachedItem_; }
    bool isObserving() const { return sliderObservation_.isActive(); }
    void setDelegate(const std::shared_ptr<QVFeatureItemObjectProvider>& delegate) { delegate_ = delegate; }
    void setImageLoader(ImageLoader loader) { imageLoader_ = std::move(loader); }

    void attachToItem(const std::shared_ptr<QVFeatureItem>& item);
    void detach();

    // The style rule, colours and image for an item.
    std::uint64_t sliderIndicatorStyleForItem(const QVFeatureItem& item, const pf::Object& targetObject) const;
    pf::Color sliderIndicatorColorForItem(const QVFeatureItem& item) const;
    pf::Color sliderBackgroundColorForItem(const QVFeatureItem& item) const;
    std::shared_ptr<pf::Image> sliderBackgroundImageForItem(const QVFeatureItem& item) const;

private:
    std::shared_ptr<pf::Object> targetObjectForFeatureItem(const QVFeatureItem& item) const;
    void setupSliderForItem(const QVFeatureItem& item, const pf::Object& targetObject);
    void attachToValueKeyPath(const std::string& keyPath, const std::shared_ptr<pf::Object>& targetObject);
    void setSliderObservation(pf::Observation observation);
    void showSlider();
    void hideSlider(double duration = FadeDuration);

    std::shared_ptr<QVSliderIndicatorView> sliderIndicator_;
    pf::Observation sliderObservation_;
    std::weak_ptr<QVFeatureItemObjectProvider> delegate_;
    std::shared_ptr<QVFeatureItem> attachedItem_;
    ImageLoader imageLoader_;
};
