/*
 * Puts the duo effect together from an internal processor that works under the user's mask and the
 * dual-mask processing of the base class. Setters write through to that internal processor, so it
 * has to exist before any value is set. The class description publishes the properties by key,
 * with a check for the blend mode.
 */
#include "app/features/tone/duo/QVDuoProcessor.h"

#include "app/export/QVPresetThumbnailRenderer.h"

QVDuoProcessor::QVDuoProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                               std::shared_ptr<MVTexture> output) {
    // The input and output textures are copied because the internal processor and the base both
    // take them; the mask goes to the internal processor alone and can be moved.
    makeDualMaskProcessors(std::make_shared<QVDuoInternalProcessor>(input, std::move(mask), output), input, output);
    // Comes after the processors are made, because applying the defaults hands them on to the
    // engine.
    resetInputModel();
}

std::shared_ptr<QVDuoProcessor> QVDuoProcessor::processorForPresetRendering(std::shared_ptr<MVTexture> input,
                                                                           std::shared_ptr<MVTexture> output) {
    return std::make_shared<QVDuoProcessor>(std::move(input), qv_fullStrengthMaskTexture(), std::move(output));
}

void QVDuoProcessor::setBlendMode(QVDuoBlendMode blendMode) {
    // The enumeration holds the engine's modes only; a value beyond them is the engine's to refuse,
    // before anything is stored.
    processor()->setBlendMode(blendMode.value());
    changeValue("blendMode", [&] { blendMode_ = blendMode; });
}

QVPresetRenderingClass QVDuoProcessor::presetRenderingClass() const {
    return qv_presetRenderingClass(staticClass(),
                                   [](std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output) {
                                       return processorForPresetRendering(std::move(input), std::move(output));
                                   });
}

void QVDuoProcessor::describe(pf::ClassDescription<QVDuoProcessor>& d) {
    describeDualMaskKeys(d, true);
    d.field("blendMode", &QVDuoProcessor::blendMode, &QVDuoProcessor::setBlendMode)
        .validator<QVDuoBlendMode>("blendMode",
                                   [](const QVDuoProcessor&, const QVDuoBlendMode& v) {
                                       // A number that matches none of the enumeration's entries
                                       // has no name, and that is what fails the check.
                                       return MVDualMaskEffectProcessor::statusFor(v.name().has_value(),
                                                                                   "blendMode is a known blend mode");
                                   })
        .property("defaultBlendMode", &QVDuoProcessor::defaultBlendMode);
}
