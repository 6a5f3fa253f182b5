/*
 * Packs a processor state and a texture into a snapshot and rebuilds the state from it; the
 * texture is not part of the rebuilt state and has to be read separately.
 */
#include "app/storage/playback/QVProcessorPlaybackSnapshot.h"

std::shared_ptr<QVProcessorPlaybackSnapshot> QVProcessorPlaybackSnapshot::initWithProcessorState(
    const QVProcessorUndoBehaviorProcessorState& state, std::shared_ptr<MVTexture> inputTexture) {
    auto snapshot = std::make_shared<QVProcessorPlaybackSnapshot>();
    snapshot->setInputModel(state.inputModel());
    snapshot->setPresetIdentifier(state.presetIdentifier());
    snapshot->setPresetIntensity(state.presetIntensity());
    // The pointer is stored as given and no pixels are copied here.
    snapshot->setInputTexture(std::move(inputTexture));
    return snapshot;
}

std::shared_ptr<QVProcessorUndoBehaviorProcessorState> QVProcessorPlaybackSnapshot::processorState() const {
    return std::make_shared<QVProcessorUndoBehaviorProcessorState>(inputModel(), presetIdentifier(), presetIntensity());
}
