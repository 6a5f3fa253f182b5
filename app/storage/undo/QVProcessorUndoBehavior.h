#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/storage/playback/QVPlaybackEngineProtocol.h"
#include "app/storage/playback/QVPlaybackProvider.h"
#include "app/storage/undo/QVProcessorUndoBehaviorProcessorState.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"

class MVTexture;

// What the processor undo behaviour asks of the feature screen.
class QVProcessorUndoBehaviorDelegate {
public:
    virtual ~QVProcessorUndoBehaviorDelegate() = default;
    // Copies the texture (same size) into the processor's input; nothing puts the session's
    // current image back into the input when the input is not that image.
    virtual void replaceImageProcessorInputTextureWithTexture(const std::shared_ptr<MVTexture>& texture) = 0;
    virtual void recreateImageProcessor() = 0;
    virtual void resetImageProcessor() = 0;
    virtual std::shared_ptr<pf::Object> presetItemWithUniqueIdentifier(
        const std::optional<std::string>& identifier) = 0;
    virtual std::optional<std::string> uniqueIdentifierForPresetItem(const std::shared_ptr<pf::Object>& item) = 0;
    virtual pf::Dictionary imageProcessorInputModel() = 0;
    virtual void setImageProcessorInputModel(const pf::Dictionary& model) = 0;
    virtual std::shared_ptr<pf::Object> imageProcessorPresetItem() = 0;
    virtual void setImageProcessorPresetItem(const std::shared_ptr<pf::Object>& item) = 0;
    virtual double imageProcessorPresetIntensity() = 0;
    virtual void setImageProcessorPresetIntensity(double intensity) = 0;
    // Whether the processor's input texture is the session's current image itself.
    virtual bool isUsingInitialInputTexture() = 0;
    // The processor's input texture, copied into snapshots.
    virtual std::shared_ptr<MVTexture> imageProcessorInputTexture() = 0;
    // Replays a step that is not a processor step; the default raises.
    virtual void playCustomStep(const std::shared_ptr<QVPlaybackStep>& step);
};

// The undo provider of a feature's processor: the screen brackets every gesture that changes the
// input model, preset or intensity in a transaction, and the outermost one that ends with a
// changed state records that state as one step. Snapshots carry a copy of the input texture once
// it is no longer the session's image; custom steps (a flatten) join the same history.
class QVProcessorUndoBehavior : public pf::Object, public QVUndoProvider {
    PF_CLASS(QVProcessorUndoBehavior, pf::Object)
public:
    enum : std::uint64_t { NoOperation = 0, EnableOperation = 1, DisableOperation = 2 };

    void beginTransactionWithUndoDescription(const std::optional<std::string>& description);
    // Unbalanced ends raise "Invalid state of transaction stack".
    void endTransactionWithRedoDescription(const std::optional<std::string>& description);
    // Not inside a transaction ("Cannot push custom step while in transaction").
    void pushCustomStep(const std::shared_ptr<QVPlaybackStep>& step) override;
    void disableTransactionStepsAfterCurrent();
    void enableTransactionStepsAfterCurrent();
    void enableTransactionSteps();

    std::shared_ptr<QVProcessorUndoBehaviorProcessorState> currentProcessorState();
    void restoreProcessorState(const QVProcessorUndoBehaviorProcessorState& state);

    std::shared_ptr<QVPlaybackSnapshot> takeSnapshot() override;
    void restoreSnapshot(const std::shared_ptr<QVPlaybackSnapshot>& snapshot) override;
    void playStep(const std::shared_ptr<QVPlaybackStep>& step) override;
    std::string playbackProviderClassName() const override { return objectClass().name(); }
    std::shared_ptr<QVPlaybackEngineProtocol> playbackEngine() const override { return playbackEngine_.lock(); }
    void setPlaybackEngine(const std::shared_ptr<QVPlaybackEngineProtocol>& engine) override {
        playbackEngine_ = engine;
    }

    std::shared_ptr<QVProcessorUndoBehaviorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVProcessorUndoBehaviorDelegate>& delegate) { delegate_ = delegate; }
    bool transactionStepsEnabled() const { return transactionStepsEnabled_; }
    bool willEnableTransactionStepsAfterCurrent() const { return postTransactionOperation_ == EnableOperation; }
    bool willDisableTransactionStepsAfterCurrent() const { return postTransactionOperation_ == DisableOperation; }
    std::size_t openTransactionCount() const { return transactionProcessorStateStack_.size(); }

private:
    void performPostTransactionOperation();
    QVProcessorUndoBehaviorDelegate& requireDelegate() const;

    std::weak_ptr<QVPlaybackEngineProtocol> playbackEngine_;
    std::weak_ptr<QVProcessorUndoBehaviorDelegate> delegate_;
    bool transactionStepsEnabled_ = true;
    std::vector<std::shared_ptr<QVProcessorUndoBehaviorProcessorState>> transactionProcessorStateStack_;
    std::vector<std::optional<std::string>> transactionDescriptionStack_;
    std::uint64_t postTransactionOperation_ = NoOperation;
};
