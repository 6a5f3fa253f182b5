/*
 * Turns a single clarity amount into three engine settings and builds the processor for screens
 * and preset thumbnails alike. Setting clarity runs applyClarity, which writes flatten, gain and
 * medium contrast to the engine processor together. Thumbnails take the same path, with a
 * full-strength mask in place of a painted one.
 */
#include "app/features/tone/QVClarityProcessor.h"

#include "app/export/QVPresetThumbnailRenderer.h"

namespace {
// Flatten and gain are this share of the clarity.
constexpr double kClarityFlattenAndGainScale = 0.85;
// Where the medium-contrast curve bends, and its drop there and at full clarity.
constexpr double kClarityMediumContrastKnee = 0.75;
constexpr double kClarityMediumContrastDropAtKnee = 0.35;
constexpr double kClarityMediumContrastDropAtFull = 0.55;
// Above the knee the drop grows this much per unit of clarity (0.35 at the knee, 0.55 at 1).
constexpr double kClarityMediumContrastSteepSlope = 0.8;
}  // namespace

QVClarityProcessor::QVClarityProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                                       std::shared_ptr<MVTexture> output) {
    processor_ = std::make_shared<QVClarityInternalProcessor>(std::move(input), std::move(mask), std::move(output));
    // Property changes are written through to the engine processor, so processor_ has to be
    // assigned before the model is reset.
    resetInputModel();
}

std::shared_ptr<QVClarityProcessor> QVClarityProcessor::processorForPresetRendering(std::shared_ptr<MVTexture> input,
                                                                                    std::shared_ptr<MVTexture> output) {
    return std::make_shared<QVClarityProcessor>(std::move(input), qv_fullStrengthMaskTexture(), std::move(output));
}

double QVClarityProcessor::mediumContrastForClarity(double clarity) const {
    // Starts from the engine's default, not its current value, so applying clarity repeatedly does
    // not add up the drops.
    const double m0 = processor()->defaultMediumContrast();
    // With c = 0.375 the drop is 0.35 * 0.375 / 0.75 = 0.175. The knee itself takes the second
    // formula, where 0.55 - 0.8 * 0.25 gives the same 0.35, so there is no jump.
    if (clarity < kClarityMediumContrastKnee)
        return m0 - kClarityMediumContrastDropAtKnee * clarity / kClarityMediumContrastKnee;
    // Measured back from full clarity: c = 0.9 drops 0.55 - 0.8 * 0.1 = 0.47.
    return m0 - (kClarityMediumContrastDropAtFull - kClarityMediumContrastSteepSlope * (1 - clarity));
}

void QVClarityProcessor::applyClarity() {
    // Clarity 0 gives flatten 0, gain 0 and the default medium contrast; clarity 1 gives 0.85,
    // 0.85 and the default less 0.55.
    const double c = clarity();
    processor()->setFlatten(kClarityFlattenAndGainScale * c);
    processor()->setGain(kClarityFlattenAndGainScale * c);
    processor()->setMediumContrast(mediumContrastForClarity(c));
}

QVPresetRenderingClass QVClarityProcessor::presetRenderingClass() const {
    return qv_presetRenderingClass(staticClass(),
                                   [](std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output) {
                                       return processorForPresetRendering(std::move(input), std::move(output));
                                   });
}
