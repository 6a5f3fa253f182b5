#pragma once

#include <cstdint>
#include <memory>

#include "app/library/requests/QVImageRequestOperation.h"

class QVImageRequestParameters;
class QVPhotosAsset;
class QVPhotosAssetCache;
namespace pf {
class PhotoAsset;
class PhotoImageManager;
}  // namespace pf

// The image of a library photo through the platform image manager, at the size the parameters
// choose (the full size with the manager's maximum-size target when no reduction is needed):
// aspect-filled for thumbnails, exactly fitted otherwise. Delivery is opportunistic, so a degraded
// image may come first (to the degraded handler). A full image reads its metadata from the photo's
// content-editing input while it decodes, with the orientation of the delivered image.
//
// Errors: code 4 when the photo is not in the cache, code 1 when the manager delivered no image
// (the manager's own error inside), the platform's and the metadata reader's errors unchanged.
// Cancelling cancels the platform requests and finishes at once.
class QVPhotosImageRequestOperation : public QVImageRequestOperation {
public:
    QVPhotosImageRequestOperation(std::shared_ptr<const QVPhotosAsset> asset,
                                  std::shared_ptr<const QVImageRequestParameters> parameters);

    const std::shared_ptr<const QVPhotosAsset>& asset() const { return asset_; }
    const std::shared_ptr<const QVImageRequestParameters>& parameters() const { return parameters_; }
    // The default manager and the shared cache unless set before the start.
    const std::shared_ptr<pf::PhotoImageManager>& imageManager() const { return imageManager_; }
    void setImageManager(std::shared_ptr<pf::PhotoImageManager> manager) { imageManager_ = std::move(manager); }
    const std::shared_ptr<QVPhotosAssetCache>& assetCache() const { return assetCache_; }
    void setAssetCache(std::shared_ptr<QVPhotosAssetCache> cache) { assetCache_ = std::move(cache); }
    std::int32_t imageRequestID() const;
    std::uint64_t editingRequestID() const;

    void cancel() override;

protected:
    void startAssetOperation() override;

private:
    void startImageRequest();
    void imageCompleted(std::shared_ptr<pf::Image> image, bool cancelled, bool degraded,
                        std::optional<pf::Error> error);
    void startMetadataRequest();
    void metadataCompleted(std::shared_ptr<const QVImageMetadata> metadata, bool cancelled,
                           std::optional<pf::Error> error);
    void finishIfNeeded();
    pf::Error noImageErrorWithInternalError(const std::optional<pf::Error>& internalError) const;

    std::shared_ptr<const QVPhotosAsset> asset_;
    std::shared_ptr<const QVImageRequestParameters> parameters_;
    std::shared_ptr<pf::PhotoImageManager> imageManager_;
    std::shared_ptr<QVPhotosAssetCache> assetCache_;
    std::shared_ptr<pf::PhotoAsset> photoAsset_;
    // Under the operation's lock.
    std::int32_t imageRequestID_ = 0;
    std::uint64_t editingRequestID_ = 0;
    // Whether the image and the metadata (of a full image) are still awaited.
    bool imagePending_ = false;
    bool metadataPending_ = false;
};
