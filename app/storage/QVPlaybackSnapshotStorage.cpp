/*
 * Keeps playback snapshots on disk as a queue ordered by index, newest at the back. Pushing an
 * index first discards the entries at or above it, then the oldest one if the queue is full;
 * popping turns the newest entry back into an object. snapshots_ and classNames_ run in parallel,
 * so a change to one list must be made to the other at the same position. The index is kept only
 * inside the entry's identifier and is parsed back from there.
 */
#include "app/storage/QVPlaybackSnapshotStorage.h"

#include <cstdlib>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/storage/QVPlaybackStep.h"
#include "platform/runtime/ClassRegistry.h"

QVPlaybackSnapshotWithIndex::QVPlaybackSnapshotWithIndex(std::shared_ptr<QVPlaybackSnapshot> snapshot,
                                                         std::uint64_t index)
    : snapshot_(std::move(snapshot)), index_(index) {
    // Checks the member, because the parameter has already been moved from.
    MVParameterAssert(snapshot_);
    MVParameterAssert(index != QVPlaybackNotFound);
}

pf::Result<std::shared_ptr<QVPlaybackSnapshotStorage>> QVPlaybackSnapshotStorage::initWithMaxSnapshots(
    std::uint64_t maxSnapshots, std::shared_ptr<QVFilePath> path, bool cleanAfterUse, bool excludeFromBackup) {
    auto manager = QVPlaybackStorageFolderManager::initWithPath(path, cleanAfterUse, excludeFromBackup);
    if (!manager) return manager.error();
    auto storage = std::make_shared<QVPlaybackSnapshotStorage>();
    storage->maxSnapshots_ = maxSnapshots;
    storage->folderPath_ = std::move(path);
    storage->folderManager_ = std::move(manager).value();
    return storage;
}

std::string QVPlaybackSnapshotStorage::snapshotIdentifierForIndex(std::uint64_t index) {
    return "snapshot_" + std::to_string(index);
}

std::uint64_t QVPlaybackSnapshotStorage::snapshotIndexFromIdentifier(const std::string& identifier) {
    static const std::string prefix = "snapshot_";
    std::string rest = identifier;
    // Strips each occurrence of the prefix and parses what is left: "snapshot_12" leaves "12" and
    // gives 12. Text that does not start with a number gives 0.
    for (auto at = rest.find(prefix); at != std::string::npos; at = rest.find(prefix)) rest.erase(at, prefix.size());
    return static_cast<std::uint64_t>(std::strtoll(rest.c_str(), nullptr, 10));
}

std::uint64_t QVPlaybackSnapshotStorage::lastSnapshotIndex() const {
    return snapshots_.empty() ? QVPlaybackNotFound : snapshotIndexFromIdentifier(snapshots_.back()->identifier());
}

pf::Status QVPlaybackSnapshotStorage::pushSnapshot(const std::shared_ptr<QVPlaybackSnapshotWithIndex>& snapshot) {
    MVParameterAssert(snapshot);
    // A push after stepping back replaces the entries ahead of it: with 3, 4 and 5 queued, pushing
    // 4 removes 5 and 4, and the queue ends as 3, 4.
    removeSnapshotsWithIndexGreaterOrEqual(snapshot->index());
    return addSnapshotToQueue(snapshot);
}

pf::Status QVPlaybackSnapshotStorage::addSnapshotToQueue(const std::shared_ptr<QVPlaybackSnapshotWithIndex>& snapshot) {
    auto entry = QVUndoStackObject::initWithDictionary(snapshot->snapshot()->storedDictionary(), folderPath_,
                                                       snapshotIdentifierForIndex(snapshot->index()));
    // Returning here, before the oldest entry is dropped, means a failed write does not also cost
    // the queue its oldest snapshot.
    if (!entry) return entry.error();
    // A maximum of 0 means no limit. Testing for equality is enough because entries are added one
    // at a time: with a maximum of 3 and 1, 2, 3 queued, adding 4 drops 1.
    if (maxSnapshots_ != 0 && snapshots_.size() == maxSnapshots_) {
        auto oldest = snapshots_.front();
        snapshots_.erase(snapshots_.begin());
        classNames_.erase(classNames_.begin());
        if (auto removed = oldest->removeObjectFiles(); !removed)
            MVLogError("Error while removing discarded snapshot file: %s", removed.error().debugDescription().c_str());
    }
    snapshots_.push_back(std::move(entry).value());
    classNames_.push_back(snapshot->snapshot()->objectClass().name());
    return {};
}

void QVPlaybackSnapshotStorage::removeSnapshotsWithIndexGreaterOrEqual(std::uint64_t index) {
    // The loop below removes an entry before it compares, so the case with nothing to remove has
    // to leave here.
    if (snapshots_.empty() || lastSnapshotIndex() < index) return;
    while (!snapshots_.empty()) {
        auto newest = snapshots_.back();
        snapshots_.pop_back();
        classNames_.pop_back();
        if (auto removed = newest->removeObjectFiles(); !removed)
            MVLogError("Error while removing snapshot file: %s", removed.error().debugDescription().c_str());
        // The empty test comes first because lastSnapshotIndex() returns QVPlaybackNotFound for an
        // empty queue, which is not an index to compare.
        if (!snapshots_.empty() && lastSnapshotIndex() < index) break;
    }
}

pf::Result<std::shared_ptr<QVPlaybackSnapshotWithIndex>> QVPlaybackSnapshotStorage::popSnapshot() {
    if (snapshots_.empty()) return std::shared_ptr<QVPlaybackSnapshotWithIndex>();
    auto entry = snapshots_.back();
    const std::string className = classNames_.back();
    // The entry leaves both lists before it is decoded, so after a failure the next call goes on
    // to the one before it.
    snapshots_.pop_back();
    classNames_.pop_back();
    const pf::Class* cls = pf::ClassRegistry::find(className);
    // The stored name must resolve to a registered snapshot class before an object is built from
    // it; an empty name is reported as null.
    if (!cls || !cls->isSubclassOf(QVPlaybackSnapshot::staticClass()))
        return qv_playbackInvalidDataError(className.empty() ? pf::Value::null() : pf::Value(className));
    auto values = entry->decompressEntireObject();
    if (!values) return values.error();
    auto snapshot = qv_playbackObjectWithStoredDictionary<QVPlaybackSnapshot>(*cls, *values);
    if (!snapshot) return snapshot.error();
    return QVPlaybackSnapshotWithIndex::snapshotWithIndex(std::move(snapshot).value(),
                                                          snapshotIndexFromIdentifier(entry->identifier()));
}
