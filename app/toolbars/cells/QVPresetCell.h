#pragma once

#include <memory>
#include <vector>

#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/toolbars/cells/QVDeletableCell.h"
#include "app/toolbars/cells/QVLargeImageCell.h"

class QVCellDeletionView;
namespace pf {
class LayoutConstraint;
}

// A preset shown by a thumbnail of the user's photo with the preset applied, rendered by the
// item's thumbnail renderer (again whenever the renderer changes). A render that arrives after
// the cell moved on to another preset is dropped; one for the cell's own preset that changed
// meanwhile is asked for again; a cached thumbnail shows at once, a freshly rendered one fades
// in. The base item for new presets always shows highlighted, with the add
// icon. In the selector's edit mode presets that cannot be edited are darkened, and deletable
// presets slide their thumbnail down to uncover a deletion band in the category's colour, which
// waits just above the cell's clipped bounds in selection mode.
class QVPresetCell : public QVLargeImageCell, public QVDeletableCell {
    PF_CLASS(QVPresetCell, QVLargeImageCell)
public:
    static constexpr double kThumbnailFadeDuration = 0.1;

    explicit QVPresetCell(const pf::Rect& frame = pf::Rect::zero());

    std::shared_ptr<QVFeaturePresetItem> presetItem() const;
    // The thumbnail's holder, which moves in edit mode.
    const std::shared_ptr<pf::View>& slidingView() const { return thumbnailContainerView(); }
    const std::shared_ptr<QVCellDeletionView>& deletionView() const { return deletionView_; }
    bool isInEditMode() const { return isInEditMode_; }

    void setFeatureItem(const QVFeatureItemPtr& item) override;
    void prepareForReuse() override;
    bool shouldHighlightCell() const override;
    std::optional<pf::Color> deselectedOverlayColor() const override;
    std::optional<pf::Color> deselectedTitleColor() const override;

    void updateThumbnail();
    void setThumbnailImage(std::shared_ptr<pf::Image> image, bool animated);

    // The band sits above the container, the thumbnail fills it.
    void layoutViewsForSelectionMode();
    // The band at the container's top, the thumbnail moved down by the band's visible height.
    void layoutViewsForEditMode();

    void enterEditMode() override;
    void leaveEditMode() override;
    void darkenCell();
    void undarkenCell();
    void enableDeletion();
    void disableDeletion();
    void slideViewsDown();
    void slideViewsUp();

    // The deletion band for a deletable preset, else null.
    std::shared_ptr<pf::View> targetViewForDeletion() override;
    void deletionStarted() override;
    void deletionCancelled() override;

    const pf::Observation& rendererObservation() const { return rendererObservation_; }
    void setRendererObservation(pf::Observation observation);

private:
    void setupSlidingView();
    void setupDeletionView();
    void replaceModeConstraints(std::vector<std::shared_ptr<pf::LayoutConstraint>> constraints);
    void configureOverlayViewForBaseItem();
    void configureDeletionView();
    void observeRendererChanges();

    std::shared_ptr<QVCellDeletionView> deletionView_;
    // The constraints of the band and the thumbnail for the current mode.
    std::vector<std::shared_ptr<pf::LayoutConstraint>> modeConstraints_;
    bool isInEditMode_ = false;
    pf::Observation rendererObservation_;
};
