#include "platform/photos/PhotoLibraryWriter.h"

#include <algorithm>
#include <system_error>

#include "platform/foundation/FileIO.h"
#include "platform/foundation/Uuid.h"
#include "platform/photos/PhotoImageDecoder.h"
#include "platform/photos/PhotoLibraryError.h"

namespace fs = std::filesystem;

namespace pf {

namespace {

Error writeError(const std::string& message) {
    return Error(PhotoLibraryErrorDomain, PhotoLibraryErrorWriteFailed, message);
}

Error notFound(const std::string& what) {
    return Error(PhotoLibraryErrorDomain, PhotoLibraryErrorNotFound, what + " is not in the photo library");
}

// The folder (relative to the root) of a user album, or the camera roll's.
Result<std::string> folderFor(const PhotoLibrary& library, const std::optional<std::string>& album) {
    if (!album) return std::string(PhotoLibrary::CameraRollFolderName);
    auto state = library.visibleState();
    auto found = state->albumFolders.find(*album);
    if (found == state->albumFolders.end()) return notFound("The album " + *album);
    return found->second;
}

// A name not yet taken in the folder: IMG_0001.jpg, IMG_0002.jpg, ...
std::string freeName(const fs::path& folder, const std::string& stem, const std::string& extension) {
    std::error_code ec;
    for (int n = 1;; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", n);
        const std::string name = stem + number + extension;
        if (!fs::exists(folder / name, ec)) return name;
    }
}

bool isVideoExtension(std::string ext) {
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".mp4" || ext == ".mov" || ext == ".m4v";
}

}  // namespace

PhotoLibraryWriter::PhotoLibraryWriter(std::shared_ptr<PhotoLibrary> library)
    : library_(std::move(library)), queue_(DispatchQueue::makeSerial("com.quarvel.photos.writer")) {}

void PhotoLibraryWriter::submit(std::function<void()> work) {
    queue_->async(std::move(work));
}

namespace {

// Adds a file (already written under the root at `relative`) to the index with its identifier.
Result<std::string> addFile(PhotoLibrary& library, const std::string& relative, std::int64_t mediaType,
                            Date creationDate) {
    const std::string id = Uuid().string() + "/L0/001";
    auto status = library.performChanges([&](PhotoLibraryIndex& index) -> Status {
        PhotoLibraryIndex::Asset entry;
        entry.localIdentifier = id;
        entry.path = relative;
        entry.mediaType = mediaType;
        entry.creationDate = creationDate.secondsSince1970;
        index.assets.push_back(entry);
        return {};
    });
    if (!status) return status.error();
    return id;
}

}  // namespace

namespace {

// The extension of an encoded image the library takes: JPEG and PNG (checked by their headers),
// and TIFF (by its byte-order mark), which the export's lossless level writes.
std::optional<std::string> imageExtensionOfData(const Data& encoded) {
    if (encoded.size() >= 8 && ((encoded[0] == 'I' && encoded[1] == 'I' && encoded[2] == 42 && encoded[3] == 0) ||
                                (encoded[0] == 'M' && encoded[1] == 'M' && encoded[2] == 0 && encoded[3] == 42)))
        return std::string(".tiff");
    if (!PhotoImageDecoder::probeData(encoded.data(), encoded.size())) return std::nullopt;
    return std::string(encoded.size() > 1 && encoded[0] == 0x89 ? ".png" : ".jpg");
}

Result<std::string> addImageData(PhotoLibrary& library, const Data& encoded,
                                 const std::optional<std::string>& albumIdentifier,
                                 const std::optional<Date>& creationDate) {
    if (library.authorizationStatus() != PhotoAuthorizationStatus::Authorized)
        return Error(PhotoLibraryErrorDomain, PhotoLibraryErrorNotAuthorized, "No access to the photo library");
    auto extension = imageExtensionOfData(encoded);
    if (!extension) return writeError("The data are not a JPEG, PNG or TIFF image");
    auto folder = folderFor(library, albumIdentifier);
    if (!folder) return folder.error();
    const fs::path dir = library.rootDirectory() / *folder;
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string name = freeName(dir, "IMG_", *extension);
    auto written = FileIO::writeAtomically(dir / name, std::span<const std::uint8_t>(encoded));
    if (!written) return writeError("Cannot write the photo: " + written.error().localizedDescription());
    auto added = addFile(library, *folder + "/" + name, 1, creationDate.value_or(Date::now()));
    if (!added) fs::remove(dir / name, ec);
    return added;
}

}  // namespace

void PhotoLibraryWriter::writeImageData(Data encoded, std::optional<std::string> albumIdentifier,
                                        std::optional<Date> creationDate, IdentifierCompletion completion) {
    submit([library = library_, encoded = std::move(encoded), albumIdentifier, creationDate,
            completion = std::move(completion)]() mutable {
        auto result = addImageData(*library, encoded, albumIdentifier, creationDate);
        DispatchQueue::main()->async([completion = std::move(completion), result = std::move(result)]() mutable {
            if (completion) completion(std::move(result));
        });
    });
}

void PhotoLibraryWriter::writeImageAtURL(fs::path url, std::optional<std::string> albumIdentifier,
                                         IdentifierCompletion completion) {
    submit([library = library_, url = std::move(url), albumIdentifier, completion = std::move(completion)]() mutable {
        auto result = [&]() -> Result<std::string> {
            auto bytes = FileIO::read(url);
            if (!bytes) return writeError("Cannot read the photo at " + url.string() + ": " +
                                          bytes.error().localizedDescription());
            return addImageData(*library, *bytes, albumIdentifier, std::nullopt);
        }();
        DispatchQueue::main()->async([completion = std::move(completion), result = std::move(result)]() mutable {
            if (completion) completion(std::move(result));
        });
    });
}

void PhotoLibraryWriter::writeVideoAtURL(fs::path url, std::optional<std::string> albumIdentifier,
                                         IdentifierCompletion completion) {
    submit([library = library_, url = std::move(url), albumIdentifier, completion = std::move(completion)]() mutable {
        auto result = [&]() -> Result<std::string> {
            if (library->authorizationStatus() != PhotoAuthorizationStatus::Authorized)
                return Error(PhotoLibraryErrorDomain, PhotoLibraryErrorNotAuthorized, "No access to the photo library");
            if (!isVideoExtension(url.extension().string())) return writeError("Not a video file: " + url.string());
            std::error_code ec;
            if (!fs::is_regular_file(url, ec)) return notFound("The video " + url.string());
            auto folder = folderFor(*library, albumIdentifier);
            if (!folder) return folder.error();
            const fs::path dir = library->rootDirectory() / *folder;
            fs::create_directories(dir, ec);
            std::string ext = url.extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
            const std::string name = freeName(dir, "VID_", ext);
            // Copied under a hidden name first, so that no half-copied video is ever in the library.
            const fs::path partial = dir / ("." + name + ".partial");
            fs::copy_file(url, partial, fs::copy_options::overwrite_existing, ec);
            if (!ec) fs::rename(partial, dir / name, ec);
            if (ec) {
                // The cause is kept before the clean-up can overwrite it.
                const std::string why = ec.message();
                std::error_code ignored;
                fs::remove(partial, ignored);
                return writeError("Cannot copy the video into " + dir.string() + ": " + why);
            }
            auto added = addFile(*library, *folder + "/" + name, 2, Date::now());
            if (!added) fs::remove(dir / name, ec);
            return added;
        }();
        DispatchQueue::main()->async([completion = std::move(completion), result = std::move(result)]() mutable {
            if (completion) completion(std::move(result));
        });
    });
}

void PhotoLibraryWriter::createAlbumWithTitle(std::string title, IdentifierCompletion completion) {
    submit([library = library_, title = std::move(title), completion = std::move(completion)]() mutable {
        auto result = [&]() -> Result<std::string> {
            if (!PhotoLibraryIndex::isSafeRelativePath(title) || title.find('/') != std::string::npos ||
                title == PhotoLibrary::CameraRollFolderName)
                return writeError("Not a usable album title: \"" + title + "\"");
            std::error_code ec;
            const fs::path dir = library->rootDirectory() / title;
            if (fs::exists(dir, ec)) return writeError("An album named \"" + title + "\" exists");
            if (!fs::create_directory(dir, ec)) return writeError("Cannot make the album: " + ec.message());
            const std::string id = Uuid().string() + "/L0/040";
            auto status = library->performChanges([&](PhotoLibraryIndex& index) -> Status {
                index.albums.push_back({id, title});
                return {};
            });
            if (!status) return status.error();
            return id;
        }();
        DispatchQueue::main()->async([completion = std::move(completion), result = std::move(result)]() mutable {
            if (completion) completion(std::move(result));
        });
    });
}

namespace {

template <class Edit>
void editAssets(const std::shared_ptr<DispatchQueue>& queue, std::shared_ptr<PhotoLibrary> library,
                std::vector<std::string> ids, Edit edit, PhotoLibraryWriter::Completion completion) {
    queue->async([library = std::move(library), ids = std::move(ids), edit = std::move(edit),
                  completion = std::move(completion)]() mutable {
        Status status = library->performChanges([&](PhotoLibraryIndex& index) -> Status {
            for (const auto& id : ids) {
                auto entry = std::find_if(index.assets.begin(), index.assets.end(),
                                          [&](const PhotoLibraryIndex::Asset& a) { return a.localIdentifier == id; });
                if (entry == index.assets.end()) return notFound("The asset " + id);
                auto done = edit(*library, *entry);
                if (!done) return done;
            }
            return {};
        });
        DispatchQueue::main()->async([completion = std::move(completion), status]() mutable {
            if (completion) completion(status);
        });
    });
}

}  // namespace

void PhotoLibraryWriter::deleteAssets(std::vector<std::string> localIdentifiers, Completion completion) {
    editAssets(
        queue_, library_, std::move(localIdentifiers),
        [](PhotoLibrary& library, PhotoLibraryIndex::Asset& entry) -> Status {
            std::error_code ec;
            // Only a checked path under the root is ever removed.
            if (!PhotoLibraryIndex::isSafeRelativePath(entry.path)) return writeError("Unsafe path " + entry.path);
            fs::remove(library.rootDirectory() / entry.path, ec);
            if (ec) return writeError("Cannot remove " + entry.path + ": " + ec.message());
            return {};
        },
        std::move(completion));
}

void PhotoLibraryWriter::setCreationDate(std::string localIdentifier, Date date, Completion completion) {
    editAssets(
        queue_, library_, {std::move(localIdentifier)},
        [date](PhotoLibrary&, PhotoLibraryIndex::Asset& entry) -> Status {
            entry.creationDate = date.secondsSince1970;
            return {};
        },
        std::move(completion));
}

void PhotoLibraryWriter::setFavorite(std::string localIdentifier, bool favorite, Completion completion) {
    editAssets(
        queue_, library_, {std::move(localIdentifier)},
        [favorite](PhotoLibrary&, PhotoLibraryIndex::Asset& entry) -> Status {
            entry.favorite = favorite;
            return {};
        },
        std::move(completion));
}

}  // namespace pf
