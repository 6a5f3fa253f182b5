#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/feature/collections/QVCategory.h"
#include "app/toolbars/cells/QVCellOverlayView.h"
#include "app/toolbars/cells/QVItemCell.h"

class MVImageLoader;

// An item shown as a square thumbnail (at the top of the cell, or at its left in vertically
// compact traits) with a title band along the thumbnail's top edge and an overlay that tints the
// thumbnail in the feature category's colour while the cell is selected, carrying the item's
// value or a fixed image. A selected cell highlights only while its item is enabled; a touch
// alone does not highlight it.
class QVLargeImageCell : public QVItemCell {
    PF_CLASS(QVLargeImageCell, QVItemCell)
public:
    explicit QVLargeImageCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::View>& thumbnailContainerView() const { return thumbnailContainerView_; }
    const std::shared_ptr<QVCellOverlayView>& overlayView() const { return overlayView_; }
    const std::shared_ptr<pf::ImageView>& thumbnailImageView() const { return thumbnailImageView_; }
    const std::shared_ptr<pf::Label>& titleLabel() const { return titleLabel_; }

    // None stores Main.
    QVCategory featureCategory() const { return featureCategory_; }
    void setFeatureCategory(std::optional<QVCategory> category);

    // The shared loader unless one is given.
    const std::shared_ptr<MVImageLoader>& imageLoader() const { return imageLoader_; }
    void setImageLoader(std::shared_ptr<MVImageLoader> loader) { imageLoader_ = std::move(loader); }

    void setFeatureItem(const QVFeatureItemPtr& item) override;
    void prepareForReuse() override;
    void updateHighlighting() override;
    bool shouldHighlightCell() const override;

    virtual std::optional<pf::Color> deselectedOverlayColor() const;
    virtual std::optional<pf::Color> selectedOverlayColor() const;
    virtual std::optional<pf::Color> deselectedTitleColor() const;
    virtual std::optional<pf::Color> selectedTitleColor() const;
    std::optional<pf::Color> backgroundColorForOverlayView() const;
    pf::Color textColorForTitleLabel() const;
    std::optional<pf::Color> backgroundColorForTitleLabel() const;

    const std::shared_ptr<pf::Image>& thumbnailImage() const { return thumbnailImageView_->image(); }
    void setThumbnailImage(std::shared_ptr<pf::Image> image) { thumbnailImageView_->setImage(std::move(image)); }
    bool isThumbnailImageHidden() const { return thumbnailImageView_->alpha() == 0; }
    void setIsThumbnailImageHidden(bool hidden) { thumbnailImageView_->setAlpha(hidden ? 0 : 1); }
    std::optional<std::string> title() const;
    bool isTitleHidden() const { return titleLabel_->isHidden(); }
    void setIsTitleHidden(bool hidden) { titleLabel_->setHidden(hidden); }

    QVFeatureItemPtr targetItemForValueObservation() const;
    const pf::Observation& itemValueObservation() const { return itemValueObservation_; }
    void setItemValueObservation(pf::Observation observation);

protected:
    void configureOverlayView();

private:
    void setupThumbnailContainerView();
    void setupThumbnailImageView();
    void setupOverlayView();
    void setupTitleLabel();
    void configureTitleLabel();
    void configureOverlayImage();
    void configureOverlayText();
    void observeValueChanges();
    void configureThumbnailImageView();

    std::shared_ptr<pf::View> thumbnailContainerView_;
    std::shared_ptr<QVCellOverlayView> overlayView_;
    std::shared_ptr<pf::ImageView> thumbnailImageView_;
    std::shared_ptr<pf::Label> titleLabel_;
    QVCategory featureCategory_{QVCategoryMain};
    std::shared_ptr<MVImageLoader> imageLoader_;
    pf::Observation itemValueObservation_;
};
