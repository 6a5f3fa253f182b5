#pragma once

#include <memory>

#include "app/feature/model/QVPresetAdjusting.h"
#include "app/feature/model/QVPresetRendering.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/features/common/QVFeatureProcessor.h"
#include "app/features/tone/QVClarityInternalProcessor.h"

using QVClarityFeatureProcessorBase = QVFeatureProcessor<QVClarityInternalProcessor>;

// The clarity feature's processor: the engine's clarity processor under the user's mask, with
// sharpen, fine contrast, saturation and black point shift passed straight to it, and one value
// of its own, `clarity` (0 to 1), which moves the engine's flatten, gain and medium contrast
// together. All five keys are stored with the feature's state and blended by preset intensity.
//
// The engine's flatten, gain and medium contrast are set by nothing else in the feature, so they
// always follow the last clarity set here.
class QVClarityProcessor : public QVClarityFeatureProcessorBase, public QVPresetAdjusting, public QVPresetRendering {
    PF_CLASS(QVClarityProcessor, QVClarityFeatureProcessorBase)
    MV_INPUT_MODEL_PROPERTY_KEYS(kMVDeclaredKeys)
    QV_PROCESSOR_PRESET_KEYS

public:
    // Renders `input` into `output` where `mask`'s red channel is 1 (the input where it is 0).
    QVClarityProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                       std::shared_ptr<MVTexture> output);
    // A processor for preset thumbnails: the mask is full strength everywhere.
    static std::shared_ptr<QVClarityProcessor> processorForPresetRendering(std::shared_ptr<MVTexture> input,
                                                                           std::shared_ptr<MVTexture> output);

    QV_FORWARDED_BOUNDED_PROPERTY(sharpen, Sharpen)
    QV_FORWARDED_BOUNDED_PROPERTY(fineContrast, FineContrast)
    // Evens out the large tones, brightens the darker ones and lowers medium contrast together
    // (0 none). Reading an unset clarity stores the default without touching the engine.
    PF_BOUNDED_PROPERTY(double, clarity, Clarity, 0.0, 1.0, 0.0, applyClarity())
    QV_FORWARDED_BOUNDED_PROPERTY(saturation, Saturation)
    QV_FORWARDED_BOUNDED_PROPERTY(blackPointShift, BlackPointShift)

    // The engine's medium contrast for a clarity c: falls from the engine's default by 0.35 over
    // [0, 0.75], then by a further 0.2 up to 1 (steeper, meeting the first piece at 0.75).
    double mediumContrastForClarity(double clarity) const;

    const MVKeySet& adjustablePresetPropertyKeys() const override { return *inputModelPropertyKeys(); }
    QVPresetRenderingClass presetRenderingClass() const override;

private:
    void applyClarity();
};
