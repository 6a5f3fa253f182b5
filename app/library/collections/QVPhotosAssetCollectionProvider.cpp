/*
 * Turns albums of the photo library into asset collections, on request and not in advance. Four
 * factories fetch different sets of albums and set the flags that later pick the answer: the
 * photos of the first album, or a list of albums. The stored album fetch result is what requests
 * work from, and a library change replaces it before a parked request runs again. Nothing here is
 * locked, so requests belong on the main queue, where changes are applied.
 */
#include "app/library/collections/QVPhotosAssetCollectionProvider.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/library/collections/QVAssetCollectionMetadata.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/library/assets/QVPhotosAsset.h"
#include "app/library/collections/QVPhotosAssetCollection.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/photos/PhotoCollection.h"
#include "platform/photos/PhotoFetchResult.h"
#include "platform/photos/PhotoFetchResultChangeDetails.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"

namespace {
// The smart albums the browser shows, in the order it shows them.
constexpr std::array<pf::PhotoAssetCollectionSubtype, 8> qvShownSmartAlbums{
    pf::PhotoAssetCollectionSubtype::SmartAlbumUserLibrary, pf::PhotoAssetCollectionSubtype::SmartAlbumFavorites,
    pf::PhotoAssetCollectionSubtype::SmartAlbumGeneric,     pf::PhotoAssetCollectionSubtype::SmartAlbumPanoramas,
    pf::PhotoAssetCollectionSubtype::SmartAlbumVideos,      pf::PhotoAssetCollectionSubtype::SmartAlbumSlomoVideos,
    pf::PhotoAssetCollectionSubtype::SmartAlbumTimelapses,  pf::PhotoAssetCollectionSubtype::SmartAlbumBursts,
};

// Falls back to the key itself when the injector, the tables or the default table is absent, so a
// key must be text fit to show, as "Albums" is.
std::string qvPhotosProviderLocalized(const char* key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    auto table = tables ? tables->defaultTable() : nullptr;
    return table ? (*table)[key] : std::string(key);
}
}  // namespace

void QVPhotosAssetCollectionProvider::describe(pf::ClassDescription<QVPhotosAssetCollectionProvider>& d) {
    d.property("name", &QVPhotosAssetCollectionProvider::name)
        .property("localIdentifier", &QVPhotosAssetCollectionProvider::localIdentifier);
}

// Shared first step of the four factories. Registration needs a shared pointer to the provider,
// which a constructor could not supply, so an instance made without this function has no adapter
// and hears of no changes.
std::shared_ptr<QVPhotosAssetCollectionProvider> QVPhotosAssetCollectionProvider::make(
    std::shared_ptr<QVPhotosFetchingAdapter> adapter) {
    auto provider = std::make_shared<QVPhotosAssetCollectionProvider>();
    provider->fetchingAdapter_ =
        adapter ? std::move(adapter) : pf::Injector::defaultInjector()->get<QVPhotosFetchingAdapter>();
    provider->photoLibrary_ = provider->fetchingAdapter_->photoLibrary();
    if (provider->photoLibrary_) provider->photoLibrary_->registerChangeObserver(provider);
    return provider;
}

QVPhotosAssetCollectionProvider::~QVPhotosAssetCollectionProvider() {
    if (photoLibrary_) photoLibrary_->unregisterChangeObserver(this);
}

std::shared_ptr<QVPhotosAssetCollectionProvider> QVPhotosAssetCollectionProvider::providerWithRootAssetCollection(
    std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter) {
    auto provider = make(std::move(fetchingAdapter));
    provider->setAssetCollectionFetchResult(provider->fetchingAdapter_->fetchAssetCollectionsWithType(
        pf::PhotoAssetCollectionType::Album, pf::PhotoAssetCollectionSubtype::Any, nullptr));
    provider->fetchingAssets_ = false;
    provider->fetchingSmartAlbums_ = false;
    provider->name_ = qvPhotosProviderLocalized("Albums");
    return provider;
}

std::shared_ptr<QVPhotosAssetCollectionProvider> QVPhotosAssetCollectionProvider::providerWithCameraRoll(
    std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter) {
    auto provider = make(std::move(fetchingAdapter));
    // Must be set before the fetch result is stored: the setter reads the album's title only when
    // this flag is on, and the name would otherwise stay empty until the next change.
    provider->fetchingNameFromFetchResult_ = true;
    provider->setAssetCollectionFetchResult(provider->fetchingAdapter_->fetchAssetCollectionsWithType(
        pf::PhotoAssetCollectionType::SmartAlbum, pf::PhotoAssetCollectionSubtype::SmartAlbumUserLibrary, nullptr));
    provider->fetchingAssets_ = true;
    provider->fetchingSmartAlbums_ = false;
    return provider;
}

std::shared_ptr<QVPhotosAssetCollectionProvider> QVPhotosAssetCollectionProvider::providerWithSmartAlbums(
    std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter) {
    auto provider = make(std::move(fetchingAdapter));
    // The whole unfiltered fetch is kept, because applyChange asks what changed in this very
    // result; choosing and ordering the shown albums waits until a collection is requested.
    provider->setAssetCollectionFetchResult(provider->fetchingAdapter_->fetchAssetCollectionsWithType(
        pf::PhotoAssetCollectionType::SmartAlbum, pf::PhotoAssetCollectionSubtype::Any, nullptr));
    provider->fetchingAssets_ = false;
    provider->fetchingSmartAlbums_ = true;
    provider->name_ = qvPhotosProviderLocalized("Albums");
    return provider;
}

std::shared_ptr<QVPhotosAssetCollectionProvider> QVPhotosAssetCollectionProvider::providerWithLocalIdentifier(
    const std::string& localIdentifier, std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter) {
    auto provider = make(std::move(fetchingAdapter));
    provider->fetchingNameFromFetchResult_ = true;
    provider->setAssetCollectionFetchResult(
        provider->fetchingAdapter_->fetchAssetCollectionsWithLocalIdentifiers({localIdentifier}, nullptr));
    provider->fetchingAssets_ = true;
    provider->fetchingSmartAlbums_ = false;
    provider->localIdentifier_ = localIdentifier;
    return provider;
}

// Null becomes an empty result, so the field is not null once a factory has returned. Where the
// name comes from the album, a change that leaves the result without albums also makes the name
// empty.
void QVPhotosAssetCollectionProvider::setAssetCollectionFetchResult(std::shared_ptr<pf::PhotoFetchResult> fetchResult) {
    assetCollectionFetchResult_ = fetchResult ? std::move(fetchResult) : pf::PhotoFetchResult::withObjects({});
    if (fetchingNameFromFetchResult_) {
        auto first = std::dynamic_pointer_cast<pf::PhotoCollection>(assetCollectionFetchResult_->firstObject());
        changeValue("name", [&] { name_ = first ? first->localizedTitle() : std::string(); });
    }
}

std::string QVPhotosAssetCollectionProvider::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<QVPhotosAssetCollectionProvider: " + std::string(address) + ", " + name_ + ">";
}

// The index in qvShownSmartAlbums serves as both filter and sort key: SmartAlbumUserLibrary gives
// 0, SmartAlbumVideos 4, and a subtype outside the table -1. Reordering the table reorders the
// list shown.
int QVPhotosAssetCollectionProvider::smartAlbumPosition(std::int64_t subtype) {
    for (std::size_t i = 0; i < qvShownSmartAlbums.size(); ++i)
        if (static_cast<std::int64_t>(qvShownSmartAlbums[i]) == subtype) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<pf::PhotoFetchResult> QVPhotosAssetCollectionProvider::sortedSmartAlbums(
    const std::shared_ptr<pf::PhotoFetchResult>& smartAlbums) const {
    std::vector<std::shared_ptr<pf::PhotoAssetCollection>> shown;
    if (smartAlbums)
        for (const auto& album : smartAlbums->objectsOfType<pf::PhotoAssetCollection>())
            if (smartAlbumPosition(static_cast<std::int64_t>(album->assetCollectionSubtype())) >= 0)
                shown.push_back(album);
    // If the library gives Videos, Generic A, an unlisted album, Favorites and Generic B, the
    // filter drops the unlisted one and positions 4, 2, 1, 2 sort to Favorites, Generic A, Generic
    // B, Videos. The sort has to be stable so that albums sharing a subtype keep the library's
    // order.
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
        return smartAlbumPosition(static_cast<std::int64_t>(a->assetCollectionSubtype())) <
               smartAlbumPosition(static_cast<std::int64_t>(b->assetCollectionSubtype()));
    });
    std::vector<std::shared_ptr<pf::PhotoCollection>> collections(shown.begin(), shown.end());
    auto list = pf::PhotoCollectionList::transientCollectionListWithCollections(std::move(collections), "Smart Albums");
    return fetchingAdapter_->fetchCollectionsInCollectionList(list, nullptr);
}

// Gives null for an empty result and also when the first entry is not an asset collection, as the
// cast then fails; callers treat both as not found.
std::shared_ptr<pf::PhotoAssetCollection> QVPhotosAssetCollectionProvider::assetCollectionFromFetchResult() const {
    if (!assetCollectionFetchResult_ || assetCollectionFetchResult_->empty()) return nullptr;
    return std::dynamic_pointer_cast<pf::PhotoAssetCollection>(assetCollectionFetchResult_->firstObject());
}

pf::Error QVPhotosAssetCollectionProvider::notFoundError() const {
    // Only the by-identifier factory fills localIdentifier_, so a missing camera roll gets the
    // general message and a null failing item.
    const bool named = fetchingAssets_ && !localIdentifier_.empty();
    return pf::Error(
        QVErrorDomain, QVErrorCodeNotFound,
        pf::Value(pf::Dictionary{
            {pf::Value(pf::Error::DescriptionKey),
             pf::Value(named ? "The album " + localIdentifier_ + " is not in the photo library"
                             : std::string("The photo library has no album of this kind"))},
            {pf::Value(QVFailingItemKey), named ? pf::Value(localIdentifier_) : pf::Value::null()}}));
}

std::shared_ptr<pf::Object> QVPhotosAssetCollectionProvider::assetCollectionWithSuccess(
    QVAssetCollectionSuccessBlock success, QVAssetCollectionFailureBlock failure) {
    const pf::PhotoAuthorizationStatus status = fetchingAdapter_->authorizationStatus();
    if (status == pf::PhotoAuthorizationStatus::NotDetermined) {
        // Parking overwrites an earlier parked request. Neither block runs now; applyChange
        // repeats the call once the albums change.
        awaitingSuccessBlock_ = std::move(success);
        awaitingFailureBlock_ = std::move(failure);
        return nullptr;
    }
    // From here on the request is dealt with, so nothing may stay parked: a leftover block would
    // be run by a later change to the albums.
    awaitingSuccessBlock_ = nullptr;
    awaitingFailureBlock_ = nullptr;
    if (status == pf::PhotoAuthorizationStatus::Restricted || status == pf::PhotoAuthorizationStatus::Denied) {
        if (failure)
            failure(pf::Error(QVErrorDomain, QVErrorCodeNotAuthorized,
                              pf::Value(pf::Dictionary{
                                  {pf::Value(QVAssociatedDataKey),
                                   pf::Value(static_cast<std::int64_t>(fetchingAdapter_->authorizationStatus()))}})));
        return nullptr;
    }
    if (fetchingAssets_) {
        fetchAssetsWithSuccess(success, failure);
        return nullptr;
    }
    if (!success) return nullptr;
    // Smart albums are filtered and sorted anew for each request. They pass true for both flags
    // below, since hiding empty albums is accepted only together with forced synchronization; user
    // albums pass false for both and keep their empty albums.
    auto albums = fetchingSmartAlbums_ ? sortedSmartAlbums(assetCollectionFetchResult_) : assetCollectionFetchResult_;
    success(QVPhotosAssetCollection::collectionWithSubcollectionsFetchResult(albums, fetchingSmartAlbums_,
                                                                             fetchingSmartAlbums_, fetchingAdapter_));
    return nullptr;
}

void QVPhotosAssetCollectionProvider::fetchAssetsWithSuccess(const QVAssetCollectionSuccessBlock& success,
                                                             const QVAssetCollectionFailureBlock& failure) {
    auto album = assetCollectionFromFetchResult();
    if (album) {
        if (!success) return;
        auto assets =
            fetchingAdapter_->fetchAssetsInAssetCollection(album, QVPhotosAssetCollection::fetchOptionsForImages());
        success(QVPhotosAssetCollection::collectionWithLocalIdentifier(
            album->localIdentifier(), album->localizedTitle(), assets, fetchingAdapter_));
        return;
    }
    if (failure) failure(notFoundError());
}

std::shared_ptr<pf::Operation> QVPhotosAssetCollectionProvider::metadataWithSuccess(
    QVAssetCollectionMetadataSuccessBlock success, QVAssetCollectionFailureBlock failure) {
    auto album = assetCollectionFromFetchResult();
    if (!album) {
        if (failure) failure(notFoundError());
        return nullptr;
    }
    if (!success) return nullptr;
    auto assets =
        fetchingAdapter_->fetchAssetsInAssetCollection(album, QVPhotosAssetCollection::fetchOptionsForImages());
    const std::uint64_t count = assets->count();
    fetchKeyAssetThumbnailOfAssetCollection(album, assets, [success, count](std::shared_ptr<pf::Image> image) {
        success(std::make_shared<QVAssetCollectionMetadata>(std::move(image), count));
    });
    return nullptr;
}

// A null image is the answer for an album without photos as well as for a failed request, so
// metadata still reaches its success block with the count. Without photos, completion runs before
// this function returns.
void QVPhotosAssetCollectionProvider::fetchKeyAssetThumbnailOfAssetCollection(
    const std::shared_ptr<pf::PhotoAssetCollection>& collection, const std::shared_ptr<pf::PhotoFetchResult>& assets,
    std::function<void(std::shared_ptr<pf::Image>)> completion) {
    auto keyAssets =
        fetchingAdapter_->fetchKeyAssetsInAssetCollection(collection, QVPhotosAssetCollection::fetchOptionsForImages());
    std::shared_ptr<pf::PhotoObject> key = keyAssets->firstObject();
    if (!key) key = assets->lastObject();
    if (!key) {
        completion(nullptr);
        return;
    }
    // The running request keeps itself until it has answered.
    auto running = std::make_shared<std::shared_ptr<QVImageRequestOperation>>();
    // The callbacks hold running, running holds the request and the request holds the callbacks;
    // this ring keeps the request alive after the function returns.
    auto request =
        QVPhotosAsset::assetWithLocalIdentifier(key->localIdentifier())
            ->thumbnailImageWithSize(
                qv_assetCollectionThumbnailSize(),
                [completion, running](std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata>) {
                    completion(std::move(image));
                    // Clearing comes last: it breaks the ring and may destroy the request together
                    // with this callback and its captures.
                    running->reset();
                },
                [completion, running](const pf::Error&) {
                    completion(nullptr);
                    running->reset();
                });
    *running = request;
    // Started only after running holds the request. In the reverse order, an answer given during
    // the start would clear an empty slot, and the later assignment would close a ring that
    // nothing undoes.
    request->start();
}

void QVPhotosAssetCollectionProvider::photoLibraryDidChange(const std::shared_ptr<pf::PhotoChange>& change) {
    // The queued block holds only a weak pointer, so a provider released before the main queue
    // reaches the block is not kept alive, and the change is dropped.
    std::weak_ptr<QVPhotosAssetCollectionProvider> weakSelf =
        std::static_pointer_cast<QVPhotosAssetCollectionProvider>(shared_from_this());
    pf::DispatchQueue::main()->async([weakSelf, change] {
        if (auto self = weakSelf.lock()) self->applyChange(*change);
    });
}

void QVPhotosAssetCollectionProvider::applyChange(const pf::PhotoChange& change) {
    auto details = change.changeDetailsForFetchResult(assetCollectionFetchResult_);
    // Without details the change does not touch this provider's albums, and a parked request goes
    // on waiting.
    if (!details) return;
    // Stored before the replay, so that a parked request reads the current albums. It is also the
    // base against which the next change is asked for its details.
    setAssetCollectionFetchResult(details->fetchResultAfterChanges());
    if (awaitingSuccessBlock_ || awaitingFailureBlock_) {
        // The replay works from copies because the call rewrites both members: it parks the blocks
        // again while the user has still not answered, and clears them otherwise.
        auto success = awaitingSuccessBlock_;
        auto failure = awaitingFailureBlock_;
        (void)assetCollectionWithSuccess(std::move(success), std::move(failure));
    }
}
