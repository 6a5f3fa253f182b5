#pragma once

#include <memory>
#include <string>

#include "app/library/collections/QVAssetCollectionProvider.h"
#include "platform/photos/PhotoChange.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class QVPhotosFetchingAdapter;
namespace pf {
class Image;
class PhotoAssetCollection;
class PhotoFetchResult;
class PhotoLibrary;
struct PhotoFetchOptions;
}  // namespace pf

// An album of the photo library: the user albums, the camera roll, the smart albums (only the
// ones the browser shows, in its order) or one album by local identifier. It fetches only the
// albums when made; their photos are fetched when the collection or the metadata is asked for.
// While the user has not answered the photo-library question, a collection request is parked (the
// latest one) and replayed when the library reports a change of the provider's albums. Its fetch
// result, and its name where the name comes from the album, follow the library's changes.
class QVPhotosAssetCollectionProvider : public pf::Object,
                                        public QVAssetCollectionProvider,
                                        public pf::PhotoLibraryChangeObserver {
    PF_CLASS(QVPhotosAssetCollectionProvider, pf::Object)
public:
    QVPhotosAssetCollectionProvider() = default;
    ~QVPhotosAssetCollectionProvider() override;

    // The adapter (and through it the library) comes from the default injector unless given.
    static std::shared_ptr<QVPhotosAssetCollectionProvider> providerWithRootAssetCollection(
        std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter = nullptr);
    static std::shared_ptr<QVPhotosAssetCollectionProvider> providerWithCameraRoll(
        std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter = nullptr);
    static std::shared_ptr<QVPhotosAssetCollectionProvider> providerWithSmartAlbums(
        std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter = nullptr);
    static std::shared_ptr<QVPhotosAssetCollectionProvider> providerWithLocalIdentifier(
        const std::string& localIdentifier, std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter = nullptr);

    // Delivers synchronously when access is granted; returns nothing.
    std::shared_ptr<pf::Object> assetCollectionWithSuccess(QVAssetCollectionSuccessBlock success,
                                                           QVAssetCollectionFailureBlock failure) override;
    // Starts its own thumbnail request (the answer comes on the main queue) and returns nothing.
    std::shared_ptr<pf::Operation> metadataWithSuccess(QVAssetCollectionMetadataSuccessBlock success,
                                                       QVAssetCollectionFailureBlock failure) override;
    std::string name() const override { return name_; }
    std::string description() const override;

    const std::string& localIdentifier() const { return localIdentifier_; }
    const std::shared_ptr<pf::PhotoFetchResult>& assetCollectionFetchResult() const {
        return assetCollectionFetchResult_;
    }
    void setAssetCollectionFetchResult(std::shared_ptr<pf::PhotoFetchResult> fetchResult);
    bool fetchingAssets() const { return fetchingAssets_; }
    bool fetchingSmartAlbums() const { return fetchingSmartAlbums_; }
    bool fetchingNameFromFetchResult() const { return fetchingNameFromFetchResult_; }
    bool hasAwaitingRequest() const { return awaitingSuccessBlock_ || awaitingFailureBlock_; }
    const std::shared_ptr<QVPhotosFetchingAdapter>& fetchingAdapter() const { return fetchingAdapter_; }

    // The smart albums the browser shows, in its order, as one fetch result.
    std::shared_ptr<pf::PhotoFetchResult> sortedSmartAlbums(
        const std::shared_ptr<pf::PhotoFetchResult>& smartAlbums) const;
    // Position of a smart album's subtype in the browser's order, or -1 when it is not shown.
    static int smartAlbumPosition(std::int64_t subtype);
    // The album of a provider that fetches assets, when the library still has it.
    std::shared_ptr<pf::PhotoAssetCollection> assetCollectionFromFetchResult() const;

    // Called by the library on its own queue; the change is applied on the main queue.
    void photoLibraryDidChange(const std::shared_ptr<pf::PhotoChange>& change) override;
    // Applies a change at once, on the calling (main) thread.
    void applyChange(const pf::PhotoChange& change);

    static void describe(pf::ClassDescription<QVPhotosAssetCollectionProvider>& d);

private:
    static std::shared_ptr<QVPhotosAssetCollectionProvider> make(std::shared_ptr<QVPhotosFetchingAdapter> adapter);
    void fetchAssetsWithSuccess(const QVAssetCollectionSuccessBlock& success,
                                const QVAssetCollectionFailureBlock& failure);
    void fetchKeyAssetThumbnailOfAssetCollection(const std::shared_ptr<pf::PhotoAssetCollection>& collection,
                                                 const std::shared_ptr<pf::PhotoFetchResult>& assets,
                                                 std::function<void(std::shared_ptr<pf::Image>)> completion);
    pf::Error notFoundError() const;

    std::string localIdentifier_;
    std::shared_ptr<pf::PhotoFetchResult> assetCollectionFetchResult_;
    bool fetchingAssets_ = false;
    bool fetchingSmartAlbums_ = false;
    bool fetchingNameFromFetchResult_ = false;
    std::string name_;
    std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter_;
    std::shared_ptr<pf::PhotoLibrary> photoLibrary_;
    QVAssetCollectionSuccessBlock awaitingSuccessBlock_;
    QVAssetCollectionFailureBlock awaitingFailureBlock_;
};
