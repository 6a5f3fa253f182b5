#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/library/assets/QVFilePath.h"
#include "app/storage/playback/QVPlaybackEngine.h"
#include "app/storage/playback/QVPlaybackEngineProtocol.h"
#include "app/storage/playback/QVPlaybackProvider.h"
#include "platform/runtime/ClassDescription.h"

// One linear history over several named providers: every pushed step is wrapped with its
// provider's name and replayed only in that provider; every snapshot holds each provider's own.
// It is the only provider and the delegate of one inner engine, to which everything else passes.
//
// `canUndo`, `canRedo`, `maxStepIndex`, `lastStepIndex` and `nextStepIndex` are observable and
// change with the inner engine's.
class QVPlaybackMultiProviderEngine : public pf::Object,
                                      public QVPlaybackEngineProtocol,
                                      public QVPlaybackEngineDelegate,
                                      public QVPlaybackProvider {
    PF_CLASS(QVPlaybackMultiProviderEngine, pf::Object)
public:
    static pf::Result<std::shared_ptr<QVPlaybackMultiProviderEngine>> initWithPath(std::shared_ptr<QVFilePath> path,
                                                                                   bool cleanAfterUse,
                                                                                   bool excludeFromBackup);
    QVPlaybackMultiProviderEngine() = default;

    // A name already registered raises "Cannot register the same undo provider twice". Neither
    // registering nor unregistering touches the history.
    void registerProvider(const std::shared_ptr<QVPlaybackProvider>& provider);
    void unregisterProvider(const QVPlaybackProvider& provider);
    // The provider's own name, else its class name; an empty name raises.
    std::string nameForProvider(const QVPlaybackProvider& provider) const;
    std::uint64_t registeredProvidersCount() const { return providers_.size(); }
    // In the map's order, with the provider found under each name (nothing when it is gone).
    void enumerateProviders(
        const std::function<void(const std::string& name, const std::shared_ptr<QVPlaybackProvider>& provider,
                                 bool& stop)>& block) const;

    // The engine side.
    void reset() override;
    pf::Status undo() override;
    pf::Status redo() override;
    // The pusher must be registered ("Provider must be a registered provider").
    pf::Status pushStep(const std::shared_ptr<QVPlaybackStep>& step, QVPlaybackProvider& provider) override;
    bool canUndo() const override { return playbackEngine_->canUndo(); }
    bool canRedo() const override { return playbackEngine_->canRedo(); }
    std::uint64_t maxStepIndex() const override { return playbackEngine_->maxStepIndex(); }
    std::uint64_t lastStepIndex() const override { return playbackEngine_->lastStepIndex(); }
    std::uint64_t nextStepIndex() const override { return playbackEngine_->nextStepIndex(); }
    double costBetweenSnapshots() override { return playbackEngine_->costBetweenSnapshots(); }
    void setCostBetweenSnapshots(double cost) override { playbackEngine_->setCostBetweenSnapshots(cost); }
    std::shared_ptr<QVPlaybackEngineDelegate> delegate() const override { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVPlaybackEngineDelegate>& delegate) override { delegate_ = delegate; }
    const std::shared_ptr<QVPlaybackEngine>& playbackEngine() const { return playbackEngine_; }

    // The provider side, called by the inner engine.
    std::shared_ptr<QVPlaybackSnapshot> takeSnapshot() override;
    void restoreSnapshot(const std::shared_ptr<QVPlaybackSnapshot>& snapshot) override;
    void playStep(const std::shared_ptr<QVPlaybackStep>& step) override;
    // Asks the provider that pushed the step; a step of a provider that is no longer registered
    // is refused.
    pf::Status verifyStep(const std::shared_ptr<QVPlaybackStep>& step) override;
    std::string playbackProviderClassName() const override { return objectClass().name(); }

    // The delegate side: passed on with this engine as the engine.
    void playbackEngineWillUndoWithDescription(QVPlaybackEngineProtocol& engine,
                                               const std::optional<std::string>& description) override;
    void playbackEngineWillRedoWithDescription(QVPlaybackEngineProtocol& engine,
                                               const std::optional<std::string>& description) override;
    void playbackEngineDidUndoWithDescription(QVPlaybackEngineProtocol& engine,
                                              const std::optional<std::string>& description) override;
    void playbackEngineDidRedoWithDescription(QVPlaybackEngineProtocol& engine,
                                              const std::optional<std::string>& description) override;
    void playbackEngineDidReachInconsistentState(QVPlaybackEngineProtocol& engine) override;

    static void describe(pf::ClassDescription<QVPlaybackMultiProviderEngine>& d);

private:
    template <class F>
    void changeHistory(F&& change);

    std::weak_ptr<QVPlaybackEngineDelegate> delegate_;
    std::map<std::string, std::weak_ptr<QVPlaybackProvider>> providers_;
    std::shared_ptr<QVPlaybackEngine> playbackEngine_;
};
