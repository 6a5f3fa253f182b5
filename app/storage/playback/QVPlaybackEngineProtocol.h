#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Result.h"

class QVPlaybackProvider;
class QVPlaybackStep;
class QVPlaybackEngineProtocol;

// The missing index of every playback index.
inline constexpr std::uint64_t QVPlaybackNotFound =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// Hears an engine's undo and redo, and its failure.
class QVPlaybackEngineDelegate {
public:
    virtual ~QVPlaybackEngineDelegate() = default;
    virtual void playbackEngineWillUndoWithDescription(QVPlaybackEngineProtocol& engine,
                                                       const std::optional<std::string>& description) = 0;
    virtual void playbackEngineWillRedoWithDescription(QVPlaybackEngineProtocol& engine,
                                                       const std::optional<std::string>& description) = 0;
    virtual void playbackEngineDidUndoWithDescription(QVPlaybackEngineProtocol& engine,
                                                      const std::optional<std::string>& description) = 0;
    virtual void playbackEngineDidRedoWithDescription(QVPlaybackEngineProtocol& engine,
                                                      const std::optional<std::string>& description) = 0;
    // An undo, redo or push failed halfway: provider, position and stored steps may disagree.
    virtual void playbackEngineDidReachInconsistentState(QVPlaybackEngineProtocol& engine) = 0;
};

// What providers push to and owners drive: the single-provider engine and the multi-provider one.
class QVPlaybackEngineProtocol {
public:
    virtual ~QVPlaybackEngineProtocol() = default;
    virtual void reset() = 0;
    virtual pf::Status undo() = 0;
    virtual pf::Status redo() = 0;
    virtual pf::Status pushStep(const std::shared_ptr<QVPlaybackStep>& step, QVPlaybackProvider& provider) = 0;
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual std::uint64_t maxStepIndex() const = 0;
    virtual std::uint64_t lastStepIndex() const = 0;
    virtual std::uint64_t nextStepIndex() const = 0;
    virtual double costBetweenSnapshots() = 0;
    virtual void setCostBetweenSnapshots(double cost) = 0;
    virtual std::shared_ptr<QVPlaybackEngineDelegate> delegate() const = 0;
    virtual void setDelegate(const std::shared_ptr<QVPlaybackEngineDelegate>& delegate) = 0;
};
