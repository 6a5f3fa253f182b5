#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/feature/collections/QVCategory.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "platform/runtime/KeyValueChange.h"

class QVAssetCollectionProvider;
class QVPhotoCell;
class QVAlbumCell;
class QVPhotosHeaderView;
namespace pf {
class Object;
}

// The content of a photos grid: each loaded asset collection becomes two sections, first its
// album entries (even section 2i, album cells) and then its photos (odd section 2i + 1, photo
// cells), the photos newest first (the collection's last asset at item 0). Every change a
// collection publishes about its albums or photos reaches the selector view as item inserts,
// deletes and updates in the grid's order, or as a reload of the one section when the whole list
// was set. It also keeps how many items are selected per section for the photo-section headers.
//
// Collections arrive loaded and are never replaced; cells load their own thumbnails and album
// metadata. Main thread only: collections publish their changes there.
class QVPhotosDataSource : public QVSelectorViewDataSource, public std::enable_shared_from_this<QVPhotosDataSource> {
public:
    // Every collection must be an object that adopts QVAssetCollection.
    static std::shared_ptr<QVPhotosDataSource> make(QVCategory category,
                                                    std::vector<std::shared_ptr<pf::Object>> assetCollections);
    ~QVPhotosDataSource() override;

    const std::vector<std::shared_ptr<pf::Object>>& assetCollections() const { return assetCollections_; }
    QVCategory category() const { return category_; }

    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    bool shouldDisplayHeaderForAssetSections() const { return shouldDisplayHeaderForAssetSections_; }
    void setShouldDisplayHeaderForAssetSections(bool display) { shouldDisplayHeaderForAssetSections_ = display; }
    bool shouldDisplayHeaderForAssetCollectionSections() const {
        return shouldDisplayHeaderForAssetCollectionSections_;
    }
    void setShouldDisplayHeaderForAssetCollectionSections(bool display) {
        shouldDisplayHeaderForAssetCollectionSections_ = display;
    }

    // Queries of the grid.
    std::shared_ptr<pf::Object> assetCollectionForSection(std::size_t section) const;
    static bool isAssetsSection(std::size_t section) { return section % 2 == 1; }
    static bool isAssetCollectionsSection(std::size_t section) { return section % 2 == 0; }
    // The provider of an album item or the asset of a photo item; null outside the section's count.
    std::shared_ptr<pf::Object> itemForIndexPath(pf::IndexPath path) const;
    std::shared_ptr<pf::Object> assetForIndexPath(pf::IndexPath path) const;
    std::shared_ptr<pf::Object> assetCollectionProviderForIndexPath(pf::IndexPath path) const;
    // Where the given assets show, matched by equality: collections in order, each in its own order.
    std::vector<pf::IndexPath> indexPathsForAssets(const std::vector<std::shared_ptr<pf::Object>>& assets) const;
    // Grid position of asset index `index` (and back: the mapping is its own inverse).
    std::size_t reversedAssetIndexForIndex(std::size_t index, std::size_t section) const;

    void setSelectedItemsCount(std::uint64_t count, std::size_t section);
    std::uint64_t selectedItemsCountForSection(std::size_t section) const;
    // Restyles the photo cells among them for the current selection mode; other cells are left alone.
    void applyStyleToCells(const std::vector<std::shared_ptr<pf::CollectionViewCell>>& cells) const;

    // QVSelectorViewDataSource
    std::size_t numberOfSections() override { return 2 * assetCollections_.size(); }
    std::size_t numberOfItemsInSection(long section) override;
    std::vector<const pf::Class*> cellClassesForSelectorView() override;
    const pf::Class& cellClassForIndexPath(pf::IndexPath path) override;
    void prepareCellForDisplay(pf::CollectionViewCell& cell, pf::IndexPath path) override;
    const pf::Class* sectionHeaderClassForSelectorView() override;
    bool implementsPrepareSectionHeaderForDisplay() const override { return true; }
    void prepareSectionHeaderForDisplay(pf::CollectionReusableView& header, long section) override;
    std::optional<bool> shouldDisplayHeaderForSection(long section) override;

private:
    QVPhotosDataSource() = default;
    void setAssetCollections(std::vector<std::shared_ptr<pf::Object>> assetCollections);
    void listenForAssetChanges(const std::shared_ptr<pf::Object>& assetCollection, std::size_t index);
    void assetCollectionSubcollectionsUpdated(const pf::KeyValueChange& change, std::size_t section);
    void assetCollectionAssetsUpdated(const pf::KeyValueChange& change, std::size_t section);
    static std::vector<pf::IndexPath> indexPathsForIndexSet(const pf::IndexSet& indexes, std::size_t section);
    std::vector<pf::IndexPath> reversedIndexPathsWithIndexSet(const pf::IndexSet& indexes, std::size_t section,
                                                              std::size_t offset) const;
    void preparePhotoCell(QVPhotoCell& cell, pf::IndexPath path);
    void applyStyleToPhotoCell(QVPhotoCell& cell) const;
    void prepareAlbumCell(QVAlbumCell& cell, pf::IndexPath path);
    std::size_t assetCountForSection(std::size_t section) const;

    std::vector<std::shared_ptr<pf::Object>> assetCollections_;
    QVCategory category_{QVCategoryMain};
    // Headers are held weakly: an entry lapses when its header is freed.
    std::map<std::size_t, std::weak_ptr<QVPhotosHeaderView>> sectionToHeaderView_;
    std::map<std::size_t, std::uint64_t> sectionToSelectedItemsCount_;
    bool allowsMultipleSelection_ = false;
    bool shouldDisplayHeaderForAssetSections_ = false;
    bool shouldDisplayHeaderForAssetCollectionSections_ = false;
};
