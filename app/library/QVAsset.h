#pragma once

#include <cstdint>
#include <optional>

#include "platform/foundation/Value.h"

// What every image source of the application shares: library photos, image files and stored
// projects. An asset is a model object (archived, compared and hashed by its stored properties)
// that also adopts this interface. The image requests that assets answer come with the asset
// operations; this interface is the seam that the project and the library photo share.
class QVAsset {
public:
    virtual ~QVAsset() = default;
    // A string for library photos and projects, the file path object for file assets.
    virtual pf::Value assetIdentifier() const = 0;
    // Null for assets without thumbnails of their own.
    virtual pf::Value availableThumbnailSizes() const { return pf::Value::null(); }
    // Grows whenever the picture may have changed; nothing for assets that never change.
    virtual std::optional<std::uint64_t> assetVersion() const { return std::nullopt; }
};
