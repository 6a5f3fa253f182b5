#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/photos/PhotoChange.h"

class QVPhotosFetchingAdapter;
namespace pf {
class DispatchQueue;
class PhotoAsset;
class PhotoFetchResult;
class PhotoFetchResultChangeDetails;
class PhotoLibrary;
}  // namespace pf

// A map from local identifier to library asset, kept in step with the library: every image asset
// and the photo-stream album's, loaded at set-up and updated on each change. Writers (the load and
// each change) run as barriers on the cache's concurrent queue and lookups as plain synchronous
// reads, so a lookup waits for the load and never sees a half-made map. A miss is fetched from the
// library directly and not entered.
class QVPhotosAssetCache : public pf::PhotoLibraryChangeObserver,
                           public std::enable_shared_from_this<QVPhotosAssetCache> {
public:
    // Made through make() so that the change observation can hold the cache weakly.
    static std::shared_ptr<QVPhotosAssetCache> make(std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter = nullptr);
    // The one cache of the run: made on first use over the default injector's fetching adapter, and
    // made again when that injector gives another adapter (a new run); replaceable for tests (a
    // cache set here stays until it is replaced).
    static std::shared_ptr<QVPhotosAssetCache> sharedCache();
    static void setSharedCache(std::shared_ptr<QVPhotosAssetCache> cache);
    ~QVPhotosAssetCache() override;

    // None for an empty identifier or one the library does not have.
    std::shared_ptr<pf::PhotoAsset> assetForLocalIdentifier(const std::string& localIdentifier) const;
    std::shared_ptr<pf::PhotoAsset> operator[](const std::string& localIdentifier) const {
        return assetForLocalIdentifier(localIdentifier);
    }
    std::size_t count() const;

    void photoLibraryDidChange(const std::shared_ptr<pf::PhotoChange>& change) override;

    const std::shared_ptr<QVPhotosFetchingAdapter>& fetchingAdapter() const { return fetchingAdapter_; }

    QVPhotosAssetCache() = default;

private:
    void setupCache();
    void loadCache();
    void fillCacheWithFetchResults();
    void fillCacheWithFetchResult(const std::shared_ptr<pf::PhotoFetchResult>& result);
    void processChanges(const pf::PhotoFetchResultChangeDetails& details);

    std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter_;
    std::shared_ptr<pf::PhotoLibrary> photoLibrary_;
    std::shared_ptr<pf::DispatchQueue> cacheQueue_;
    // Touched only on the cache queue.
    std::shared_ptr<pf::PhotoFetchResult> allAssetsFetchResults_;
    std::shared_ptr<pf::PhotoFetchResult> photoStreamFetchResults_;
    std::unordered_map<std::string, std::shared_ptr<pf::PhotoAsset>> localIdentifierToAsset_;
};
