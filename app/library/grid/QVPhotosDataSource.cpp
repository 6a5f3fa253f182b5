/*
 * Feeds a selector view from a list of asset collections, giving each one two neighbouring
 * sections: collection i has its subcollections in section 2i and its assets in section 2i + 1.
 * Assets are shown back to front, the last one in row 0, so going between rows and collection
 * indexes means mirroring them, while subcollections keep their order. The source observes both
 * lists of each collection and passes changes to its delegate as sections or index paths. Selected
 * counts are kept per section, so that a header prepared later can still show them.
 */
#include "app/library/grid/QVPhotosDataSource.h"

#include <unordered_set>

#include "MVKit/MVAssert.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/library/assets/QVAsset.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/collections/QVAssetCollection.h"
#include "app/library/collections/QVAssetCollectionProvider.h"
#include "app/library/drawer/QVAlbumCell.h"
#include "app/library/drawer/QVPhotoCell.h"
#include "app/library/drawer/QVPhotosHeaderView.h"

namespace {

// Gives null for a null object as well as for one that is no collection. The methods below use the
// result unchecked, relying on the test in setAssetCollections. The pointer owns nothing, so the
// caller has to keep the object alive while using it.
const QVAssetCollection* qv_photosDataSourceCollection(const std::shared_ptr<pf::Object>& object) {
    return dynamic_cast<const QVAssetCollection*>(object.get());
}

// Together with the comparison below this matches assets by value and not by address, so
// indexPathsForAssets also finds an asset that is a different object but equal. Equal objects must
// give equal hashes, or the lookup misses them.
struct QVPhotosDataSourceObjectHash {
    std::size_t operator()(const pf::Object* object) const { return object->hash(); }
};
struct QVPhotosDataSourceObjectEqual {
    // Identical pointers are settled without calling isEqual.
    bool operator()(const pf::Object* a, const pf::Object* b) const { return a == b || a->isEqual(*b); }
};

}  // namespace

std::shared_ptr<QVPhotosDataSource> QVPhotosDataSource::make(
    QVCategory category, std::vector<std::shared_ptr<pf::Object>> assetCollections) {
    // A shared_ptr must own the source before setAssetCollections runs, because observers are
    // registered through shared_from_this(), which does not work inside a constructor.
    std::shared_ptr<QVPhotosDataSource> source(new QVPhotosDataSource());
    source->category_ = category;
    source->setAssetCollections(std::move(assetCollections));
    return source;
}

// Withdraws the two keys that listenForAssetChanges registers. Observing a further key there means
// removing it here and in setAssetCollections too.
QVPhotosDataSource::~QVPhotosDataSource() {
    for (const auto& collection : assetCollections_)
        if (collection) {
            collection->removeObserver(this, "assets");
            collection->removeObserver(this, "subcollections");
        }
}

void QVPhotosDataSource::setAssetCollections(std::vector<std::shared_ptr<pf::Object>> assetCollections) {
    // A collection listed twice, or given again, ends up observed once per section pair.
    for (const auto& collection : assetCollections)
        if (collection) {
            collection->removeObserver(this, "assets");
            collection->removeObserver(this, "subcollections");
        }
    assetCollections_ = std::move(assetCollections);
    for (std::size_t i = 0; i < assetCollections_.size(); ++i) {
        const auto& collection = assetCollections_[i];
        // A null entry is caught as well, since the cast then gives null. Later lookups count on
        // each entry being a collection.
        if (!qv_photosDataSourceCollection(collection))
            MVRaiseParameterAssertion("[assetCollection isKindOfClass:[NSObject class]]", __PRETTY_FUNCTION__, __FILE__,
                                      __LINE__, std::string());
        listenForAssetChanges(collection, i);
    }
}

// The index is captured when observing starts, so the section numbers hold as long as the order of
// assetCollections_ does. Collection 2, for instance, reports its subcollections as section 4 and
// its assets as section 5.
void QVPhotosDataSource::listenForAssetChanges(const std::shared_ptr<pf::Object>& assetCollection, std::size_t index) {
    auto self = shared_from_this();
    assetCollection->addObserver(self, "subcollections", pf::ObservingOptions::New,
                                 [index](QVPhotosDataSource& source, const pf::KeyValueChange& change) {
                                     source.assetCollectionSubcollectionsUpdated(change, 2 * index);
                                 });
    assetCollection->addObserver(self, "assets", pf::ObservingOptions::New,
                                 [index](QVPhotosDataSource& source, const pf::KeyValueChange& change) {
                                     source.assetCollectionAssetsUpdated(change, 2 * index + 1);
                                 });
}

void QVPhotosDataSource::assetCollectionSubcollectionsUpdated(const pf::KeyValueChange& change, std::size_t section) {
    // A prior notice is sent ahead of the change itself; acting on it too would report the same
    // change twice.
    if (change.isPrior) return;
    auto delegate = this->delegate();
    if (!delegate) return;
    // Subcollections are shown in their own order, so an index serves as the row unchanged.
    const auto paths = indexPathsForIndexSet(change.indexes, section);
    switch (change.kind) {
        // The list was set as a whole, so there are no single rows to name and the entire section
        // is updated.
        case pf::KeyValueChange::Kind::Setting:
            delegate->selectorViewDataSourceSectionsUpdated(*this, pf::IndexSet(section));
            break;
        case pf::KeyValueChange::Kind::Insertion:
            delegate->selectorViewDataSourceItemsInsertedAtIndexPaths(*this, paths);
            break;
        case pf::KeyValueChange::Kind::Removal:
            delegate->selectorViewDataSourceItemsDeletedAtIndexPaths(*this, paths);
            break;
        case pf::KeyValueChange::Kind::Replacement:
            delegate->selectorViewDataSourceItemsUpdatedAtIndexPaths(*this, paths);
            break;
    }
}

void QVPhotosDataSource::assetCollectionAssetsUpdated(const pf::KeyValueChange& change, std::size_t section) {
    if (change.isPrior) return;
    auto delegate = this->delegate();
    if (!delegate) return;
    switch (change.kind) {
        case pf::KeyValueChange::Kind::Setting:
            delegate->selectorViewDataSourceSectionsUpdated(*this, pf::IndexSet(section));
            break;
        case pf::KeyValueChange::Kind::Insertion:
            // An asset appended to three others has index 3 and, with four now counted, row 4 - 1
            // - 3 = 0: it appears at the top.
            delegate->selectorViewDataSourceItemsInsertedAtIndexPaths(
                *this, reversedIndexPathsWithIndexSet(change.indexes, section, 0));
            break;
        case pf::KeyValueChange::Kind::Removal:
            // Counted after the change: the removed rows' old positions lie further down by the
            // number removed.
            delegate->selectorViewDataSourceItemsDeletedAtIndexPaths(
                *this, reversedIndexPathsWithIndexSet(change.indexes, section, change.indexes.count()));
            break;
        case pf::KeyValueChange::Kind::Replacement:
            // A replacement leaves the count as it was, so the rows need no shift.
            delegate->selectorViewDataSourceItemsUpdatedAtIndexPaths(
                *this, reversedIndexPathsWithIndexSet(change.indexes, section, 0));
            break;
    }
}

std::vector<pf::IndexPath> QVPhotosDataSource::indexPathsForIndexSet(const pf::IndexSet& indexes, std::size_t section) {
    std::vector<pf::IndexPath> paths;
    paths.reserve(indexes.count());
    for (std::size_t index : indexes) paths.push_back(pf::IndexPath::make(long(index), long(section)));
    return paths;
}

// Mirrors each index against the current count, then adds the offset to make up for rows already
// gone. Removing indexes 1 and 4 from five assets leaves a count of 3; with an offset of 2 the
// rows are 3 and 0, the same as 5 - 1 - 1 and 5 - 1 - 4 before the removal.
std::vector<pf::IndexPath> QVPhotosDataSource::reversedIndexPathsWithIndexSet(const pf::IndexSet& indexes,
                                                                              std::size_t section,
                                                                              std::size_t offset) const {
    std::vector<pf::IndexPath> paths;
    paths.reserve(indexes.count());
    // Signed, because the sum can dip below zero on the way: for index 4 in the example above, 3 -
    // 1 - 4 is -2 until the offset is added.
    const long count = long(assetCountForSection(section));
    for (std::size_t index : indexes)
        paths.push_back(pf::IndexPath::make(count - 1 - long(index) + long(offset), long(section)));
    return paths;
}

// The mapping is its own inverse: with ten assets, 0 gives 9 and 9 gives 0. The index must be
// below the number of assets, as the subtraction is unsigned.
std::size_t QVPhotosDataSource::reversedAssetIndexForIndex(std::size_t index, std::size_t section) const {
    auto collection = assetCollectionForSection(section);
    if (!collection)
        MVRaiseParameterAssertion(
            "assetCollection", __PRETTY_FUNCTION__, __FILE__, __LINE__,
            MVAssertionMessage("No asset collection returned for section %lu", static_cast<unsigned long>(section)));
    return qv_photosDataSourceCollection(collection)->assets().size() - 1 - index;
}

// Either section of a pair gives the number of assets, even the one that shows subcollections. A
// section past the end counts as empty.
std::size_t QVPhotosDataSource::assetCountForSection(std::size_t section) const {
    auto collection = assetCollectionForSection(section);
    return collection ? qv_photosDataSourceCollection(collection)->assets().size() : 0;
}

std::shared_ptr<pf::Object> QVPhotosDataSource::assetCollectionForSection(std::size_t section) const {
    // Integer division puts both sections of a pair on one collection: 4 and 5 both give 2.
    const std::size_t index = section / 2;
    return index < assetCollections_.size() ? assetCollections_[index] : nullptr;
}

// The result is an album's provider or an asset depending on the section, so callers have to test
// its type, and it is null for a path that leads nowhere.
std::shared_ptr<pf::Object> QVPhotosDataSource::itemForIndexPath(pf::IndexPath path) const {
    if (path.section < 0) return nullptr;
    return isAssetCollectionsSection(std::size_t(path.section)) ? assetCollectionProviderForIndexPath(path)
                                                                : assetForIndexPath(path);
}

std::shared_ptr<pf::Object> QVPhotosDataSource::assetForIndexPath(pf::IndexPath path) const {
    if (path.section < 0 || path.item < 0 || !isAssetsSection(std::size_t(path.section))) return nullptr;
    auto collection = assetCollectionForSection(std::size_t(path.section));
    if (!collection) return nullptr;
    // Kept in a local so that the bounds check and the lookup work on the same array. A row past
    // its end gives null.
    const pf::Array assets = qv_photosDataSourceCollection(collection)->assets();
    if (std::size_t(path.item) >= assets.size()) return nullptr;
    return assets[assets.size() - 1 - std::size_t(path.item)].objectAs<pf::Object>();
}

std::shared_ptr<pf::Object> QVPhotosDataSource::assetCollectionProviderForIndexPath(pf::IndexPath path) const {
    if (path.section < 0 || path.item < 0 || !isAssetCollectionsSection(std::size_t(path.section))) return nullptr;
    auto collection = assetCollectionForSection(std::size_t(path.section));
    if (!collection) return nullptr;
    const pf::Array subcollections = qv_photosDataSourceCollection(collection)->subcollections();
    if (std::size_t(path.item) >= subcollections.size()) return nullptr;
    return subcollections[std::size_t(path.item)].objectAs<pf::Object>();
}

// Paths come in the order of the collections, not of the argument. An asset held by two
// collections gets a path in each, and one that is not found gets none. In collection 1 with four
// assets, the asset at index 0 becomes row 3 of section 3.
std::vector<pf::IndexPath> QVPhotosDataSource::indexPathsForAssets(
    const std::vector<std::shared_ptr<pf::Object>>& assets) const {
    // Plain pointers are enough, as the argument keeps the assets alive during the call. Equal
    // assets in the argument merge into one entry.
    std::unordered_set<const pf::Object*, QVPhotosDataSourceObjectHash, QVPhotosDataSourceObjectEqual> wanted;
    for (const auto& asset : assets)
        if (asset) wanted.insert(asset.get());
    std::vector<pf::IndexPath> paths;
    if (wanted.empty()) return paths;
    for (std::size_t c = 0; c < assetCollections_.size(); ++c) {
        const pf::Array collectionAssets = qv_photosDataSourceCollection(assetCollections_[c])->assets();
        const long count = long(collectionAssets.size());
        for (long a = 0; a < count; ++a) {
            auto asset = collectionAssets[std::size_t(a)].objectAs<pf::Object>();
            if (asset && wanted.count(asset.get()))
                paths.push_back(pf::IndexPath::make(count - 1 - a, long(2 * c + 1)));
        }
    }
    return paths;
}

void QVPhotosDataSource::setSelectedItemsCount(std::uint64_t count, std::size_t section) {
    // Stored before the checks, so that a header not yet on screen picks the count up in
    // prepareSectionHeaderForDisplay.
    sectionToSelectedItemsCount_[section] = count;
    if (!isAssetsSection(section)) return;
    auto found = sectionToHeaderView_.find(section);
    if (found == sectionToHeaderView_.end()) return;
    // Headers are remembered weakly; an entry whose header has been destroyed is dropped here.
    if (auto header = found->second.lock())
        header->setSelectedAssetsCount(count);
    else
        sectionToHeaderView_.erase(found);
}

std::uint64_t QVPhotosDataSource::selectedItemsCountForSection(std::size_t section) const {
    auto found = sectionToSelectedItemsCount_.find(section);
    return found == sectionToSelectedItemsCount_.end() ? 0 : found->second;
}

// Restyles existing cells without assigning their assets again; cells of other types are passed
// over.
void QVPhotosDataSource::applyStyleToCells(const std::vector<std::shared_ptr<pf::CollectionViewCell>>& cells) const {
    for (const auto& cell : cells)
        if (auto* photoCell = dynamic_cast<QVPhotoCell*>(cell.get())) applyStyleToPhotoCell(*photoCell);
}

std::size_t QVPhotosDataSource::numberOfItemsInSection(long section) {
    if (section < 0) return 0;
    auto collection = assetCollectionForSection(std::size_t(section));
    if (!collection) return 0;
    const auto* assetCollection = qv_photosDataSourceCollection(collection);
    return isAssetCollectionsSection(std::size_t(section)) ? assetCollection->subcollections().size()
                                                           : assetCollection->assets().size();
}

std::vector<const pf::Class*> QVPhotosDataSource::cellClassesForSelectorView() {
    return {&QVPhotoCell::staticClass(), &QVAlbumCell::staticClass()};
}

// Returns one of the classes listed by cellClassesForSelectorView. A new kind of cell has to be
// added to both, and to prepareCellForDisplay.
const pf::Class& QVPhotosDataSource::cellClassForIndexPath(pf::IndexPath path) {
    return isAssetCollectionsSection(std::size_t(path.section)) ? QVAlbumCell::staticClass()
                                                                : QVPhotoCell::staticClass();
}

void QVPhotosDataSource::prepareCellForDisplay(pf::CollectionViewCell& cell, pf::IndexPath path) {
    if (auto* photoCell = dynamic_cast<QVPhotoCell*>(&cell))
        preparePhotoCell(*photoCell, path);
    else if (auto* albumCell = dynamic_cast<QVAlbumCell*>(&cell))
        prepareAlbumCell(*albumCell, path);
}

void QVPhotosDataSource::preparePhotoCell(QVPhotoCell& cell, pf::IndexPath path) {
    auto asset = assetForIndexPath(path);
    // A path without an asset clears the cell, so that a reused one does not go on showing its
    // former photo.
    cell.setAsset(asset ? QVAssetFront::frontWithSourceAsset(std::move(asset)) : nullptr);
    applyStyleToPhotoCell(cell);
}

void QVPhotosDataSource::applyStyleToPhotoCell(QVPhotoCell& cell) const {
    cell.setColor(qv_colorForCategory(category_));
    cell.setSecondaryColor(qv_secondaryColorForCategory(category_));
    // The look depends on the mode at the time of the call, so cells styled earlier keep the old
    // one until applyStyleToCells runs.
    cell.setSelectionAppearance(allowsMultipleSelection_ ? QVPhotoCellSelectionAppearanceCheckmark
                                                         : QVPhotoCellSelectionAppearanceOverlay);
}

void QVPhotosDataSource::prepareAlbumCell(QVAlbumCell& cell, pf::IndexPath path) {
    // Null is passed on when there is no subcollection at the path or it is not a provider,
    // replacing whatever the cell held.
    cell.setAssetCollectionProvider(
        std::dynamic_pointer_cast<QVAssetCollectionProvider>(assetCollectionProviderForIndexPath(path)));
}

const pf::Class* QVPhotosDataSource::sectionHeaderClassForSelectorView() {
    return &QVPhotosHeaderView::staticClass();
}

void QVPhotosDataSource::prepareSectionHeaderForDisplay(pf::CollectionReusableView& header, long section) {
    auto* photosHeader = dynamic_cast<QVPhotosHeaderView*>(&header);
    if (!photosHeader || section < 0) return;
    photosHeader->setBackgroundColor(qv_secondaryColorForCategory(category_));
    auto collection = assetCollectionForSection(std::size_t(section));
    // Both sections of a pair get the name of the same collection.
    photosHeader->setTitle(collection ? std::optional<std::string>(qv_photosDataSourceCollection(collection)->name())
                                      : std::nullopt);
    if (isAssetsSection(std::size_t(section)))
        photosHeader->setSelectedAssetsCount(selectedItemsCountForSection(std::size_t(section)));
    // Remembered so that setSelectedItemsCount can update the header while it is on screen.
    sectionToHeaderView_[std::size_t(section)] =
        std::static_pointer_cast<QVPhotosHeaderView>(photosHeader->shared_from_this());
}

// The two flags are independent, so asset sections and album sections can have headers separately.
std::optional<bool> QVPhotosDataSource::shouldDisplayHeaderForSection(long section) {
    if (section < 0) return false;
    return (shouldDisplayHeaderForAssetSections_ && isAssetsSection(std::size_t(section))) ||
           (shouldDisplayHeaderForAssetCollectionSections_ && isAssetCollectionsSection(std::size_t(section)));
}
