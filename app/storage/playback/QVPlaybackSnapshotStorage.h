#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/library/assets/QVFilePath.h"
#include "app/storage/playback/QVPlaybackEngineProtocol.h"
#include "app/storage/playback/QVPlaybackSnapshot.h"
#include "app/storage/playback/QVPlaybackSnapshotWriter.h"
#include "app/storage/playback/QVPlaybackStorageFolderManager.h"
#include "app/storage/undo/QVUndoStackObject.h"

// A snapshot with the index of the step after which it was taken.
class QVPlaybackSnapshotWithIndex {
public:
    // No snapshot, or the missing index, is an invalid-argument assertion.
    QVPlaybackSnapshotWithIndex(std::shared_ptr<QVPlaybackSnapshot> snapshot, std::uint64_t index);
    static std::shared_ptr<QVPlaybackSnapshotWithIndex> snapshotWithIndex(std::shared_ptr<QVPlaybackSnapshot> snapshot,
                                                                          std::uint64_t index) {
        return std::make_shared<QVPlaybackSnapshotWithIndex>(std::move(snapshot), index);
    }
    const std::shared_ptr<QVPlaybackSnapshot>& snapshot() const { return snapshot_; }
    std::uint64_t index() const { return index_; }

private:
    std::shared_ptr<QVPlaybackSnapshot> snapshot_;
    std::uint64_t index_;
};

// The engine's older snapshots on disk: a bounded stack in ascending step order, one stored item
// per snapshot ("snapshot_<index>"). Pushing drops the entries at or above the new index and, when
// full, the oldest entry (after the new one is written); popping takes the newest. Bound 0 keeps
// every snapshot. A new storage starts empty whatever the folder holds.
//
// Textures are the bulk of a snapshot: each is read back from the GPU without waiting for it when
// the snapshot is pushed, and written as raw pixels with a checked header by the storage's writer,
// off the engine's thread; a snapshot popped before its files are written comes back from the
// pixels still in memory. Other images of a snapshot are written as the undo stack writes them,
// before the push returns.
//
// The newest entry's snapshot is also kept as it was pushed, until another push or a removal
// makes a different entry the newest: the engine pops exactly that one first when an undo passes
// below its snapshot in memory, and gets it back without reading or uploading anything. Snapshots
// are only copied from once taken, so handing back the pushed object is the same as rebuilding
// it from its files. At most one snapshot is held this way, beside the engine's own. Popping also
// has the writer read the next entry's textures ahead (its pixels kept past their write, or its
// files read and checked on the writer's queue), while the engine replays the steps above it.
class QVPlaybackSnapshotStorage {
public:
    static pf::Result<std::shared_ptr<QVPlaybackSnapshotStorage>> initWithMaxSnapshots(std::uint64_t maxSnapshots,
                                                                                       std::shared_ptr<QVFilePath> path,
                                                                                       bool cleanAfterUse,
                                                                                       bool excludeFromBackup);

    pf::Status pushSnapshot(const std::shared_ptr<QVPlaybackSnapshotWithIndex>& snapshot);
    // Nothing, and no error, when empty. The popped entry's files stay in the folder.
    pf::Result<std::shared_ptr<QVPlaybackSnapshotWithIndex>> popSnapshot();
    void removeSnapshotsWithIndexGreaterOrEqual(std::uint64_t index);
    void removeAllSnapshots() { removeSnapshotsWithIndexGreaterOrEqual(0); }

    std::uint64_t lastSnapshotIndex() const;
    static std::uint64_t snapshotIndexFromIdentifier(const std::string& identifier);
    static std::string snapshotIdentifierForIndex(std::uint64_t index);

    // Hands the textures whose pixels have arrived from the GPU to the writer's queue; never waits.
    void poll() { writer_->poll(); }
    // Waits until every snapshot's files are written and the next one to pop is read ahead.
    void waitForWrites() { writer_->waitForWrites(); }

    std::uint64_t count() const { return snapshots_.size(); }
    std::uint64_t maxSnapshots() const { return maxSnapshots_; }
    const std::vector<std::shared_ptr<QVUndoStackObject>>& snapshots() const { return snapshots_; }
    const std::shared_ptr<QVFilePath>& folderPath() const { return folderPath_; }
    const std::shared_ptr<QVPlaybackStorageFolderManager>& folderManager() const { return folderManager_; }

private:
    using TextureWrites = std::map<std::string, std::shared_ptr<QVPlaybackSnapshotWriter::Write>>;

    pf::Status addSnapshotToQueue(const std::shared_ptr<QVPlaybackSnapshotWithIndex>& snapshot);
    // Stops the entry's pending writes, then deletes its files; `discarded` for the oldest entry
    // dropped to make room. An entry made only of textures has its files deleted on the writer's
    // queue, which writes them all, so the push or removal does not wait for the file system.
    void removeEntryFiles(const std::shared_ptr<QVUndoStackObject>& entry, const TextureWrites& writes,
                          bool discarded);

    std::vector<std::shared_ptr<QVUndoStackObject>> snapshots_;
    std::vector<std::string> classNames_;
    // Each entry's textures by image name, beside the entry.
    std::vector<TextureWrites> textureWrites_;
    // The newest entry's snapshot as pushed, or nothing once another entry is the newest.
    std::shared_ptr<QVPlaybackSnapshotWithIndex> newestInMemory_;
    std::shared_ptr<QVFilePath> folderPath_;
    std::shared_ptr<QVPlaybackStorageFolderManager> folderManager_;
    std::uint64_t maxSnapshots_ = 0;
    // Declared last: it stops writing before the folder manager may clean the folder.
    std::unique_ptr<QVPlaybackSnapshotWriter> writer_ = std::make_unique<QVPlaybackSnapshotWriter>();
};
