/*
 * Prepares a folder for playback storage and, when asked to, has it removed once its manager is
 * destroyed. Preparation waits for earlier removals that touch the same path, creates the folder
 * if it is absent and then sets its backup attributes. Removal at the end goes through the shared
 * cleanup object, while the cleaning methods delete at once on the calling thread. File system
 * failures become errors that carry the system's message and the path concerned.
 */
#include "app/storage/playback/QVPlaybackStorageFolderManager.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "MVKit/MVAssert.h"
#include "MVKit/MVError.h"
#include "MVKit/MVFileManager.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/storage/playback/QVPlaybackFolderCleanup.h"

namespace fs = std::filesystem;

namespace {
pf::Error qvPlaybackFolderError(long code, const std::error_code& error, const std::string& path) {
    return pf::Error(QVErrorDomain, code,
                     pf::Value(pf::Dictionary{{pf::Value(QVInternalErrorMessageKey), pf::Value(error.message())},
                                              {pf::Value(QVFailingItemKey), pf::Value(path)}}));
}
}  // namespace

pf::Result<std::shared_ptr<QVPlaybackStorageFolderManager>> QVPlaybackStorageFolderManager::initWithPath(
    std::shared_ptr<QVFilePath> path, bool cleanAfterUse, bool excludeFromBackup,
    std::shared_ptr<pf::FileManager> fileManager, std::shared_ptr<QVPlaybackFolderCleanup> cleanup) {
    // A folder cleaned after use must also be excluded from backup; the reverse is allowed, so an
    // excluded folder may be kept.
    MVParameterAssert(!cleanAfterUse || excludeFromBackup, "Semi-persistent folders should be excluded from backup");
    MVParameterAssert(path);
    std::shared_ptr<QVPlaybackStorageFolderManager> manager(new QVPlaybackStorageFolderManager());
    manager->path_ = std::move(path);
    manager->fileManager_ = fileManager ? std::move(fileManager) : pf::FileManager::defaultManager();
    manager->cleanup_ = cleanup ? std::move(cleanup) : QVPlaybackFolderCleanup::shared();
    manager->excludeFromBackup_ = excludeFromBackup;
    // Preparation uses the path, the file manager, the cleanup object and the backup flag, so all
    // four are set before this call.
    if (auto prepared = manager->prepareDirectory(); !prepared) return prepared.error();
    // Only a prepared folder is ever cleaned by its manager.
    manager->cleanAfterUse_ = cleanAfterUse;
    return manager;
}

QVPlaybackStorageFolderManager::~QVPlaybackStorageFolderManager() {
    // The removal goes to the background: the folder is this manager's alone, and nothing of it
    // is written any more (the storage over it has stopped writing before it lets go).
    if (cleanAfterUse_) cleanup_->removeFolder(folder());
}

// A path that cannot be resolved gives an empty string, which prepareDirectory turns into an
// error.
std::string QVPlaybackStorageFolderManager::folder() const {
    return path_ ? path_->path().value_or(std::string()) : std::string();
}

pf::Status QVPlaybackStorageFolderManager::prepareDirectory() {
    const std::string at = folder();
    if (at.empty()) return qv_errorWithCode(QVErrorCodeInvalidData, "The managed folder's path cannot be resolved");
    // A folder of the same path that went before is removed first, not after it is made again.
    cleanup_->waitForRemovalsTouching(at);
    // The disk is looked at only after the wait: a folder still due for removal would otherwise be
    // found here, accepted as existing and then deleted.
    std::error_code error;
    // This lookup does not follow a symbolic link but the directory check below does. A link to a
    // folder is therefore accepted, while a dangling link counts as existing and is refused
    // instead of being created over.
    const auto status = fs::symlink_status(at, error);
    if (fs::exists(status) && !fs::is_directory(fs::status(at, error)))
        return qv_errorWithCode(QVErrorCodeProcessingFailed, "directory expected but file exists: " + at);
    if (!fs::exists(status))
        if (auto created = createDirectory(); !created) return created;
    // Runs for a folder that already existed as well, so its attributes follow the current flag. A
    // failure here is logged and does not fail the preparation.
    updateBackupAttributes();
    return {};
}

bool QVPlaybackStorageFolderManager::directoryExists() const {
    std::error_code error;
    // Follows links, so a link to a folder counts as the folder.
    const auto status = fs::status(folder(), error);
    if (!fs::exists(status)) return false;
    if (fs::is_directory(status)) return true;
    MVLogError("The managed folder %s is no folder: something else stands there", folder().c_str());
    return false;
}

pf::Status QVPlaybackStorageFolderManager::createDirectory() {
    std::error_code error;
    // Creates missing parents too, and a directory that is already there is no error.
    fs::create_directories(folder(), error);
    if (error) return qvPlaybackFolderError(QVErrorCodeSavingFailed, error, folder());
    return {};
}

pf::Status QVPlaybackStorageFolderManager::cleanDirectory() {
    return cleanDirectoryAtPath(folder());
}

// Deletes the folder along with its contents, so it has to be created again before further use.
pf::Status QVPlaybackStorageFolderManager::cleanDirectoryAtPath(const std::string& folder) {
    const fs::path at = folder;
    std::vector<fs::path> items;
    std::error_code error;
    // The paths are collected before anything is deleted, so the listing never runs over a
    // directory that is changing. If the folder cannot be opened, the iterator equals the end at
    // once and the error is left set for the check below.
    for (fs::directory_iterator it(at, error), end; !error && it != end; it.increment(error))
        items.push_back(it->path());
    if (error) return qvPlaybackFolderError(QVErrorCodeNotFound, error, at.string());
    // The folder itself goes last.
    items.push_back(at);
    std::vector<pf::Error> failures;
    // One failure does not stop the rest. An item that resists can be reported twice, once for
    // itself and once when the folder around it is removed.
    for (const auto& item : items) {
        std::error_code removal;
        fs::remove_all(item, removal);
        if (removal) failures.push_back(qvPlaybackFolderError(QVErrorCodeRemovalFailed, removal, item.string()));
    }
    if (!failures.empty()) return qv_playbackErrorWithErrors(failures);
    return {};
}

// Wraps the whole list in one removal error, with the single errors as an array under the message
// key, where other errors hold a string.
pf::Error qv_playbackErrorWithErrors(const std::vector<pf::Error>& errors) {
    pf::Array list;
    for (const auto& e : errors) list.push_back(MVValueWithError(e));
    return pf::Error(QVErrorDomain, QVErrorCodeRemovalFailed,
                     pf::Value(pf::Dictionary{{pf::Value(QVInternalErrorMessageKey), pf::Value(std::move(list))}}));
}

void QVPlaybackStorageFolderManager::updateBackupAttributes() {
    if (auto marked = mv_skipBackup(*fileManager_, excludeFromBackup_, folder()); !marked)
        MVLogError("Failed setting managed folder backup attributes: %s", marked.error().description().c_str());
}

pf::Error qv_playbackInvalidDataError(const pf::Value& associatedData) {
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                     pf::Value(pf::Dictionary{{pf::Value(QVAssociatedDataKey), associatedData}}));
}
