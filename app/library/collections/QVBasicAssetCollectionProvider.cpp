/*
 * Answers an album cell's questions from a collection that is already in memory. The collection is
 * handed over within the call, while the metadata goes through a shared helper that either answers
 * at once or builds a thumbnail request for the caller to start. Equality and hash both defer to
 * the wrapped collection.
 */
#include "app/library/collections/QVBasicAssetCollectionProvider.h"

#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/library/assets/QVAsset.h"
#include "app/library/collections/QVAssetCollection.h"
#include "app/library/collections/QVAssetCollectionMetadata.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "platform/foundation/Error.h"
#include "platform/graphics/Screen.h"

pf::Size qv_assetCollectionThumbnailSize() {
    auto screen = pf::Screen::mainScreen();
    // The item side is multiplied by the screen scale: a side of 100 at scale 2 gives a 200 by 200
    // square.
    const double side = qv_photosViewItemSize(*screen) * screen->scale();
    return {side, side};
}

std::shared_ptr<pf::Operation> qv_assetCollectionMetadataFromKeyAsset(const QVAsset* keyAsset, std::uint64_t count,
                                                                      QVAssetCollectionMetadataSuccessBlock success) {
    // The count may be above zero here: a last asset that does not adopt QVAsset also arrives as a
    // null key asset.
    if (!keyAsset) {
        if (success) success(std::make_shared<QVAssetCollectionMetadata>(nullptr, count));
        return nullptr;
    }
    return keyAsset->thumbnailImageWithSize(
        qv_assetCollectionThumbnailSize(),
        [success, count](std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata>) {
            if (success) success(std::make_shared<QVAssetCollectionMetadata>(std::move(image), count));
        },
        [success, count](const pf::Error& error) {
            MVLogError("Error fetching thumbnail: %s, continuing with nil thumbnail", error.description().c_str());
            if (success) success(std::make_shared<QVAssetCollectionMetadata>(nullptr, count));
        });
}

std::shared_ptr<QVBasicAssetCollectionProvider> QVBasicAssetCollectionProvider::providerWithAssetCollection(
    std::shared_ptr<pf::Object> assetCollection) {
    auto provider = std::make_shared<QVBasicAssetCollectionProvider>();
    provider->assetCollection_ = std::move(assetCollection);
    return provider;
}

std::shared_ptr<pf::Object> QVBasicAssetCollectionProvider::assetCollectionWithSuccess(
    QVAssetCollectionSuccessBlock success, QVAssetCollectionFailureBlock) {
    // The block runs before this method returns, and receives a null collection when the provider
    // was made without one.
    if (success) success(assetCollection_);
    return nullptr;
}

std::shared_ptr<pf::Operation> QVBasicAssetCollectionProvider::metadataWithSuccess(
    QVAssetCollectionMetadataSuccessBlock success, QVAssetCollectionFailureBlock) {
    const auto* collection = dynamic_cast<const QVAssetCollection*>(assetCollection_.get());
    // One copy of the array serves both the count and the key asset, so they agree: three assets
    // give a count of 3 and the asset at index 2. Without a collection the array is empty and the
    // count is 0.
    const pf::Array assets = collection ? collection->assets() : pf::Array{};
    const std::uint64_t count = assets.size();
    const QVAsset* keyAsset = assets.empty() ? nullptr : dynamic_cast<const QVAsset*>(assets.back().asObject().get());
    return qv_assetCollectionMetadataFromKeyAsset(keyAsset, count, std::move(success));
}

std::string QVBasicAssetCollectionProvider::name() const {
    const auto* collection = dynamic_cast<const QVAssetCollection*>(assetCollection_.get());
    return collection ? collection->name() : std::string();
}

bool QVBasicAssetCollectionProvider::isEqual(const pf::Object& other) const {
    if (this == &other) return true;
    const auto* provider = dynamic_cast<const QVBasicAssetCollectionProvider*>(&other);
    // Class names must match too, so a subclass instance does not equal a basic provider over the
    // same collection.
    if (!provider || provider->objectClass().name() != objectClass().name()) return false;
    if (!assetCollection_ || !provider->assetCollection_) return !assetCollection_ && !provider->assetCollection_;
    return assetCollection_->isEqual(*provider->assetCollection_);
}

std::size_t QVBasicAssetCollectionProvider::hash() const {
    // Follows isEqual: equal collections must hash alike, and two providers without a collection
    // are equal, so both give 0.
    return assetCollection_ ? assetCollection_->hash() : 0;
}
