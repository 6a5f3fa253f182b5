/*
 * Shows one photo in a collection cell and keeps its thumbnail, edit badge and selection mark in
 * step with the photo and the cell's state. Giving the cell a photo replaces the observations,
 * empties the image view and starts a thumbnail request; later changes to the photo come back
 * through the observations and either reload the thumbnail or refresh the badge. The current photo
 * is the shared reference point: a result is shown only if it was requested for that same photo. A
 * cell without a usable size postpones its request to layout, and reuse cancels the request and
 * drops the photo and its observations.
 */
#include "app/library/drawer/QVPhotoCell.h"

#include <algorithm>
#include <set>
#include <string>

#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVPhotoFailureMessage.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/controls/QVCheckmarkSelectionView.h"
#include "app/controls/QVProjectBadgeView.h"
#include "platform/foundation/Error.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/widgets/ImageView.h"

namespace {

// Width, height and all four margins flex together, so a view with this mask scales in proportion
// with its parent.
constexpr unsigned kQVPhotoCellFillingMask = pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight |
                                             pf::AutoresizingFlexibleLeftMargin | pf::AutoresizingFlexibleRightMargin |
                                             pf::AutoresizingFlexibleTopMargin | pf::AutoresizingFlexibleBottomMargin;

}  // namespace

QVPhotoCell::QVPhotoCell(const pf::Rect& frame) : pf::CollectionViewCell(frame) {
    setup();
}

std::shared_ptr<QVPhotoCell> QVPhotoCell::make(const pf::Rect& frame) {
    return std::make_shared<QVPhotoCell>(frame);
}

// The order matters: setting the appearance lays out the badge through a pointer that is not
// checked for null, so the badge must exist by then. It also sets the stacking, since selection
// views are added after the image and the badge and so lie above them.
void QVPhotoCell::setup() {
    contentView()->setBackgroundColor(qv_backgroundColor());
    setupImageView();
    setupProjectBadgeView();
    setSelectionAppearance(QVPhotoCellSelectionAppearanceUnderline);
}

void QVPhotoCell::setupImageView() {
    imageView_ = std::make_shared<pf::ImageView>(contentView()->bounds());
    imageView_->setBackgroundColor(qv_photoThumbnailBackgroundColor());
    imageView_->setContentMode(pf::ContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    imageView_->setOpaque(true);
    imageView_->setAutoresizingMask(kQVPhotoCellFillingMask);
    contentView()->addSubview(imageView_);
}

void QVPhotoCell::setupProjectBadgeView() {
    projectBadgeView_ = QVProjectBadgeView::make();
    projectBadgeView_->setAutoresizingMask(pf::AutoresizingFlexibleLeftMargin | pf::AutoresizingFlexibleBottomMargin);
    projectBadgeView_->setHidden(true);
    contentView()->addSubview(projectBadgeView_);
    // Runs during construction too, when the appearance still has its underline default and
    // therefore yields the small badge side.
    updateProjectBadgeFrame();
}

void QVPhotoCell::setupUnderlineView() {
    underlineView_ = pf::View::make();
    // The view is made on demand, so it picks up whatever colour was stored before it existed;
    // setColor updates it from then on.
    underlineView_->setBackgroundColor(color_);
    underlineView_->setHidden(true);
    contentView()->addSubview(underlineView_);
    updateUnderlineViewFrame();
}

void QVPhotoCell::setupCheckmarkView() {
    checkmarkView_ = QVCheckmarkSelectionView::make(contentView()->bounds());
    checkmarkView_->setAutoresizingMask(kQVPhotoCellFillingMask);
    checkmarkView_->setAlpha(0.7);
    checkmarkView_->setSelectionBackgroundColor(secondaryColor_);
    checkmarkView_->setHidden(true);
    contentView()->addSubview(checkmarkView_);
}

void QVPhotoCell::setupOverlayView() {
    overlayView_ = pf::View::make(contentView()->bounds());
    overlayView_->setAutoresizingMask(kQVPhotoCellFillingMask);
    overlayView_->setBackgroundColor(qv_backgroundColor().withAlpha(0.7));
    overlayView_->setHidden(true);
    contentView()->addSubview(overlayView_);
}

double QVPhotoCell::underlineHeight() {
    // The table is built once, on the first call, while the lookup against the main screen runs on
    // each call.
    static const pf::Dictionary table =
        qv_heightTable({{480, pf::Value(4.0)}, {568, pf::Value(4.0)}, {667, pf::Value(5.0)}, {736, pf::Value(6.0)}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), table);
}

double QVPhotoCell::smallProjectIndicatorSize() {
    static const pf::Dictionary table = qv_heightTable(
        {{480, pf::Value(16.0)}, {568, pf::Value(16.0)}, {667, pf::Value(20.0)}, {736, pf::Value(24.0)}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), table);
}

double QVPhotoCell::largeProjectIndicatorSize() {
    static const pf::Dictionary table = qv_heightTable({{480, pf::Value(20.0)},
                                                        {568, pf::Value(20.0)},
                                                        {667, pf::Value(24.0)},
                                                        {736, pf::Value(25.0)},
                                                        {1024, pf::Value(28.0)}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), table);
}

double QVPhotoCell::projectIndicatorSize() const {
    return selectionAppearance_ == QVPhotoCellSelectionAppearanceUnderline ? smallProjectIndicatorSize()
                                                                           : largeProjectIndicatorSize();
}

void QVPhotoCell::updateUnderlineViewFrame() {
    // Trait changes and layout can come while another appearance is in use, but the bar keeps its
    // frame current whenever it exists.
    if (!underlineView_) return;
    const double t = underlineHeight();
    const pf::Size size = contentView()->bounds().size;
    // With a 100 by 100 content view and a thickness of 5, the first branch gives a bar along the
    // bottom at (0, 95, 100, 5), the second one along the right edge at (95, 0, 5, 100).
    qv_verticalRegular(
        traitCollection(), [&] { underlineView_->setFrame(pf::Rect::make(0, size.height - t, size.width, t)); },
        [&] { underlineView_->setFrame(pf::Rect::make(size.width - t, 0, t, size.height)); });
}

void QVPhotoCell::updateProjectBadgeFrame() {
    const double side = projectIndicatorSize();
    const double width = contentView()->bounds().size.width;
    // Pins the badge to the top right corner: a width of 100 and a side of 20 give (80, 0, 20,
    // 20).
    projectBadgeView_->setFrame(pf::Rect::make(width - side, 0, side, side));
}

void QVPhotoCell::setColor(std::optional<pf::Color> color) {
    color_ = color;
    if (underlineView_) underlineView_->setBackgroundColor(color_);
}

void QVPhotoCell::setSecondaryColor(std::optional<pf::Color> color) {
    secondaryColor_ = color;
    if (checkmarkView_) checkmarkView_->setSelectionBackgroundColor(secondaryColor_);
    // The badge uses the secondary colour only for photos that are not unsaved projects, so the
    // choice is made again here instead of setting the colour directly.
    updateProjectBadgeTriangleColor();
}

// Exactly one look is current afterwards, and selectionView_ is an alias of its view. The views of
// the other looks are hidden but kept, so switching back does not build them again.
void QVPhotoCell::setSelectionAppearance(QVPhotoCellSelectionAppearance appearance) {
    selectionAppearance_ = appearance;
    auto hide = [](const std::shared_ptr<pf::View>& view) {
        if (view) view->setHidden(true);
    };
    switch (appearance) {
        case QVPhotoCellSelectionAppearanceCheckmark:
            if (!checkmarkView_) setupCheckmarkView();
            hide(underlineView_);
            hide(overlayView_);
            selectionView_ = checkmarkView_;
            break;
        case QVPhotoCellSelectionAppearanceOverlay:
            if (!overlayView_) setupOverlayView();
            hide(underlineView_);
            hide(checkmarkView_);
            selectionView_ = overlayView_;
            break;
        case QVPhotoCellSelectionAppearanceUnderline:
        default:
            // A value outside the enum also lands here and is stored as underline, so the stored
            // appearance agrees with the view in use.
            selectionAppearance_ = QVPhotoCellSelectionAppearanceUnderline;
            if (!underlineView_) setupUnderlineView();
            hide(checkmarkView_);
            hide(overlayView_);
            selectionView_ = underlineView_;
            break;
    }
    // The badge side depends on the appearance, and a newly made selection view starts hidden, so
    // both are brought up to date for a cell that may already be selected.
    updateProjectBadgeFrame();
    updateSelectionViewDisplay();
}

void QVPhotoCell::traitCollectionDidChange(const pf::TraitCollection& previous) {
    pf::CollectionViewCell::traitCollectionDidChange(previous);
    updateUnderlineViewFrame();
    updateProjectBadgeFrame();
}

void QVPhotoCell::setHighlighted(bool highlighted) {
    pf::CollectionViewCell::setHighlighted(highlighted);
    // Must follow the base call, because the display is worked out from the cell's selected and
    // highlighted flags. A cell that loses its highlight while selected keeps its mark.
    updateSelectionViewDisplay();
}

void QVPhotoCell::setSelected(bool selected) {
    pf::CollectionViewCell::setSelected(selected);
    updateSelectionViewDisplay();
}

void QVPhotoCell::updateSelectionViewDisplay() {
    if (selectionView_) selectionView_->setHidden(!(isSelected() || isHighlighted()));
}

void QVPhotoCell::setAsset(std::shared_ptr<QVAssetFront> asset) {
    // The new photo is stored before the observers are attached, because their handlers read
    // asset_ and two of them are also called with the initial value.
    asset_ = std::move(asset);
    clearObservations();
    if (!asset_) return;
    observeThumbnailChanges();
    observeHasEdits();
    observeIsUnsaved();
    imageView_->setImage(nullptr);
    // The badge followed the new photo's edits while the previous thumbnail still showed.
    updateProjectBadgeVisibility();
    loadImage();
}

void QVPhotoCell::clearObservations() {
    thumbnailChangesObservations_.clear();
    hasEditsObservation_.remove();
    isUnsavedObservation_.remove();
}

void QVPhotoCell::observeThumbnailChanges() {
    // The cell owns its observations, so a handler holding the cell strongly would keep it alive
    // in a cycle. shared_from_this also requires the cell to be owned by a shared_ptr already.
    std::weak_ptr<QVPhotoCell> weakSelf = std::static_pointer_cast<QVPhotoCell>(shared_from_this());
    thumbnailChangesObservations_.clear();
    for (const char* keyPath : {"version", "representativeAsset"})
        thumbnailChangesObservations_.push_back(
            qv_observe(*asset_, keyPath, [weakSelf](const pf::Value&, const pf::Value&) {
                if (auto self = weakSelf.lock()) self->loadImage();
            }));
}

void QVPhotoCell::observeHasEdits() {
    std::weak_ptr<QVPhotoCell> weakSelf = std::static_pointer_cast<QVPhotoCell>(shared_from_this());
    hasEditsObservation_ = qv_observeWithInitial(*asset_, "hasEdits", [weakSelf](const pf::Value&, const pf::Value&) {
        if (auto self = weakSelf.lock()) self->updateProjectBadgeVisibility();
    });
}

void QVPhotoCell::observeIsUnsaved() {
    std::weak_ptr<QVPhotoCell> weakSelf = std::static_pointer_cast<QVPhotoCell>(shared_from_this());
    isUnsavedObservation_ =
        qv_observeWithInitial(*asset_, "isUnsavedProject", [weakSelf](const pf::Value&, const pf::Value&) {
            if (auto self = weakSelf.lock()) self->updateProjectBadgeTriangleColor();
        });
}

void QVPhotoCell::updateProjectBadgeVisibility() {
    // All three conditions are needed: a photo, edits on it and an image on screen. This runs when
    // the edits change and when a thumbnail arrives, so either may come first.
    const bool show = asset_ && asset_->hasEdits() && imageView_->image();
    projectBadgeView_->setHidden(!show);
}

void QVPhotoCell::updateProjectBadgeTriangleColor() {
    if (asset_ && asset_->isUnsavedProject())
        projectBadgeView_->setTriangleColor(qv_unsavedProjectBadgeColor());
    else
        projectBadgeView_->setTriangleColor(secondaryColor_);
}

QVPhotoCell::~QVPhotoCell() {
    if (imageOperation_) imageOperation_->cancel();
}

void QVPhotoCell::setImageOperation(std::shared_ptr<QVImageRequestOperation> operation) {
    // Passing the operation already held does not cancel it; passing null cancels and releases the
    // current one.
    if (imageOperation_ && imageOperation_ != operation) imageOperation_->cancel();
    imageOperation_ = std::move(operation);
}

void QVPhotoCell::loadImage() {
    // Cancelling first means that a reload leaves no older request running, even when no new one
    // can be made below.
    setImageOperation(nullptr);
    loadsOnceSized_ = false;
    if (!asset_) return;
    const pf::Size size = bounds().size;
    // The request is a square in pixels based on the shorter side: a cell of 100 by 120 points at
    // scale 2 asks for 200 by 200.
    const double side = std::min(size.width, size.height) * pf::Screen::mainScreen()->scale();
    // Less than one pixel is nothing to ask for. The flag makes layoutSubviews call this method
    // again once width and height are both above zero.
    if (side < 1) {
        loadsOnceSized_ = true;
        return;
    }

    std::weak_ptr<QVPhotoCell> weakSelf = std::static_pointer_cast<QVPhotoCell>(shared_from_this());
    // The photo is held weakly too: its request may be kept by the photo itself.
    std::weak_ptr<QVAssetFront> requested = asset_;
    // Serves the degraded and the final image alike. Comparing the photos drops a late result
    // after the cell was given another photo or was reset, since asset_ is then different or null.
    auto show = [weakSelf, requested](std::shared_ptr<pf::Image> image) {
        auto self = weakSelf.lock();
        auto photo = requested.lock();
        if (!self || !photo || self->asset_ != photo) return;
        self->imageView_->setImage(std::move(image));
        self->updateProjectBadgeVisibility();
    };
    auto operation = asset_->thumbnailImageWithSize(
        pf::Size{side, side},
        [show](std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata>) { show(std::move(image)); },
        [requested](const pf::Error& error) {
            // Cancelling is routine here, on reuse, reload and destruction, so it is not logged.
            if (error.domain() == QVErrorDomain && error.code() == QVErrorCodeCancelled) return;
            // Once per photo, however often its cell asks again (scrolling, reuse).
            static std::set<std::string> told;
            const std::string message =
                "No thumbnail: " + qv_photoFailureMessage(requested.lock(), std::optional<pf::Error>(error));
            // The message text is the key, so an identical failure is logged once for the whole
            // run, across all cells.
            if (told.insert(message).second) MVLogError("%s", message.c_str());
        });
    if (!operation) return;
    // Stored and given its degraded image handler before it starts, so a result delivered early
    // finds everything in place.
    setImageOperation(operation);
    operation->setDegradedImageBlock(show);
    operation->start();
}

void QVPhotoCell::layoutSubviews() {
    pf::CollectionViewCell::layoutSubviews();
    // A cell that a collection view made starts without a size, where resizing by masks cannot
    // grow the filling views in proportion: they take the content view's bounds here.
    const pf::Rect content = contentView()->bounds();
    for (pf::View* view : {static_cast<pf::View*>(imageView_.get()), static_cast<pf::View*>(checkmarkView_.get()),
                           overlayView_.get()})
        if (view && view->frame() != content) view->setFrame(content);
    updateProjectBadgeFrame();
    updateUnderlineViewFrame();
    if (loadsOnceSized_ && bounds().size.width > 0 && bounds().size.height > 0) loadImage();
}

void QVPhotoCell::prepareForReuse() {
    pf::CollectionViewCell::prepareForReuse();
    setImageOperation(nullptr);
    imageView_->setImage(nullptr);
    projectBadgeView_->setHidden(true);
    // With no photo set, a result that still arrives for the old one fails the comparison in
    // loadImage.
    asset_ = nullptr;
    clearObservations();
    setSelectionAppearance(QVPhotoCellSelectionAppearanceUnderline);
    // Resetting the appearance shows the underline again if the cell still counts as selected or
    // highlighted, so it is hidden explicitly afterwards. The colours stay as they were set.
    if (selectionView_) selectionView_->setHidden(true);
}
