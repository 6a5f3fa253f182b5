/*
 * Presents a tree of folders and media files under one root as assets, albums and folders of
 * albums, with an index file that keeps identifiers, favourites and creation dates between runs.
 * Loading, reloading and changing share one path: under writeMutex_ and a lock on the root folder
 * the index is read again, scan builds a new state and index from the tree, and the index is
 * written back where needed. The finished state is swapped in under stateMutex_ and not altered
 * afterwards, so fetches work on a whole snapshot. Reloads and changes then tell the observers on
 * a serial queue.
 */
#include "platform/photos/PhotoLibrary.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <system_error>
#include <unordered_map>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/LogSink.h"
#include "platform/foundation/Uuid.h"
#include "platform/photos/PhotoImageDecoder.h"
#include "platform/photos/PhotoLibraryError.h"
#include "platform/photos/PhotoStagedFiles.h"

namespace fs = std::filesystem;

namespace pf {

namespace {

// Guards the shared library together with the flag below, which says how it came to be set.
std::mutex sharedMutex;
std::shared_ptr<PhotoLibrary> sharedLibrary;
// Whether the shared library is the one opened at the default root (not one set in its place).
bool sharedLibraryIsDefault = false;

std::string lowercase(std::string s) {
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char holds for the bytes of UTF-8 names.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Goes by the extension alone, in any case: "A.JPG" and "a.jpg" are both images. A file without a
// known extension gets nullopt, which keeps it out of every listing.
std::optional<PhotoAssetMediaType> mediaTypeOfFile(const fs::path& path) {
    const std::string ext = lowercase(path.extension().string());
    if (ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".tif" || ext == ".tiff") return PhotoAssetMediaType::Image;
    if (ext == ".mp4" || ext == ".mov" || ext == ".m4v") return PhotoAssetMediaType::Video;
    return std::nullopt;
}

// A fresh UUID with a suffix that differs by kind: assets and collections are given different ones
// by scan.
std::string newIdentifier(const char* suffix) {
    return Uuid().string() + suffix;
}

// Entries of a folder that the library looks at: no hidden names, no links (a link could lead out
// of the root), sorted by name.
struct Listing {
    std::vector<std::string> files, folders;
};

Listing list(const fs::path& folder) {
    Listing out;
    // The error code keeps the walk from throwing. A folder that cannot be opened lists as empty.
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code sec;
        // symlink_status describes the entry itself, not what it points to, so a link is neither a
        // regular file nor a folder here and falls through both tests.
        const fs::file_status status = it->symlink_status(sec);
        if (sec) continue;
        if (fs::is_regular_file(status) && mediaTypeOfFile(it->path()))
            out.files.push_back(name);
        else if (fs::is_directory(status))
            out.folders.push_back(name);
    }
    // Directory order is arbitrary. Sorting makes scan meet the same tree in the same order each
    // time, so that its index entries come out in the same order too.
    std::sort(out.files.begin(), out.files.end());
    std::sort(out.folders.begin(), out.folders.end());
    return out;
}

// The order of this table is the order in which fetches return the smart albums.
const std::pair<PhotoAssetCollectionSubtype, const char*> smartAlbumTable[] = {
    {PhotoAssetCollectionSubtype::SmartAlbumUserLibrary, "Camera Roll"},
    {PhotoAssetCollectionSubtype::SmartAlbumFavorites, "Favorites"},
    {PhotoAssetCollectionSubtype::SmartAlbumVideos, "Videos"},
    {PhotoAssetCollectionSubtype::SmartAlbumRecentlyAdded, "Recently Added"},
};

// Decides whether scan may go on using the object of an earlier state. It has to compare each
// field that scan fills in; a field left out could change on disk while callers still saw the old
// value.
bool sameRecord(const PhotoAsset::Record& a, const PhotoAsset::Record& b) {
    return a.localIdentifier == b.localIdentifier && a.relativePath == b.relativePath && a.mediaType == b.mediaType &&
           a.creationDate == b.creationDate && a.favorite == b.favorite && a.storedWidth == b.storedWidth &&
           a.storedHeight == b.storedHeight && a.orientation == b.orientation;
}

// An asset for which the predicate fails to evaluate is left out, as if it did not match.
bool keep(const PhotoAsset& asset, const std::shared_ptr<PhotoFetchOptions>& options) {
    if (!options || !options->predicate) return true;
    auto matches = options->predicate->evaluate(asset.predicateValue());
    return matches.ok() && *matches;
}

// Expects the assets oldest first. The order of the steps matters: filter, then reverse, then cut.
// With five matches, descending order and a limit of 2 the newest two remain; cutting before
// reversing would leave the oldest two. A limit of 0 means no limit.
std::vector<std::shared_ptr<PhotoObject>> finish(std::vector<std::shared_ptr<PhotoAsset>> assets,
                                                 const std::shared_ptr<PhotoFetchOptions>& options) {
    std::vector<std::shared_ptr<PhotoObject>> out;
    out.reserve(assets.size());
    for (auto& a : assets)
        if (keep(*a, options)) out.push_back(std::move(a));
    if (options && options->creationDateDescending) std::reverse(out.begin(), out.end());
    if (options && options->fetchLimit && out.size() > options->fetchLimit) out.resize(options->fetchLimit);
    return out;
}

// An advisory lock on the library's root folder for the life of the object: processes that share
// a library change it one at a time, each starting from the index the last one wrote. A root that
// cannot be opened is changed without it.
class RootFolderLock {
public:
    // The lock belongs to the opened folder, so the descriptor is kept for as long as the object
    // lives. O_CLOEXEC keeps programs started meanwhile from inheriting it and holding the lock
    // longer.
    explicit RootFolderLock(const fs::path& root) : fd_(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) return;
        // Waits until the other holder lets go. A signal can interrupt the wait, which is then
        // started again; another error ends it.
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) break;
    }
    ~RootFolderLock() {
        // Closing the descriptor also gives up the lock.
        if (fd_ >= 0) ::close(fd_);
    }
    RootFolderLock(const RootFolderLock&) = delete;
    RootFolderLock& operator=(const RootFolderLock&) = delete;

private:
    int fd_;
};

// The files a writer staged in the album folders (the root's folders and the albums in folders
// of albums) and never named, because the run that wrote them ended first.
void removeStagedLeftovers(const fs::path& root) {
    // Two levels are enough, since scan finds no albums deeper than that. list leaves out links,
    // so nothing is removed through one.
    for (const auto& folder : list(root).folders) {
        PhotoStagedFiles::removeLeftovers(root / folder);
        for (const auto& album : list(root / folder).folders) PhotoStagedFiles::removeLeftovers(root / folder / album);
    }
}

// What came of reading an index decides what may be written: a missing or read one can be written
// over, a damaged one only after it is moved aside, and a newer or unreadable one makes the
// library read-only.
enum class IndexFile { Missing, Read, Damaged, Newer, Unreadable };

// Sets `index` for Read, and for Newer as far as it could be understood; otherwise it is left as
// the caller passed it. `error` is set for Damaged, Newer and Unreadable.
IndexFile readIndexFile(const fs::path& path, PhotoLibraryIndex& index, std::optional<Error>& error) {
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    // An error here means that nobody knows whether the file exists. Taking it for a missing one
    // would let a new index be written over it.
    if (ec) {
        error = Error(PhotoLibraryErrorDomain, PhotoLibraryErrorFileReadFailed,
                      "Cannot read the photo library index: " + ec.message());
        return IndexFile::Unreadable;
    }
    if (!exists) return IndexFile::Missing;
    auto bytes = FileIO::read(path);
    if (!bytes) {
        error = bytes.error();
        return IndexFile::Unreadable;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto parsed = PhotoLibraryIndex::parse(text);
    if (parsed) {
        index = std::move(*parsed);
        return IndexFile::Read;
    }
    error = parsed.error();
    if (parsed.error().code() != PhotoLibraryErrorIndexNewer) return IndexFile::Damaged;
    // What this version knows of a newer index keeps the identifiers while the library is read.
    if (auto known = PhotoLibraryIndex::parse(text, true)) index = std::move(*known);
    return IndexFile::Newer;
}

// Moves a damaged index aside, under a name no later one takes, before a new one is written.
bool setDamagedIndexAside(const fs::path& path) {
    std::error_code ec;
    // Tries ".damaged", then ".damaged-1" up to ".damaged-999". The check comes before the rename
    // because rename replaces an existing file, and with it an index set aside earlier. False
    // tells the caller that the damaged file is still in its place.
    for (int n = 0; n < 1000; ++n) {
        fs::path aside = path;
        aside += n == 0 ? ".damaged" : ".damaged-" + std::to_string(n);
        if (fs::exists(aside, ec) || ec) continue;
        fs::rename(path, aside, ec);
        return !ec;
    }
    return false;
}

}  // namespace

// An album has its members listed by scan; a smart album is worked out here by going through all
// assets. Both come out oldest first, which `finish` relies on.
std::vector<std::shared_ptr<PhotoAsset>> PhotoLibraryState::assetsInCollection(
    const PhotoAssetCollection& album) const {
    std::vector<std::shared_ptr<PhotoAsset>> out;
    if (album.assetCollectionType() == PhotoAssetCollectionType::Album) {
        auto members = albumMembers.find(album.localIdentifier());
        // An album object can outlive its folder: a caller may still hold one that this state no
        // longer has.
        if (members == albumMembers.end()) return out;
        // `at` throws for an unknown identifier, so whoever fills albumMembers must enter the same
        // assets in assetsByIdentifier, as addAsset in scan does.
        for (const auto& id : members->second) out.push_back(assetsByIdentifier.at(id));
        return out;
    }
    // Read once, so that all assets are measured against the same moment.
    const double now = Date::now().secondsSince1970;
    for (const auto& a : assets) {
        switch (album.assetCollectionSubtype()) {
            case PhotoAssetCollectionSubtype::SmartAlbumUserLibrary:
                out.push_back(a);
                break;
            case PhotoAssetCollectionSubtype::SmartAlbumFavorites:
                if (a->isFavorite()) out.push_back(a);
                break;
            case PhotoAssetCollectionSubtype::SmartAlbumVideos:
                if (a->mediaType() == PhotoAssetMediaType::Video) out.push_back(a);
                break;
            case PhotoAssetCollectionSubtype::SmartAlbumRecentlyAdded:
                // The last 30 days, or 2,592,000 seconds; an asset dated exactly that long ago
                // still belongs. The answer depends on the clock, so the same state can give fewer
                // assets later.
                if (a->creationDate().secondsSince1970 >= now - 30 * 86400.0) out.push_back(a);
                break;
            default:
                break;
        }
    }
    return out;
}

fs::path PhotoLibrary::defaultRootDirectory() {
    return AppFolders::documentsDirectory().parent_path() / "Photo Library";
}

std::shared_ptr<PhotoLibrary> PhotoLibrary::sharedPhotoLibrary() {
    // Held while the library is opened too, so that two first callers at once get one library and
    // not two.
    std::lock_guard lock(sharedMutex);
    // The library opened here follows the application's folders: once they move (a new run in the
    // same process over another root), the library at the new root is opened, not the old one kept.
    const fs::path root = defaultRootDirectory();
    if (!sharedLibrary || (sharedLibraryIsDefault && sharedLibrary->rootDirectory() != root)) {
        auto opened = libraryWithRootDirectory(root);
        // A root that cannot be made leaves an empty library in memory; its writes report the failure.
        sharedLibrary = opened ? *opened : std::make_shared<PhotoLibrary>(root);
        sharedLibraryIsDefault = true;
    }
    return sharedLibrary;
}

void PhotoLibrary::setSharedPhotoLibrary(std::shared_ptr<PhotoLibrary> library) {
    std::lock_guard lock(sharedMutex);
    // A library set here stays whatever happens to the default root. Setting null makes the next
    // sharedPhotoLibrary call open the default one again.
    sharedLibrary = std::move(library);
    sharedLibraryIsDefault = false;
}

// Reads nothing from disk. The empty state is there from the start so that fetches before load, or
// on a root that cannot be made, have something to query.
PhotoLibrary::PhotoLibrary(fs::path root)
    : root_(std::move(root)),
      changeQueue_(DispatchQueue::makeSerial("com.quarvel.photos.changes")),
      state_(std::make_shared<PhotoLibraryState>()) {}

Result<std::shared_ptr<PhotoLibrary>> PhotoLibrary::libraryWithRootDirectory(const fs::path& root) {
    std::error_code ec;
    fs::create_directories(root, ec);
    // This test decides, not the error of create_directories: a folder that was there before is as
    // good as a new one.
    if (!fs::is_directory(root, ec))
        return Error(PhotoLibraryErrorDomain, PhotoLibraryErrorWriteFailed,
                     "Cannot make the photo library folder " + root.string());
    // The shared_ptr must exist before load runs, since scan calls shared_from_this; this is why
    // the constructor does not load.
    auto library = std::make_shared<PhotoLibrary>(root);
    auto loaded = library->load();
    if (!loaded) return loaded.error();
    return library;
}

std::optional<Error> PhotoLibrary::indexError() const {
    // A load, reload or change holds this lock for its whole course, so the caller may wait for
    // the disk here.
    std::lock_guard lock(writeMutex_);
    return indexError_;
}

// Brings index_ up to date with the disk; the caller holds writeMutex_ and the root folder's lock.
// True means one thing only: a damaged index was moved aside, so none is in place and the caller
// has to write one even if scan changes nothing.
bool PhotoLibrary::refreshIndexLocked() {
    const fs::path indexPath = root_ / PhotoLibraryIndex::FileName;
    PhotoLibraryIndex read;
    std::optional<Error> error;
    switch (readIndexFile(indexPath, read, error)) {
        // What is in memory is kept: nothing on a first load, later the identifiers that callers
        // already hold.
        case IndexFile::Missing:
            return false;
        case IndexFile::Read:
            // Another process's changes are on disk: its identifiers win over what was read before.
            index_ = std::move(read);
            return false;
        case IndexFile::Newer:
            index_ = std::move(read);
            indexError_ = std::move(error);
            // A later successful read does not clear this; load does, when it starts afresh.
            readOnly_ = true;
            return false;
        case IndexFile::Unreadable:
            // Nothing is written over an index that could not be read: it may be intact.
            indexError_ = std::move(error);
            readOnly_ = true;
            return false;
        case IndexFile::Damaged: {
            // The copy kept beside it holds what the index held when it was last written.
            PhotoLibraryIndex kept;
            std::optional<Error> keptError;
            // Only a copy that reads in full counts as recovered; one that is itself damaged or
            // newer is not used.
            const bool recovered =
                readIndexFile(root_ / PhotoLibraryIndex::KeptCopyFileName, kept, keptError) == IndexFile::Read;
            pf::log(LogLevel::Error,
                    "The photo library index " + indexPath.string() +
                        " is refused: " + (error ? error->localizedDescription() : std::string("damaged")) +
                        (recovered ? "; its identifiers, favourites and dates are read from the copy kept beside it"
                                   : "; no copy of it can be read either (" +
                                         (keptError ? keptError->localizedDescription() : std::string("none kept")) +
                                         "): the library is read from its files, with new identifiers"));
            if (recovered) index_ = std::move(kept);
            indexError_ = std::move(error);
            // With the damaged file still in its place, writing a new index would destroy it, so
            // the library is not written at all.
            if (!setDamagedIndexAside(indexPath)) {
                readOnly_ = true;
                return false;
            }
            return true;
        }
    }
    return false;
}

// The index goes first and alone decides the result. The copy gets the same text, and failing to
// write it is only logged, because the library works without it until the index is damaged.
Status PhotoLibrary::writeIndexLocked() const {
    const std::string text = index_.serialized();
    auto written = FileIO::writeAtomically(root_ / PhotoLibraryIndex::FileName, text);
    if (!written) return written.error();
    if (auto kept = FileIO::writeAtomically(root_ / PhotoLibraryIndex::KeptCopyFileName, text); !kept)
        pf::log(LogLevel::Warning,
                "No copy of the photo library index is kept: " + kept.error().localizedDescription());
    return {};
}

bool PhotoLibrary::isReadOnly() const {
    std::lock_guard lock(writeMutex_);
    return readOnly_;
}

Status PhotoLibrary::load() {
    std::lock_guard lock(writeMutex_);
    RootFolderLock rootLock(root_);
    removeStagedLeftovers(root_);
    // Starts from nothing, so that the result depends on the disk alone and an earlier read-only
    // state does not linger.
    index_ = {};
    indexError_.reset();
    readOnly_ = false;
    const bool setAside = refreshIndexLocked();
    // Taken after the index is read and before scan replaces it: a difference afterwards is what
    // the tree had that the index did not, and an unchanged library is not written.
    const PhotoLibraryIndex before = index_;
    auto state = scan(index_, nullptr);
    {
        // Held for the swap of the pointer only. The slow scan runs before it, so fetches are not
        // kept waiting.
        std::lock_guard stateLock(stateMutex_);
        state_ = std::move(state);
    }
    // A library whose index was written before copies were kept gets its copy now.
    std::error_code ec;
    const bool copyMissing = !fs::exists(root_ / PhotoLibraryIndex::KeptCopyFileName, ec) &&
                             fs::exists(root_ / PhotoLibraryIndex::FileName, ec);
    if (!readOnly_ && (!(index_ == before) || setAside || copyMissing)) return writeIndexLocked();
    return {};
}

// Reads the tree into a new state and replaces `index` with one that lists just what was found.
// Entries of the old index are matched by relative path, which is how identifiers last from one
// scan to the next. `previous`, where given, supplies the objects that have not changed, so that
// callers keep seeing the same ones.
std::shared_ptr<const PhotoLibraryState> PhotoLibrary::scan(PhotoLibraryIndex& index,
                                                            const PhotoLibraryState* previous) const {
    // These maps point into `index` itself, so its vectors must stay untouched until the new index
    // replaces it at the end. Where two entries have the same path, the first one counts.
    std::unordered_map<std::string, const PhotoLibraryIndex::Asset*> assetByPath;
    for (const auto& a : index.assets) assetByPath.emplace(a.path, &a);
    std::unordered_map<std::string, const PhotoLibraryIndex::Album*> albumByPath;
    for (const auto& a : index.albums) albumByPath.emplace(a.path, &a);

    PhotoLibraryIndex next;
    auto state = std::make_shared<PhotoLibraryState>();
    // Weak, because the library owns the state and the state its assets: a strong pointer back
    // would keep all three alive for ever.
    std::weak_ptr<PhotoLibrary> self =
        std::static_pointer_cast<PhotoLibrary>(std::const_pointer_cast<Object>(shared_from_this()));

    // Adds one file to the state and the new index and returns its identifier. A file renamed
    // behind the library's back has a path the index does not know, so it comes in as a new asset.
    auto addAsset = [&](const std::string& relative) -> std::string {
        const fs::path path = root_ / relative;
        std::error_code ec;
        const std::uint64_t size = fs::file_size(path, ec);
        const auto stamp = fs::last_write_time(path, ec);
        const std::int64_t modified =
            ec ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(stamp.time_since_epoch()).count();
        PhotoLibraryIndex::Asset entry;
        auto known = assetByPath.find(relative);
        if (known != assetByPath.end()) {
            entry = *known->second;
        } else {
            // First sight of this path. The creation date is set here only; when the file is
            // written to later, the date in the index stands.
            entry.localIdentifier = newIdentifier("/L0/001");
            entry.path = relative;
            entry.mediaType = static_cast<std::int64_t>(mediaTypeOfFile(path).value_or(PhotoAssetMediaType::Image));
            // The file's time stamp, converted from the file clock to the system clock.
            const auto system = std::chrono::file_clock::to_sys(stamp);
            entry.creationDate =
                ec ? Date::now().secondsSince1970 : std::chrono::duration<double>(system.time_since_epoch()).count();
        }
        // Opening each photo to learn its size is slow, so it is done only when the file's size or
        // time stamp differs from the index. Media type 1 without a stored width also counts as
        // stale, so that a failed probe is tried again at the next scan.
        const bool stale =
            entry.fileSize != size || entry.modified != modified || (entry.storedWidth == 0 && entry.mediaType == 1);
        if (stale) {
            entry.fileSize = size;
            entry.modified = modified;
            // Cleared before the probe: if it fails, the sizes of the former file must not stay
            // with the new one.
            entry.storedWidth = entry.storedHeight = 0;
            entry.orientation = 0;
            if (entry.mediaType == static_cast<std::int64_t>(PhotoAssetMediaType::Image)) {
                if (auto probe = PhotoImageDecoder::probe(path)) {
                    entry.storedWidth = probe->storedWidth;
                    entry.storedHeight = probe->storedHeight;
                    entry.orientation = static_cast<std::int64_t>(probe->orientation);
                }
            }
        }
        PhotoAsset::Record record;
        record.localIdentifier = entry.localIdentifier;
        record.relativePath = entry.path;
        record.mediaType = static_cast<PhotoAssetMediaType>(entry.mediaType);
        record.creationDate = Date{entry.creationDate};
        record.favorite = entry.favorite;
        record.storedWidth = entry.storedWidth;
        record.storedHeight = entry.storedHeight;
        record.orientation = static_cast<ImageOrientation>(entry.orientation);
        std::shared_ptr<PhotoAsset> asset;
        // Reuses the old object only if the whole record is the same; after a change, say of the
        // favourite mark, a new object stands for the same identifier and the old one keeps its
        // old values.
        if (previous) {
            auto old = previous->assetsByIdentifier.find(record.localIdentifier);
            if (old != previous->assetsByIdentifier.end() && sameRecord(old->second->record(), record))
                asset = old->second;
        }
        if (!asset) asset = std::make_shared<PhotoAsset>(record, self);
        // Copied first, because `entry` is moved away below.
        const std::string id = entry.localIdentifier;
        // Each identifier stands for one asset. Should the index give the same one to two paths,
        // the file met first keeps it and the second enters neither the state nor the new index.
        if (state->assetsByIdentifier.emplace(id, asset).second) {
            state->assets.push_back(asset);
            next.assets.push_back(std::move(entry));
        }
        return id;
    };
    // Used for albums and for folders of albums alike. It adds an entry to the new index at each
    // call, so it must be called once per folder in a scan.
    auto albumIdentifier = [&](const std::string& relative) {
        auto known = albumByPath.find(relative);
        std::string id = known != albumByPath.end() ? known->second->localIdentifier : newIdentifier("/L0/040");
        next.albums.push_back({id, relative});
        return id;
    };
    auto addAlbum = [&](const std::string& relative, const std::string& title,
                        const std::vector<std::string>& files) -> std::shared_ptr<PhotoAssetCollection> {
        const std::string id = albumIdentifier(relative);
        auto album = std::make_shared<PhotoAssetCollection>(id, title, PhotoAssetCollectionType::Album,
                                                            PhotoAssetCollectionSubtype::AlbumRegular);
        if (previous) {
            auto old = previous->collectionsByIdentifier.find(id);
            if (old != previous->collectionsByIdentifier.end() && old->second->isEqual(*album))
                album = std::static_pointer_cast<PhotoAssetCollection>(old->second);
        }
        // Makes the entry for an empty album as well. The reference stays good during the loop
        // because addAsset does not touch albumMembers.
        auto& members = state->albumMembers[id];
        for (const auto& file : files) members.push_back(addAsset(relative + "/" + file));
        state->albumFolders[id] = relative;
        state->albums.push_back(album);
        state->collectionsByIdentifier[id] = album;
        return album;
    };

    // Two levels of folders are read. "Cats/a.jpg" makes an album Cats; "Trips/Rome/b.jpg" makes a
    // folder Trips with an album Rome in it, because Trips has a folder inside. Anything below
    // Rome is not looked at, and files directly in the root belong to no album.
    const Listing top = list(root_);
    for (const auto& file : top.files) addAsset(file);
    for (const auto& folder : top.folders) {
        const Listing inside = list(root_ / folder);
        // Its files become assets without an album, and folders inside it are passed over.
        if (folder == CameraRollFolderName) {
            for (const auto& file : inside.files) addAsset(folder + "/" + file);
            continue;
        }
        // No folders inside makes it an album, even when it holds no files.
        if (inside.folders.empty()) {
            state->topLevelCollections.push_back(addAlbum(folder, folder, inside.files));
            continue;
        }
        // A folder of albums; its own files are in the camera roll only.
        for (const auto& file : inside.files) addAsset(folder + "/" + file);
        std::vector<std::shared_ptr<PhotoCollection>> albums;
        for (const auto& sub : inside.folders)
            albums.push_back(addAlbum(folder + "/" + sub, sub, list(root_ / folder / sub).files));
        const std::string id = albumIdentifier(folder);
        // From here to the end of the loop body `list` is this collection and hides the function
        // of that name, so folders have to be listed before this line.
        auto list = std::make_shared<PhotoCollectionList>(id, folder, std::move(albums));
        state->topLevelCollections.push_back(list);
        state->collectionsByIdentifier[id] = list;
    }
    // Creation-date order everywhere.
    auto byDate = [](const std::shared_ptr<PhotoAsset>& a, const std::shared_ptr<PhotoAsset>& b) {
        // The identifier settles equal dates. Without it, photos taken at the same moment could
        // change places from one scan to the next.
        if (a->creationDate().secondsSince1970 != b->creationDate().secondsSince1970)
            return a->creationDate().secondsSince1970 < b->creationDate().secondsSince1970;
        return a->localIdentifier() < b->localIdentifier();
    };
    std::sort(state->assets.begin(), state->assets.end(), byDate);
    // Done after the walk, when each member's asset is in the map that the comparison looks into.
    for (auto& [id, members] : state->albumMembers) {
        std::sort(members.begin(), members.end(), [&](const std::string& a, const std::string& b) {
            return byDate(state->assetsByIdentifier.at(a), state->assetsByIdentifier.at(b));
        });
    }
    std::sort(state->albums.begin(), state->albums.end(), [](const auto& a, const auto& b) {
        // Albums in different folders may have the same title, and then the identifier gives them
        // a fixed order.
        if (a->localizedTitle() != b->localizedTitle()) return a->localizedTitle() < b->localizedTitle();
        return a->localIdentifier() < b->localIdentifier();
    });
    for (const auto& [subtype, title] : smartAlbumTable) {
        // Built from the subtype's number, so it is the same in every run and needs no entry in
        // the index.
        const std::string id = "SmartAlbum-" + std::to_string(static_cast<std::int64_t>(subtype)) + "/L0/040";
        auto album = std::make_shared<PhotoAssetCollection>(id, title, PhotoAssetCollectionType::SmartAlbum, subtype);
        if (previous) {
            auto old = previous->collectionsByIdentifier.find(id);
            // No comparison is needed as for albums: title and subtype come from a constant table,
            // so the old object is taken as it is.
            if (old != previous->collectionsByIdentifier.end())
                album = std::static_pointer_cast<PhotoAssetCollection>(old->second);
        }
        state->smartAlbums.push_back(album);
        state->collectionsByIdentifier[id] = album;
    }
    // What the index knew of files that are gone is dropped with them; favourites and dates of
    // known files come through `entry` above.
    index = std::move(next);
    return state;
}

// ---- authorization and observers ----

void PhotoLibrary::setAuthorizationStatus(PhotoAuthorizationStatus status) {
    // The exchange hands back the status that this very call replaced, so two threads setting the
    // same one do not both publish it.
    const PhotoAuthorizationStatus old = status_.exchange(status);
    if (old == status) return;
    // What fetches see changes only when Authorized is entered or left. Between two other statuses
    // the library looks empty before and after, and nobody is told.
    if (old == PhotoAuthorizationStatus::Authorized || status == PhotoAuthorizationStatus::Authorized) publish(true);
}

void PhotoLibrary::requestAuthorization(std::function<void(PhotoAuthorizationStatus)> handler) {
    // Only the first request takes the prepared answer; later ones report the status as it stands.
    if (authorizationStatus() == PhotoAuthorizationStatus::NotDetermined) setAuthorizationStatus(answer_.load());
    const PhotoAuthorizationStatus status = authorizationStatus();
    if (handler) DispatchQueue::main()->async([handler = std::move(handler), status] { handler(status); });
}

void PhotoLibrary::registerChangeObserver(const std::shared_ptr<PhotoLibraryChangeObserver>& observer) {
    if (!observer) return;
    std::lock_guard lock(stateMutex_);
    // Both a reference that does not keep the observer alive and its bare address are stored. The
    // address still finds the entry when an observer unregisters from its own destructor, where
    // the reference has already expired. Registering twice brings two calls per change.
    observers_.push_back({observer, observer.get()});
}

void PhotoLibrary::unregisterChangeObserver(const PhotoLibraryChangeObserver* observer) {
    std::lock_guard lock(stateMutex_);
    // Entries of observers that are gone are cleared out in the same pass.
    std::erase_if(observers_, [&](const Observer& o) { return o.address == observer || o.observer.expired(); });
}

std::shared_ptr<const PhotoLibraryState> PhotoLibrary::visibleState() const {
    // Without authorization callers get an empty state, never null, so fetches need no check of
    // their own and simply find nothing.
    if (authorizationStatus() != PhotoAuthorizationStatus::Authorized) {
        static const auto empty = std::make_shared<const PhotoLibraryState>();
        return empty;
    }
    std::lock_guard lock(stateMutex_);
    return state_;
}

// Takes stateMutex_ itself, so the caller must have let go of it. The change is given the state
// visible now, not the one current when the observers are called.
void PhotoLibrary::publish(bool incremental) {
    auto change = std::make_shared<PhotoChange>(this, visibleState(), incremental);
    std::vector<Observer> observers;
    {
        std::lock_guard lock(stateMutex_);
        // Observers are called from a copy and without the lock, so they may register or
        // unregister while being told. One removed after this point can still hear of this change.
        observers = observers_;
    }
    changeQueue_->async([change, observers = std::move(observers)] {
        for (const auto& o : observers)
            if (auto live = o.observer.lock()) live->photoLibraryDidChange(change);
    });
}

// ---- fetches ----

std::shared_ptr<PhotoFetchResult> PhotoLibrary::fetch(Query query) {
    // The query goes into the result along with its objects and outlives this call. Queries
    // therefore capture their arguments by value and look only at the state they are handed.
    auto objects = query(*visibleState());
    return std::make_shared<PhotoFetchResult>(
        std::static_pointer_cast<const PhotoLibrary>(std::const_pointer_cast<const Object>(shared_from_this())),
        std::move(query), std::move(objects));
}

std::shared_ptr<PhotoFetchResult> PhotoLibrary::fetchAssetCollectionsWithType(
    PhotoAssetCollectionType type, PhotoAssetCollectionSubtype subtype, const std::shared_ptr<PhotoFetchOptions>&) {
    return fetch([type, subtype](const PhotoLibraryState& s) {
        std::vector<std::shared_ptr<PhotoObject>> out;
        const auto& source = type == PhotoAssetCollectionType::Album ? s.albums : s.smartAlbums;
        // Without this test a type that is neither of the two would be answered with the smart
        // albums picked above.
        if (type != PhotoAssetCollectionType::Album && type != PhotoAssetCollectionType::SmartAlbum) return out;
        for (const auto& album : source)
            if (subtype == PhotoAssetCollectionSubtype::Any || album->assetCollectionSubtype() == subtype)
                out.push_back(album);
        return out;
    });
}

std::shared_ptr<PhotoFetchResult> PhotoLibrary::fetchAssetCollectionsWithLocalIdentifiers(
    const std::vector<std::string>& identifiers, const std::shared_ptr<PhotoFetchOptions>&) {
    return fetch([identifiers](const PhotoLibraryState& s) {
        std::vector<std::shared_ptr<PhotoObject>> out;
        // Answers in the order asked, repeats included. Unknown identifiers and those of folders
        // of albums are passed over.
        for (const auto& id : identifiers) {
            auto found = s.collectionsByIdentifier.find(id);
            if (found != s.collectionsByIdentifier.end() &&
                std::dynamic_pointer_cast<PhotoAssetCollection>(found->second))
                out.push_back(found->second);
        }
        return out;
    });
}

std::shared_ptr<PhotoFetchResult> PhotoLibrary::fetchTopLevelUserCollectionsWithOptions(
    const std::shared_ptr<PhotoFetchOptions>&) {
    return fetch([](const PhotoLibraryState& s) {
        return std::vector<std::shared_ptr<PhotoObject>>(s.topLevelCollections.begin(), s.topLevelCollections.end());
    });
}

std::shared_ptr<PhotoFetchResult> PhotoLibrary::fetchCollectionsInCollectionList(
    const std::shared_ptr<PhotoCollectionList>& list, const std::shared_ptr<PhotoFetchOptions>&) {
    std::vector<std::string> ids;
    // Only identifiers are kept, so that the query finds the collections of whichever state it is
    // run on. A null list leaves none and gives an empty result.
    if (list)
        for (const auto& c : list->collections()) ids.push_back(c->localIdentifier());
    const std::string listId = list ? list->localIdentifier() : std::string();
    return fetch([ids, listId](const PhotoLibraryState& s) {
        std::vector<std::shared_ptr<PhotoObject>> out;
        // A folder of the library follows the library; a transient list keeps its collections.
        auto own = s.collectionsByIdentifier.find(listId);
        if (auto folder = own != s.collectionsByIdentifier.end()
                              ? std::dynamic_pointer_cast<PhotoCollectionList>(own->second)
                              : nullptr) {
            for (const auto& c : folder->collections()) out.push_back(c);
            return out;
        }
        for (const auto& id : ids) {
            auto found = s.collectionsByIdentifier.find(id);
            // A collection that has left the library drops out of the list without an error.
            if (found != s.collectionsByIdentifier.end()) out.push_back(found->second);
        }
        return out;
    });
}

std::shared_ptr<PhotoFetchResult> PhotoLibrary::fetchAssetsWithOptions(
    const std::shared_ptr<PhotoFetchOptions>& options) {
    // `finish` takes its assets by value, so filtering and reversing work on a copy of the list
    // and the state stays as it is.
    return fetch([options](const PhotoLibraryState& s) { return finish(s.assets, options); });
}

std::shared_ptr<PhotoFetchResult> PhotoLibrary::fetchAssetsInAssetCollection(
    const std::shared_ptr<PhotoAssetCollection>& collection, const std::shared_ptr<PhotoFetchOptions>& options) {
    return fetch([collection, options](const PhotoLibraryState& s) {
        if (!collection) return std::vector<std::shared_ptr<PhotoObject>>();
        return finish(s.assetsInCollection(*collection), options);
    });
}

std::shared_ptr<PhotoFetchResult> PhotoLibrary::fetchAssetsWithLocalIdentifiers(
    const std::vector<std::string>& identifiers, const std::shared_ptr<PhotoFetchOptions>& options) {
    return fetch([identifiers, options](const PhotoLibraryState& s) {
        std::vector<std::shared_ptr<PhotoAsset>> found;
        for (const auto& id : identifiers) {
            auto a = s.assetsByIdentifier.find(id);
            if (a != s.assetsByIdentifier.end()) found.push_back(a->second);
        }
        // Unlike the collections above, assets come by date and not in the order asked. `finish`
        // needs that, and the removal of repeats below needs equal ones side by side.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            if (a->creationDate().secondsSince1970 != b->creationDate().secondsSince1970)
                return a->creationDate().secondsSince1970 < b->creationDate().secondsSince1970;
            return a->localIdentifier() < b->localIdentifier();
        });
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return finish(std::move(found), options);
    });
}

std::shared_ptr<PhotoFetchResult> PhotoLibrary::fetchKeyAssetsInAssetCollection(
    const std::shared_ptr<PhotoAssetCollection>& collection, const std::shared_ptr<PhotoFetchOptions>& options) {
    return fetch([collection, options](const PhotoLibraryState& s) {
        if (!collection || collection->assetCollectionType() != PhotoAssetCollectionType::Album)
            return std::vector<std::shared_ptr<PhotoObject>>();
        // The key asset is the first one the options leave: the oldest by default, the newest with
        // descending order. A smart album has none.
        auto all = finish(s.assetsInCollection(*collection), options);
        if (all.size() > 1) all.resize(1);
        return all;
    });
}

// ---- files and changes ----

std::optional<fs::path> PhotoLibrary::fileURLForAsset(const PhotoAsset& asset) const {
    const std::string relative = asset.record().relativePath.generic_string();
    // Checked before joining, because with std::filesystem an absolute path on the right of "/"
    // would replace root_ altogether.
    if (!PhotoLibraryIndex::isSafeRelativePath(relative)) return std::nullopt;
    const fs::path path = root_ / relative;
    std::error_code ec;
    // Each part must be a real folder or file, not a link that could lead elsewhere.
    fs::path walk = root_;
    // For "Trips/Rome/b.jpg" this looks at Trips, then Trips/Rome, then the file: checking the
    // last part alone would miss a link higher up.
    for (const auto& part : fs::path(relative)) {
        walk /= part;
        const auto status = fs::symlink_status(walk, ec);
        if (ec || fs::is_symlink(status)) return std::nullopt;
    }
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

void PhotoLibrary::reloadFromDisk() {
    {
        // The inner block lets go of both locks before the observers are told.
        std::lock_guard lock(writeMutex_);
        RootFolderLock rootLock(root_);
        const bool setAside = refreshIndexLocked();
        std::shared_ptr<const PhotoLibraryState> previous;
        {
            std::lock_guard stateLock(stateMutex_);
            previous = state_;
        }
        const PhotoLibraryIndex before = index_;
        auto state = scan(index_, previous.get());
        {
            std::lock_guard stateLock(stateMutex_);
            state_ = std::move(state);
        }
        // The method has no result to carry a failed write; the state just read stands in memory
        // either way.
        if (!readOnly_ && (!(index_ == before) || setAside)) static_cast<void>(writeIndexLocked());
    }
    publish(false);
}

// Runs `edit` on a copy of the newest index, then scans and writes. `edit` is called with
// writeMutex_ held, so it must not call methods of this library that take that lock.
Status PhotoLibrary::performChanges(const std::function<Status(PhotoLibraryIndex& index)>& edit) {
    Status result;
    {
        std::lock_guard lock(writeMutex_);
        RootFolderLock rootLock(root_);
        refreshIndexLocked();
        // Leaves before `edit` runs, so a read-only library has no file touched and no observer
        // told.
        if (readOnly_) {
            const std::string why = indexError_ ? indexError_->localizedDescription() : std::string();
            return Error(PhotoLibraryErrorDomain, PhotoLibraryErrorIndexNewer,
                         "The photo library cannot be changed: its index is kept as it is (" + why + ")");
        }
        PhotoLibraryIndex edited = index_;
        // The result is kept and not acted upon yet: the steps below bring state and index in line
        // with the files whether the edit succeeded or not.
        result = edit(edited);
        std::shared_ptr<const PhotoLibraryState> previous;
        {
            std::lock_guard stateLock(stateMutex_);
            previous = state_;
        }
        // Files may have changed even when the edit failed part-way: the tree is read in any case.
        auto state = scan(edited, previous.get());
        index_ = std::move(edited);
        {
            std::lock_guard stateLock(stateMutex_);
            state_ = std::move(state);
        }
        auto written = writeIndexLocked();
        // The edit's own error goes before that of the write. After a failed write the new state
        // still stands in memory and is published.
        if (result && !written)
            result = Error(PhotoLibraryErrorDomain, PhotoLibraryErrorWriteFailed,
                           "Cannot write the photo library index: " + written.error().localizedDescription());
    }
    publish(true);
    return result;
}

// The identifier is active until endContentRequest, and can be cancelled only during that time.
std::uint64_t PhotoLibrary::beginContentRequest() {
    std::lock_guard lock(requestMutex_);
    activeRequests_.insert(nextRequest_);
    return nextRequest_++;
}

bool PhotoLibrary::endContentRequest(std::uint64_t identifier) {
    std::lock_guard lock(requestMutex_);
    activeRequests_.erase(identifier);
    // False means the request was cancelled while it was active. The mark is removed with it, so a
    // second call for the same identifier returns true.
    return cancelledRequests_.erase(identifier) == 0;
}

void PhotoLibrary::cancelContentRequest(std::uint64_t identifier) {
    std::lock_guard lock(requestMutex_);
    // Marks active requests only: a cancel that comes after the end would otherwise leave an
    // identifier in the set that nobody takes out again.
    if (activeRequests_.count(identifier)) cancelledRequests_.insert(identifier);
}

}  // namespace pf
