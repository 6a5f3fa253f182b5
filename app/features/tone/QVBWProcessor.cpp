/*
 * Maps the black-and-white controls onto the engine processor held in processor_. Simple values
 * are forwarded by the property declarations, while the filter, hue and frame need the work done
 * here. The filter colour and its intensity meet in updateInternalColorFilter, which recomputes
 * the engine's filter from both whenever one changes. Frames are loaded before any state changes,
 * so a failed load leaves name and texture in step.
 */
#include "app/features/tone/QVBWProcessor.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVColorGradient.h"
#include "MVEngine/processors/effects/MVFilmProcessor.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVLogger.h"
#include "app/export/QVPresetThumbnailRenderer.h"
#include "app/foundation/localization/QVError.h"
#include "app/features/tone/QVFilmLookMappings.h"
#include "app/features/tone/QVToneImageAssets.h"

namespace {
// The tint ramp's mid colour: HSV (hue, 1, 0.6).
constexpr float kBWHueSaturation = 1.0f;
constexpr float kBWHueValue = 0.6f;
// Below this intensity the filter weight rises twice as fast as above it.
constexpr double kBWFilterWeightKnee = 0.5;

MVVector3 bwScaled(MVVector3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
}  // namespace

QVBWProcessor::QVBWProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                             std::shared_ptr<MVTexture> output, bool inPresetRenderingMode)
    : QVBWFeatureProcessorBase(inPresetRenderingMode) {
    // Has to exist before the lines below: the default filter is read from it, and the property
    // setters push their values into it.
    processor_ = std::make_shared<QVBWInternalProcessor>(std::move(input), std::move(mask), std::move(output));
    // The filter colour starts as Gray's, never as a black that cannot be normalised.
    colorFilterColor_ = processor_->defaultColorFilter();
    createGrainTexture("Black and white");
    resetInputModel();
}

std::shared_ptr<QVBWProcessor> QVBWProcessor::processorForPresetRendering(std::shared_ptr<MVTexture> input,
                                                                          std::shared_ptr<MVTexture> output) {
    return std::make_shared<QVBWProcessor>(std::move(input), qv_fullStrengthMaskTexture(), std::move(output), true);
}

// Resolves the named filter to a colour, with the engine's default weighting as input, and passes
// it on, so the name, the stored colour and the engine's filter change together.
void QVBWProcessor::setColorFilter(QVBWProcessorColorFilter colorFilter) {
    changeValue("colorFilter", [&] {
        colorFilter_ = colorFilter;
        setColorFilterColor(colorFilter.filterColor(processor()->defaultColorFilter()));
    });
}

// Keeps the colour as given, not normalised, so a later intensity change can start again from it.
void QVBWProcessor::setColorFilterColor(MVVector3 color) {
    colorFilterColor_ = color;
    updateInternalColorFilter();
}

// Works from the stored colour and the current intensity, never from the engine's last filter, so
// repeated calls do not accumulate and the order of the two setters does not affect the final
// result.
void QVBWProcessor::updateInternalColorFilter() {
    const MVVector3 d = processor()->defaultColorFilter();
    MVVector3 c = colorFilterColor_;
    // The negated test below also catches a NaN sum, which a plain "sum <= 0" would let through.
    const float sum = c.x + c.y + c.z;
    // A colour without a sum cannot be normalised; it stands for the engine's own weighting.
    if (!(sum > 0)) c = d;
    // Scales the components to sum 1, so only their ratio counts: {2, 1, 1} becomes {0.5, 0.25,
    // 0.25}.
    const MVVector3 n = bwScaled(c, 1.0f / (c.x + c.y + c.z));
    const double i = colorFilterIntensity();
    // Both branches give 1 at the knee, so the weight has no jump; this holds because the knee is
    // 0.5 and also serves as the offset. Intensity 0.25 gives 0.5, and 1 gives 1.5. Above the knee
    // the result goes past the filter colour, and a component can turn negative: from d 0.3
    // towards n 0 at weight 1.5 it is -0.15.
    const float w = static_cast<float>(i < kBWFilterWeightKnee ? 2 * i : i + kBWFilterWeightKnee);
    processor()->setColorFilter({d.x + (n.x - d.x) * w, d.y + (n.y - d.y) * w, d.z + (n.z - d.z) * w});
}

// Hue 0, for example, gives {0.6, 0, 0}.
MVVector3 QVBWProcessor::hueToRGB(double hue) {
    return qv_hsvToRgb({static_cast<float>(hue), kBWHueSaturation, kBWHueValue});
}

std::shared_ptr<MVColorGradient> QVBWProcessor::colorGradientTextureWithMidPoint(MVVector3 midPoint) {
    return std::make_shared<MVColorGradient>(MVColorGradient::ControlPoints{
        MVColorGradientControlPoint::controlPointWithPosition(0, MVVector3{0, 0, 0}),
        MVColorGradientControlPoint::controlPointWithPosition(0.5, midPoint),
        MVColorGradientControlPoint::controlPointWithPosition(1, MVVector3{1, 1, 1})});
}

// Builds a new gradient for each hue; tint strength and fade are separate engine values and need
// no rebuild.
void QVBWProcessor::applyHue() { processor()->setColorGradient(colorGradientTextureWithMidPoint(hueToRGB(hue()))); }

std::string QVBWProcessor::presentableHue() const { return qv_presentableHue(hue()); }

// Without a name the texture stays null, and that null replaces the engine's frame.
void QVBWProcessor::setFrameTextureName(std::optional<std::string> name) {
    std::shared_ptr<MVTexture> frame;
    if (name) {
        auto image = qv_loadToneImage(imageLoader_, frameFilename(*name));
        if (!image) {
            MVLogError("Black and white: frame \"%s\" refused: %s", name->c_str(),
                       image.error().localizedDescription().c_str());
            return;
        }
        frame = MVTexture::textureWithUIImage(*image);
    }
    // Reached only with a loaded frame or no name. The name is moved from here on, so anything
    // that reads it, such as the log above, must come earlier.
    changeValue("frameTextureName", [&] {
        frameTextureName_ = std::move(name);
        processor()->setFrameTexture(std::move(frame));
    });
}

const MVKeySet& QVBWProcessor::adjustablePresetPropertyKeys() const {
    // Static because the function returns a reference, which must outlive the call.
    static const MVKeySet keys = MVCheckedKeySet({"brightness", "contrast", "exposure", "structure", "offset",
                                                  "colorFilterIntensity", "grainIntensity", "hueIntensity", "fade",
                                                  "vignetteIntensity"});
    return keys;
}

QVPresetRenderingClass QVBWProcessor::presetRenderingClass() const {
    // The lambda captures nothing, so it does not depend on this processor's lifetime; each call
    // makes a new one from the textures it is given.
    return qv_presetRenderingClass(staticClass(),
                                   [](std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output) {
                                       return processorForPresetRendering(std::move(input), std::move(output));
                                   });
}

void QVBWProcessor::describe(pf::ClassDescription<QVBWProcessor>& d) {
    d.field("colorFilter", &QVBWProcessor::colorFilter, &QVBWProcessor::setColorFilter)
        .property("defaultColorFilter", &QVBWProcessor::defaultColorFilter)
        .field("frameTextureName", &QVBWProcessor::frameTextureName, &QVBWProcessor::setFrameTextureName)
        .property("defaultFrameTextureName", &QVBWProcessor::defaultFrameTextureName)
        .property("presentableHue", &QVBWProcessor::presentableHue);
    // A stored name is checked before anything is set: its form and its file in the bundle.
    d.template validator<std::optional<std::string>>(
        "frameTextureName", [](const QVBWProcessor& p, const std::optional<std::string>& name) -> pf::Status {
            // No name is valid and means no frame.
            if (!name) return {};
            // Uses the same frameFilename as the setter, so the check and the later load agree on
            // the file.
            return qv_checkToneImageName(p.frameFilename(*name));
        });
}
