#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/Value.h"
#include "platform/graphics/Size.h"

class QVImageMetadata;
class QVImageRequestOperation;
namespace pf {
class Error;
class Image;
}  // namespace pf

using QVImageRequestSuccessBlock =
    std::function<void(std::shared_ptr<pf::Image>, std::shared_ptr<const QVImageMetadata>)>;
using QVImageRequestFailureBlock = std::function<void(const pf::Error&)>;

// What every image source of the application shares: library photos, image files and stored
// projects. An asset is a model object (archived, compared and hashed by its stored properties)
// that also adopts this interface.
//
// Both requests come back unstarted: the caller may set a progress or degraded-image handler,
// then starts the operation and keeps it to cancel it. Handlers run on the main queue.
class QVAsset {
public:
    virtual ~QVAsset() = default;
    // An aspect-filled thumbnail of exactly `size` pixels.
    virtual std::shared_ptr<QVImageRequestOperation> thumbnailImageWithSize(
        pf::Size size, QVImageRequestSuccessBlock success, QVImageRequestFailureBlock failure) const = 0;
    // The full image within a largest side and a pixel budget (0: no limit).
    virtual std::shared_ptr<QVImageRequestOperation> imageWithMaximalDimension(
        double maximalDimension, std::uint64_t maximalPixelCount, QVImageRequestSuccessBlock success,
        QVImageRequestFailureBlock failure) const = 0;
    // A string for library photos and projects, the file path object for file assets.
    virtual pf::Value assetIdentifier() const = 0;
    // Null for assets without thumbnails of their own.
    virtual pf::Value availableThumbnailSizes() const { return pf::Value::null(); }
    // Grows whenever the picture may have changed; nothing for assets that never change.
    virtual std::optional<std::uint64_t> assetVersion() const { return std::nullopt; }
};
