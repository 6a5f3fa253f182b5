#pragma once

#include <memory>

#include "app/feature/model/QVPresetRendering.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/features/tone/dualmask/QVDualMaskFeatureProcessor.h"
#include "app/features/tone/duo/QVDuoBlendMode.h"
#include "app/features/tone/duo/QVDuoInternalProcessor.h"

using QVDuoFeatureProcessorBase = QVDualMaskFeatureProcessor<QVDuoInternalProcessor>;

// The duo feature's processor: two colours toning the photo's darks (blue colour) and lights
// (red colour), blended in one of the engine's blend modes at an opacity, inside the dual mask
// and the user's mask. Its defaults are its own (a blue and an orange, Overlay, full opacity) and
// replace the engine's when it is made; each value is kept here and handed to the engine on every
// change.
class QVDuoProcessor : public QVDuoFeatureProcessorBase, public QVPresetRendering {
    PF_CLASS(QVDuoProcessor, QVDuoFeatureProcessorBase)
    MV_INPUT_MODEL_PROPERTY_KEYS(MV_GROUP_KEYS(dualMask), kMVDeclaredKeys)
    QV_PROCESSOR_PRESET_KEYS

public:
    QVDuoProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                   std::shared_ptr<MVTexture> output);
    // A processor for preset thumbnails: the user's mask is full strength everywhere.
    static std::shared_ptr<QVDuoProcessor> processorForPresetRendering(std::shared_ptr<MVTexture> input,
                                                                       std::shared_ptr<MVTexture> output);

    // The colour the darks are toned towards.
    PF_BOUNDED_PROPERTY(MVVector4, blueColor, BlueColor, (MVVector4{0, 0, 0, 0}), (MVVector4{1, 1, 1, 1}),
                        (MVVector4{0.33f, 0.53f, 0.92f, 1}), processor()->setBlueColor(blueColor()))
    // The colour the lights are toned towards.
    PF_BOUNDED_PROPERTY(MVVector4, redColor, RedColor, (MVVector4{0, 0, 0, 0}), (MVVector4{1, 1, 1, 1}),
                        (MVVector4{0.74f, 0.42f, 0.09f, 1}), processor()->setRedColor(redColor()))
    const QVDuoBlendMode& blendMode() const { return blendMode_; }
    void setBlendMode(QVDuoBlendMode blendMode);
    QVDuoBlendMode defaultBlendMode() const { return QVDuoBlendMode(QVDuoBlendModeOverlay); }
    MV_STORED_KEY(blendMode)
    // Weight of the duotone over the photo (0 the photo).
    PF_BOUNDED_PROPERTY(double, opacity, Opacity, 0.0, 1.0, 1.0, processor()->setOpacity(opacity()))

    QVPresetRenderingClass presetRenderingClass() const override;

    static void describe(pf::ClassDescription<QVDuoProcessor>& d);

private:
    QVDuoBlendMode blendMode_{QVDuoBlendModeOverlay};
};
