#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Size.h"

class QVAssetCollectionMetadata;
namespace pf {
class Error;
class Object;
class Operation;
}  // namespace pf

using QVAssetCollectionSuccessBlock = std::function<void(std::shared_ptr<pf::Object>)>;
using QVAssetCollectionMetadataSuccessBlock = std::function<void(std::shared_ptr<const QVAssetCollectionMetadata>)>;
using QVAssetCollectionFailureBlock = std::function<void(const pf::Error&)>;

// One album the photo browser can show: its name at once, its collection (an object adopting
// QVAssetCollection) and its cell's metadata on request. Providers hold no images.
class QVAssetCollectionProvider {
public:
    virtual ~QVAssetCollectionProvider() = default;
    // Calls exactly one block, now or later. Callers ignore what comes back.
    virtual std::shared_ptr<pf::Object> assetCollectionWithSuccess(QVAssetCollectionSuccessBlock success,
                                                                   QVAssetCollectionFailureBlock failure) = 0;
    // Either answers at once (and returns nothing) or returns an unstarted operation (an image
    // request or a block) that the caller starts; the answer then comes on the main queue.
    virtual std::shared_ptr<pf::Operation> metadataWithSuccess(QVAssetCollectionMetadataSuccessBlock success,
                                                               QVAssetCollectionFailureBlock failure) = 0;
    virtual std::string name() const = 0;
};

// The square, in pixels, of album thumbnails: the photos view's item side on the main screen.
pf::Size qv_assetCollectionThumbnailSize();

class QVAsset;
// Metadata of a collection of `count` assets shown by `keyAsset`: without a key asset the answer
// comes at once (and nothing is returned); otherwise the unstarted thumbnail request, whose failure
// is logged and answered without a thumbnail.
std::shared_ptr<pf::Operation> qv_assetCollectionMetadataFromKeyAsset(const QVAsset* keyAsset, std::uint64_t count,
                                                                      QVAssetCollectionMetadataSuccessBlock success);
