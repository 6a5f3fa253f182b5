#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Result.h"

class QVPlaybackEngineProtocol;
class QVPlaybackSnapshot;
class QVPlaybackStep;

// An object whose edits are recorded by a playback engine.
class QVPlaybackProvider {
public:
    virtual ~QVPlaybackProvider() = default;
    // Never nothing: the engine keeps and stores what it gets.
    virtual std::shared_ptr<QVPlaybackSnapshot> takeSnapshot() = 0;
    // Nothing stands for the state before the first step.
    virtual void restoreSnapshot(const std::shared_ptr<QVPlaybackSnapshot>& snapshot) = 0;
    // Applies a step read back with its images, as the edit did when it was made.
    virtual void playStep(const std::shared_ptr<QVPlaybackStep>& step) = 0;
    // Asked of every step a replay will play, once it is read back and before the replay touches
    // the provider: an error (a step whose stored settings the provider refuses) fails the undo or
    // redo with that error while the provider and the position stay as they were. The default
    // accepts every step.
    virtual pf::Status verifyStep(const std::shared_ptr<QVPlaybackStep>& /*step*/) { return {}; }
    // The name the multi-provider engine routes by; nothing means the class name.
    virtual std::optional<std::string> playbackProviderName() const { return std::nullopt; }
    // The class name used when no name is given.
    virtual std::string playbackProviderClassName() const = 0;
};

// The owner of an undo provider, for the steps the owner pushed itself.
class QVUndoProviderDelegate {
public:
    virtual ~QVUndoProviderDelegate() = default;
    // Whether the owner plays custom steps; the default does not.
    virtual bool handlesCustomSteps() const { return false; }
    // Replays a step the owner pushed through the provider (asked only when handlesCustomSteps()).
    virtual void playCustomStep(const std::shared_ptr<QVPlaybackStep>& /*step*/) {}
};

// A provider that pushes its own steps to the engine its owner attached.
class QVUndoProvider : public QVPlaybackProvider {
public:
    // A step made by the provider's owner (such as a flatten) recorded in the same history.
    virtual void pushCustomStep(const std::shared_ptr<QVPlaybackStep>& step) = 0;
    virtual std::shared_ptr<QVPlaybackEngineProtocol> playbackEngine() const = 0;
    virtual void setPlaybackEngine(const std::shared_ptr<QVPlaybackEngineProtocol>& engine) = 0;
};
