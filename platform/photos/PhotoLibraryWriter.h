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

// Adds to and changes a library. The changes reach the library one at a time, in the order they
// were asked for; the files of new photos are written and flushed side by side on workers before
// their turn comes, and photos whose files are ready together join the library in one change of
// its index. Each completion runs on the main queue, in the same order, with the new local
// identifier or the error; a failed write leaves no file behind and holds back none of the
// others.
//
// New photos keep the order they were handed over in: each is named (IMG_0001.jpg, ...) and
// dated, when no date is given, in its turn, after the photo before it.
class PhotoLibraryWriter {
public:
    using IdentifierCompletion = std::function<void(Result<std::string>)>;
    using Completion = std::function<void(Status)>;

    // A new photo whose place among the writer's changes is taken when it is begun, and whose
    // encoded bytes come later, from any thread. Its completion runs once: with the photo's
    // identifier, the error of its write, or a cancellation (code PhotoLibraryErrorCancelled) when
    // it is let go without bytes; the changes after it wait only for that.
    class PendingImage {
    public:
        ~PendingImage();
        PendingImage(const PendingImage&) = delete;
        PendingImage& operator=(const PendingImage&) = delete;
        // The encoded image (its metadata inside, as the encoder wrote it), written at once on the
        // writer's workers. Only the first of write and fail counts.
        void write(Data encoded);
        // The photo will not come: its place is given up with this error.
        void fail(Error error);

    private:
        friend class PhotoLibraryWriter;
        struct Entry;
        struct Changes;
        PendingImage(std::shared_ptr<Changes> changes, std::shared_ptr<Entry> entry);
        std::shared_ptr<Changes> changes_;
        std::shared_ptr<Entry> entry_;
    };

    explicit PhotoLibraryWriter(std::shared_ptr<PhotoLibrary> library);
    const std::shared_ptr<PhotoLibrary>& library() const { return library_; }
    // The queue the changes reach the library on, one at a time.
    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

    // An encoded image (its metadata inside, as the encoder wrote it) as a new photo, in the
    // album with that identifier when one is given (else the camera roll only). The file type
    // comes from the bytes (JPEG, PNG or TIFF); the creation date is now unless given.
    void writeImageData(Data encoded, std::optional<std::string> albumIdentifier, std::optional<Date> creationDate,
                        IdentifierCompletion completion);
    // The same for bytes that come later (see PendingImage); main thread or any other.
    std::unique_ptr<PendingImage> beginImageData(std::optional<std::string> albumIdentifier,
                                                 std::optional<Date> creationDate, IdentifierCompletion completion);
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
    using Changes = PendingImage::Changes;
    // A change that needs no file of its own written first: it runs in its turn.
    void submit(std::function<void()> work);

    std::shared_ptr<PhotoLibrary> library_;
    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<Changes> changes_;
};

}  // namespace pf
