#include "app/toolbars/cells/QVPresetCell.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "app/export/QVPresetThumbnailRenderer.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/foundation/views/QVViewUtilities.h"

QVPresetCell::QVPresetCell(const pf::Rect& frame) : QVLargeImageCell(frame) {
    overlayView()->setOverlayTextCenterOffset(pf::Point{0, 4});
}

std::shared_ptr<QVFeaturePresetItem> QVPresetCell::presetItem() const {
    return std::dynamic_pointer_cast<QVFeaturePresetItem>(featureItem());
}

void QVPresetCell::prepareForReuse() {
    QVLargeImageCell::prepareForReuse();
    isInEditMode_ = false;
}

void QVPresetCell::setFeatureItem(const QVFeatureItemPtr& item) {
    QVLargeImageCell::setFeatureItem(item);
    observeRendererChanges();
    auto preset = presetItem();
    if (preset && preset->isBaseForNewPresets()) configureOverlayViewForBaseItem();
}

void QVPresetCell::configureOverlayViewForBaseItem() {
    overlayView()->setBackgroundColor(selectedOverlayColor());
    overlayView()->setOverlayImage(imageLoader() ? imageLoader()->imageNamed("OverlayIconAdd") : nullptr);
    overlayView()->setMode(QVCellOverlayViewModeImage);
    overlayView()->setHidden(false);
}

void QVPresetCell::observeRendererChanges() {
    auto preset = presetItem();
    if (!preset) {
        setRendererObservation(pf::Observation());
        return;
    }
    std::weak_ptr<QVPresetCell> weak = weakCell<QVPresetCell>();
    setRendererObservation(
        qv_observeWithInitial(*preset, "thumbnailRenderer", [weak](const pf::Value&, const pf::Value&) {
            if (auto self = weak.lock()) self->updateThumbnail();
        }));
}

void QVPresetCell::updateThumbnail() {
    QVLargeImageCell::setThumbnailImage(nullptr);
    auto preset = presetItem();
    if (!preset) return;
    auto renderer = std::dynamic_pointer_cast<QVPresetThumbnailRenderer>(preset->thumbnailRenderer());
    if (!renderer) return;
    // The item may change or the cell may move on while the render runs: the result is kept only
    // for a preset equal to the one asked for.
    std::shared_ptr<QVFeaturePresetItem> requested = preset->copyAs<QVFeaturePresetItem>();
    std::weak_ptr<QVPresetCell> weak = weakCell<QVPresetCell>();
    renderer->renderThumbnailForPresetItem(preset, [weak, requested](std::shared_ptr<pf::Image> image, bool fromCache) {
        auto self = weak.lock();
        if (!self) return;
        auto current = self->presetItem();
        if (current && requested->isEqual(*current)) self->setThumbnailImage(std::move(image), !fromCache);
    });
}

void QVPresetCell::setThumbnailImage(std::shared_ptr<pf::Image> image, bool animated) {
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

void QVPresetCell::enterEditMode() {
    isInEditMode_ = true;
    const QVFeatureItemPtr& item = featureItem();
    if (item && !item->isEditable() && !isSelected()) darkenCell();
}

void QVPresetCell::leaveEditMode() {
    isInEditMode_ = false;
    const QVFeatureItemPtr& item = featureItem();
    if (item && !item->isEditable() && !isSelected()) undarkenCell();
}

void QVPresetCell::darkenCell() {
    std::shared_ptr<QVFeature> feature = featureItem() ? featureItem()->feature() : nullptr;
    overlayView()->setBackgroundColor(
        qv_darkOverlayColorForCategory(feature ? feature->featureCategory() : std::nullopt));
    if (overlayView()->mode() == QVCellOverlayViewModeImage && overlayView()->overlayImage())
        overlayView()->setOverlayImage(qv_colorizeWithColor(*overlayView()->overlayImage(), qv_inactiveColor()));
    else
        overlayView()->setMode(QVCellOverlayViewModeNone);
    overlayView()->setHidden(false);
}

void QVPresetCell::undarkenCell() {
    overlayView()->setHidden(true);
    auto preset = presetItem();
    if (preset && preset->isBaseForNewPresets())
        configureOverlayViewForBaseItem();
    else
        overlayView()->setMode(QVCellOverlayViewModeText);
}

void QVPresetCell::setRendererObservation(pf::Observation observation) {
    rendererObservation_.remove();
    rendererObservation_ = std::move(observation);
}
