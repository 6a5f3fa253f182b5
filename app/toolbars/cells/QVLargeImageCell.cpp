/*
 * Presents an item as a square thumbnail with a title band and a selection overlay stacked on it.
 * Binding an item stores its category, fills the title, overlay and picture, and finally recolours
 * everything through updateHighlighting. The overlay takes its content at binding time, whether or
 * not the cell is selected, and selection merely reveals it. Colours come from the stored category
 * by way of virtual methods, so a subclass can restyle the cell without touching the binding
 * steps.
 */
#include "app/toolbars/cells/QVLargeImageCell.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace {
void qvLargeImageCellLogLayout(const pf::Status& status) {
    if (!status) MVLogError("Large image cell layout: %s", status.error().description().c_str());
}

// Both views must already be in the same view tree, since the constraints tie one to the other;
// the callers add the subview first.
void qvLargeImageCellPinEdges(pf::View& view, pf::View& to) {
    qvLargeImageCellLogLayout(view.setTranslatesAutoresizingMaskIntoConstraints(false));
    qvLargeImageCellLogLayout(pf::LayoutConstraint::activate({
        view.topAnchor().constraintEqualTo(to.topAnchor()),
        view.leftAnchor().constraintEqualTo(to.leftAnchor()),
        view.bottomAnchor().constraintEqualTo(to.bottomAnchor()),
        view.rightAnchor().constraintEqualTo(to.rightAnchor()),
    }));
}
}  // namespace

QVLargeImageCell::QVLargeImageCell(const pf::Rect& frame) : QVItemCell(frame) {
    imageLoader_ = pf::Injector::defaultInjector()->get<MVImageLoader>();
    containerView()->setClipsToBounds(true);
    setupThumbnailContainerView();
}

void QVLargeImageCell::setupThumbnailContainerView() {
    // The container is created before its children because each setup method adds its view to it.
    // Their order sets the stacking: picture at the bottom, overlay above it, title on top, so the
    // tint covers the picture but not the title text.
    thumbnailContainerView_ = pf::View::make(pf::Rect::zero());
    setupThumbnailImageView();
    setupOverlayView();
    setupTitleLabel();
    pf::View& container = *containerView();
    container.addSubview(thumbnailContainerView_);
    pf::View& thumbnail = *thumbnailContainerView_;
    qvLargeImageCellLogLayout(thumbnail.setTranslatesAutoresizingMaskIntoConstraints(false));
    (void)qv_makeDefaultConstraints(
        thumbnail,
        [&container, &thumbnail](QVConstraintMaker& make) {
            // The height follows the cell's width, which keeps the thumbnail square: a cell 80
            // wide and 110 high gets an 80 by 80 thumbnail at the top, with 30 left free below.
            make.add(thumbnail.leftAnchor().constraintEqualTo(container.leftAnchor()));
            make.add(thumbnail.rightAnchor().constraintEqualTo(container.rightAnchor()));
            make.add(thumbnail.topAnchor().constraintEqualTo(container.topAnchor()));
            make.add(thumbnail.heightAnchor().constraintEqualTo(container.widthAnchor()));
        },
        [&container, &thumbnail](QVConstraintMaker& make) {
            // Here the width follows the height instead: a cell 60 high gets a 60 by 60 thumbnail
            // at its left edge, whatever the cell's width.
            make.add(thumbnail.topAnchor().constraintEqualTo(container.topAnchor()));
            make.add(thumbnail.bottomAnchor().constraintEqualTo(container.bottomAnchor()));
            make.add(thumbnail.leftAnchor().constraintEqualTo(container.leftAnchor()));
            make.add(thumbnail.widthAnchor().constraintEqualTo(container.heightAnchor()));
        });
}

void QVLargeImageCell::setupThumbnailImageView() {
    thumbnailImageView_ = std::make_shared<pf::ImageView>(pf::Rect::zero());
    thumbnailImageView_->setContentMode(pf::ContentMode::ScaleAspectFill);
    thumbnailImageView_->setClipsToBounds(true);
    thumbnailContainerView_->addSubview(thumbnailImageView_);
    qvLargeImageCellPinEdges(*thumbnailImageView_, *thumbnailContainerView_);
}

void QVLargeImageCell::setupOverlayView() {
    overlayView_ = QVCellOverlayView::make(pf::Rect::zero());
    // Nothing is selected yet; updateHighlighting reveals the overlay later.
    overlayView_->setHidden(true);
    overlayView_->setMode(QVCellOverlayViewModeText);
    overlayView_->setOverlayTextFont(qv_thumbnailValueFont());
    overlayView_->setOverlayTextColor(qv_activeColor());
    overlayView_->setOverlayTextCenterOffset(pf::Point{0, 2});
    thumbnailContainerView_->addSubview(overlayView_);
    qvLargeImageCellPinEdges(*overlayView_, *thumbnailContainerView_);
}

void QVLargeImageCell::setupTitleLabel() {
    titleLabel_ = pf::Label::make(pf::Rect::zero());
    // Stays hidden until configureTitleLabel finds a title that is not empty.
    titleLabel_->setHidden(true);
    titleLabel_->setTextColor(qv_inactiveColor());
    titleLabel_->setFont(qv_thumbnailTitleFont());
    titleLabel_->setTextAlignment(pf::TextAlignment::Center);
    thumbnailContainerView_->addSubview(titleLabel_);
    qvLargeImageCellLogLayout(titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false));
    qvLargeImageCellLogLayout(pf::LayoutConstraint::activate({
        titleLabel_->topAnchor().constraintEqualTo(thumbnailContainerView_->topAnchor()),
        titleLabel_->leftAnchor().constraintEqualTo(thumbnailContainerView_->leftAnchor()),
        titleLabel_->rightAnchor().constraintEqualTo(thumbnailContainerView_->rightAnchor()),
        titleLabel_->heightAnchor().constraintEqualToConstant(qv_cellTitleHeight(*pf::Screen::mainScreen())),
    }));
}

void QVLargeImageCell::prepareForReuse() {
    QVItemCell::prepareForReuse();
    // Binding null clears the overlay's text but does not touch its mode. Setting the mode to none
    // here therefore holds until a later item chooses image or text, and an item that chooses
    // neither keeps an empty overlay.
    overlayView_->setMode(QVCellOverlayViewModeNone);
    setFeatureItem(nullptr);
}

void QVLargeImageCell::setFeatureItem(const QVFeatureItemPtr& item) {
    // With an item present, the base call already runs updateHighlighting by way of the disabled
    // state, at a moment when the category is still that of the previous item.
    QVItemCell::setFeatureItem(item);
    std::shared_ptr<QVFeature> feature = item ? item->feature() : nullptr;
    // The category must be stored before the colours are worked out, since the overlay and title
    // colours are looked up from it.
    setFeatureCategory(feature ? feature->featureCategory() : std::nullopt);
    configureTitleLabel();
    configureOverlayView();
    configureThumbnailImageView();
    // Repeats the colouring now that the category is current. It also covers a null item, for
    // which the base does not update the highlight.
    updateHighlighting();
}

void QVLargeImageCell::setFeatureCategory(std::optional<QVCategory> category) {
    featureCategory_ = category.value_or(QVCategory(QVCategoryMain));
}

std::optional<std::string> QVLargeImageCell::title() const {
    if (!featureItem()) return std::nullopt;
    return featureItem()->localizedTitle();
}

void QVLargeImageCell::configureTitleLabel() {
    const std::optional<std::string> text = title();
    titleLabel_->setText(text.value_or(std::string()));
    // A missing title and an empty one are treated alike: the whole band is hidden, so no empty
    // coloured strip lies across the picture.
    setIsTitleHidden(!text || text->empty());
}

void QVLargeImageCell::configureOverlayView() {
    const QVFeatureItemPtr& item = featureItem();
    if (!item) {
        overlayView_->setOverlayText(std::nullopt);
        setItemValueObservation(pf::Observation());
        return;
    }
    // A fixed overlay image takes precedence over the value, even for an adjustable item. An item
    // with no such image that is also non-adjustable gets neither, because it has no value worth
    // showing.
    if (item->selectedOverlayImageName())
        configureOverlayImage();
    else if (!item->nonAdjustable())
        configureOverlayText();
}

void QVLargeImageCell::configureOverlayImage() {
    overlayView_->setMode(QVCellOverlayViewModeImage);
    // The name is dereferenced unchecked, so this may be called only after configureOverlayView
    // has found both an item and an overlay image name.
    const std::string name = *featureItem()->selectedOverlayImageName();
    overlayView_->setOverlayImage(imageLoader_ ? imageLoader_->imageNamed(name) : nullptr);
}

void QVLargeImageCell::configureOverlayText() {
    overlayView_->setMode(QVCellOverlayViewModeText);
    observeValueChanges();
}

void QVLargeImageCell::observeValueChanges() {
    QVFeatureItemPtr target = targetItemForValueObservation();
    if (!target) {
        setItemValueObservation(pf::Observation());
        return;
    }
    // The observation block must not keep the cell alive, as the cell itself holds the
    // observation.
    std::weak_ptr<QVLargeImageCell> weak = weakCell<QVLargeImageCell>();
    setItemValueObservation(
        qv_observeWithInitial(*target, "presentableValue", [weak](const pf::Value&, const pf::Value& now) {
            if (auto self = weak.lock())
                self->overlayView_->setOverlayText(now.isString() ? std::optional<std::string>(*now.asString())
                                                                  : std::nullopt);
        }));
}

QVFeatureItemPtr QVLargeImageCell::targetItemForValueObservation() const {
    const QVFeatureItemPtr& item = featureItem();
    if (!item) return nullptr;
    // The item's own adjustability is not tested here because configureOverlayView has done so
    // before observing. The collection's is tested below, so an item without a key path inside a
    // non-adjustable one-of-many collection yields null and no value is observed.
    if (item->targetObjectValueKeyPath()) return item;
    auto container = item->visualContainerItem();
    if (container && container->isOneOfManyCollection() && container->targetObjectValueKeyPath() &&
        !container->nonAdjustable())
        return container;
    return nullptr;
}

void QVLargeImageCell::configureThumbnailImageView() {
    const auto name = featureItem() ? featureItem()->imageName() : std::nullopt;
    // With no item, no image name or no loader, the previous picture is replaced by null rather
    // than left in place.
    setThumbnailImage(name && imageLoader_ ? imageLoader_->imageNamed(*name) : nullptr);
}

void QVLargeImageCell::updateHighlighting() {
    // Runs after selection, touch and disabled-state changes alike, so everything below is worked
    // out afresh from the current state and calling it repeatedly does no harm.
    QVItemCell::updateHighlighting();
    titleLabel_->setTextColor(textColorForTitleLabel());
    titleLabel_->setBackgroundColor(backgroundColorForTitleLabel());
    overlayView_->setBackgroundColor(backgroundColorForOverlayView());
    overlayView_->setHidden(!shouldHighlightCell());
}

bool QVLargeImageCell::shouldHighlightCell() const {
    // Leaves out the touch highlight that the base accepts. A touch still triggers
    // updateHighlighting, but the outcome stays the same until the selection changes.
    return isEnabled() && isSelected();
}

pf::Color QVLargeImageCell::textColorForTitleLabel() const {
    return shouldHighlightCell() ? qv_activeColor() : qv_inactiveColor();
}

std::optional<pf::Color> QVLargeImageCell::backgroundColorForTitleLabel() const {
    return shouldHighlightCell() ? selectedTitleColor() : deselectedTitleColor();
}

std::optional<pf::Color> QVLargeImageCell::backgroundColorForOverlayView() const {
    return shouldHighlightCell() ? selectedOverlayColor() : deselectedOverlayColor();
}

std::optional<pf::Color> QVLargeImageCell::deselectedOverlayColor() const {
    // The overlay is hidden in this state, so it needs no tint.
    return std::nullopt;
}

std::optional<pf::Color> QVLargeImageCell::selectedOverlayColor() const {
    auto color = qv_colorForCategory(featureCategory_);
    // At 0.75 opacity a quarter of the picture still shows through the tint. A category without a
    // colour gives no background at all, and the overlay's text or image then stands directly on
    // the picture.
    return color ? std::optional<pf::Color>(color->withAlpha(0.75)) : std::nullopt;
}

std::optional<pf::Color> QVLargeImageCell::deselectedTitleColor() const {
    auto color = qv_thumbnailLabelColorForCategory(featureCategory_);
    return color ? std::optional<pf::Color>(color->withAlpha(0.85)) : std::nullopt;
}

std::optional<pf::Color> QVLargeImageCell::selectedTitleColor() const {
    // Clear rather than a band of its own, so that the overlay's tint runs unbroken behind the
    // title of a selected cell.
    return pf::Color::clear();
}

void QVLargeImageCell::setItemValueObservation(pf::Observation observation) {
    // The new observation was created before this call, so for a moment both exist; the old one is
    // ended explicitly before it is replaced.
    itemValueObservation_.remove();
    itemValueObservation_ = std::move(observation);
}
