/*
 * Copies a processor state into a playback step and builds an equal state back out of it, with the
 * input model, preset identifier and preset intensity carried over unchanged. A value added to the
 * state has to be added to both conversions, or it is lost on replay.
 */
#include "app/storage/playback/QVProcessorInputModelPlaybackStep.h"

std::shared_ptr<QVProcessorInputModelPlaybackStep> QVProcessorInputModelPlaybackStep::initWithProcessorState(
    const QVProcessorUndoBehaviorProcessorState& state) {
    auto step = std::make_shared<QVProcessorInputModelPlaybackStep>();
    step->setInputModel(state.inputModel());
    step->setPresetIdentifier(state.presetIdentifier());
    step->setPresetIntensity(state.presetIntensity());
    return step;
}

std::shared_ptr<QVProcessorUndoBehaviorProcessorState> QVProcessorInputModelPlaybackStep::processorState() const {
    return std::make_shared<QVProcessorUndoBehaviorProcessorState>(inputModel(), presetIdentifier(), presetIntensity());
}

// The answer rests on the dynamic type alone: a null cast means another kind of step, and the
// stored values are not compared.
bool QVProcessorInputModelPlaybackStep::shouldReplaceStepGoingBackward(const QVPlaybackStep& step) const {
    return dynamic_cast<const QVProcessorInputModelPlaybackStep*>(&step) != nullptr;
}

bool QVProcessorInputModelPlaybackStep::shouldReplaceStepGoingForward(const QVPlaybackStep& step) const {
    return dynamic_cast<const QVProcessorInputModelPlaybackStep*>(&step) != nullptr;
}
