#pragma once

#include <memory>
#include <optional>
#include <string>

#include "MVEngine/gpu/MVTexture.h"
#include "app/storage/playback/QVPlaybackSnapshot.h"
#include "app/storage/undo/QVProcessorUndoBehaviorProcessorState.h"

// The processor's state with a copy of its input texture; no texture while the input is the
// session's image itself.
class QVProcessorPlaybackSnapshot : public QVPlaybackSnapshot {
    PF_CLASS(QVProcessorPlaybackSnapshot, QVPlaybackSnapshot)
public:
    PF_PROPERTY(pf::Dictionary, inputModel, InputModel)
    PF_PROPERTY(std::optional<std::string>, presetIdentifier, PresetIdentifier)
    PF_PROPERTY(double, presetIntensity, PresetIntensity, 0.0)
    PF_PROPERTY(std::shared_ptr<MVTexture>, inputTexture, InputTexture)

    static std::shared_ptr<QVProcessorPlaybackSnapshot> initWithProcessorState(
        const QVProcessorUndoBehaviorProcessorState& state, std::shared_ptr<MVTexture> inputTexture);
    std::shared_ptr<QVProcessorUndoBehaviorProcessorState> processorState() const;
};
