#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoObject.h"

namespace pf {

class PhotoLibrary;
class PhotoContentEditingInput;

enum class PhotoAssetMediaType : std::int64_t { Unknown = 0, Image = 1, Video = 2, Audio = 3 };

// What the content-editing input request reports beside the input.
struct PhotoContentEditingInputInfo {
    bool cancelled = false;
    std::optional<Error> error;
};

// One photo or video of a library, as of a fetch. The pixel size is the size as shown (the
// file's orientation applied).
class PhotoAsset : public PhotoObject {
public:
    using ContentEditingInputHandler =
        std::function<void(std::shared_ptr<PhotoContentEditingInput>, const PhotoContentEditingInputInfo&)>;

    struct Record {
        std::string localIdentifier;
        std::filesystem::path relativePath;  // under the library's root
        PhotoAssetMediaType mediaType = PhotoAssetMediaType::Image;
        Date creationDate;
        bool favorite = false;
        std::uint32_t storedWidth = 0, storedHeight = 0;  // as the file stores the pixels
        ImageOrientation orientation = ImageOrientation::Up;
    };

    PhotoAsset(Record record, std::weak_ptr<PhotoLibrary> library);

    PhotoAssetMediaType mediaType() const { return record_.mediaType; }
    std::uint32_t pixelWidth() const;
    std::uint32_t pixelHeight() const;
    Date creationDate() const { return record_.creationDate; }
    bool isFavorite() const { return record_.favorite; }
    const Record& record() const { return record_; }
    std::shared_ptr<PhotoLibrary> library() const { return library_.lock(); }

    // Asks for the asset's full-size file. The handler runs once on the main queue, with the
    // input, or without one and an error (the file is gone, the library is gone), or cancelled.
    // Returns the request's identifier; 0 when the library is gone (the handler still runs).
    std::uint64_t requestContentEditingInputWithOptions(const Value& options, ContentEditingInputHandler handler);
    void cancelContentEditingInputRequest(std::uint64_t requestIdentifier);

    bool hasSameContent(const PhotoObject& other) const override;
    std::string description() const override;
    // The keys a fetch predicate can test: "localIdentifier", "mediaType", "creationDate",
    // "favorite", "pixelWidth", "pixelHeight".
    const Value& predicateValue() const { return predicateValue_; }

private:
    Record record_;
    Value predicateValue_;  // made once: fetches test it for every asset
    std::weak_ptr<PhotoLibrary> library_;
};

}  // namespace pf
