#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/library/assets/QVFilePath.h"
#include "app/storage/playback/QVPlaybackEngineProtocol.h"
#include "app/storage/playback/QVPlaybackProvider.h"
#include "app/storage/playback/QVPlaybackSnapshotStorage.h"
#include "app/storage/playback/QVPlaybackStepStorage.h"
#include "platform/runtime/ClassDescription.h"

// The in-feature history of one provider. Steps arrive already applied and are stored on disk;
// once the cost of replaying the steps since the last snapshot passes the threshold, the provider
// is asked for a snapshot (only the newest lives in memory, up to five older ones on disk). Undo
// plays the previous step alone where that step allows it, else restores the nearest snapshot and
// replays the steps after it that later steps do not make unnecessary; with no snapshot left it
// rebuilds snapshots from the initial state. Redo plays the next step. Every step a replay plays
// is read back and accepted by the provider before the provider is touched.
//
// `canUndo`, `canRedo`, `maxStepIndex`, `lastStepIndex` and `nextStepIndex` are observable.
class QVPlaybackEngine : public pf::Object, public QVPlaybackEngineProtocol {
    PF_CLASS(QVPlaybackEngine, pf::Object)
public:
    static constexpr double minCostBetweenSnapshots = 0.0;
    static constexpr double maxCostBetweenSnapshots = 1.7976931348623157e308;
    static constexpr double defaultCostBetweenSnapshots = 1.0;
    static constexpr std::uint64_t maxStoredSnapshots = 5;

    // The engine's folder with "steps" and "snapshots" inside. When a storage cannot be made the
    // error is code 8 listing the storages' errors, and the engine's folder is removed.
    static pf::Result<std::shared_ptr<QVPlaybackEngine>> initWithPath(std::shared_ptr<QVFilePath> path,
                                                                      bool cleanAfterUse, bool excludeFromBackup);
    QVPlaybackEngine() = default;
    ~QVPlaybackEngine() override;

    void reset() override;
    pf::Status undo() override;
    pf::Status redo() override;
    // Only the engine's provider may push ("Only the registered provider can push steps").
    pf::Status pushStep(const std::shared_ptr<QVPlaybackStep>& step, QVPlaybackProvider& provider) override;
    bool canUndo() const override;
    bool canRedo() const override;
    std::uint64_t maxStepIndex() const override;
    std::uint64_t lastStepIndex() const override { return lastStepIndex_; }
    std::uint64_t nextStepIndex() const override;
    // The first read of an unset threshold stores the default.
    double costBetweenSnapshots() override;
    // Below 0, above the largest finite double or not a number is an invalid-argument assertion.
    void setCostBetweenSnapshots(double cost) override;
    std::shared_ptr<QVPlaybackEngineDelegate> delegate() const override { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVPlaybackEngineDelegate>& delegate) override { delegate_ = delegate; }

    std::shared_ptr<QVPlaybackProvider> provider() const { return provider_.lock(); }
    void setProvider(const std::shared_ptr<QVPlaybackProvider>& provider);

    std::uint64_t lastSnapshotIndex() const { return lastSnapshotIndex_; }
    const std::shared_ptr<QVPlaybackSnapshot>& lastSnapshot() const { return lastSnapshot_; }
    const std::shared_ptr<QVPlaybackStepStorage>& steps() const { return steps_; }
    const std::shared_ptr<QVPlaybackSnapshotStorage>& snapshots() const { return snapshots_; }
    const std::shared_ptr<QVPlaybackStorageFolderManager>& folderManager() const { return folderManager_; }

    // The ascending indexes whose steps bring the provider from the state after `startIndex`
    // (the initial state for the missing index) to the state after `endIndex`.
    pf::Result<std::vector<std::uint64_t>> indexesOfStepsToPlay(std::uint64_t startIndex, std::uint64_t endIndex) const;
    double costForStepsWithIndexes(const std::vector<std::uint64_t>& indexes) const;
    double costSinceLastSnapshot() const;
    // Where pushing steps 0 to target - 1 one by one would have taken snapshots.
    std::vector<std::uint64_t> snapshotIndexesToRegenerateForTargetIndex(std::uint64_t targetIndex);

    static void describe(pf::ClassDescription<QVPlaybackEngine>& d);

private:
    void undoToInitialStateAndInformDelegate();
    void replaceLastSnapshotWithPredecessor();
    bool canPerformQuickUndo() const;
    pf::Status replayFromLastSnapshot();
    pf::Status replayFromIndex(std::uint64_t startIndex, std::uint64_t endIndex);
    void incrementLastStepIndex();
    // The step read back with its images and accepted by the provider (verifyStep).
    pf::Result<std::shared_ptr<QVPlaybackStep>> loadPlayableStep(std::uint64_t index) const;
    pf::Status playStepWithIndex(std::uint64_t index);
    void takeSnapshotIfNecessary();
    // Rebuilds the snapshots below `targetIndex` from the initial state; the provider then stands
    // at the newest regenerated snapshot (or the initial state).
    pf::Status regeneratePreviousSnapshots(std::uint64_t targetIndex);
    pf::Result<std::vector<std::shared_ptr<QVPlaybackStep>>> loadFullSteps(
        const std::vector<std::uint64_t>& indexes) const;
    pf::Status playLoadedSteps(const std::vector<std::shared_ptr<QVPlaybackStep>>& loaded);
    // Reads the steps, then moves to `target`, restores `snapshot` when asked and plays them.
    pf::Status playAfterLoading(std::uint64_t target, const std::vector<std::uint64_t>& indexes,
                                const std::shared_ptr<QVPlaybackSnapshot>& snapshot, bool restore);
    void verifyCostBetweenSnapshots(double cost) const;
    void setLastStepIndex(std::uint64_t index);
    void informInconsistentState();
    // Runs a change of the position or of the stored steps as a change of every key derived from them.
    template <class F>
    void changeHistory(F&& change);

    // Released in this order at the end: steps, snapshots, then the engine's folder.
    std::shared_ptr<QVPlaybackStorageFolderManager> folderManager_;
    std::shared_ptr<QVPlaybackSnapshotStorage> snapshots_;
    std::shared_ptr<QVPlaybackStepStorage> steps_;
    std::uint64_t lastStepIndex_ = QVPlaybackNotFound;
    std::uint64_t lastSnapshotIndex_ = QVPlaybackNotFound;
    std::shared_ptr<QVPlaybackSnapshot> lastSnapshot_;
    std::weak_ptr<QVPlaybackProvider> provider_;
    std::weak_ptr<QVPlaybackEngineDelegate> delegate_;
    double costBetweenSnapshots_ = defaultCostBetweenSnapshots;
    bool costBetweenSnapshotsSet_ = false;
};
