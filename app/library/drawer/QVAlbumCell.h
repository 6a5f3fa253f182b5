#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/foundation/appearance/QVSplitScreenMode.h"
#include "app/toolbars/cells/QVCell.h"
#include "platform/graphics/Image.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

class MVImageLoader;
class QVAssetCollectionProvider;
namespace pf {
class Operation;
}

// One album row of the photo grids: a square thumbnail on the left, the album's title and photo
// count beside it, on a row background that lightens while the row is selected or highlighted.
// Given a provider it shows the album's name at once and loads the thumbnail and count on the
// provider's operation; an album without a thumbnail shows the empty-album icon.
//
// Main thread only: providers deliver metadata on the main queue. A new provider or a reuse
// cancels the running request, and an answer that still arrives for an earlier request (a
// cancelled thumbnail request reports its cancellation, and a provider may answer it with the
// count alone) is dropped, so a reused row never shows another album's figures.
class QVAlbumCell : public QVCell {
    PF_CLASS(QVAlbumCell, QVCell)
public:
    static constexpr double kEmptyAlbumThumbnailSideRegular = 68;
    static constexpr double kEmptyAlbumThumbnailSideCompact = 60;

    // The image loader comes from the default injector before the cell is set up.
    explicit QVAlbumCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<pf::Label>& assetCountLabel() const { return assetCountLabel_; }
    const std::shared_ptr<pf::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<QVView>& imageContainerView() const { return imageContainerView_; }
    const std::shared_ptr<MVImageLoader>& imageLoader() const { return imageLoader_; }

    const std::shared_ptr<QVAssetCollectionProvider>& assetCollectionProvider() const { return provider_; }
    // Shows the provider's name and starts loading its metadata.
    void setAssetCollectionProvider(std::shared_ptr<QVAssetCollectionProvider> provider);

    std::shared_ptr<pf::Operation> metadataOperation() const { return metadataOperation_.lock(); }
    // Cancels the operation it replaces; the new one is kept weakly (its runner keeps it alive).
    void setMetadataOperation(const std::shared_ptr<pf::Operation>& operation);

    const std::shared_ptr<pf::Image>& thumbnail() const { return thumbnail_; }
    void setThumbnail(std::shared_ptr<pf::Image> thumbnail);
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    const std::optional<std::uint64_t>& assetCount() const { return assetCount_; }
    // None shows nothing; a count shows "%lu photos" with it.
    void setAssetCount(std::optional<std::uint64_t> count);

    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    void prepareForReuse() override;
    void layoutSubviews() override;

    pf::Size emptyAlbumThumbnailSize() const;

private:
    struct TextLayout {
        double horizontalOffset = 0, verticalOffset = 0, countOffset = 0;
        bool operator==(const TextLayout&) const = default;
    };
    struct ImageLayout {
        bool thumbnail = false;
        pf::Size emptySize{0, 0};
        bool operator==(const ImageLayout&) const = default;
    };

    void setup();
    void setupBackgroundViews();
    void setupImageView();
    void setupTitleLabel();
    void setupAssetCountLabel();
    void updateSubviews();
    void updateLabels();
    void updateImageView();
    void loadAlbumMetadata();
    void updateSelectionViewDisplay();
    QVSplitScreenMode currentSplitScreenMode() const;

    std::shared_ptr<pf::Label> titleLabel_, assetCountLabel_;
    std::shared_ptr<pf::ImageView> imageView_;
    std::shared_ptr<QVView> imageContainerView_;
    std::weak_ptr<pf::Operation> metadataOperation_;
    std::shared_ptr<pf::Image> thumbnail_;
    std::optional<std::string> title_;
    std::optional<std::uint64_t> assetCount_;
    std::shared_ptr<MVImageLoader> imageLoader_;
    std::shared_ptr<QVAssetCollectionProvider> provider_;

    // Answers count only for the request of the current generation.
    std::uint64_t metadataGeneration_ = 0;
    // The constraints of the labels and the image are remade when what they depend on changes.
    std::optional<TextLayout> textLayout_;
    std::optional<ImageLayout> imageLayout_;
    std::vector<std::shared_ptr<pf::LayoutConstraint>> textConstraints_, imageConstraints_;
    std::shared_ptr<pf::Image> emptyAlbumIcon_;
};
