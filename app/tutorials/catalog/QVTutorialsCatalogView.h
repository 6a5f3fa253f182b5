#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/tutorials/catalog/QVTutorialsProvider.h"
#include "platform/foundation/Result.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/containers/CollectionViewCell.h"

namespace pf {
class ActivityIndicatorView;
class CollectionViewFlowLayout;
class ImageView;
class Label;
}  // namespace pf
class QVPaintCodeLoader;
class QVTutorialsCatalogItemCellView;

class QVTutorialsCatalogItemCellViewDelegate {
public:
    virtual ~QVTutorialsCatalogItemCellViewDelegate() = default;
    virtual void tutorialsCatalogItemCellViewFailedLoadingResource(QVTutorialsCatalogItemCellView& cell,
                                                                   const std::optional<pf::Error>& error) = 0;
};

// One box of the tutorials catalog: the thumbnail over most of the box (the "TutorialPlaceholder"
// picture and a spinner while it loads) and a dark title bar along the bottom with the title on
// the left and the difficulty icon on the right. A new address cancels the load of the old one;
// results for an address the cell no longer shows, and cancelled loads, are dropped. A failed load
// is logged and reported to the delegate once per load.
class QVTutorialsCatalogItemCellView : public pf::CollectionViewCell {
    PF_CLASS(QVTutorialsCatalogItemCellView, pf::CollectionViewCell)
public:
    static constexpr double TitleHeight = 44;
    static constexpr double TitleMargin = 15;
    static constexpr double TitleFontSize = 16;
    static constexpr double DifficultyIconSide = 24;
    static constexpr double DifficultyIconRightMargin = 10;
    static constexpr double ThumbnailFadeDuration = 0.25;

    explicit QVTutorialsCatalogItemCellView(const pf::Rect& frame = pf::Rect::zero());

    // The icon name of a level; none outside 0..2.
    static std::optional<std::string> difficultyIconName(std::uint64_t level);

    const std::string& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    std::uint64_t difficultyLevel() const { return difficultyLevel_; }
    void setDifficultyLevel(std::uint64_t level);
    const std::optional<pf::Url>& thumbnail() const { return thumbnail_; }
    void setThumbnail(std::optional<pf::Url> thumbnail);
    std::shared_ptr<QVTutorialsCatalogItemCellViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVTutorialsCatalogItemCellViewDelegate>& delegate) { delegate_ = delegate; }
    // Tests give the cell its provider; by default it comes from the default injector.
    const std::shared_ptr<QVTutorialsProvider>& tutorialsProvider() const { return tutorialsProvider_; }
    void setTutorialsProvider(std::shared_ptr<QVTutorialsProvider> provider) { tutorialsProvider_ = std::move(provider); }
    // Holding a new receipt cancels the one held.
    void setFetchReceipt(std::shared_ptr<QVResourcesFetchReceipt> receipt);
    const std::shared_ptr<QVResourcesFetchReceipt>& fetchReceipt() const { return fetchReceipt_; }

    const std::shared_ptr<pf::View>& titleBar() const { return titleBar_; }
    const std::shared_ptr<pf::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<pf::ImageView>& difficultyImageView() const { return difficultyImageView_; }
    const std::shared_ptr<pf::ImageView>& thumbnailImageView() const { return thumbnailImageView_; }
    const std::shared_ptr<pf::ImageView>& placeholderView() const { return placeholderView_; }
    const std::shared_ptr<pf::ActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }

    void prepareForReuse() override;

private:
    void setup();
    void thumbnailArrived(const pf::Url& url, std::optional<QVTutorialImages> images, std::optional<pf::Error> error);

    std::string title_;
    std::uint64_t difficultyLevel_ = 0;
    std::optional<pf::Url> thumbnail_;
    std::weak_ptr<QVTutorialsCatalogItemCellViewDelegate> delegate_;
    std::shared_ptr<QVTutorialsProvider> tutorialsProvider_;
    std::shared_ptr<QVResourcesFetchReceipt> fetchReceipt_;
    std::shared_ptr<QVPaintCodeLoader> difficultyIconsLoader_;
    std::shared_ptr<pf::View> titleBar_, thumbnailContainer_;
    std::shared_ptr<pf::Label> titleLabel_;
    std::shared_ptr<pf::ImageView> difficultyImageView_, thumbnailImageView_, placeholderView_;
    std::shared_ptr<pf::ActivityIndicatorView> activityIndicatorView_;
};

class QVTutorialsCatalogView;

class QVTutorialsCatalogDataSource {
public:
    virtual ~QVTutorialsCatalogDataSource() = default;
    virtual std::uint64_t numberOfTutorials() = 0;
    virtual QVTutorialModelPtr tutorialForIndex(std::uint64_t index) = 0;
};

class QVTutorialsCatalogViewDelegate {
public:
    virtual ~QVTutorialsCatalogViewDelegate() = default;
    virtual void tutorialsCatalogViewDidSelectTutorialAtIndex(QVTutorialsCatalogView& view, std::uint64_t index) = 0;
    virtual void tutorialsCatalogViewFailedToLoadContent(QVTutorialsCatalogView& view,
                                                         const std::optional<pf::Error>& error) = 0;
};

// The tutorials catalog's content: a vertically scrolling column of tutorial boxes, one per row,
// centred on the dark background. A box is as wide as the smaller side of the view less twice the
// side margin, at most 410 points and never negative, and 0.67 times as high; margins and gaps
// come from the screen-height table (phones and tablets).
class QVTutorialsCatalogView : public pf::View,
                               public pf::CollectionViewDataSource,
                               public pf::CollectionViewDelegate,
                               public QVTutorialsCatalogItemCellViewDelegate {
public:
    static constexpr double MaximalBoxWidth = 410;
    static constexpr double BoxAspect = 0.67;

    static std::shared_ptr<QVTutorialsCatalogView> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVTutorialsCatalogView(const pf::Rect& frame = pf::Rect::zero());

    std::shared_ptr<QVTutorialsCatalogDataSource> tutorialsDataSource() const { return dataSource_.lock(); }
    void setTutorialsDataSource(const std::shared_ptr<QVTutorialsCatalogDataSource>& dataSource);
    std::shared_ptr<QVTutorialsCatalogViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVTutorialsCatalogViewDelegate>& delegate) { delegate_ = delegate; }
    // The provider handed to every box (none: the default injector's).
    void setTutorialsProvider(std::shared_ptr<QVTutorialsProvider> provider) { tutorialsProvider_ = std::move(provider); }

    const std::shared_ptr<pf::CollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<pf::CollectionViewFlowLayout>& collectionViewLayout() const { return layout_; }
    // The plain background behind the collection view.
    const std::shared_ptr<pf::View>& backgroundView() const { return backgroundView_; }

    void reloadData();

    // The metrics, for the screen and the collection view's bounds now.
    static double minimalSideMargin();
    static double spaceBetweenHelpItems();
    static double leadingHelpItemMargin();
    static double trailingHelpItemMargin();
    // The box for a collection view of the given bounds size and side margin.
    static pf::Size boxSizeForBounds(pf::Size bounds, double minimalSideMargin);
    pf::Size boxSize() const;
    double sideMargin() const;
    pf::EdgeInsets collectionViewContentInsets() const;
    pf::EdgeInsets collectionViewSectionInsetsForLastSection(bool last) const;
    void updateCollectionViewLayoutParameters();

    void layoutSubviews() override;
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;

    // pf::CollectionViewDataSource: one section; asking for another is a parameter assertion.
    long numberOfSections(pf::CollectionView&) override { return 1; }
    long numberOfItemsInSection(pf::CollectionView& view, long section) override;
    std::shared_ptr<pf::CollectionViewCell> cellForItemAtIndexPath(pf::CollectionView& view, pf::IndexPath path) override;
    // pf::CollectionViewDelegate.
    void didSelectItemAtIndexPath(pf::CollectionView& view, pf::IndexPath path) override;
    std::optional<pf::Size> sizeForItemAtIndexPath(pf::CollectionView& view, pf::IndexPath path) override;
    std::optional<pf::EdgeInsets> insetForSectionAtIndex(pf::CollectionView& view, long section) override;
    // QVTutorialsCatalogItemCellViewDelegate.
    void tutorialsCatalogItemCellViewFailedLoadingResource(QVTutorialsCatalogItemCellView& cell,
                                                           const std::optional<pf::Error>& error) override;

private:
    void setup();

    std::weak_ptr<QVTutorialsCatalogDataSource> dataSource_;
    std::weak_ptr<QVTutorialsCatalogViewDelegate> delegate_;
    std::shared_ptr<QVTutorialsProvider> tutorialsProvider_;
    std::shared_ptr<pf::View> backgroundView_;
    std::shared_ptr<pf::CollectionView> collectionView_;
    std::shared_ptr<pf::CollectionViewFlowLayout> layout_;
};
