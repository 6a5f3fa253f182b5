/*
 * Keeps a stack of snapshot entries in three vectors that run in step: the stored item, the class
 * name and the texture writes at one position belong together. A push first clears entries at or
 * above the new index, then builds the item, which hands textures to the writer through a
 * callback, and only then drops the oldest entry if the stack is full. A pop takes the last
 * position of each vector and either returns the object still held in memory or rebuilds one from
 * the stored values and the writer's textures. Indexes are not stored separately but parsed from
 * the item identifiers.
 */
#include "app/storage/playback/QVPlaybackSnapshotStorage.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/storage/playback/QVPlaybackSnapshotFile.h"
#include "app/storage/playback/QVPlaybackStep.h"
#include "platform/runtime/ClassRegistry.h"

namespace fs = std::filesystem;

QVPlaybackSnapshotWithIndex::QVPlaybackSnapshotWithIndex(std::shared_ptr<QVPlaybackSnapshot> snapshot,
                                                         std::uint64_t index)
    : snapshot_(std::move(snapshot)), index_(index) {
    // Checks the member, because the parameter has already been moved from and is null here.
    MVParameterAssert(snapshot_);
    // This value is what `lastSnapshotIndex` returns for an empty stack, so no entry may carry it.
    MVParameterAssert(index != QVPlaybackNotFound);
}

// The folder manager is made first, so its error is returned before any storage exists; `path` is
// copied into it and moved only afterwards.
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

// Inverse of `snapshotIdentifierForIndex`: "snapshot_12" loses its prefix and gives 12. Text
// without leading digits after that gives 0.
std::uint64_t QVPlaybackSnapshotStorage::snapshotIndexFromIdentifier(const std::string& identifier) {
    static const std::string prefix = "snapshot_";
    std::string rest = identifier;
    for (auto at = rest.find(prefix); at != std::string::npos; at = rest.find(prefix)) rest.erase(at, prefix.size());
    return static_cast<std::uint64_t>(std::strtoll(rest.c_str(), nullptr, 10));
}

std::uint64_t QVPlaybackSnapshotStorage::lastSnapshotIndex() const {
    return snapshots_.empty() ? QVPlaybackNotFound : snapshotIndexFromIdentifier(snapshots_.back()->identifier());
}

// Clearing first keeps the indexes strictly ascending: pushing 5 onto 2, 5, 7 removes 7 and 5,
// then adds 5 above 2. If adding then fails, the removed entries do not come back.
pf::Status QVPlaybackSnapshotStorage::pushSnapshot(const std::shared_ptr<QVPlaybackSnapshotWithIndex>& snapshot) {
    MVParameterAssert(snapshot);
    removeSnapshotsWithIndexGreaterOrEqual(snapshot->index());
    return addSnapshotToQueue(snapshot);
}

pf::Status QVPlaybackSnapshotStorage::addSnapshotToQueue(const std::shared_ptr<QVPlaybackSnapshotWithIndex>& snapshot) {
    TextureWrites writes;
    auto writeImage = [&](const std::string& name, const pf::Value& image,
                          const std::string& filePath) -> pf::Result<std::uint64_t> {
        // Anything that is not a texture is archived at once and gets no record in `writes`, which
        // is how removal and popping later tell the two kinds apart.
        auto texture = std::dynamic_pointer_cast<MVTexture>(image.asObject());
        if (!texture) return QVUndoStackObject::archiveImage(name, image, filePath);
        writes[name] = writer_->writeTexture(*texture, filePath, snapshot->snapshot()->fenceBehindWritesOf(*texture));
        // The size is computed from the dimensions and format, since the file itself may not be
        // written yet.
        return QVPlaybackSnapshotFile::fileBytes(cv::Size(texture->width(), texture->height()), texture->pixelFormat());
    };
    auto entry = QVUndoStackObject::initWithDictionary(snapshot->snapshot()->storedDictionary(), folderPath_,
                                                       snapshotIdentifierForIndex(snapshot->index()), writeImage);
    if (!entry) {
        // The item removed what it wrote itself; the queued textures must not write after it.
        for (const auto& [_, write] : writes) {
            // Cancelling waits for a write in progress, so the file cannot reappear after the
            // removal below.
            writer_->cancel(write);
            std::error_code ignored;
            fs::remove(QVPlaybackSnapshotWriter::filePath(write), ignored);
        }
        return entry.error();
    }
    // Equality is enough, as the bound is set once and entries are added one at a time. With a
    // bound of 3 and 3 entries, the oldest goes and the count returns to 3.
    if (maxSnapshots_ != 0 && snapshots_.size() == maxSnapshots_) {
        auto oldest = snapshots_.front();
        auto oldestWrites = std::move(textureWrites_.front());
        snapshots_.erase(snapshots_.begin());
        classNames_.erase(classNames_.begin());
        textureWrites_.erase(textureWrites_.begin());
        removeEntryFiles(oldest, oldestWrites, true);
    }
    // The entry below the new one is no longer the next to be popped.
    if (!textureWrites_.empty())
        for (const auto& [_, write] : textureWrites_.back()) writer_->forgetReadAhead(write);
    snapshots_.push_back(std::move(entry).value());
    // Recorded so that `popSnapshot` can rebuild the same subclass from the stored values.
    classNames_.push_back(snapshot->snapshot()->objectClass().name());
    textureWrites_.push_back(std::move(writes));
    newestInMemory_ = snapshot;
    return {};
}

void QVPlaybackSnapshotStorage::removeEntryFiles(const std::shared_ptr<QVUndoStackObject>& entry,
                                                 const TextureWrites& writes, bool discarded) {
    for (const auto& [_, write] : writes) writer_->cancel(write);
    // Holds the entry by shared pointer, because the removal may run on the queue after the
    // vectors have let go of it.
    auto remove = [entry, discarded] {
        auto removed = entry->removeObjectFiles();
        if (removed) return;
        if (discarded)
            MVLogError("Error while removing discarded snapshot file: %s", removed.error().description().c_str());
        else
            MVLogError("Error while removing snapshot file: %s", removed.error().description().c_str());
    };
    // The writer's queue writes every texture's file, so a removal queued there lands after the
    // entry's own writes and before any later write of the same names. Other images are written
    // on this thread as an entry is made: their files go now, before a new entry may reuse them.
    bool onlyTextures = true;
    // One image without a texture write is enough to force immediate removal; an entry with no
    // images counts as textures only.
    for (const auto& [name, _] : entry->imageNameToFileName())
        if (!name.isString() || !writes.contains(name.string())) onlyTextures = false;
    if (onlyTextures)
        writer_->removeFilesLater(std::move(remove));
    else
        remove();
}

void QVPlaybackSnapshotStorage::removeSnapshotsWithIndexGreaterOrEqual(std::uint64_t index) {
    // Indexes ascend, so if the last is below `index` nothing qualifies, and the snapshot held in
    // memory stays valid.
    if (snapshots_.empty() || lastSnapshotIndex() < index) return;
    newestInMemory_.reset();
    while (!snapshots_.empty()) {
        auto newest = snapshots_.back();
        auto newestWrites = std::move(textureWrites_.back());
        snapshots_.pop_back();
        classNames_.pop_back();
        textureWrites_.pop_back();
        removeEntryFiles(newest, newestWrites, false);
        // Tested after each removal, since the check at the top already proved that the first
        // entry has to go.
        if (!snapshots_.empty() && lastSnapshotIndex() < index) break;
    }
}

pf::Result<std::shared_ptr<QVPlaybackSnapshotWithIndex>> QVPlaybackSnapshotStorage::popSnapshot() {
    if (snapshots_.empty()) return std::shared_ptr<QVPlaybackSnapshotWithIndex>();
    // The entry leaves all three vectors before anything can fail, so a pop that returns an error
    // has still consumed it.
    auto entry = snapshots_.back();
    const std::string className = classNames_.back();
    const TextureWrites writes = std::move(textureWrites_.back());
    snapshots_.pop_back();
    classNames_.pop_back();
    textureWrites_.pop_back();
    // An undo that passes below this snapshot pops the next one: its textures are read meanwhile.
    if (!textureWrites_.empty())
        for (const auto& [_, write] : textureWrites_.back()) writer_->readAhead(write);
    // The entry's files are left to be written all the same: a popped entry keeps its files.
    if (auto kept = std::exchange(newestInMemory_, nullptr);
        kept && kept->index() == snapshotIndexFromIdentifier(entry->identifier()))
        return kept;
    // The name must resolve to a registered snapshot class before any file is read.
    const pf::Class* cls = pf::ClassRegistry::find(className);
    if (!cls || !cls->isSubclassOf(QVPlaybackSnapshot::staticClass()))
        return qv_playbackInvalidDataError(className.empty() ? pf::Value::null() : pf::Value(className));
    // Textures come back through the writer (from memory while their files wait); the other images
    // as the undo stack reads them.
    QVUndoStackTargets others;
    // Images with a texture write are left out here and added to `values` below under the same
    // names, so the dictionary is whole before the object is built.
    for (auto& target : entry->imageNameToClass())
        if (!writes.contains(target.first)) others.push_back(std::move(target));
    auto values = entry->decompressWithTargets(others);
    if (!values) return values.error();
    for (const auto& [name, write] : writes) {
        auto texture = writer_->readTexture(write);
        if (!texture) return texture.error();
        values->set(name, pf::Value(std::move(texture).value()));
    }
    auto snapshot = qv_playbackObjectWithStoredDictionary<QVPlaybackSnapshot>(*cls, *values);
    if (!snapshot) return snapshot.error();
    return QVPlaybackSnapshotWithIndex::snapshotWithIndex(std::move(snapshot).value(),
                                                          snapshotIndexFromIdentifier(entry->identifier()));
}
