#pragma once

#include <memory>
#include <optional>
#include <string>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVVector.h"
#include "app/feature/model/QVPresetAdjusting.h"
#include "app/feature/model/QVPresetRendering.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/features/tone/QVUrbanMappings.h"
#include "platform/runtime/BoundedProperty.h"
#include "platform/runtime/ClassDescription.h"

class MVImageLoader;
class MVMaskableProgramFactory;
class QVValueInterpolator;

// The urban feature's processor: the photo as a picture of two colours, split at a threshold that
// the user shifts locally by painting a threshold mask, with a smoothness fed by blurred copies of
// the photo's luminance, and a texture of the bundle laid over it with a blend mode and an
// opacity. One GPU pass (QVUrbanVsh/QVUrbanFsh, whose holders define the computation) built
// through the shared masking factory: the user's mask ("_mask") mixes the result with the input
// ("_input").
//
// Promises:
//   - every setter checks its value, stores it and writes its uniforms (and textures) at once;
//     nothing waits for processing but the smooth texture, which preprocess() builds only when
//     the input's generation has changed since the last build (or none exists): the luminance at
//     most 512 pixels on its longer side, blurred on the CPU over mapped memory (red once, green
//     twice; blue 0, alpha 1);
//   - texture names come from stored models too: a name is taken only when it is a plain name of
//     the bundle's top level whose image loads; a bad one is refused with a logged error before
//     anything is stored, and the previous name and texture stay. A given name raises the opacity
//     to 1; none gives a 1×1 transparent texture and keeps the opacity;
//   - a whole input model is applied in the declared key order (texture name before opacity), so
//     a stored opacity below 1 survives;
//   - power-of-two textures of at most 1024 per side tile, the photo measured as if its longer
//     side were 1024 texels; every other texture covers the photo once;
//   - used on the thread whose GL context made it (the main thread, or the GPU queue for preset
//     thumbnails).
class QVUrbanProcessor : public MVOneShotImageProcessor, public QVPresetAdjusting, public QVPresetRendering {
    PF_CLASS(QVUrbanProcessor, MVOneShotImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("urbanTextureName", "urbanRotation", kMVDeclaredBoundedKeys, "blendMode")
    MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL
    QV_PROCESSOR_PRESET_KEYS

public:
    static constexpr unsigned kRepeatWrap = 0x2901;       // GL_REPEAT
    static constexpr unsigned kClampToEdgeWrap = 0x812F;  // GL_CLAMP_TO_EDGE
    // The grey of a threshold mask that leaves the threshold as it is.
    static constexpr float kNeutralThresholdMaskValue = 0.5f;

    // The threshold mask must be a one-channel byte texture (R8Unorm): anything else fails a
    // parameter assertion with the condition "[thresholdMask.pixelFormat isEqual:$(MVGLPixelFormatR8Unorm)]".
    QVUrbanProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                     std::shared_ptr<MVTexture> thresholdMask, std::shared_ptr<MVTexture> mask);
    // Preset thumbnails: a 1×1 threshold mask at 0.5 and a 1×1 mask at 1.
    static std::shared_ptr<QVUrbanProcessor> processorForPresetRendering(std::shared_ptr<MVTexture> input,
                                                                         std::shared_ptr<MVTexture> output);
    // One factory for the life of the process.
    static const std::shared_ptr<MVMaskableProgramFactory>& programFactory();

    PF_BOUNDED_PROPERTY(double, opacity, Opacity, 0.0, 1.0, 1.0, setUniform("opacity", opacity()))
    PF_BOUNDED_PROPERTY(double, realism, Realism, 0.0, 1.0, 0.0, setUniform("realism", realism()))
    PF_BOUNDED_PROPERTY(double, threshold, Threshold, 0.0, 1.0, 0.5, setUniform("threshold", threshold()))
    PF_BOUNDED_PROPERTY(MVVector3, belowThresholdColor, BelowThresholdColor, (MVVector3{0, 0, 0}),
                        (MVVector3{1, 1, 1}), (MVVector3{0, 0, 0}),
                        setObjectForKeyedSubscript(valueWithMVVector3(belowThresholdColor()), "belowThresholdColor"))
    PF_BOUNDED_PROPERTY(MVVector3, aboveThresholdColor, AboveThresholdColor, (MVVector3{0, 0, 0}),
                        (MVVector3{1, 1, 1}), (MVVector3{1, 1, 1}),
                        setObjectForKeyedSubscript(valueWithMVVector3(aboveThresholdColor()), "aboveThresholdColor"))
    PF_BOUNDED_PROPERTY(double, smoothness, Smoothness, -1.0, 1.0, 0.0, setUniform("smoothness", smoothness());
                        updateDetailsForSmoothness(smoothness()))

    const std::optional<std::string>& urbanTextureName() const { return urbanTextureName_; }
    // A name whose image cannot be used is refused (logged) and the previous texture stays.
    void setUrbanTextureName(std::optional<std::string> name);
    std::optional<std::string> defaultUrbanTextureName() const { return std::nullopt; }
    QVUrbanRotation urbanRotation() const { return urbanRotation_; }
    void setUrbanRotation(QVUrbanRotation rotation);
    QVUrbanRotation defaultUrbanRotation() const { return QVUrbanRotation(QVUrbanRotation0); }
    QVUrbanBlendMode blendMode() const { return blendMode_; }
    void setBlendMode(QVUrbanBlendMode blendMode);
    QVUrbanBlendMode defaultBlendMode() const { return QVUrbanBlendMode(QVUrbanBlendModeNormal); }

    // Whether a texture repeats over the photo (power-of-two sides of at most 1024) or covers it once.
    static bool isTileableTexture(const MVTexture& texture);
    double urbanTextureAspectRatio() const { return urbanTextureAspectRatio_; }
    const std::shared_ptr<MVTexture>& urbanTexture() const { return urbanTexture_; }
    const std::shared_ptr<MVTexture>& thresholdMaskTexture() const { return thresholdMaskTexture_; }
    // None until the first processing call.
    const std::shared_ptr<MVTexture>& smoothTexture() const { return smoothTexture_; }
    // How many times the smooth texture was built over this processor's life.
    std::size_t smoothTextureBuildCount() const { return smoothTextureBuildCount_; }
    const std::shared_ptr<MVImageLoader>& imageLoader() const { return imageLoader_; }

    // Builds the smooth texture when the input changed since the last build.
    void preprocess() override;
    // Applies a whole model in the declared key order, whatever order the dictionary has.
    void setInputModel(const pf::Dictionary& model) override;

    // Presets: only the threshold blends, from 0.3 at intensity 0 to 0.7 at 1, whatever the
    // preset stored.
    const MVKeySet& adjustablePresetPropertyKeys() const override;
    std::shared_ptr<QVValueInterpolator> valueInterpolatorForKey(std::string_view key) const override;
    std::optional<pf::Value> baseInterpolationValueForKey(std::string_view key) const override;
    // A preset that names no intensity (the neutral one among them) opens at the middle, the
    // threshold at mid-grey, which splits an ordinary photo's tones; at full intensity (0.7) most
    // of a mid-toned photo falls below the threshold and the picture is nearly all the lower colour.
    std::optional<double> defaultPresetIntensity() const override { return kDefaultPresetIntensity; }
    static constexpr double kDefaultPresetIntensity = 0.5;
    static const std::shared_ptr<QVValueInterpolator>& thresholdValueInterpolator();
    double thresholdBaseInterpolationValue() const { return minThreshold(); }
    QVPresetRenderingClass presetRenderingClass() const override;

    static void describe(pf::ClassDescription<QVUrbanProcessor>& d);

private:
    void setUniform(const char* name, double value) { setObjectForKeyedSubscript(pf::Value(value), name); }
    void updateSmoothTextureIfNecessary();
    std::shared_ptr<MVTexture> createLuminanceTexture() const;
    void updateMappingForUrbanTexture(MVTexture& texture);
    void updateRotation();
    void updateDetailsForSmoothness(double smoothness);

    std::shared_ptr<MVImageLoader> imageLoader_;
    std::shared_ptr<MVTexture> thresholdMaskTexture_;
    std::shared_ptr<MVTexture> urbanTexture_;
    std::shared_ptr<MVTexture> smoothTexture_;
    std::optional<std::string> urbanTextureName_;
    QVUrbanRotation urbanRotation_{QVUrbanRotation0};
    QVUrbanBlendMode blendMode_{QVUrbanBlendModeNormal};
    std::optional<std::string> inputTextureGenerationID_;
    double urbanTextureAspectRatio_ = 1;
    std::size_t smoothTextureBuildCount_ = 0;
};
