#pragma once

#include <cstdint>
#include <memory>

#include "MVEngine/processors/effects/MVDualMaskEffectProcessor.h"

// A two-colour (duo-tone) look inside a dual mask, in one pass: the blue colour colours the darks,
// the red one the lights, blended over the photo with a blend mode (MVBlendMode, 0 to 10) and an
// opacity. The mask is rendered at half the output's resolution; a screen draw (a drag's frame)
// computes it where it draws instead, when it stays close enough to the rendered mask (see
// MVDualMaskEffectProcessor). Colour, blend-mode and opacity changes only write uniforms.
//
// Subclasses that mask the effect build the program through a factory of their own; the fragment
// program keeps the unchanged input colour in "color" for them.
class MVDuoProcessor : public MVDualMaskEffectProcessor {
    PF_CLASS(MVDuoProcessor, MVDualMaskEffectProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS(MV_GROUP_KEYS(mask), kMVDeclaredKeys)
    MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL

public:
    static constexpr float kDualMaskScaleFactor = 0.5f;
    static constexpr std::uint64_t kMaxBlendMode = 10;

    MVDuoProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                   const MVProgramFactory& factory = *MVGPUImageProcessor::programFactory());

    // The colour the darks are toned towards; the tone runs to redColor by luminance.
    PF_BOUNDED_PROPERTY(MVVector4, blueColor, BlueColor, (MVVector4{0, 0, 0, 0}), (MVVector4{1, 1, 1, 1}),
                        (MVVector4{0, 0, 1, 1}), writeColor("blueColor", blueColor()))
    // The colour the lights are toned towards.
    PF_BOUNDED_PROPERTY(MVVector4, redColor, RedColor, (MVVector4{0, 0, 0, 0}), (MVVector4{1, 1, 1, 1}),
                        (MVVector4{1, 0, 0, 1}), writeColor("redColor", redColor()))

    // One of MVBlendMode's values; anything above fails a parameter assertion.
    std::uint64_t blendMode() const { return blendMode_; }
    void setBlendMode(std::uint64_t blendMode);
    std::uint64_t defaultBlendMode() const { return 0; }
    MV_STORED_KEY(blendMode)
    // Weight of the duotone over the photo (0 the photo, 1 the full duotone).
    PF_BOUNDED_PROPERTY(double, opacity, Opacity, 0.0, 1.0, 0.0, writeOpacity())

    static MVVector4 blackWithAlpha(double alpha) { return {0, 0, 0, static_cast<float>(alpha)}; }
    static MVVector4 whiteWithAlpha(double alpha) { return {1, 1, 1, static_cast<float>(alpha)}; }

    // ceil(w / 2) x ceil(h / 2) of the output.
    static cv::Size2d dualMaskSizeForOutputSize(cv::Size2d outputSize);

    void preprocess() override;

private:
    void writeColor(const char* name, MVVector4 color);
    void writeOpacity();

    std::uint64_t blendMode_ = 0;
    PF_DETAIL_MEMBER(blendMode) {
        d.property("blendMode", &pfSelf::blendMode, &pfSelf::setBlendMode)
            .template validator<std::uint64_t>("blendMode",
                                               [](const pfSelf&, const std::uint64_t& v) {
                                                   return statusFor(v <= kMaxBlendMode,
                                                                    "blendMode <= self.maxBlendMode");
                                               })
            .property("defaultBlendMode", &pfSelf::defaultBlendMode);
    }
};
