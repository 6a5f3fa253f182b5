/*
 * Presents one library record as a photo object: sizes, comparison and predicate values come from
 * the record held since construction, while the file itself is asked for asynchronously. The asset
 * refers to its library weakly, and a running request holds both strongly until its background
 * work is done. Results go back through the main queue.
 */
#include "platform/photos/PhotoAsset.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/photos/PhotoContentEditingInput.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoLibraryError.h"

namespace pf {

// The base class is initialised before record_, so it reads the identifier before the record is
// moved from. The predicate values are filled in the body because the pixel sizes need record_ in
// place.
PhotoAsset::PhotoAsset(Record record, std::weak_ptr<PhotoLibrary> library)
    : PhotoObject(record.localIdentifier), record_(std::move(record)), library_(std::move(library)) {
    predicateValue_ = Value(Dictionary{
        {Value("localIdentifier"), Value(localIdentifier())},
        {Value("mediaType"), Value(static_cast<long long>(record_.mediaType))},
        {Value("creationDate"), Value(record_.creationDate)},
        {Value("favorite"), Value(record_.favorite)},
        {Value("pixelWidth"), Value(pixelWidth())},
        {Value("pixelHeight"), Value(pixelHeight())},
    });
}

// A file stored as 4000x3000 whose orientation swaps the sides reports a width of 3000 and a
// height of 4000.
std::uint32_t PhotoAsset::pixelWidth() const {
    return swapsWidthAndHeight(record_.orientation) ? record_.storedHeight : record_.storedWidth;
}

std::uint32_t PhotoAsset::pixelHeight() const {
    return swapsWidthAndHeight(record_.orientation) ? record_.storedWidth : record_.storedHeight;
}

// An object of another type is never equal. The identifier is not compared, so equality here does
// not mean the same asset.
bool PhotoAsset::hasSameContent(const PhotoObject& other) const {
    const auto* o = dynamic_cast<const PhotoAsset*>(&other);
    if (!o) return false;
    const Record& a = record_;
    const Record& b = o->record_;
    return a.relativePath == b.relativePath && a.mediaType == b.mediaType && a.creationDate == b.creationDate &&
           a.favorite == b.favorite && a.storedWidth == b.storedWidth && a.storedHeight == b.storedHeight &&
           a.orientation == b.orientation;
}

std::string PhotoAsset::description() const {
    return "<PhotoAsset " + localIdentifier() + " " + record_.relativePath.generic_string() + " " +
           std::to_string(pixelWidth()) + "x" + std::to_string(pixelHeight()) + ">";
}

// The asset must be owned by a shared_ptr, or shared_from_this throws. The options are ignored. A
// caller off the main thread may see the handler run before the identifier is returned.
std::uint64_t PhotoAsset::requestContentEditingInputWithOptions(const Value&, ContentEditingInputHandler handler) {
    auto library = library_.lock();
    auto self = std::static_pointer_cast<PhotoAsset>(shared_from_this());
    if (!library) {
        // Queued and not called directly, so a caller on the main queue gets its return value
        // before the handler runs.
        DispatchQueue::main()->async([handler = std::move(handler)] {
            PhotoContentEditingInputInfo info;
            info.error = Error(PhotoLibraryErrorDomain, PhotoLibraryErrorNotFound, "The photo library is gone");
            if (handler) handler(nullptr, info);
        });
        return 0;
    }
    const std::uint64_t request = library->beginContentRequest();
    DispatchQueue::global()->async([library, self, request, handler = std::move(handler)]() mutable {
        std::shared_ptr<PhotoContentEditingInput> input;
        PhotoContentEditingInputInfo info;
        if (auto url = library->fileURLForAsset(*self))
            input = std::make_shared<PhotoContentEditingInput>(*url, self->mediaType(), self->creationDate());
        else
            info.error = Error(PhotoLibraryErrorDomain, PhotoLibraryErrorNotFound,
                               "The file of " + self->localIdentifier() + " is missing");
        // Asked after the file lookup, so a cancellation during it still wins: input and error are
        // both discarded and only the cancelled flag is reported.
        if (!library->endContentRequest(request)) {
            input.reset();
            info.error.reset();
            info.cancelled = true;
        }
        DispatchQueue::main()->async([handler = std::move(handler), input, info] {
            if (handler) handler(input, info);
        });
    });
    return request;
}

// Does not call the handler itself; the pending request still reports once. Does nothing when the
// library is gone.
void PhotoAsset::cancelContentEditingInputRequest(std::uint64_t requestIdentifier) {
    if (auto library = library_.lock()) library->cancelContentRequest(requestIdentifier);
}

}  // namespace pf
