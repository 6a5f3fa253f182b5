#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Result.h"
#include "platform/photos/PhotoChange.h"
#include "platform/photos/PhotoFetchOptions.h"
#include "platform/photos/PhotoFetchResult.h"
#include "platform/photos/PhotoLibraryIndex.h"
#include "platform/photos/PhotoLibraryState.h"

namespace pf {

enum class PhotoAuthorizationStatus : std::int64_t { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// The device's photo library, as a folder tree: the direct subfolders of the root are albums, and
// their image (JPEG, PNG, TIFF) and video (MP4, MOV, M4V) files are the library's assets; a subfolder that
// holds folders is a folder of albums, and the folder "Camera Roll" (or the root itself) holds
// photos that are in no album. Every asset is in the camera roll. An index file at the root keeps
// the identifiers and dates (PhotoLibraryIndex); it is rewritten, atomically, whenever the library
// changes. An empty or missing root is an empty library.
//
// Authorization: a desktop grants access, so the status starts authorized; tests script it. Until
// it is authorized every fetch is empty. Fetch results are ordered by creation date.
//
// Observers hear of each change on the library's own serial queue; a change carries the library as
// it is after the change, and each fetch result asks it for its own change details.
class PhotoLibrary : public Object {
public:
    static constexpr const char* CameraRollFolderName = "Camera Roll";

    // "Photo Library" beside the application's Documents folder, so that it follows QUARVEL_ROOT.
    static std::filesystem::path defaultRootDirectory();
    // The library at the default root, opened on first use and again whenever the default root has
    // moved since; replaceable for tests (a library set here stays until it is replaced).
    static std::shared_ptr<PhotoLibrary> sharedPhotoLibrary();
    static void setSharedPhotoLibrary(std::shared_ptr<PhotoLibrary> library);

    // Opens (and creates, when missing) the library at `root`. A damaged index does not stop the
    // opening: it is reported by indexError() and in the log, kept beside the new one
    // (".damaged"), and the library is read with the copy of the last index written
    // (PhotoLibraryIndex::KeptCopyFileName, rewritten with the index), so that identifiers,
    // favourites and dates survive; only when that copy cannot be read either is the index
    // rebuilt from the files, with new identifiers. An index of a newer version, or one
    // that cannot be read, is never written over: the library is read with the identifiers it
    // knows and every change is refused (isReadOnly()). Fails only when the root cannot be made.
    // Files a writer staged in the album folders and never named (a run that ended between the
    // write and the naming) are removed (PhotoStagedFiles), none that a writer of this process holds.
    //
    // Each change and reload takes a lock on the root folder and reads the index again first, so
    // that another process's additions keep their identifiers.
    static Result<std::shared_ptr<PhotoLibrary>> libraryWithRootDirectory(const std::filesystem::path& root);

    explicit PhotoLibrary(std::filesystem::path root);
    const std::filesystem::path& rootDirectory() const { return root_; }
    std::optional<Error> indexError() const;
    bool isReadOnly() const;

    // ---- authorization ----
    PhotoAuthorizationStatus authorizationStatus() const { return status_.load(); }
    // What the user answers when asked (authorized unless a test says otherwise).
    void setScriptedAuthorizationAnswer(PhotoAuthorizationStatus answer) { answer_ = answer; }
    // Sets the status at once, as a change in the settings would; observers hear of what became
    // visible or hidden.
    void setAuthorizationStatus(PhotoAuthorizationStatus status);
    // Asks the user when the status is not determined; the handler gets the status on the main queue.
    void requestAuthorization(std::function<void(PhotoAuthorizationStatus)> handler);

    // ---- observers (held weakly) ----
    void registerChangeObserver(const std::shared_ptr<PhotoLibraryChangeObserver>& observer);
    void unregisterChangeObserver(const PhotoLibraryChangeObserver* observer);

    // ---- fetches ----
    std::shared_ptr<PhotoFetchResult> fetchAssetCollectionsWithType(PhotoAssetCollectionType type,
                                                                    PhotoAssetCollectionSubtype subtype,
                                                                    const std::shared_ptr<PhotoFetchOptions>& options);
    std::shared_ptr<PhotoFetchResult> fetchAssetCollectionsWithLocalIdentifiers(
        const std::vector<std::string>& identifiers, const std::shared_ptr<PhotoFetchOptions>& options);
    // Albums and folders of albums at the top of the tree.
    std::shared_ptr<PhotoFetchResult> fetchTopLevelUserCollectionsWithOptions(
        const std::shared_ptr<PhotoFetchOptions>& options);
    // The collections of a folder (the library's own, or a transient list), as they are now.
    std::shared_ptr<PhotoFetchResult> fetchCollectionsInCollectionList(
        const std::shared_ptr<PhotoCollectionList>& list, const std::shared_ptr<PhotoFetchOptions>& options);
    std::shared_ptr<PhotoFetchResult> fetchAssetsWithOptions(const std::shared_ptr<PhotoFetchOptions>& options);
    std::shared_ptr<PhotoFetchResult> fetchAssetsInAssetCollection(
        const std::shared_ptr<PhotoAssetCollection>& collection, const std::shared_ptr<PhotoFetchOptions>& options);
    std::shared_ptr<PhotoFetchResult> fetchAssetsWithLocalIdentifiers(
        const std::vector<std::string>& identifiers, const std::shared_ptr<PhotoFetchOptions>& options);
    // A user album's first asset; none for smart albums.
    std::shared_ptr<PhotoFetchResult> fetchKeyAssetsInAssetCollection(
        const std::shared_ptr<PhotoAssetCollection>& collection, const std::shared_ptr<PhotoFetchOptions>& options);

    // ---- files and changes ----
    // The asset's file, checked to be a regular file inside the root; none otherwise.
    std::optional<std::filesystem::path> fileURLForAsset(const PhotoAsset& asset) const;
    // Reads the folder tree again (after changes made from outside) and reports the difference as
    // a change that is not incremental.
    void reloadFromDisk();
    // Runs `edit` on the index (and the files) under the library's write lock, reads the tree with
    // the edited index, writes the index and reports the change. The writer's one door.
    Status performChanges(const std::function<Status(PhotoLibraryIndex& index)>& edit);
    // The library as fetches see it now (empty while not authorized).
    std::shared_ptr<const PhotoLibraryState> visibleState() const;
    const std::shared_ptr<DispatchQueue>& changeQueue() const { return changeQueue_; }

    // Content-editing input requests (PhotoAsset's): identifiers and cancellation.
    std::uint64_t beginContentRequest();
    bool endContentRequest(std::uint64_t identifier);  // false when it was cancelled
    void cancelContentRequest(std::uint64_t identifier);

private:
    struct Observer {
        std::weak_ptr<PhotoLibraryChangeObserver> observer;
        const PhotoLibraryChangeObserver* address;
    };
    using Query = PhotoFetchResult::Query;

    Status load();
    // Reads the index on disk into index_ (under both locks); true when a damaged one was set
    // aside and a new one is to be written.
    bool refreshIndexLocked();
    // Writes the index, then the same text as the kept copy (a copy that cannot be written is
    // logged: the index itself is written).
    Status writeIndexLocked() const;
    std::shared_ptr<PhotoFetchResult> fetch(Query query);
    std::shared_ptr<const PhotoLibraryState> scan(PhotoLibraryIndex& index, const PhotoLibraryState* previous) const;
    void publish(bool incremental);

    const std::filesystem::path root_;
    std::atomic<PhotoAuthorizationStatus> status_{PhotoAuthorizationStatus::Authorized};
    std::atomic<PhotoAuthorizationStatus> answer_{PhotoAuthorizationStatus::Authorized};
    std::shared_ptr<DispatchQueue> changeQueue_;

    mutable std::mutex writeMutex_;  // one change at a time: index, files, scan
    PhotoLibraryIndex index_;
    std::optional<Error> indexError_;
    bool readOnly_ = false;

    mutable std::mutex stateMutex_;
    std::shared_ptr<const PhotoLibraryState> state_;
    std::vector<Observer> observers_;

    std::mutex requestMutex_;
    std::uint64_t nextRequest_ = 1;
    std::unordered_set<std::uint64_t> activeRequests_, cancelledRequests_;
};

}  // namespace pf
