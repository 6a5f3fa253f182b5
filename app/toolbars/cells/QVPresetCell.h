#pragma once

#include <memory>

#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/toolbars/cells/QVLargeImageCell.h"

// A preset shown by a thumbnail of the user's photo with the preset applied, rendered by the
// item's thumbnail renderer (again whenever the renderer changes). A render that arrives after
// the cell moved on to another preset is dropped; a cached thumbnail shows at once, a freshly
// rendered one fades in. The base item for new presets always shows highlighted, with the add
// icon. In the selector's edit mode presets that cannot be edited are darkened.
class QVPresetCell : public QVLargeImageCell {
    PF_CLASS(QVPresetCell, QVLargeImageCell)
public:
    static constexpr double kThumbnailFadeDuration = 0.1;

    explicit QVPresetCell(const pf::Rect& frame = pf::Rect::zero());

    std::shared_ptr<QVFeaturePresetItem> presetItem() const;
    // The thumbnail's holder, which moves in edit mode.
    const std::shared_ptr<pf::View>& slidingView() const { return thumbnailContainerView(); }
    bool isInEditMode() const { return isInEditMode_; }

    void setFeatureItem(const QVFeatureItemPtr& item) override;
    void prepareForReuse() override;
    bool shouldHighlightCell() const override;
    std::optional<pf::Color> deselectedOverlayColor() const override;
    std::optional<pf::Color> deselectedTitleColor() const override;

    void updateThumbnail();
    void setThumbnailImage(std::shared_ptr<pf::Image> image, bool animated);

    void enterEditMode();
    void leaveEditMode();
    void darkenCell();
    void undarkenCell();

    const pf::Observation& rendererObservation() const { return rendererObservation_; }
    void setRendererObservation(pf::Observation observation);

private:
    void configureOverlayViewForBaseItem();
    void observeRendererChanges();

    bool isInEditMode_ = false;
    pf::Observation rendererObservation_;
};
