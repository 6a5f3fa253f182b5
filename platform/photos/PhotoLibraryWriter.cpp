#include "platform/photos/PhotoLibraryWriter.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/foundation/FileIO.h"
#include "platform/foundation/FoundationError.h"
#include "platform/foundation/LogSink.h"
#include "platform/foundation/Uuid.h"
#include "platform/photos/PhotoImageDecoder.h"
#include "platform/photos/PhotoLibraryError.h"
#include "platform/photos/PhotoStagedFiles.h"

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

// A name not yet taken in the folder: IMG_0001.jpg, IMG_0002.jpg, ..., from the number `next` on;
// `next` becomes the number after the one taken.
std::string freeName(const fs::path& folder, const std::string& stem, const std::string& extension, int& next) {
    std::error_code ec;
    for (int n = std::max(next, 1);; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", n);
        const std::string name = stem + number + extension;
        if (fs::exists(folder / name, ec)) continue;
        next = n + 1;
        return name;
    }
}

std::string freeName(const fs::path& folder, const std::string& stem, const std::string& extension) {
    int first = 1;
    return freeName(folder, stem, extension, first);
}

bool isVideoExtension(std::string ext) {
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".mp4" || ext == ".mov" || ext == ".m4v";
}

}  // namespace

// ---- new photos: files written side by side, changes in their turn ----

namespace {

// A new photo's file, written and flushed under a hidden name in its folder, waiting for its turn
// to be named and indexed.
struct StagedPhoto {
    std::string folder;  // relative to the root
    fs::path file;
    std::string extension;
};

// The extension of an encoded image the library takes: JPEG and PNG (checked by their headers),
// and TIFF (by its byte-order mark), which the export's lossless level writes.
std::optional<std::string> imageExtensionOfData(const Data& encoded) {
    if (encoded.size() >= 8 && ((encoded[0] == 'I' && encoded[1] == 'I' && encoded[2] == 42 && encoded[3] == 0) ||
                                (encoded[0] == 'M' && encoded[1] == 'M' && encoded[2] == 0 && encoded[3] == 42)))
        return std::string(".tiff");
    if (!PhotoImageDecoder::probeData(encoded.data(), encoded.size())) return std::nullopt;
    return std::string(encoded.size() > 1 && encoded[0] == 0x89 ? ".png" : ".jpg");
}

// A photo's file that cannot be written or named, told in words without the library's folder:
// the system's reason (a full or read-only disk), and the file in the error's information.
Error savingError(const Error& fileError) {
    const std::int64_t number = fileError.userInfo()[SystemErrorNumberKey].intValue();
    const std::string why = number != 0 ? std::strerror(static_cast<int>(number)) : fileError.localizedDescription();
    Dictionary info{{Error::DescriptionKey, Value("The photo cannot be saved in the photo library: " + why)}};
    if (const std::string* file = fileError.userInfo()[FilePathErrorKey].asString()) info.set(Value(FilePathErrorKey), Value(*file));
    return Error(PhotoLibraryErrorDomain, PhotoLibraryErrorWriteFailed, Value(std::move(info)));
}

Error notAuthorized() {
    return Error(PhotoLibraryErrorDomain, PhotoLibraryErrorNotAuthorized, "No access to the photo library");
}

Result<StagedPhoto> stageImageData(const PhotoLibrary& library, const Data& encoded,
                                   const std::optional<std::string>& albumIdentifier) {
    if (library.authorizationStatus() != PhotoAuthorizationStatus::Authorized) return notAuthorized();
    auto extension = imageExtensionOfData(encoded);
    if (!extension) return writeError("The data are not a JPEG, PNG or TIFF image");
    auto folder = folderFor(library, albumIdentifier);
    if (!folder) return folder.error();
    const fs::path dir = library.rootDirectory() / *folder;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // A folder that cannot be made (a read-only disk) is the cause, not the file missing in it.
    if (ec)
        return savingError(fileSystemError(FoundationErrorCode::FileWriteFailed, "Cannot make", dir, ec.value()));
    // Known as this process's own until it is named, so that a library opening the same root
    // meanwhile does not take it for a leftover.
    PhotoStagedFiles::Writing writing(dir);
    auto staged =
        FileIO::writeStaged(dir, PhotoStagedFiles::photoStem(*extension), std::span<const std::uint8_t>(encoded));
    if (!staged) return savingError(staged.error());
    writing.hold(*staged);
    return StagedPhoto{*folder, *staged, *extension};
}

void removeStaged(const StagedPhoto& photo) {
    std::error_code ec;
    fs::remove(photo.file, ec);
    PhotoStagedFiles::release(photo.file);
}

}  // namespace

// One change asked of the writer: a new photo, whose staged file (or the reason it has none) comes
// from a worker, or any other change, ready at once and run in its turn.
struct PhotoLibraryWriter::PendingImage::Entry {
    std::optional<std::string> album;
    std::optional<Date> date;
    IdentifierCompletion completion;
    std::function<void()> change;
    std::optional<Result<StagedPhoto>> staged;
    bool given = false;  // bytes or a failure were given (a pending photo takes only the first)
};

// The changes in the order they were asked for; shared with the blocks on the queues, so that
// what was asked for is carried out even when the writer goes first.
struct PhotoLibraryWriter::PendingImage::Changes : std::enable_shared_from_this<Changes> {
    std::shared_ptr<PhotoLibrary> library;
    std::shared_ptr<DispatchQueue> queue;  // serial: each change in its turn
    std::shared_ptr<DispatchQueue> files;  // concurrent: the files of new photos
    std::mutex mutex;
    std::deque<std::shared_ptr<Entry>> waiting;
    // On the queue only: the last creation date given in a turn (the next photo is dated after
    // it), and by folder the number after the last photo named there (names below it are taken).
    double lastDate = 0;
    std::map<fs::path, int> nextNumber;

    void add(std::shared_ptr<Entry> entry) {
        std::lock_guard lock(mutex);
        waiting.push_back(std::move(entry));
    }
    // The photo's file from `make` (run on a worker), then its turn.
    void stage(std::shared_ptr<Entry> entry, std::function<Result<StagedPhoto>()> make) {
        files->async([self = shared_from_this(), entry = std::move(entry), make = std::move(make)] {
            std::optional<Result<StagedPhoto>> staged;
            try {
                staged.emplace(make());
            } catch (const std::exception& e) {
                // Writing runs in a queued block: nothing thrown may escape it.
                staged.emplace(writeError(std::string("Cannot write the photo: ") + e.what()));
            }
            self->settle(entry, std::move(*staged));
        });
    }
    void settle(const std::shared_ptr<Entry>& entry, Result<StagedPhoto> staged) {
        {
            std::lock_guard lock(mutex);
            entry->staged.emplace(std::move(staged));
        }
        queue->async([self = shared_from_this()] { self->run(); });
    }
    static bool ready(const Entry& entry) { return entry.change || entry.staged; }
    // On the queue: every change whose turn has come, the new photos ready side by side together.
    void run() {
        for (;;) {
            std::vector<std::shared_ptr<Entry>> photos;
            std::shared_ptr<Entry> change;
            {
                std::lock_guard lock(mutex);
                while (!waiting.empty() && ready(*waiting.front())) {
                    if (waiting.front()->change) {
                        if (photos.empty()) {
                            change = std::move(waiting.front());
                            waiting.pop_front();
                        }
                        break;
                    }
                    photos.push_back(std::move(waiting.front()));
                    waiting.pop_front();
                }
            }
            if (photos.empty() && !change) return;
            // The changes run in a queued block: nothing thrown may escape it, and the photos
            // still learn how they fared.
            try {
                if (!photos.empty())
                    addPhotos(photos);
                else
                    change->change();
            } catch (const std::exception& e) {
                log(LogLevel::Error, std::string("A change of the photo library stopped: ") + e.what());
                if (!photos.empty()) abandonPhotos(photos, e.what());
            }
        }
    }
    // Photos whose turn ended in an exception: their files go and each hears why.
    static void abandonPhotos(const std::vector<std::shared_ptr<Entry>>& photos, const std::string& why) {
        for (const auto& photo : photos) {
            if (*photo->staged) removeStaged(**photo->staged);
            DispatchQueue::main()->async([completion = std::move(photo->completion), why] {
                if (completion) completion(writeError("Cannot add the photo to the library: " + why));
            });
        }
    }
    void addPhotos(const std::vector<std::shared_ptr<Entry>>& photos);
};

// Names the staged files in their order (IMG_0001.jpg, ...), makes the names durable, and adds
// them to the index in one change; a photo that failed keeps its error, and when the index cannot
// take them, none of the files stays.
void PhotoLibraryWriter::PendingImage::Changes::addPhotos(const std::vector<std::shared_ptr<Entry>>& photos) {
    std::vector<std::optional<Result<std::string>>> results(photos.size());
    struct Placed {
        std::size_t at;
        fs::path file;
        std::string relative;
        Date date;
        std::string identifier;
    };
    std::vector<Placed> placed;
    std::set<fs::path> folders;
    const bool authorized = library->authorizationStatus() == PhotoAuthorizationStatus::Authorized;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const Result<StagedPhoto>& staged = *photos[i]->staged;
        if (!staged) {
            results[i].emplace(staged.error());
            continue;
        }
        if (!authorized) {
            removeStaged(*staged);
            results[i].emplace(notAuthorized());
            continue;
        }
        const fs::path dir = library->rootDirectory() / staged->folder;
        std::optional<Error> failed;
        for (;;) {
            const std::string name = freeName(dir, "IMG_", staged->extension, nextNumber[dir]);
            auto named = FileIO::renameStagedToNewName(staged->file, dir / name);
            if (!named) {
                failed = savingError(named.error());
                break;
            }
            // Another writer took the name meanwhile: the next free one.
            if (!*named) continue;
            PhotoStagedFiles::release(staged->file);
            double date;
            if (photos[i]->date) {
                date = photos[i]->date->secondsSince1970;
            } else {
                date = std::max(Date::now().secondsSince1970, lastDate + 0.001);
                lastDate = date;
            }
            placed.push_back({i, dir / name, staged->folder + "/" + name, Date{date}, Uuid().string() + "/L0/001"});
            folders.insert(dir);
            break;
        }
        if (failed) {
            removeStaged(*staged);
            results[i].emplace(std::move(*failed));
        }
    }
    if (!placed.empty()) {
        // The names last before the index that holds them is written.
        for (const auto& folder : folders) FileIO::flushFolder(folder);
        auto status = library->performChanges([&](PhotoLibraryIndex& index) -> Status {
            for (const Placed& photo : placed) {
                PhotoLibraryIndex::Asset entry;
                entry.localIdentifier = photo.identifier;
                entry.path = photo.relative;
                entry.mediaType = 1;
                entry.creationDate = photo.date.secondsSince1970;
                index.assets.push_back(entry);
            }
            return {};
        });
        for (const Placed& photo : placed) {
            if (status) {
                results[photo.at].emplace(photo.identifier);
                continue;
            }
            std::error_code ec;
            fs::remove(photo.file, ec);
            results[photo.at].emplace(status.error());
        }
    }
    std::vector<IdentifierCompletion> completions;
    for (const auto& photo : photos) completions.push_back(std::move(photo->completion));
    DispatchQueue::main()->async([completions = std::move(completions), results = std::move(results)]() mutable {
        for (std::size_t i = 0; i < completions.size(); ++i)
            if (completions[i]) completions[i](std::move(*results[i]));
    });
}

PhotoLibraryWriter::PendingImage::PendingImage(std::shared_ptr<Changes> changes, std::shared_ptr<Entry> entry)
    : changes_(std::move(changes)), entry_(std::move(entry)) {}

PhotoLibraryWriter::PendingImage::~PendingImage() {
    fail(Error(PhotoLibraryErrorDomain, PhotoLibraryErrorCancelled, "The photo was not handed over"));
}

void PhotoLibraryWriter::PendingImage::write(Data encoded) {
    {
        std::lock_guard lock(changes_->mutex);
        if (std::exchange(entry_->given, true)) return;
    }
    changes_->stage(entry_, [library = changes_->library, album = entry_->album, encoded = std::move(encoded)] {
        return stageImageData(*library, encoded, album);
    });
}

void PhotoLibraryWriter::PendingImage::fail(Error error) {
    {
        std::lock_guard lock(changes_->mutex);
        if (std::exchange(entry_->given, true)) return;
    }
    changes_->settle(entry_, std::move(error));
}

PhotoLibraryWriter::PhotoLibraryWriter(std::shared_ptr<PhotoLibrary> library)
    : library_(std::move(library)),
      queue_(DispatchQueue::makeSerial("com.quarvel.photos.writer")),
      changes_(std::make_shared<Changes>()) {
    changes_->library = library_;
    changes_->queue = queue_;
    changes_->files = DispatchQueue::makeConcurrent("com.quarvel.photos.writer.files");
}

void PhotoLibraryWriter::submit(std::function<void()> work) {
    auto entry = std::make_shared<PendingImage::Entry>();
    entry->change = std::move(work);
    changes_->add(entry);
    queue_->async([changes = changes_] { changes->run(); });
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

std::unique_ptr<PhotoLibraryWriter::PendingImage> PhotoLibraryWriter::beginImageData(
    std::optional<std::string> albumIdentifier, std::optional<Date> creationDate, IdentifierCompletion completion) {
    auto entry = std::make_shared<PendingImage::Entry>();
    entry->album = std::move(albumIdentifier);
    entry->date = creationDate;
    entry->completion = std::move(completion);
    changes_->add(entry);
    return std::unique_ptr<PendingImage>(new PendingImage(changes_, std::move(entry)));
}

void PhotoLibraryWriter::writeImageData(Data encoded, std::optional<std::string> albumIdentifier,
                                        std::optional<Date> creationDate, IdentifierCompletion completion) {
    beginImageData(std::move(albumIdentifier), creationDate, std::move(completion))->write(std::move(encoded));
}

void PhotoLibraryWriter::writeImageAtURL(fs::path url, std::optional<std::string> albumIdentifier,
                                         IdentifierCompletion completion) {
    auto entry = std::make_shared<PendingImage::Entry>();
    entry->album = albumIdentifier;
    entry->completion = std::move(completion);
    entry->given = true;
    changes_->add(entry);
    changes_->stage(entry, [library = library_, url = std::move(url), album = std::move(albumIdentifier)]()
                               -> Result<StagedPhoto> {
        auto bytes = FileIO::read(url);
        if (!bytes)
            return writeError("Cannot read the photo at " + url.string() + ": " + bytes.error().localizedDescription());
        return stageImageData(*library, *bytes, album);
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
            const fs::path partial = dir / PhotoStagedFiles::videoPartialName(name);
            PhotoStagedFiles::Writing writing(dir);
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

// The change of the assets with those identifiers, to be run in its turn.
template <class Edit>
std::function<void()> editAssets(std::shared_ptr<PhotoLibrary> library, std::vector<std::string> ids, Edit edit,
                                 PhotoLibraryWriter::Completion completion) {
    return [library = std::move(library), ids = std::move(ids), edit = std::move(edit),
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
    };
}

}  // namespace

void PhotoLibraryWriter::deleteAssets(std::vector<std::string> localIdentifiers, Completion completion) {
    submit(editAssets(
        library_, std::move(localIdentifiers),
        [](PhotoLibrary& library, PhotoLibraryIndex::Asset& entry) -> Status {
            std::error_code ec;
            // Only a checked path under the root is ever removed.
            if (!PhotoLibraryIndex::isSafeRelativePath(entry.path)) return writeError("Unsafe path " + entry.path);
            fs::remove(library.rootDirectory() / entry.path, ec);
            if (ec) return writeError("Cannot remove " + entry.path + ": " + ec.message());
            return {};
        },
        std::move(completion)));
}

void PhotoLibraryWriter::setCreationDate(std::string localIdentifier, Date date, Completion completion) {
    submit(editAssets(
        library_, {std::move(localIdentifier)},
        [date](PhotoLibrary&, PhotoLibraryIndex::Asset& entry) -> Status {
            entry.creationDate = date.secondsSince1970;
            return {};
        },
        std::move(completion)));
}

void PhotoLibraryWriter::setFavorite(std::string localIdentifier, bool favorite, Completion completion) {
    submit(editAssets(
        library_, {std::move(localIdentifier)},
        [favorite](PhotoLibrary&, PhotoLibraryIndex::Asset& entry) -> Status {
            entry.favorite = favorite;
            return {};
        },
        std::move(completion)));
}

}  // namespace pf
