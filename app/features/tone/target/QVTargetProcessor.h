#pragma once

#include <memory>

#include "app/features/common/QVMaskOverlayDrawing.h"
#include "app/features/tone/dualmask/QVDualMaskFeatureProcessor.h"
#include "app/features/tone/target/QVTargetInternalProcessor.h"

using QVTargetFeatureProcessorBase = QVDualMaskFeatureProcessor<QVTargetInternalProcessor>;

// The target feature's processor: hue, saturation, exposure and contrast of the colours near the
// range colour, inside the dual mask and the user's mask. The range colour is the input pixel
// under the mask's centre, picked again by the engine whenever the centre moves; one spread value
// softens both the mask's edge and the colour range (the engine's fuzziness).
//
// The four tonal values live in the engine processor; `disableRangeAttenuation` is stored here
// and copied to it. As a mask-overlay drawer it shows where the adjustment acts, drawn in the
// mask colour by the engine's rendering mode 2 for the one call.
class QVTargetProcessor : public QVTargetFeatureProcessorBase, public QVMaskOverlayDrawing {
    PF_CLASS(QVTargetProcessor, QVTargetFeatureProcessorBase)
    MV_INPUT_MODEL_PROPERTY_KEYS(MV_GROUP_KEYS(dualMask), kMVDeclaredKeys)

public:
    // The engine's mode for the adjustment, and the one that draws the mask overlay.
    static constexpr std::uint64_t kNormalRenderingMode = 0;
    static constexpr std::uint64_t kMaskOverlayRenderingMode = 2;

    QVTargetProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                      std::shared_ptr<MVTexture> output);

    QV_FORWARDED_BOUNDED_PROPERTY(saturation, Saturation)
    QV_FORWARDED_BOUNDED_PROPERTY(hue, Hue)
    QV_FORWARDED_BOUNDED_PROPERTY(exposure, Exposure)
    QV_FORWARDED_BOUNDED_PROPERTY(contrast, Contrast)

    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(bool, disableRangeAttenuation, DisableRangeAttenuation, false,
                                          processor()->setDisableRangeAttenuation(disableRangeAttenuation()))

    // The rendering mode this processor reports: always the normal one.
    std::uint64_t renderingMode() const { return kNormalRenderingMode; }
    // The engine's range colour, picked at the centre.
    MVVector3 rangeColor() const { return processor()->rangeColor(); }

    // Colour the targeted range is shown in while the user picks it.
    PF_BOUNDED_PROPERTY(MVVector4, maskColor, MaskColor, (MVVector4{0, 0, 0, 0}), (MVVector4{1, 1, 1, 1}),
                        (MVVector4{1, 0, 0, 1}), processor()->setMaskColor(MVVector3{value.x, value.y, value.z}))
    // The colour of the mask overlay (drawn in the overlay rendering mode): no part of a stored step.
    MV_NOT_STORED(maskColor)

    // Runs the feature's screen processing with the engine in the overlay mode, then puts the
    // engine's mode back as it was, also when the drawing fails.
    void drawOverlayOnFramebufferWithSize(pf::Size framebufferSize, pf::Rect outputRect) override;

    static void describe(pf::ClassDescription<QVTargetProcessor>& d);

protected:
    void applySpread(double spread) override;
};
