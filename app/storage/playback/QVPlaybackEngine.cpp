/*
 * Keeps a linear history of steps on disk and moves a provider back and forth along it. The
 * position is the index of the last step applied, or QVPlaybackNotFound at the initial state;
 * steps beyond it can be redone until a new step is pushed. Snapshots are taken when the steps
 * since the last one cost too much, the newest held in memory and older ones in a bounded storage.
 * Undo replays one step, or restores a snapshot and replays from there, or rebuilds the snapshots
 * from the start. The delegate hears of undo, redo and inconsistent states.
 */
#include "app/storage/playback/QVPlaybackEngine.h"

#include <cmath>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"

void QVPlaybackEngine::describe(pf::ClassDescription<QVPlaybackEngine>& d) {
    // These names must match the ones changeHistory passes to changeValue.
    d.property("canUndo", &QVPlaybackEngine::canUndo)
        .property("canRedo", &QVPlaybackEngine::canRedo)
        .property("maxStepIndex", &QVPlaybackEngine::maxStepIndex)
        .property("lastStepIndex", &QVPlaybackEngine::lastStepIndex)
        .property("nextStepIndex", &QVPlaybackEngine::nextStepIndex);
}

// Makes the engine's folder first, since the step and snapshot storages live in subfolders of it.
// Both storages are tried before failing, so the error can carry both causes.
pf::Result<std::shared_ptr<QVPlaybackEngine>> QVPlaybackEngine::initWithPath(std::shared_ptr<QVFilePath> path,
                                                                             bool cleanAfterUse,
                                                                             bool excludeFromBackup) {
    auto manager = QVPlaybackStorageFolderManager::initWithPath(path, cleanAfterUse, excludeFromBackup);
    if (!manager) return manager.error();
    auto steps = QVPlaybackStepStorage::initWithPath(path->filePathByAppendingPathComponent("steps"), cleanAfterUse,
                                                     excludeFromBackup);
    auto snapshots = QVPlaybackSnapshotStorage::initWithMaxSnapshots(
        maxStoredSnapshots, path->filePathByAppendingPathComponent("snapshots"), cleanAfterUse, excludeFromBackup);
    if (!steps || !snapshots) {
        std::vector<pf::Error> errors;
        if (!steps) errors.push_back(steps.error());
        if (!snapshots) errors.push_back(snapshots.error());
        // Whatever storage was made cleans its own folder first; then the engine's folder goes.
        steps = pf::Error();
        snapshots = pf::Error();
        (void)(*manager)->cleanDirectory();
        return qv_playbackErrorWithErrors(errors);
    }
    auto engine = std::make_shared<QVPlaybackEngine>();
    engine->folderManager_ = std::move(manager).value();
    engine->steps_ = std::move(steps).value();
    engine->snapshots_ = std::move(snapshots).value();
    return engine;
}

QVPlaybackEngine::~QVPlaybackEngine() {
    // The storages go before the manager of the folder that contains theirs, the same order as in
    // a failed initWithPath.
    steps_.reset();
    snapshots_.reset();
    folderManager_.reset();
}

// Runs the change inside changeValue for all five properties, since they are computed from the
// same position, steps and provider. Whatever alters one of these must go through here, or
// observers miss it.
template <class F>
void QVPlaybackEngine::changeHistory(F&& change) {
    changeValue("canUndo", [&] {
        changeValue("canRedo", [&] {
            changeValue("maxStepIndex", [&] {
                changeValue("lastStepIndex", [&] { changeValue("nextStepIndex", std::forward<F>(change)); });
            });
        });
    });
}

void QVPlaybackEngine::setLastStepIndex(std::uint64_t index) {
    changeHistory([&] { lastStepIndex_ = index; });
}

void QVPlaybackEngine::setProvider(const std::shared_ptr<QVPlaybackProvider>& provider) {
    // canUndo and canRedo depend on the provider being alive, so setting it counts as a change of
    // history. The engine does not own the provider.
    changeHistory([&] { provider_ = provider; });
}

bool QVPlaybackEngine::canUndo() const {
    return !provider_.expired() && lastStepIndex_ != QVPlaybackNotFound;
}

bool QVPlaybackEngine::canRedo() const {
    if (provider_.expired()) return false;
    const std::uint64_t max = maxStepIndex();
    // At the initial state any stored step can be redone. QVPlaybackNotFound is tested apart
    // because it is a marker, not a position to compare.
    if (lastStepIndex_ == QVPlaybackNotFound) return max != QVPlaybackNotFound;
    return max != QVPlaybackNotFound && lastStepIndex_ < max;
}

std::uint64_t QVPlaybackEngine::maxStepIndex() const {
    // With three steps stored this is 2; with none it is QVPlaybackNotFound, which also avoids 0 -
    // 1 wrapping around.
    return !steps_ || steps_->count() == 0 ? QVPlaybackNotFound : steps_->count() - 1;
}

std::uint64_t QVPlaybackEngine::nextStepIndex() const {
    return lastStepIndex_ == QVPlaybackNotFound ? 0 : lastStepIndex_ + 1;
}

void QVPlaybackEngine::verifyCostBetweenSnapshots(double cost) const {
    // Both bounds are allowed values.
    MVParameterAssert(cost >= minCostBetweenSnapshots);
    MVParameterAssert(cost <= maxCostBetweenSnapshots);
}

double QVPlaybackEngine::costBetweenSnapshots() {
    // The default is set on first use, through the same check as a caller's value.
    if (!costBetweenSnapshotsSet_) setCostBetweenSnapshots(defaultCostBetweenSnapshots);
    return costBetweenSnapshots_;
}

void QVPlaybackEngine::setCostBetweenSnapshots(double cost) {
    verifyCostBetweenSnapshots(cost);
    costBetweenSnapshots_ = cost;
    costBetweenSnapshotsSet_ = true;
}

// Forgets the whole history but leaves the provider's current state alone, so that state becomes
// the one the next step is pushed onto.
void QVPlaybackEngine::reset() {
    lastSnapshot_.reset();
    lastSnapshotIndex_ = QVPlaybackNotFound;
    // Position and steps change together: in between, canRedo would be true for steps about to be
    // removed.
    changeHistory([&] {
        lastStepIndex_ = QVPlaybackNotFound;
        steps_->removeAllStepsFromIndex(0);
    });
    snapshots_->removeAllSnapshots();
}

void QVPlaybackEngine::incrementLastStepIndex() {
    setLastStepIndex(lastStepIndex_ == QVPlaybackNotFound ? 0 : lastStepIndex_ + 1);
}

void QVPlaybackEngine::informInconsistentState() {
    if (auto d = delegate()) d->playbackEngineDidReachInconsistentState(*this);
}

// Finds which steps must be played to get from the state after startIndex to the state after
// endIndex, in playing order. Walking backward from the end, it skips a step when the later step
// kept last replaces it. From 2 to 5 it looks at 5, 4 and 3; if 5 replaces 4 but not 3, the result
// is {3, 5}. Equal indexes give an empty list, and a start of QVPlaybackNotFound begins at step 0.
pf::Result<std::vector<std::uint64_t>> QVPlaybackEngine::indexesOfStepsToPlay(std::uint64_t startIndex,
                                                                              std::uint64_t endIndex) const {
    MVParameterAssert(endIndex != QVPlaybackNotFound);
    MVParameterAssert(endIndex >= startIndex || startIndex == QVPlaybackNotFound);
    std::vector<std::uint64_t> indexes;
    if (startIndex == endIndex) return indexes;
    // Only partial steps are read here, enough to ask about replacement; full ones are loaded when
    // played.
    auto kept = steps_->partialStepWithIndex(endIndex);
    if (!kept) {
        MVLogError("Error loading metadata for playback step: %s", kept.error().description().c_str());
        return kept.error();
    }
    std::shared_ptr<QVPlaybackStep> keptStep = std::move(kept).value();
    std::uint64_t keptIndex = endIndex;
    const std::uint64_t first = startIndex == QVPlaybackNotFound ? 0 : startIndex + 1;
    // The test comes before the decrement, so the body sees endIndex - 1 down to first and the
    // unsigned index is never used after wrapping below 0.
    for (std::uint64_t i = endIndex; i-- > first;) {
        auto step = steps_->partialStepWithIndex(i);
        if (!step) {
            MVLogError("Error loading metadata for playback step: %s", step.error().description().c_str());
            return step.error();
        }
        // The comparison is with the last kept step, not the direct neighbour, so one step can
        // replace a whole run before it.
        if (!keptStep->shouldReplaceStepGoingForward(**step)) {
            indexes.push_back(keptIndex);
            keptStep = std::move(step).value();
            keptIndex = i;
        }
    }
    // The earliest kept step is still pending when the loop ends; the list was gathered backward
    // and is reversed on return.
    indexes.push_back(keptIndex);
    return std::vector<std::uint64_t>(indexes.rbegin(), indexes.rend());
}

double QVPlaybackEngine::costForStepsWithIndexes(const std::vector<std::uint64_t>& indexes) const {
    double cost = 0;
    // A step whose metadata cannot be read adds nothing to the sum.
    for (std::uint64_t index : indexes)
        if (auto step = steps_->partialStepWithIndex(index)) cost += (*step)->playbackCost();
    return cost;
}

// Counts only the steps a replay would play, so a run of steps replaced by its last one costs as
// much as that one. On a read error it gives 0, which means no snapshot is taken this time.
double QVPlaybackEngine::costSinceLastSnapshot() const {
    if (lastStepIndex_ == QVPlaybackNotFound) return 0;
    auto indexes = indexesOfStepsToPlay(lastSnapshotIndex_, lastStepIndex_);
    if (!indexes) {
        MVLogWarning("Cannot calculate cost of playback steps from last snapshot");
        return 0;
    }
    return costForStepsWithIndexes(*indexes);
}

void QVPlaybackEngine::takeSnapshotIfNecessary() {
    // The cost must be strictly above the threshold. Right after a snapshot both indexes are equal
    // and the cost is 0.
    if (!(costSinceLastSnapshot() > costBetweenSnapshots())) return;
    auto provider = provider_.lock();
    if (!provider) return;
    // The previous snapshot moves to the storage with its index, so undo can reach back past the
    // new one. Failing to store it is only logged, as the steps themselves can rebuild the state.
    if (lastSnapshot_) {
        auto stored =
            snapshots_->pushSnapshot(QVPlaybackSnapshotWithIndex::snapshotWithIndex(lastSnapshot_, lastSnapshotIndex_));
        if (!stored) MVLogWarning("Could not store previous snapshot: %s", stored.error().description().c_str());
    }
    lastSnapshot_.reset();
    lastSnapshot_ = provider->takeSnapshot();
    // The snapshot shows the provider as it is now, so the step at lastStepIndex_ must already be
    // applied when this runs.
    lastSnapshotIndex_ = lastStepIndex_;
}

// Records a step the provider has already applied; it is not played here. After a failure the
// position has moved and the redo steps are gone, so the delegate is told.
pf::Status QVPlaybackEngine::pushStep(const std::shared_ptr<QVPlaybackStep>& step, QVPlaybackProvider& provider) {
    MVParameterAssert(&provider == provider_.lock().get(), "Only the registered provider can push steps");
    // A snapshot's texture read back meanwhile goes on to its file now, rather than when a later
    // snapshot would have to wait for it.
    snapshots_->poll();
    incrementLastStepIndex();
    // Drops the steps that could have been redone. With steps 0 to 4 and the position at 2, the
    // new index is 3, so 3 and 4 are removed and the new step is stored as 3.
    changeHistory([&] { steps_->removeAllStepsFromIndex(lastStepIndex_); });
    pf::Status stored;
    changeHistory([&] { stored = steps_->addStep(step); });
    if (stored) {
        takeSnapshotIfNecessary();
        return {};
    }
    MVLogError("Could not save step: %s", qv_errorCauseDescription(stored.error()).c_str());
    informInconsistentState();
    return stored;
}

// Reads a full step and lets the provider check it without playing it, so callers can find a bad
// step before anything changes.
pf::Result<std::shared_ptr<QVPlaybackStep>> QVPlaybackEngine::loadPlayableStep(std::uint64_t index) const {
    auto step = steps_->fullStepWithIndex(index);
    if (!step) return step.error();
    auto provider = provider_.lock();
    if (!provider) return qv_errorWithCode(QVErrorCodeUnknownFailure, "The playback provider is gone");
    if (auto playable = provider->verifyStep(*step); !playable) return playable.error();
    return step;
}

pf::Status QVPlaybackEngine::playStepWithIndex(std::uint64_t index) {
    MVParameterAssert(index != QVPlaybackNotFound);
    auto step = loadPlayableStep(index);
    if (!step) return step.error();
    auto provider = provider_.lock();
    if (!provider) return qv_errorWithCode(QVErrorCodeUnknownFailure, "The playback provider is gone");
    provider->playStep(*step);
    return {};
}

// Loads all the steps or none: the first one that cannot be read or is refused ends it with its
// error.
pf::Result<std::vector<std::shared_ptr<QVPlaybackStep>>> QVPlaybackEngine::loadFullSteps(
    const std::vector<std::uint64_t>& indexes) const {
    std::vector<std::shared_ptr<QVPlaybackStep>> loaded;
    loaded.reserve(indexes.size());
    for (std::uint64_t index : indexes) {
        auto step = loadPlayableStep(index);
        if (!step) return step.error();
        loaded.push_back(std::move(step).value());
    }
    return loaded;
}

pf::Status QVPlaybackEngine::playLoadedSteps(const std::vector<std::shared_ptr<QVPlaybackStep>>& loaded) {
    auto provider = provider_.lock();
    if (!provider) return qv_errorWithCode(QVErrorCodeUnknownFailure, "The playback provider is gone");
    for (const auto& step : loaded) provider->playStep(step);
    return {};
}

// Loads and plays one step at a time, so a failure midway leaves the earlier steps applied. Where
// that must not happen, callers check the steps beforehand.
pf::Status QVPlaybackEngine::replayFromIndex(std::uint64_t startIndex, std::uint64_t endIndex) {
    auto indexes = indexesOfStepsToPlay(startIndex, endIndex);
    if (!indexes) return indexes.error();
    for (std::uint64_t index : *indexes)
        if (auto played = playStepWithIndex(index); !played) return played;
    return {};
}

pf::Status QVPlaybackEngine::replayFromLastSnapshot() {
    return replayFromIndex(lastSnapshotIndex_, lastStepIndex_);
}

pf::Status QVPlaybackEngine::redo() {
    MVAssert(canRedo(), "Nothing to redo");
    const std::uint64_t next = nextStepIndex();
    std::optional<std::string> description;
    // The description is optional: unreadable metadata leaves it empty and the redo goes on to the
    // full load.
    if (auto step = steps_->partialStepWithIndex(next)) description = (*step)->playbackRedoDescription();
    if (auto d = delegate()) d->playbackEngineWillRedoWithDescription(*this, description);
    // The step is read before anything moves, so a step that cannot be read leaves the provider
    // and the position as they were.
    auto loaded = loadFullSteps({next});
    if (!loaded) {
        informInconsistentState();
        return loaded.error();
    }
    // The position moves before the snapshot check below, which measures cost up to it and stores
    // it as the snapshot's index.
    incrementLastStepIndex();
    if (auto played = playLoadedSteps(*loaded); !played) {
        informInconsistentState();
        return played;
    }
    takeSnapshotIfNecessary();
    if (auto d = delegate()) d->playbackEngineDidRedoWithDescription(*this, description);
    return {};
}

void QVPlaybackEngine::replaceLastSnapshotWithPredecessor() {
    // Cleared first, so that a failed or empty pop leaves no snapshot, and undo then knows it must
    // regenerate.
    lastSnapshot_.reset();
    lastSnapshotIndex_ = QVPlaybackNotFound;
    auto popped = snapshots_->popSnapshot();
    if (!popped) {
        MVLogWarning("Could not load previous snapshot: %s", popped.error().description().c_str());
        return;
    }
    if (!*popped) return;
    lastSnapshot_ = (*popped)->snapshot();
    lastSnapshotIndex_ = (*popped)->index();
}

// Undoes the first step. A null snapshot returns the provider to its initial state, and no step
// has to be read. The steps stay stored, so redo starts again from step 0.
void QVPlaybackEngine::undoToInitialStateAndInformDelegate() {
    const std::string description = qv_localizedPlaybackText("Starting Point");
    if (auto d = delegate()) d->playbackEngineWillUndoWithDescription(*this, description);
    if (auto provider = provider_.lock()) provider->restoreSnapshot(nullptr);
    lastSnapshotIndex_ = QVPlaybackNotFound;
    setLastStepIndex(QVPlaybackNotFound);
    if (auto d = delegate()) d->playbackEngineDidUndoWithDescription(*this, description);
}

// Tells whether playing the previous step over the current state is enough to undo the last one. A
// read error answers no, which sends undo the longer way instead of failing it.
bool QVPlaybackEngine::canPerformQuickUndo() const {
    MVAssert(lastStepIndex_ != 0 && lastStepIndex_ != QVPlaybackNotFound,
             "Quick undo only possible after two or more steps");
    auto current = steps_->partialStepWithIndex(lastStepIndex_);
    if (!current) {
        MVLogError("Could not load last step metadata for quick undo: %s", current.error().description().c_str());
        return false;
    }
    auto previous = steps_->partialStepWithIndex(lastStepIndex_ - 1);
    if (!previous) {
        MVLogError("Could not load previous step metadata for quick undo: %s",
                   previous.error().description().c_str());
        return false;
    }
    return (*previous)->shouldReplaceStepGoingBackward(**current);
}

pf::Status QVPlaybackEngine::undo() {
    MVAssert(canUndo(), "Nothing to undo");
    // A snapshot at the current position contains the very step being undone, so an earlier one is
    // needed as the starting point.
    if (lastSnapshotIndex_ == lastStepIndex_) replaceLastSnapshotWithPredecessor();
    if (lastStepIndex_ == 0) {
        undoToInitialStateAndInformDelegate();
        return {};
    }
    std::optional<std::string> description;
    if (auto step = steps_->partialStepWithIndex(lastStepIndex_)) description = (*step)->playbackUndoDescription();
    if (auto d = delegate()) d->playbackEngineWillUndoWithDescription(*this, description);
    const std::uint64_t target = lastStepIndex_ - 1;
    pf::Status result;
    // Plays just the previous step over the current state, with no restore.
    if (canPerformQuickUndo()) {
        result = playAfterLoading(target, {target}, nullptr, false);
    } else if (lastSnapshot_) {
        // With the snapshot at 3 and the position at 5, the target is 4: snapshot 3 is restored
        // and step 4 played. With the position at 4 the target is 3, the list is empty and the
        // restore alone does it.
        auto indexes = indexesOfStepsToPlay(lastSnapshotIndex_, target);
        result = indexes ? playAfterLoading(target, *indexes, lastSnapshot_, true) : pf::Status(indexes.error());
    } else {
        result = regeneratePreviousSnapshots(target);
        // The position must be set before the replay, which runs from the last snapshot to
        // lastStepIndex_.
        if (result) setLastStepIndex(target);
        if (result) result = replayFromLastSnapshot();
    }
    if (!result) {
        informInconsistentState();
        return result;
    }
    if (auto d = delegate()) d->playbackEngineDidUndoWithDescription(*this, description);
    return {};
}

pf::Status QVPlaybackEngine::playAfterLoading(std::uint64_t target, const std::vector<std::uint64_t>& indexes,
                                              const std::shared_ptr<QVPlaybackSnapshot>& snapshot, bool restore) {
    // Every step is read before the provider is touched: a step that cannot be read leaves the
    // provider's state and the position as they were, never half replayed.
    auto loaded = loadFullSteps(indexes);
    if (!loaded) return loaded.error();
    auto provider = provider_.lock();
    if (!provider) return qv_errorWithCode(QVErrorCodeUnknownFailure, "The playback provider is gone");
    // From here on the provider changes, so every way to fail on reading lies above this line.
    setLastStepIndex(target);
    if (restore) provider->restoreSnapshot(snapshot);
    return playLoadedSteps(*loaded);
}

// Chooses where snapshots belong before the target, by the same strict cost test as
// takeSnapshotIfNecessary. Were the threshold 10 and each step cost 4, none replacing another, a
// target of 6 would give {2, 5}: steps 0 to 2 cost 12, then steps 3 to 5 cost 12.
std::vector<std::uint64_t> QVPlaybackEngine::snapshotIndexesToRegenerateForTargetIndex(std::uint64_t targetIndex) {
    std::set<std::uint64_t> points;
    const double threshold = costBetweenSnapshots();
    for (std::uint64_t i = 0; i < targetIndex; ++i) {
        // Cost is counted from the latest point chosen so far, or from the initial state when
        // there is none.
        const std::uint64_t from = points.empty() ? QVPlaybackNotFound : *points.rbegin();
        auto indexes = indexesOfStepsToPlay(from, i);
        if (!indexes) {
            MVLogWarning("Could not regenerate previous snapshots due to error loading steps: %s",
                         indexes.error().description().c_str());
            // The points found so far are still usable; the caller meets the unreadable step again
            // in its own check.
            break;
        }
        if (costForStepsWithIndexes(*indexes) > threshold) points.insert(i);
    }
    return std::vector<std::uint64_t>(points.begin(), points.end());
}

// Rebuilds the snapshots below the target by replaying from the initial state. On success the
// provider stands at the last point, or at the initial state if there is none, and the caller
// still has to replay up to the target.
pf::Status QVPlaybackEngine::regeneratePreviousSnapshots(std::uint64_t targetIndex) {
    std::vector<std::uint64_t> points = snapshotIndexesToRegenerateForTargetIndex(targetIndex);
    const std::uint64_t bound = snapshots_->maxSnapshots();
    // The storage takes up to bound snapshots and lastSnapshot_ holds one more, so only the latest
    // bound + 1 points are worth making. With a bound of 2 and five points, the first two are
    // dropped. A bound of 0 means no trimming.
    if (bound != 0 && points.size() > bound + 1)
        points.erase(points.begin(), points.end() - static_cast<std::ptrdiff_t>(bound + 1));
    auto provider = provider_.lock();
    if (!provider) return qv_errorWithCode(QVErrorCodeUnknownFailure, "The playback provider is gone");
    // Every step the regeneration and the undo after it will play must read back before the
    // provider is returned to its initial state.
    std::vector<std::vector<std::uint64_t>> segments;
    std::uint64_t from = QVPlaybackNotFound;
    for (std::uint64_t point : points) {
        auto indexes = indexesOfStepsToPlay(from, point);
        if (!indexes) return indexes.error();
        segments.push_back(std::move(indexes).value());
        from = point;
    }
    if (targetIndex != from) {
        // The stretch after the last point is played by undo, not here, but is checked now for the
        // same reason.
        auto last = indexesOfStepsToPlay(from, targetIndex);
        if (!last) return last.error();
        segments.push_back(std::move(last).value());
    }
    for (const auto& segment : segments)
        for (std::uint64_t index : segment)
            if (auto readable = loadPlayableStep(index); !readable) {
                MVLogError("Could not regenerate previous snapshots due to error: %s",
                           readable.error().description().c_str());
                return readable.error();
            }
    lastSnapshot_.reset();
    lastSnapshotIndex_ = QVPlaybackNotFound;
    provider->restoreSnapshot(nullptr);
    std::uint64_t previous = QVPlaybackNotFound;
    for (std::uint64_t point : points) {
        // Each stretch continues from the state the previous one left, so points must be visited
        // in ascending order.
        if (auto replayed = replayFromIndex(previous, point); !replayed) {
            MVLogError("Could not regenerate previous snapshots due to error: %s",
                       replayed.error().description().c_str());
            return replayed;
        }
        auto snapshot = provider->takeSnapshot();
        // The last point becomes the snapshot in memory, from which undo replays; the earlier ones
        // go to the storage, oldest first, so that a later pop gives the nearest one.
        if (point == points.back()) {
            lastSnapshot_ = std::move(snapshot);
            lastSnapshotIndex_ = point;
        } else {
            auto stored = snapshots_->pushSnapshot(QVPlaybackSnapshotWithIndex::snapshotWithIndex(snapshot, point));
            if (!stored)
                MVLogWarning("Could not store previous snapshot: %s", stored.error().description().c_str());
            previous = point;
        }
    }
    return {};
}
