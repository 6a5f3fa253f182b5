#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/runtime/Observation.h"
#include "platform/ui/containers/CollectionViewCell.h"

class QVAssetFront;
class QVImageRequestOperation;
class QVCheckmarkSelectionView;
class QVProjectBadgeView;
namespace pf {
class ImageView;
}

enum QVPhotoCellSelectionAppearance : std::uint64_t {
    QVPhotoCellSelectionAppearanceUnderline = 0,
    QVPhotoCellSelectionAppearanceCheckmark = 1,
    QVPhotoCellSelectionAppearanceOverlay = 2,
};

// One square photo of the photos grid and of the toolbars' photo strip. It shows its asset
// front's thumbnail, requested at the cell's size in pixels (a degraded image first, then the
// final one) and requested again when the photo's project version or representative asset
// changes; a corner badge for a photo with edits once a thumbnail shows, coloured for unsaved
// projects; and one of three selection looks (underline bar, checkmark, dark overlay), each view
// made on first use and shown while the cell is selected or highlighted.
//
// At most one request runs: it is cancelled when the cell is reused or given another photo, and
// a result for a photo the cell no longer shows is dropped. Handlers come on the main queue; the
// cell keeps no images beyond the one it shows. Main thread only.
class QVPhotoCell : public pf::CollectionViewCell {
    PF_CLASS(QVPhotoCell, pf::CollectionViewCell)
public:
    // Set up at once, also when a collection view makes the cell from its registered class.
    explicit QVPhotoCell(const pf::Rect& frame = pf::Rect::zero());
    // A request still running is cancelled: nobody is left to show its image.
    ~QVPhotoCell() override;
    static std::shared_ptr<QVPhotoCell> make(const pf::Rect& frame = pf::Rect::zero());

    // Set by the cell's users.
    const std::shared_ptr<QVAssetFront>& asset() const { return asset_; }
    void setAsset(std::shared_ptr<QVAssetFront> asset);
    const std::optional<pf::Color>& color() const { return color_; }
    void setColor(std::optional<pf::Color> color);
    const std::optional<pf::Color>& secondaryColor() const { return secondaryColor_; }
    void setSecondaryColor(std::optional<pf::Color> color);
    QVPhotoCellSelectionAppearance selectionAppearance() const { return selectionAppearance_; }
    void setSelectionAppearance(QVPhotoCellSelectionAppearance appearance);

    // Inside views, for tests and subclasses.
    const std::shared_ptr<pf::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<pf::View>& selectionView() const { return selectionView_; }
    const std::shared_ptr<pf::View>& underlineView() const { return underlineView_; }
    const std::shared_ptr<pf::View>& overlayView() const { return overlayView_; }
    const std::shared_ptr<QVCheckmarkSelectionView>& checkmarkView() const { return checkmarkView_; }
    const std::shared_ptr<QVProjectBadgeView>& projectBadgeView() const { return projectBadgeView_; }
    const std::shared_ptr<QVImageRequestOperation>& imageOperation() const { return imageOperation_; }

    // By screen height: the underline's thickness and the badge sides.
    static double underlineHeight();
    static double smallProjectIndicatorSize();
    static double largeProjectIndicatorSize();
    // The small side for the underline look, the large one for the others.
    double projectIndicatorSize() const;

    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    void prepareForReuse() override;
    void layoutSubviews() override;
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;

private:
    void setup();
    void setupImageView();
    void setupUnderlineView();
    void updateUnderlineViewFrame();
    void setupCheckmarkView();
    void setupProjectBadgeView();
    void updateProjectBadgeFrame();
    void setupOverlayView();
    void observeThumbnailChanges();
    void observeHasEdits();
    void observeIsUnsaved();
    void updateProjectBadgeVisibility();
    void updateProjectBadgeTriangleColor();
    void updateSelectionViewDisplay();
    void loadImage();
    void setImageOperation(std::shared_ptr<QVImageRequestOperation> operation);
    void clearObservations();

    std::shared_ptr<pf::ImageView> imageView_;
    std::shared_ptr<pf::View> selectionView_;
    std::shared_ptr<pf::View> underlineView_;
    std::shared_ptr<pf::View> overlayView_;
    std::shared_ptr<QVCheckmarkSelectionView> checkmarkView_;
    std::shared_ptr<QVProjectBadgeView> projectBadgeView_;
    std::shared_ptr<QVImageRequestOperation> imageOperation_;
    // A cell given its photo before it has a size asks for the thumbnail at its first sized layout.
    bool loadsOnceSized_ = false;
    std::vector<pf::Observation> thumbnailChangesObservations_;
    pf::Observation hasEditsObservation_;
    pf::Observation isUnsavedObservation_;
    std::shared_ptr<QVAssetFront> asset_;
    std::optional<pf::Color> color_;
    std::optional<pf::Color> secondaryColor_;
    QVPhotoCellSelectionAppearance selectionAppearance_ = QVPhotoCellSelectionAppearanceUnderline;
};
