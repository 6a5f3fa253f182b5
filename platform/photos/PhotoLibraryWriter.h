#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Result.h"
#include "platform/photos/PhotoLibrary.h"

namespace pf {

// Adds to and changes a library, one write at a time, on its own serial queue. Each completion
// runs on the main queue with the new local identifier or the error; a failed write leaves no
// file behind.
class PhotoLibraryWriter {
public:
    using IdentifierCompletion = std::function<void(Result<std::string>)>;
    using Completion = std::function<void(Status)>;

    explicit PhotoLibraryWriter(std::shared_ptr<PhotoLibrary> library);
    const std::shared_ptr<PhotoLibrary>& library() const { return library_; }
    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

    // An encoded image (its metadata inside, as the encoder wrote it) as a new photo, in the
    // album with that identifier when one is given (else the camera roll only). The file type
    // comes from the bytes (JPEG, PNG or TIFF); the creation date is now unless given.
    void writeImageData(Data encoded, std::optional<std::string> albumIdentifier, std::optional<Date> creationDate,
                        IdentifierCompletion completion);
    // The image file at `url` (JPEG, PNG or TIFF, as its bytes say) copied in as a new photo,
    // created now; the file itself is left where it is.
    void writeImageAtURL(std::filesystem::path url, std::optional<std::string> albumIdentifier,
                         IdentifierCompletion completion);
    // A video file copied into the library.
    void writeVideoAtURL(std::filesystem::path url, std::optional<std::string> albumIdentifier,
                         IdentifierCompletion completion);
    // A new, empty user album.
    void createAlbumWithTitle(std::string title, IdentifierCompletion completion);
    void deleteAssets(std::vector<std::string> localIdentifiers, Completion completion);
    void setCreationDate(std::string localIdentifier, Date date, Completion completion);
    void setFavorite(std::string localIdentifier, bool favorite, Completion completion);

private:
    void submit(std::function<void()> work);

    std::shared_ptr<PhotoLibrary> library_;
    std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace pf
