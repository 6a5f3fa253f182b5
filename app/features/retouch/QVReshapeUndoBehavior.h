#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/features/retouch/QVReshapeMode.h"
#include "app/features/retouch/QVReshapePlaybackStep.h"
#include "app/features/retouch/QVReshapeProcessor.h"
#include "app/storage/playback/QVPlaybackEngineProtocol.h"
#include "app/storage/playback/QVPlaybackProvider.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/ClassDescription.h"

// The owner of a reshape undo behaviour (the Reshape screen): it gives the processor that steps
// replay on, and may play custom steps.
class QVReshapeUndoBehaviorDelegate : public QVUndoProviderDelegate {
public:
    virtual std::shared_ptr<QVReshapeProcessor> reshapeProcessor() = 0;
};

// The in-feature undo provider of the Reshape screen, in place of the processor undo provider
// (the reshape processor has no input model; its state is the mesh displacement texture). Each
// gesture is one transaction of mini-steps, one per touch sample, recorded after the screen has
// applied the same operation to the processor, and pushed as one QVReshapePlaybackStep named
// after the tool of the gesture's mode. Snapshots copy the mesh displacement texture; an undo or
// redo restores the nearest snapshot (or resets the mesh) and replays touch by touch.
//
// Stored steps are checked before a replay touches anything (`verifyStep`): a damaged step fails
// its undo or redo with an error and the mesh keeps what the engine restored. Transaction misuse
// (begin twice, end or record outside one, a mini-step of another tool) is a programming error
// and raises the kit's assertion. Known to the multi-provider engine by its class name. Main
// thread only.
class QVReshapeUndoBehavior : public pf::Object, public QVUndoProvider, public QVReshapeProcessorProtocol {
    PF_CLASS(QVReshapeUndoBehavior, pf::Object)
public:
    QVReshapeUndoBehavior() = default;

    std::shared_ptr<QVReshapeUndoBehaviorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVReshapeUndoBehaviorDelegate>& delegate) { delegate_ = delegate; }

    void beginTransactionWithReshapeMode(QVReshapeMode mode);
    // The step's descriptions are "Undo: <title>" and "Redo: <title>", or "Undo" and "Redo"
    // without a title. Without an engine the transaction closes and nothing is pushed; a failed
    // push is logged and the step dropped.
    void endTransactionWithLocalizedTitle(const std::optional<std::string>& title);
    bool isInTransaction() const { return transactionMode_.has_value(); }
    const std::optional<QVReshapeMode>& transactionMode() const { return transactionMode_; }
    const pf::Array& transactionCenters() const { return transactionCenters_; }
    const pf::Array& transactionArguments() const { return transactionArguments_; }
    const pf::Array& transactionMetadata() const { return transactionMetadata_; }

    // QVReshapeProcessorProtocol: each records one mini-step of the open transaction with the
    // delegate processor's current base parameters; the processor is not touched.
    void refineWithCenter(pf::Point center, pf::Point direction) override;
    void reshapeWithCenter(pf::Point center, pf::Point direction) override;
    void pushLeftWithCenter(pf::Point center, pf::Point direction) override;
    void bloatWithCenter(pf::Point center, double scale) override;
    void reconstructWithCenter(pf::Point center) override;

    // QVUndoProvider.
    void pushCustomStep(const std::shared_ptr<QVPlaybackStep>& step) override;
    std::shared_ptr<QVPlaybackEngineProtocol> playbackEngine() const override { return playbackEngine_.lock(); }
    void setPlaybackEngine(const std::shared_ptr<QVPlaybackEngineProtocol>& engine) override {
        playbackEngine_ = engine;
    }
    // QVPlaybackProvider. Without a delegate there is no snapshot and restoring and playing do
    // nothing.
    std::shared_ptr<QVPlaybackSnapshot> takeSnapshot() override;
    // Nothing: the mesh goes back to no displacement. A snapshot of another class is a parameter
    // assertion. The base parameters are not touched.
    void restoreSnapshot(const std::shared_ptr<QVPlaybackSnapshot>& snapshot) override;
    // A reshape step must pass its validation; other steps are the delegate's (custom steps).
    pf::Status verifyStep(const std::shared_ptr<QVPlaybackStep>& step) override;
    void playStep(const std::shared_ptr<QVPlaybackStep>& step) override;
    std::string playbackProviderClassName() const override { return objectClass().name(); }

    // Replays every mini-step: the processor's base density, pressure and diameter from its
    // metadata, then the operation of the step's mode. A step that fails its validation is
    // logged and replays nothing.
    void playReshapeStep(const QVReshapePlaybackStep& step);

private:
    void recordMiniStep(std::uint64_t mode, const char* message, pf::Point center, pf::Value argument);

    std::weak_ptr<QVPlaybackEngineProtocol> playbackEngine_;
    std::weak_ptr<QVReshapeUndoBehaviorDelegate> delegate_;
    std::optional<QVReshapeMode> transactionMode_;
    pf::Array transactionCenters_;
    pf::Array transactionArguments_;
    pf::Array transactionMetadata_;
};
