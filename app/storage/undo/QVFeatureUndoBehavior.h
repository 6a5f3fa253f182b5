#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/library/assets/QVFilePath.h"
#include "app/storage/playback/QVPlaybackEngineProtocol.h"
#include "app/storage/playback/QVPlaybackMultiProviderEngine.h"
#include "app/storage/playback/QVPlaybackProvider.h"
#include "platform/runtime/ClassDescription.h"

class QVFeatureUndoBehavior;

// The feature screen's side of its in-feature undo.
class QVFeatureUndoBehaviorDelegate {
public:
    virtual ~QVFeatureUndoBehaviorDelegate() = default;
    virtual void featureUndoBehaviorWillUndoWithDescription(QVFeatureUndoBehavior& behavior,
                                                            const std::optional<std::string>& description) = 0;
    virtual void featureUndoBehaviorWillRedoWithDescription(QVFeatureUndoBehavior& behavior,
                                                            const std::optional<std::string>& description) = 0;
    virtual void featureUndoBehaviorDidUndoWithDescription(QVFeatureUndoBehavior& behavior,
                                                           const std::optional<std::string>& description) = 0;
    virtual void featureUndoBehaviorDidRedoWithDescription(QVFeatureUndoBehavior& behavior,
                                                           const std::optional<std::string>& description) = 0;
    // Once, when the history failed and undo was switched off for good.
    virtual void featureUndoBehaviorFailed(QVFeatureUndoBehavior& behavior) = 0;
};

// The in-feature undo and redo of one feature screen: one multi-provider engine over its own
// folder Documents/"FeaturePlayback"/"<process id>-<UUID>" (cleaned after use, excluded from
// backup), so that histories open at once, in one process or in several, never share files and a
// history that goes removes only its own. The screen's providers
// registered with it. A failure of the history switches undo off for the rest of the screen and
// drops the engine; providers then record nothing.
//
// Where the data folder takes no writes (full or read-only), the history lives for the screen in
// a folder of the same name in memory (the machine's memory-backed folder, /dev/shm, else the
// user's runtime folder): undo and redo work as usual and nothing reaches the data folder.
//
// `canUndo`, `canRedo` and `enabled` are observable.
class QVFeatureUndoBehavior : public pf::Object, public QVPlaybackEngineDelegate {
    PF_CLASS(QVFeatureUndoBehavior, pf::Object)
public:
    static constexpr const char* playbackFolderName = "FeaturePlayback";

    // Made with its engine (see createPlaybackEngine).
    static std::shared_ptr<QVFeatureUndoBehavior> make();
    QVFeatureUndoBehavior() = default;

    // Makes the history's own folder, first removing the folders of histories whose process is
    // gone. On failure logs, keeps no engine and switches undo off.
    void createPlaybackEngine();
    // The history's folder (nothing without an engine).
    std::shared_ptr<QVFilePath> historyPath() const { return historyPath_; }
    // Removes the folders in Documents/"FeaturePlayback" that no running process owns (and
    // anything else found there); answers how many entries went. Also run at launch.
    static std::size_t sweepAbandonedHistories();
    // The folder in memory that holds the histories while the data folder takes no writes
    // ("quarvel-<user id>-FeaturePlayback" in a memory-backed folder); nothing when none is writable.
    static std::optional<std::string> memoryHistoriesFolder();
    void registerProvider(const std::shared_ptr<QVUndoProvider>& provider);
    void unregisterProvider(const std::shared_ptr<QVUndoProvider>& provider);
    // Nothing to undo (or redo): nothing happens and the result is success.
    pf::Status undo();
    pf::Status redo();
    void reset();

    bool canUndo() const { return enabled_ && playbackEngine_ && playbackEngine_->canUndo(); }
    bool canRedo() const { return enabled_ && playbackEngine_ && playbackEngine_->canRedo(); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    std::shared_ptr<QVFeatureUndoBehaviorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVFeatureUndoBehaviorDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<QVPlaybackMultiProviderEngine>& playbackEngine() const { return playbackEngine_; }

    void playbackEngineWillUndoWithDescription(QVPlaybackEngineProtocol& engine,
                                               const std::optional<std::string>& description) override;
    void playbackEngineWillRedoWithDescription(QVPlaybackEngineProtocol& engine,
                                               const std::optional<std::string>& description) override;
    void playbackEngineDidUndoWithDescription(QVPlaybackEngineProtocol& engine,
                                              const std::optional<std::string>& description) override;
    void playbackEngineDidRedoWithDescription(QVPlaybackEngineProtocol& engine,
                                              const std::optional<std::string>& description) override;
    void playbackEngineDidReachInconsistentState(QVPlaybackEngineProtocol& engine) override;

    static void describe(pf::ClassDescription<QVFeatureUndoBehavior>& d);

private:
    template <class F>
    void changeAvailability(F&& change);

    std::shared_ptr<QVPlaybackMultiProviderEngine> playbackEngine_;
    std::shared_ptr<QVFilePath> historyPath_;
    std::weak_ptr<QVFeatureUndoBehaviorDelegate> delegate_;
    pf::Observation undoObservation_, redoObservation_;
    bool enabled_ = false;
};
