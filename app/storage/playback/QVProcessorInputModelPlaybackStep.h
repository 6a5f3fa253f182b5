#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/storage/playback/QVPlaybackStep.h"
#include "app/storage/undo/QVProcessorUndoBehaviorProcessorState.h"

// A complete processor state as one step. Any two such steps replace each other in both
// directions, so undo plays the previous one alone and a replay keeps only the last.
class QVProcessorInputModelPlaybackStep : public QVPlaybackStep {
    PF_CLASS(QVProcessorInputModelPlaybackStep, QVPlaybackStep)
public:
    PF_PROPERTY(pf::Dictionary, inputModel, InputModel)
    PF_PROPERTY(std::optional<std::string>, presetIdentifier, PresetIdentifier)
    PF_PROPERTY(double, presetIntensity, PresetIntensity, 0.0)

    static std::shared_ptr<QVProcessorInputModelPlaybackStep> initWithProcessorState(
        const QVProcessorUndoBehaviorProcessorState& state);
    std::shared_ptr<QVProcessorUndoBehaviorProcessorState> processorState() const;

    bool shouldReplaceStepGoingBackward(const QVPlaybackStep& step) const override;
    bool shouldReplaceStepGoingForward(const QVPlaybackStep& step) const override;
};
