/*
 * Binds a cell to a preset, asks the preset's renderer for a thumbnail and slides that thumbnail
 * down to uncover a deletion band. Setting an item replaces the renderer observation, whose
 * callback runs updateThumbnail; the finished render returns through a callback that checks what
 * the cell shows by then. The two layouts share one list of active constraints, so a mode switch
 * goes through replaceModeConstraints. The overlay view serves both the add icon of the base item
 * and the darkening in edit mode, which is why the code that undoes the darkening sets the icon up
 * again.
 */
#include "app/toolbars/cells/QVPresetCell.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVLogger.h"
#include "app/export/QVPresetThumbnailRenderer.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVView.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/toolbars/cells/QVCellDeletionView.h"
#include "platform/ui/layout/LayoutConstraint.h"

// The order matters: the inherited thumbnail constraints must be gone before the mode constraints
// arrive, and layoutViewsForSelectionMode dereferences the deletion view, which setupDeletionView
// creates.
QVPresetCell::QVPresetCell(const pf::Rect& frame) : QVLargeImageCell(frame) {
    overlayView()->setOverlayTextCenterOffset(pf::Point{0, 4});
    setupSlidingView();
    setupDeletionView();
    layoutViewsForSelectionMode();
}

void QVPresetCell::setupSlidingView() {
    // The thumbnail's square layout of the large image cell gives way to the two modes below.
    qv_uninstallAllConstraints(*slidingView());
}

void QVPresetCell::setupDeletionView() {
    deletionView_ = QVCellDeletionView::make(pf::Rect::zero());
    containerView()->addSubview(deletionView_);
    if (pf::Status s = deletionView_->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Preset cell layout: %s", s.error().description().c_str());
}

// The old set is deactivated before the new one is activated, so the two layouts never hold
// together: one pins the thumbnail's top to the container, the other to the band. When activation
// fails the new set is still stored, and the next switch deactivates it.
void QVPresetCell::replaceModeConstraints(std::vector<std::shared_ptr<pf::LayoutConstraint>> constraints) {
    pf::LayoutConstraint::deactivate(modeConstraints_);
    modeConstraints_ = std::move(constraints);
    if (pf::Status s = pf::LayoutConstraint::activate(modeConstraints_); !s)
        MVLogError("Preset cell layout: %s", s.error().description().c_str());
}

void QVPresetCell::layoutViewsForSelectionMode() {
    pf::View& container = *containerView();
    pf::View& sliding = *slidingView();
    replaceModeConstraints({
        sliding.leftAnchor().constraintEqualTo(container.leftAnchor()),
        sliding.rightAnchor().constraintEqualTo(container.rightAnchor()),
        sliding.topAnchor().constraintEqualTo(container.topAnchor()),
        sliding.bottomAnchor().constraintEqualTo(container.bottomAnchor()),
        deletionView_->bottomAnchor().constraintEqualTo(sliding.topAnchor()),
        deletionView_->leftAnchor().constraintEqualTo(container.leftAnchor()),
        deletionView_->rightAnchor().constraintEqualTo(container.rightAnchor()),
    });
}

// The thumbnail has a height here instead of a bottom edge. With a container 100 high and a
// visible band of 30 it spans 30 to 130, and the last 30 are clipped; pinning its bottom as in
// selection mode would squeeze it to 70.
void QVPresetCell::layoutViewsForEditMode() {
    pf::View& container = *containerView();
    pf::View& sliding = *slidingView();
    replaceModeConstraints({
        deletionView_->leftAnchor().constraintEqualTo(container.leftAnchor()),
        deletionView_->rightAnchor().constraintEqualTo(container.rightAnchor()),
        deletionView_->topAnchor().constraintEqualTo(container.topAnchor()),
        sliding.leftAnchor().constraintEqualTo(container.leftAnchor()),
        sliding.rightAnchor().constraintEqualTo(container.rightAnchor()),
        sliding.centerXAnchor().constraintEqualTo(container.centerXAnchor()),
        sliding.topAnchor().constraintEqualTo(deletionView_->visibleView()->bottomAnchor()),
        // The thumbnail keeps its size and moves down; the container clips its lower part.
        sliding.heightAnchor().constraintEqualTo(container.heightAnchor()),
    });
}

// Null both for a cell without an item and for an item of another type, so callers test the result
// before using it.
std::shared_ptr<QVFeaturePresetItem> QVPresetCell::presetItem() const {
    return std::dynamic_pointer_cast<QVFeaturePresetItem>(featureItem());
}

// Goes back to the selection layout directly rather than through slideViewsUp, so a reused cell
// does not animate the previous item's band away.
void QVPresetCell::prepareForReuse() {
    QVLargeImageCell::prepareForReuse();
    isInEditMode_ = false;
    deletionView_->setIsHighlighted(false);
    layoutViewsForSelectionMode();
}

// The base class goes first because the later steps read the item and its category back from the
// cell. The overlay of the base item comes last, over whatever the earlier steps left there.
void QVPresetCell::setFeatureItem(const QVFeatureItemPtr& item) {
    QVLargeImageCell::setFeatureItem(item);
    configureDeletionView();
    observeRendererChanges();
    auto preset = presetItem();
    if (preset && preset->isBaseForNewPresets()) configureOverlayViewForBaseItem();
}

// Without an image loader the overlay stays in image mode with a null image, a case darkenCell
// checks for before it tints.
void QVPresetCell::configureOverlayViewForBaseItem() {
    overlayView()->setBackgroundColor(selectedOverlayColor());
    overlayView()->setOverlayImage(imageLoader() ? imageLoader()->imageNamed("OverlayIconAdd") : nullptr);
    overlayView()->setMode(QVCellOverlayViewModeImage);
    overlayView()->setHidden(false);
}

void QVPresetCell::configureDeletionView() {
    deletionView_->visibleView()->setBackgroundColor(qv_colorForCategory(featureCategory()));
}

void QVPresetCell::observeRendererChanges() {
    auto preset = presetItem();
    if (!preset) {
        setRendererObservation(pf::Observation());
        return;
    }
    // The cell owns the observation and the observation owns this callback, so a strong pointer
    // here would keep the cell alive for good.
    std::weak_ptr<QVPresetCell> weak = weakCell<QVPresetCell>();
    setRendererObservation(
        qv_observeWithInitial(*preset, "thumbnailRenderer", [weak](const pf::Value&, const pf::Value&) {
            if (auto self = weak.lock()) self->updateThumbnail();
        }));
}

// Clears the picture before any early return, so a cell without a preset or renderer, or one still
// waiting, does not show the previous picture. The call is qualified because the two-argument
// setThumbnailImage of this class hides the inherited one.
void QVPresetCell::updateThumbnail() {
    QVLargeImageCell::setThumbnailImage(nullptr);
    auto preset = presetItem();
    if (!preset) return;
    auto renderer = std::dynamic_pointer_cast<QVPresetThumbnailRenderer>(preset->thumbnailRenderer());
    if (!renderer) return;
    // The item may change or the cell may move on while the render runs: the result is kept only
    // for a preset equal to the one asked for.
    std::shared_ptr<QVFeaturePresetItem> requested = preset->copyAs<QVFeaturePresetItem>();
    // Two records of the request are kept: the copy tells whether the content changed, this weak
    // pointer whether the cell still holds the same object. A preset destroyed meanwhile locks to
    // null and matches no current preset.
    std::weak_ptr<QVFeaturePresetItem> asked = preset;
    std::weak_ptr<QVPresetCell> weak = weakCell<QVPresetCell>();
    auto show = [weak, requested, asked](std::shared_ptr<pf::Image> image, bool fromCache) {
        auto self = weak.lock();
        if (!self) return;
        auto current = self->presetItem();
        if (!current) return;
        if (requested->isEqual(*current)) {
            self->setThumbnailImage(std::move(image), !fromCache);
            return;
        }
        // The cell still shows the preset it asked for, which changed while it was drawn (its
        // intensity, say, as the user left it): it is asked for again as it is now instead of
        // leaving the cell without a picture. A cell reused for another preset drops the result.
        if (current == asked.lock()) self->updateThumbnail();
    };
    renderer->renderThumbnailForPresetItem(preset, std::move(show));
}

void QVPresetCell::setThumbnailImage(std::shared_ptr<pf::Image> image, bool animated) {
    // Hiding the view first gives the animation a change from hidden to shown; without it a second
    // fresh render would replace the first with no fade.
    setIsThumbnailImageHidden(true);
    QVLargeImageCell::setThumbnailImage(std::move(image));
    if (animated) {
        std::weak_ptr<QVPresetCell> weak = weakCell<QVPresetCell>();
        pf::View::animateWithDuration(kThumbnailFadeDuration, [weak] {
            if (auto self = weak.lock()) self->setIsThumbnailImageHidden(false);
        });
    } else {
        setIsThumbnailImageHidden(false);
    }
}

bool QVPresetCell::shouldHighlightCell() const {
    auto preset = presetItem();
    if (preset && preset->isBaseForNewPresets()) return true;
    return QVLargeImageCell::shouldHighlightCell();
}

// Uses the same palette function as darkenCell, so both give a non-editable cell the same colour.
// Outside edit mode, or for an editable or missing item, there is no overlay colour.
std::optional<pf::Color> QVPresetCell::deselectedOverlayColor() const {
    const QVFeatureItemPtr& item = featureItem();
    if (isInEditMode_ && item && !item->isEditable()) return qv_darkOverlayColorForCategory(featureCategory());
    return std::nullopt;
}

std::optional<pf::Color> QVPresetCell::deselectedTitleColor() const {
    auto preset = presetItem();
    if (preset && preset->isUserPreset()) return qv_userPresetLabelColorForCategory(featureCategory());
    return QVLargeImageCell::deselectedTitleColor();
}

// The mode is recorded even without an item, since deselectedOverlayColor reads it later. A
// non-editable item that is selected is not darkened but falls through to the second test, so it
// slides if it is deletable; an editable item that is not deletable stays as it is.
void QVPresetCell::enterEditMode() {
    isInEditMode_ = true;
    const QVFeatureItemPtr& item = featureItem();
    if (!item) return;
    if (!item->isEditable() && !isSelected())
        darkenCell();
    else if (item->isDeletable())
        enableDeletion();
}

// The branches must stay paired with those of enterEditMode: darken with undarken, down with up.
// The selection is read as it is now.
void QVPresetCell::leaveEditMode() {
    isInEditMode_ = false;
    const QVFeatureItemPtr& item = featureItem();
    if (!item) return;
    if (!item->isEditable() && !isSelected())
        undarkenCell();
    else if (item->isDeletable())
        disableDeletion();
}

void QVPresetCell::darkenCell() {
    std::shared_ptr<QVFeature> feature = featureItem() ? featureItem()->feature() : nullptr;
    overlayView()->setBackgroundColor(
        qv_darkOverlayColorForCategory(feature ? feature->featureCategory() : std::nullopt));
    // An icon stays visible but is tinted inactive; in the other case the mode is set to none, so
    // the overlay is a plain dark layer.
    if (overlayView()->mode() == QVCellOverlayViewModeImage && overlayView()->overlayImage())
        overlayView()->setOverlayImage(qv_colorizeWithColor(*overlayView()->overlayImage(), qv_inactiveColor()));
    else
        overlayView()->setMode(QVCellOverlayViewModeNone);
    overlayView()->setHidden(false);
}

// Hidden first, because the setup for the base item shows the overlay again. That setup also loads
// the icon anew, as darkenCell replaced it with a tinted copy.
void QVPresetCell::undarkenCell() {
    overlayView()->setHidden(true);
    auto preset = presetItem();
    if (preset && preset->isBaseForNewPresets())
        configureOverlayViewForBaseItem();
    else
        overlayView()->setMode(QVCellOverlayViewModeText);
}

void QVPresetCell::enableDeletion() {
    slideViewsDown();
}

void QVPresetCell::disableDeletion() {
    slideViewsUp();
}

// The constraints change outside the animation and the layout pass runs inside it, so it is the
// resulting move of the frames that animates.
void QVPresetCell::slideViewsDown() {
    layoutViewsForEditMode();
    std::weak_ptr<QVPresetCell> weak = weakCell<QVPresetCell>();
    pf::View::animateWithDuration(qv_cellDeletionViewSlideDownAnimationDuration(), 0,
                                  pf::ViewAnimationOptionCurveEaseOut,
                                  [weak] {
                                      if (auto self = weak.lock()) self->layoutIfNeeded();
                                  },
                                  {});
}

void QVPresetCell::slideViewsUp() {
    layoutViewsForSelectionMode();
    std::weak_ptr<QVPresetCell> weak = weakCell<QVPresetCell>();
    pf::View::animateWithDuration(qv_cellDeletionViewSlideUpAnimationDuration(), 0, pf::ViewAnimationOptionCurveEaseIn,
                                  [weak] {
                                      if (auto self = weak.lock()) self->layoutIfNeeded();
                                  },
                                  {});
}

// Depends on the item alone, not on whether edit mode has uncovered the band.
std::shared_ptr<pf::View> QVPresetCell::targetViewForDeletion() {
    const QVFeatureItemPtr& item = featureItem();
    if (item && item->isDeletable()) return deletionView_;
    return nullptr;
}

void QVPresetCell::deletionStarted() {
    deletionView_->setIsHighlighted(true);
}

void QVPresetCell::deletionCancelled() {
    deletionView_->setIsHighlighted(false);
}

void QVPresetCell::setRendererObservation(pf::Observation observation) {
    rendererObservation_.remove();
    rendererObservation_ = std::move(observation);
}
