/*
 * Keeps a map from local identifier to library photo, so lookups seldom need a fetch. The map is
 * filled from two fetch results, all images and the photo stream album, and then follows the
 * library's change reports. Writes run as barrier blocks on a concurrent queue and reads as
 * synchronous blocks, so reads may overlap each other but not a write. A separate mutex guards the
 * process-wide shared instance.
 */
#include "app/library/assets/QVPhotosAssetCache.h"

#include <mutex>

#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/photos/PhotoFetchResultChangeDetails.h"
#include "platform/runtime/Injector.h"

// The order matters: setupCache uses the adapter, the library and the queue, and needs the cache
// to be owned by a shared_ptr already. The first fill is only queued here, so make returns without
// waiting for it.
std::shared_ptr<QVPhotosAssetCache> QVPhotosAssetCache::make(std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter) {
    auto cache = std::make_shared<QVPhotosAssetCache>();
    cache->fetchingAdapter_ =
        fetchingAdapter ? std::move(fetchingAdapter) : pf::Injector::defaultInjector()->get<QVPhotosFetchingAdapter>();
    cache->photoLibrary_ = cache->fetchingAdapter_->photoLibrary();
    cache->cacheQueue_ = pf::DispatchQueue::makeConcurrent("com.quarvel.Quarvel.PhotosAssetCache");
    cache->setupCache();
    return cache;
}

QVPhotosAssetCache::~QVPhotosAssetCache() {
    // The library is null in a cache that did not come from make, which then has nothing to
    // unregister.
    if (photoLibrary_) photoLibrary_->unregisterChangeObserver(this);
}

namespace {
// Guards both variables below. It is not recursive and is held while sharedCache runs make, so
// nothing called from there may ask for the shared cache.
std::mutex qvSharedPhotosAssetCacheMutex;
std::shared_ptr<QVPhotosAssetCache> qvSharedPhotosAssetCache;
// Whether the shared cache is the one made here over the run's fetching adapter (not one set).
bool qvSharedPhotosAssetCacheIsDefault = false;
}  // namespace

std::shared_ptr<QVPhotosAssetCache> QVPhotosAssetCache::sharedCache() {
    std::lock_guard lock(qvSharedPhotosAssetCacheMutex);
    // The cache made here belongs to the run whose fetching adapter it reads: a later run in the
    // same process (its own injector, over the library at its own root) gets a cache of its own,
    // not one that still looks its photos up in the library the earlier run left behind.
    if (qvSharedPhotosAssetCache && qvSharedPhotosAssetCacheIsDefault &&
        qvSharedPhotosAssetCache->fetchingAdapter_ != pf::Injector::defaultInjector()->get<QVPhotosFetchingAdapter>())
        qvSharedPhotosAssetCache = nullptr;
    // Reached on first use, after a stale default was dropped above, or after setSharedCache was
    // given null.
    if (!qvSharedPhotosAssetCache) {
        qvSharedPhotosAssetCache = make();
        qvSharedPhotosAssetCacheIsDefault = true;
    }
    return qvSharedPhotosAssetCache;
}

// Clearing the flag keeps a cache set here in place even when its adapter differs from the
// injector's.
void QVPhotosAssetCache::setSharedCache(std::shared_ptr<QVPhotosAssetCache> cache) {
    std::lock_guard lock(qvSharedPhotosAssetCacheMutex);
    qvSharedPhotosAssetCache = std::move(cache);
    qvSharedPhotosAssetCacheIsDefault = false;
}

void QVPhotosAssetCache::setupCache() {
    // The queued block holds the cache weakly, so waiting work does not keep it alive; if it is
    // gone, the block does nothing.
    std::weak_ptr<QVPhotosAssetCache> weakSelf = shared_from_this();
    cacheQueue_->asyncBarrier([weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->localIdentifierToAsset_.clear();
        self->loadCache();
        // Comes after the first fill, and a change reported from now on queues its own barrier
        // block behind this one.
        self->photoLibrary_->registerChangeObserver(self);
    });
}

// Call only inside a barrier block, since it replaces both fetch results and the map.
void QVPhotosAssetCache::loadCache() {
    auto images = pf::PhotoFetchOptions::withMediaType(static_cast<long>(pf::PhotoAssetMediaType::Image));
    allAssetsFetchResults_ = fetchingAdapter_->fetchAssetsWithOptions(images);
    auto streams = fetchingAdapter_->fetchAssetCollectionsWithType(
        pf::PhotoAssetCollectionType::Album, pf::PhotoAssetCollectionSubtype::AlbumMyPhotoStream, nullptr);
    // Without a photo stream album the second result stays null, which the fill and the change
    // handling both skip.
    auto stream = streams ? std::dynamic_pointer_cast<pf::PhotoAssetCollection>(streams->firstObject()) : nullptr;
    photoStreamFetchResults_ = stream ? fetchingAdapter_->fetchAssetsInAssetCollection(stream, images) : nullptr;
    fillCacheWithFetchResults();
}

void QVPhotosAssetCache::fillCacheWithFetchResults() {
    // Starts from empty so that photos no longer in either result drop out. Where both results
    // hold the same identifier, the photo stream's object wins because it is written last.
    localIdentifierToAsset_.clear();
    fillCacheWithFetchResult(allAssetsFetchResults_);
    fillCacheWithFetchResult(photoStreamFetchResults_);
}

void QVPhotosAssetCache::fillCacheWithFetchResult(const std::shared_ptr<pf::PhotoFetchResult>& result) {
    if (!result) return;
    for (const auto& asset : result->objectsOfType<pf::PhotoAsset>())
        if (!asset->localIdentifier().empty()) localIdentifierToAsset_[asset->localIdentifier()] = asset;
}

std::shared_ptr<pf::PhotoAsset> QVPhotosAssetCache::assetForLocalIdentifier(const std::string& localIdentifier) const {
    if (localIdentifier.empty()) return nullptr;
    std::shared_ptr<pf::PhotoAsset> found;
    // Capturing by reference is sound because sync returns only after the block has run.
    cacheQueue_->sync([&] {
        auto it = localIdentifierToAsset_.find(localIdentifier);
        if (it != localIdentifierToAsset_.end()) found = it->second;
    });
    if (found) return found;
    // The fetch runs outside the queue, so a slow library does not hold up writers. Its photo is
    // not added to the map, which is written only in barrier blocks.
    auto fetched = fetchingAdapter_->fetchAssetsWithLocalIdentifiers({localIdentifier}, nullptr);
    return fetched ? std::dynamic_pointer_cast<pf::PhotoAsset>(fetched->firstObject()) : nullptr;
}

std::size_t QVPhotosAssetCache::count() const {
    std::size_t n = 0;
    // Photos found only by the fallback fetch are not counted.
    cacheQueue_->sync([&] { n = localIdentifierToAsset_.size(); });
    return n;
}

void QVPhotosAssetCache::photoLibraryDidChange(const std::shared_ptr<pf::PhotoChange>& change) {
    std::weak_ptr<QVPhotosAssetCache> weakSelf = shared_from_this();
    cacheQueue_->asyncBarrier([weakSelf, change] {
        auto self = weakSelf.lock();
        if (!self) return;
        // Pointers are used so that the loop can replace the members themselves.
        for (auto* results : {&self->allAssetsFetchResults_, &self->photoStreamFetchResults_}) {
            if (!*results) continue;
            auto details = change->changeDetailsForFetchResult(*results);
            // No details means the change does not touch this result.
            if (!details) continue;
            *results = details->fetchResultAfterChanges();
            // The stored result is replaced before this call because a full refill reads it; the
            // other way round the map would be rebuilt from the old photos. The next change is
            // also compared against the new result.
            self->processChanges(*details);
        }
    });
}

void QVPhotosAssetCache::processChanges(const pf::PhotoFetchResultChangeDetails& details) {
    if (details.hasIncrementalChanges()) {
        // Removals go first, so an identifier in both lists ends up mapped to the inserted photo.
        for (const auto& removed : details.removedObjects()) localIdentifierToAsset_.erase(removed->localIdentifier());
        for (const auto& inserted : details.insertedObjects())
            if (auto asset = std::dynamic_pointer_cast<pf::PhotoAsset>(inserted))
                localIdentifierToAsset_[asset->localIdentifier()] = asset;
    } else if (!details.hasMoves()) {
        // With no list of differences to apply, the map is rebuilt from both stored results.
        fillCacheWithFetchResults();
    }
}
