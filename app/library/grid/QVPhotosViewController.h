#pragma once

#include <memory>
#include <vector>

#include "app/feature/collections/QVCategory.h"
#include "app/foundation/views/QVViewController.h"
#include "app/toolbars/selector/QVSelectorView.h"

class QVAssetCollectionProvider;
class QVPhotosDataSource;
class QVPhotosViewController;
class QVStickyHeadersFlowLayout;
namespace pf {
class Label;
class Object;
}  // namespace pf

// Told what the user picks in a photos grid and when its content is ready. Every method is optional.
class QVPhotosViewControllerDelegate {
public:
    virtual ~QVPhotosViewControllerDelegate() = default;
    // The collection's own asset object, not a front.
    virtual void photosViewControllerDidSelectAsset(QVPhotosViewController&, const std::shared_ptr<pf::Object>&) {}
    virtual void photosViewControllerDidDeselectAsset(QVPhotosViewController&, const std::shared_ptr<pf::Object>&) {}
    // An album entry; the object adopts QVAssetCollectionProvider.
    virtual void photosViewControllerDidSelectAssetCollectionProvider(QVPhotosViewController&,
                                                                      const std::shared_ptr<pf::Object>&) {}
    // Each time the view is about to appear.
    virtual void photosViewControllerWillShowPhotos(QVPhotosViewController&) {}
    // Once, right after the content has been installed.
    virtual void photosViewControllerDidLoadAssetCollection(QVPhotosViewController&) {}
};

// A vertically scrolling grid of the albums and photos of one or more album providers: per
// provider's collection a section of album rows, then a section of its photos, newest first. It
// keeps the selected assets across content changes (a selected photo stays selected when rows come
// and go around it; a removed one stays in the list without a cell), shows single or multiple
// selection and optional section headers, sizes its photos from a fixed table of view sizes, and
// shows "No photos" when the loaded collections hold no items at all.
//
// Nothing loads before the view does. The grid is built once every provider has answered; a
// provider that fails is logged and left out, so the others' albums and photos still show. Main
// thread only; providers may answer on any queue.
class QVPhotosViewController : public QVViewController, public QVSelectorViewDelegate {
public:
    // The providers must be objects that adopt QVAssetCollectionProvider, no two of them equal.
    static std::shared_ptr<QVPhotosViewController> make(QVCategory category,
                                                        std::vector<std::shared_ptr<pf::Object>> providers);
    QVPhotosViewController(QVCategory category, std::vector<std::shared_ptr<pf::Object>> providers);
    ~QVPhotosViewController() override;

    std::shared_ptr<QVPhotosViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVPhotosViewControllerDelegate>& delegate) { delegate_ = delegate; }

    const std::vector<std::shared_ptr<pf::Object>>& assetCollectionProviders() const { return providers_; }
    // One slot per provider: null until its collection has loaded (and for a provider that failed).
    const std::vector<std::shared_ptr<pf::Object>>& assetCollections() const { return assetCollections_; }
    QVCategory category() const { return category_; }
    const std::shared_ptr<QVSelectorView>& selectorView() const { return selectorView_; }
    const std::shared_ptr<pf::Label>& noPhotosLabel() const { return noPhotosLabel_; }
    const std::shared_ptr<QVPhotosDataSource>& dataSource() const { return dataSource_; }

    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    virtual void setAllowsMultipleSelection(bool allows);
    bool shouldDisplayHeaderForAssetSections() const { return shouldDisplayHeaderForAssetSections_; }
    void setShouldDisplayHeaderForAssetSections(bool display);
    bool shouldDisplayHeaderForAssetCollectionSections() const {
        return shouldDisplayHeaderForAssetCollectionSections_;
    }
    void setShouldDisplayHeaderForAssetCollectionSections(bool display);

    // In selection order.
    const std::vector<std::shared_ptr<pf::Object>>& selectedAssets() const { return selectedAssets_; }
    // Makes exactly these the selection; fronts stand for their representative assets.
    void selectAssets(const std::vector<std::shared_ptr<pf::Object>>& assets);
    void clearSelectedAssets();
    // Every asset of every loaded collection, providers in order, each collection in its own order.
    std::vector<std::shared_ptr<pf::Object>> allAssets() const;
    void scrollToTop();

    // The photo side for a view size: the table's entry, else (with a warning) the nearest key's.
    static pf::Size itemSizeForViewSize(pf::Size size);

    // QVViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // QVSelectorViewDelegate
    void selectorViewDidSelectItemAtIndexPath(QVSelectorView& view, pf::IndexPath path) override;
    void selectorViewDidDeselectItemAtIndexPath(QVSelectorView& view, pf::IndexPath path) override;
    void selectorViewContentDidChange(QVSelectorView& view) override;
    std::optional<pf::Size> selectorViewSizeForCellAtIndexPath(QVSelectorView& view, pf::IndexPath path) override;
    std::optional<pf::EdgeInsets> selectorViewInsetForSectionAtIndex(QVSelectorView& view, long section) override;

protected:
    virtual void setDataSource(std::shared_ptr<QVPhotosDataSource> dataSource);
    void updateVisibleCellsStyle();
    void refreshSelectedAssetsCounts();

private:
    void buildSelectorView();
    double albumsSectionHeaderHeight() const;
    void buildNoPhotosLabel();
    void loadAssetCollections();
    void installLoadedAssetCollections();
    void updateNoPhotosVisibility();
    void updateDrawerLayoutForDrawerSize(pf::Size size);
    double cellSpacing();
    void clearSelection();
    static std::vector<std::shared_ptr<pf::Object>> selectableAssetsFromAssets(
        const std::vector<std::shared_ptr<pf::Object>>& assets);

    QVCategory category_;
    std::vector<std::shared_ptr<pf::Object>> providers_;
    std::vector<std::shared_ptr<pf::Object>> assetCollections_;
    std::shared_ptr<QVSelectorView> selectorView_;
    std::shared_ptr<pf::Label> noPhotosLabel_;
    std::shared_ptr<QVStickyHeadersFlowLayout> flowLayout_;
    std::shared_ptr<QVPhotosDataSource> dataSource_;
    std::vector<std::shared_ptr<pf::Object>> selectedAssets_;
    std::weak_ptr<QVPhotosViewControllerDelegate> delegate_;
    bool allowsMultipleSelection_ = false;
    bool shouldDisplayHeaderForAssetSections_ = false;
    bool shouldDisplayHeaderForAssetCollectionSections_ = false;
};
