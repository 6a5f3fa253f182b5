#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/library/assets/QVFilePath.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Result.h"

class QVPlaybackFolderCleanup;

// One folder of the in-feature playback storage: made (with its parents) when the manager is
// made, marked for backup as asked, and removed with everything in it after the manager goes if
// it was made to clean after use, in the background by its cleanup (the shared one by default).
// A folder that is cleaned after use is always excluded from backup.
class QVPlaybackStorageFolderManager {
public:
    // Clean-after-use without exclude-from-backup, or no path, is an invalid-argument assertion.
    // An error when the folder could not be prepared (code 7 for a file where it should be).
    static pf::Result<std::shared_ptr<QVPlaybackStorageFolderManager>> initWithPath(
        std::shared_ptr<QVFilePath> path, bool cleanAfterUse, bool excludeFromBackup,
        std::shared_ptr<pf::FileManager> fileManager = pf::FileManager::defaultManager(),
        std::shared_ptr<QVPlaybackFolderCleanup> cleanup = nullptr);
    ~QVPlaybackStorageFolderManager();
    QVPlaybackStorageFolderManager(const QVPlaybackStorageFolderManager&) = delete;
    QVPlaybackStorageFolderManager& operator=(const QVPlaybackStorageFolderManager&) = delete;

    bool cleanAfterUse() const { return cleanAfterUse_; }
    bool excludeFromBackup() const { return excludeFromBackup_; }
    const std::shared_ptr<QVFilePath>& path() const { return path_; }
    const std::shared_ptr<pf::FileManager>& fileManager() const { return fileManager_; }
    // The folder on disk ("" when the path does not resolve).
    std::string folder() const;

    // Makes the folder, once a removal of it still queued has run.
    pf::Status prepareDirectory();
    // Whether a folder stands at the path; anything else there is logged as an error and answers NO.
    bool directoryExists() const;
    pf::Status createDirectory();
    // Removes every item, then the folder, now; code 8 lists what could not be removed.
    pf::Status cleanDirectory();
    static pf::Status cleanDirectoryAtPath(const std::string& folder);
    // Failures are logged and otherwise ignored.
    void updateBackupAttributes();

private:
    QVPlaybackStorageFolderManager() = default;

    std::shared_ptr<QVFilePath> path_;
    std::shared_ptr<pf::FileManager> fileManager_;
    std::shared_ptr<QVPlaybackFolderCleanup> cleanup_;
    bool cleanAfterUse_ = false;
    bool excludeFromBackup_ = false;
};

// An error of code 8 listing `errors` under "InternalErrorMessage".
pf::Error qv_playbackErrorWithErrors(const std::vector<pf::Error>& errors);
// An error of code 5 naming the offending stored value under "AssociatedData".
pf::Error qv_playbackInvalidDataError(const pf::Value& associatedData);
