/*
 * Keeps an ordered list of steps as stored entries and builds a new step object each time one is
 * asked for. Adding flattens the step into a dictionary for its entry and remembers its class
 * name; reading looks that class up and fills an instance from the entry. Entries and class names
 * sit in two vectors that share one index, so they must grow and shrink together.
 */
#include "app/storage/playback/QVPlaybackStepStorage.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "platform/runtime/ClassRegistry.h"

pf::Result<std::shared_ptr<QVPlaybackStepStorage>> QVPlaybackStepStorage::initWithPath(std::shared_ptr<QVFilePath> path,
                                                                                       bool cleanAfterUse,
                                                                                       bool excludeFromBackup) {
    // The path is copied here and moved only further down, so the manager and the storage share
    // one path object.
    auto manager = QVPlaybackStorageFolderManager::initWithPath(path, cleanAfterUse, excludeFromBackup);
    if (!manager) return manager.error();
    auto storage = std::make_shared<QVPlaybackStepStorage>();
    storage->folderPath_ = std::move(path);
    storage->folderManager_ = std::move(manager).value();
    return storage;
}

std::string QVPlaybackStepStorage::stepIdentifierForIndex(std::uint64_t index) {
    return "step_" + std::to_string(index);
}

pf::Status QVPlaybackStepStorage::addStep(const std::shared_ptr<QVPlaybackStep>& step) {
    MVParameterAssert(step);
    // The name comes from the current count: with three steps held, the new one becomes "step_3".
    // Names are used again after a removal from the end.
    auto entry = QVUndoStackObject::initWithDictionary(step->storedDictionary(), folderPath_,
                                                       stepIdentifierForIndex(steps_.size()));
    if (!entry) return entry.error();
    // Both vectors grow only once the entry exists, so a failed add leaves them the same length.
    steps_.push_back(std::move(entry).value());
    classNames_.push_back(step->objectClass().name());
    return {};
}

pf::Result<std::shared_ptr<QVPlaybackStep>> QVPlaybackStepStorage::stepWithIndex(std::uint64_t index, bool full) const {
    MVParameterAssert(index < count());
    const auto& entry = steps_[index];
    const std::string& className = classNames_[index];
    const pf::Class* cls = pf::ClassRegistry::find(className);
    // The class is checked before the entry is read, so a wrong one costs no decompression.
    if (!cls || !cls->isSubclassOf(QVPlaybackStep::staticClass()))
        return qv_playbackInvalidDataError(className.empty() ? pf::Value::null() : pf::Value(className));
    pf::Dictionary values;
    if (full) {
        auto whole = entry->decompressEntireObject();
        if (!whole) return whole.error();
        values = std::move(whole).value();
    } else {
        values = entry->dataWithoutImages();
    }
    return qv_playbackObjectWithStoredDictionary<QVPlaybackStep>(*cls, values);
}

void QVPlaybackStepStorage::removeAllStepsFromIndex(std::uint64_t index) {
    if (index >= count()) return;
    // Files go before the entries that know them. A failed deletion is only logged and its entry
    // is dropped all the same: with five steps and index 2, entries 2 to 4 go and the next step
    // added is "step_2".
    for (std::uint64_t i = index; i < count(); ++i)
        if (auto removed = steps_[i]->removeObjectFiles(); !removed)
            MVLogError("Error while removing stack object file: %s", removed.error().description().c_str());
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(index), steps_.end());
    classNames_.erase(classNames_.begin() + static_cast<std::ptrdiff_t>(index), classNames_.end());
}
