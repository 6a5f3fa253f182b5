#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/library/assets/QVFilePath.h"
#include "app/storage/playback/QVPlaybackStep.h"
#include "app/storage/playback/QVPlaybackStorageFolderManager.h"
#include "app/storage/undo/QVUndoStackObject.h"

// The engine's ordered steps, one stored item per step in one folder ("step_<index>"). Steps are
// appended at the end and dropped from an index to the end. A step reads back partially (from the
// entry kept in memory, no file touched) for bookkeeping, or fully (with its images) for playing.
// A new storage starts empty whatever the folder holds.
class QVPlaybackStepStorage {
public:
    static pf::Result<std::shared_ptr<QVPlaybackStepStorage>> initWithPath(std::shared_ptr<QVFilePath> path,
                                                                           bool cleanAfterUse, bool excludeFromBackup);

    // A missing step is an invalid-argument assertion.
    pf::Status addStep(const std::shared_ptr<QVPlaybackStep>& step);
    pf::Result<std::shared_ptr<QVPlaybackStep>> partialStepWithIndex(std::uint64_t index) const {
        return stepWithIndex(index, false);
    }
    pf::Result<std::shared_ptr<QVPlaybackStep>> fullStepWithIndex(std::uint64_t index) const {
        return stepWithIndex(index, true);
    }
    // An index at or beyond count() is an invalid-argument assertion; a stored class that is no
    // step is code 5 naming it.
    pf::Result<std::shared_ptr<QVPlaybackStep>> stepWithIndex(std::uint64_t index, bool full) const;
    // Deletes the entries' files too; an index at or beyond count() changes nothing.
    void removeAllStepsFromIndex(std::uint64_t index);
    static std::string stepIdentifierForIndex(std::uint64_t index);

    std::uint64_t count() const { return steps_.size(); }
    const std::vector<std::shared_ptr<QVUndoStackObject>>& steps() const { return steps_; }
    const std::shared_ptr<QVFilePath>& folderPath() const { return folderPath_; }
    const std::shared_ptr<QVPlaybackStorageFolderManager>& folderManager() const { return folderManager_; }

private:
    std::vector<std::shared_ptr<QVUndoStackObject>> steps_;
    // The class each entry's step is rebuilt as, beside its entry (kept in memory only).
    std::vector<std::string> classNames_;
    std::shared_ptr<QVFilePath> folderPath_;
    std::shared_ptr<QVPlaybackStorageFolderManager> folderManager_;
};
