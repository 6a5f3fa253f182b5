#pragma once

#include <memory>
#include <string>

#include "app/library/collections/QVAssetCollection.h"
#include "platform/foundation/IndexSet.h"
#include "platform/photos/PhotoChange.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class QVPhotosFetchingAdapter;
namespace pf {
class PhotoFetchResult;
class PhotoLibrary;
struct PhotoFetchOptions;
}  // namespace pf

// An album's photos, or a list of albums, of the photo library, kept in step with the library.
// Holding assets, `assets` are QVPhotosAsset objects in fetch order; holding albums,
// `subcollections` are one by-identifier QVPhotosAssetCollectionProvider per album (folders of
// albums are left out, and empty albums too when asked). Library changes arrive on the library's
// queue and are applied on the main queue, as indexed changes of "assets" or "subcollections" when
// the library describes them step by step, as a full reload otherwise.
//
// A list that hides empty albums, or whose fetch holds folders of albums, cannot map the library's
// indexes onto its own (some entries of the fetch have none), and an album's emptiness changes
// without the list changing: such a list is made again from the library on a change and the
// difference is reported as removals and insertions (as a new list when albums changed places).
class QVPhotosAssetCollection : public pf::Object, public QVAssetCollection, public pf::PhotoLibraryChangeObserver {
    PF_CLASS(QVPhotosAssetCollection, pf::Object)
public:
    static constexpr const char* myAlbumsIdentifier = "My Albums";

    QVPhotosAssetCollection() = default;
    ~QVPhotosAssetCollection() override;

    // An album's photos. The adapter (and through it the library) comes from the default
    // injector unless given.
    static std::shared_ptr<QVPhotosAssetCollection> collectionWithLocalIdentifier(
        const std::string& identifier, const std::string& name,
        const std::shared_ptr<pf::PhotoFetchResult>& assetsFetchResult,
        std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter = nullptr);
    // A list of albums named "My Albums". Hiding empty albums needs the reload on every change
    // (invalid argument otherwise).
    static std::shared_ptr<QVPhotosAssetCollection> collectionWithSubcollectionsFetchResult(
        const std::shared_ptr<pf::PhotoFetchResult>& fetchResult, bool forceSynchronization,
        bool hideEmptySubcollections, std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter = nullptr);
    static std::shared_ptr<QVPhotosAssetCollection> collectionWithFetchResult(
        const std::shared_ptr<pf::PhotoFetchResult>& fetchResult, bool containingAssets, bool forceSynchronization,
        bool hideEmptySubcollections, std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter = nullptr);

    std::string name() const override { return name_; }
    pf::Value collectionIdentifier() const override { return identifier_; }
    pf::Array subcollections() const override { return subcollections_; }
    pf::Array assets() const override { return assets_; }

    const std::shared_ptr<pf::PhotoFetchResult>& fetchResult() const { return fetchResult_; }
    bool containingAssets() const { return containingAssets_; }
    bool forceSynchronization() const { return forceSynchronization_; }
    bool hideEmptySubcollections() const { return hideEmptySubcollections_; }
    const std::shared_ptr<QVPhotosFetchingAdapter>& fetchingAdapter() const { return fetchingAdapter_; }
    const std::shared_ptr<pf::PhotoLibrary>& photoLibrary() const { return photoLibrary_; }

    // Called by the library on its own queue; the change is applied on the main queue.
    void photoLibraryDidChange(const std::shared_ptr<pf::PhotoChange>& change) override;
    // Applies a change at once, on the calling (main) thread.
    void applyChange(const pf::PhotoChange& change);
    void loadObjectsFromFetchResult();

    // One QVPhotosAsset per library asset, in order; other objects are skipped.
    static pf::Array photoAssetsFromAssets(const std::vector<std::shared_ptr<pf::PhotoObject>>& objects);
    // One by-identifier provider per album, in order; folders of albums are skipped, and albums
    // without images too when this collection hides empty albums.
    pf::Array photoAssetCollectionProvidersFromAssetCollections(
        const std::vector<std::shared_ptr<pf::PhotoObject>>& objects) const;
    static std::shared_ptr<pf::PhotoFetchOptions> fetchOptionsForImages();

    static void describe(pf::ClassDescription<QVPhotosAssetCollection>& d);

private:
    void observeFetchResultChanges();
    void unobserveFetchResultChanges();

    void removeIndexes(const pf::IndexSet& indexes);
    void insertObjects(const std::vector<std::shared_ptr<pf::PhotoObject>>& objects, const pf::IndexSet& indexes);
    void replaceObjects(const std::vector<std::shared_ptr<pf::PhotoObject>>& objects, const pf::IndexSet& indexes);
    void exchangeObjectAtIndex(std::size_t first, std::size_t second);
    void synchronizeSubcollections();

    void insertAssets(const pf::Array& assets, const pf::IndexSet& indexes);
    void removeAssetsAtIndexes(const pf::IndexSet& indexes);
    void replaceAssetsAtIndexes(const pf::IndexSet& indexes, const pf::Array& assets);
    void insertSubcollections(const pf::Array& providers, const pf::IndexSet& indexes);
    void removeSubcollectionsAtIndexes(const pf::IndexSet& indexes);
    void replaceSubcollectionsAtIndexes(const pf::IndexSet& indexes, const pf::Array& providers);
    void setSubcollections(pf::Array providers);

    std::shared_ptr<pf::PhotoFetchResult> fetchResult_;
    std::string name_;
    pf::Value identifier_;
    pf::Array subcollections_;
    pf::Array assets_;
    bool containingAssets_ = true;
    bool forceSynchronization_ = false;
    bool hideEmptySubcollections_ = false;
    std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter_;
    std::shared_ptr<pf::PhotoLibrary> photoLibrary_;
};
