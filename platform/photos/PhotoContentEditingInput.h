#pragma once

#include <filesystem>

#include "platform/photos/PhotoAsset.h"

namespace pf {

// The full-size file of an asset, as the content-editing input request gives it.
class PhotoContentEditingInput : public Object {
public:
    PhotoContentEditingInput(std::filesystem::path url, PhotoAssetMediaType mediaType, Date creationDate)
        : url_(std::move(url)), mediaType_(mediaType), creationDate_(creationDate) {}
    const std::filesystem::path& fullSizeImageURL() const { return url_; }
    PhotoAssetMediaType mediaType() const { return mediaType_; }
    Date creationDate() const { return creationDate_; }

private:
    std::filesystem::path url_;
    PhotoAssetMediaType mediaType_;
    Date creationDate_;
};

}  // namespace pf
