#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "app/feature/model/QVProcessorPresets.h"
#include "app/features/tone/QVAnalogInternalProcessor.h"
#include "app/features/tone/QVFilmLookProcessor.h"
#include "app/features/tone/QVLightLeakRotation.h"
#include "platform/graphics/Image.h"

using QVAnalogFeatureProcessorBase = QVFilmLookProcessor<QVAnalogInternalProcessor>;

// The analog feature's processor: the engine's analog-film effect under the user's mask. The user's
// controls map onto the engine as the black-and-white feature's do (grain mix and amplitude,
// vignette spread, corner and intensity), with a two-stop tint from a darks and a lights hue (HSV
// values 0.69 and 0.38, saturation 1 - colour fade), and a light leak and a frame chosen by bundle
// image name.
//
// The engine takes the light leak and the frame in one square RGBA "asset" texture, which this
// processor composes on the CPU inside the texture's write mapping: the light-leak image in red,
// green and blue (black without one), the frame mask in alpha (128 without one). It is a data
// texture, not a colour: its alpha does not premultiply its colour. The asset is 2048² (128² for
// preset thumbnails, which load the images' "Preset" variants) and is made once; light-leak and
// frame changes rewrite its channels in place.
//
// Names come from stored models too: a name that is not a plain bundle image name, whose image is
// missing, or whose image has not exactly the asset's size and kind (colour light leaks, grey frame
// masks) is refused with a logged error before anything is stored; the previous name and image
// stay. Exposure passes to the engine but is not part of the input model, so the feature offers no
// control for it.
class QVAnalogProcessor : public QVAnalogFeatureProcessorBase {
    PF_CLASS(QVAnalogProcessor, QVAnalogFeatureProcessorBase)
    MV_INPUT_MODEL_PROPERTY_KEYS(kMVDeclaredKeys)
    QV_PROCESSOR_PRESET_KEYS

public:
    static constexpr int kAssetSide = 2048;
    static constexpr int kPresetAssetSide = 128;

    QVAnalogProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                      std::shared_ptr<MVTexture> output, bool inPresetRenderingMode = false);
    static std::shared_ptr<QVAnalogProcessor> processorForPresetRendering(std::shared_ptr<MVTexture> input,
                                                                          std::shared_ptr<MVTexture> output);

    QV_FORWARDED_BOUNDED_PROPERTY(brightness, Brightness)
    QV_FORWARDED_BOUNDED_PROPERTY(contrast, Contrast)
    QV_FORWARDED_BOUNDED_PROPERTY(exposure, Exposure)
    // Exposure reaches the engine but is no part of a stored step: the feature offers no control
    // for it.
    MV_NOT_STORED(exposure)
    QV_FORWARDED_BOUNDED_PROPERTY(offset, Offset)
    QV_FORWARDED_BOUNDED_PROPERTY(structure, Structure)
    QV_FORWARDED_BOUNDED_PROPERTY(saturation, Saturation)

    // Strength of the film grain (0 none).
    PF_BOUNDED_PROPERTY(double, grainIntensity, GrainIntensity, 0.0, 1.0, 0.0, applyGrainIntensity(grainIntensity()))
    // Hue of the tint in the darks, once round the colour circle.
    PF_BOUNDED_PROPERTY(double, darksHue, DarksHue, 0.0, 1.0, 0.2, updateColorGradient())
    // Hue of the tint in the lights, once round the colour circle.
    PF_BOUNDED_PROPERTY(double, lightsHue, LightsHue, 0.0, 1.0, 0.1, updateColorGradient())
    // How strongly the darks' and lights' tint colours the photo (0 none).
    PF_BOUNDED_PROPERTY(double, hueIntensity, HueIntensity, 0.0, 1.0, 0.0,
                        processor()->setColorGradientIntensity(hueIntensity()))
    // Washes the shadows towards the tint, a faded print (0 none).
    PF_BOUNDED_PROPERTY(double, fade, Fade, 0.0, 1.0, 0.0, processor()->setColorGradientFade(fade()))
    // Pales the tint colours towards grey (1 a grey tint).
    PF_BOUNDED_PROPERTY(double, colorFade, ColorFade, 0.0, 1.0, 0.0, updateColorGradient())
    // How far the vignette reaches in from the corners (0 barely, 1 half-way to the centre).
    PF_BOUNDED_PROPERTY(double, vignetteSpread, VignetteSpread, 0.0, 1.0, 0.5,
                        processor()->setVignetteSpread(100 * vignetteSpread()))
    // Shape of the vignette, from round (0) to nearly the image's rectangle (1).
    PF_BOUNDED_PROPERTY(double, vignetteCorner, VignetteCorner, 0.0, 1.0, 0.0, applyVignetteCorner(vignetteCorner()))
    // Darkens (up) or lightens (down) the edges.
    PF_BOUNDED_PROPERTY(double, vignetteIntensity, VignetteIntensity, -1.0, 1.0, 0.0,
                        processor()->setVignetteIntensity(-vignetteIntensity()))
    QV_FORWARDED_BOUNDED_PROPERTY(vignetteTransition, VignetteTransition)
    // The frame's and the light leak's names and the light leak's rotation, declared below, are
    // stored here.
    MV_STORED_KEY(frameTextureName)
    QV_FORWARDED_BOUNDED_PROPERTY(frameWidth, FrameWidth)
    MV_STORED_KEY(lightLeakTextureName)
    MV_STORED_KEY(lightLeakRotation)
    QV_FORWARDED_BOUNDED_PROPERTY(lightLeakIntensity, LightLeakIntensity)

    const std::optional<std::string>& lightLeakTextureName() const { return lightLeakTextureName_; }
    // A name whose image cannot be used is refused (logged) and the previous light leak stays.
    void setLightLeakTextureName(std::optional<std::string> name);
    std::optional<std::string> defaultLightLeakTextureName() const { return std::nullopt; }
    QVLightLeakRotation lightLeakRotation() const { return lightLeakRotation_; }
    void setLightLeakRotation(QVLightLeakRotation rotation);
    QVLightLeakRotation defaultLightLeakRotation() const { return QVLightLeakRotation(QVLightLeakRotation0); }
    const std::optional<std::string>& frameTextureName() const { return frameTextureName_; }
    // A name whose image cannot be used is refused (logged) and the previous frame stays.
    void setFrameTextureName(std::optional<std::string> name);
    std::optional<std::string> defaultFrameTextureName() const { return std::nullopt; }

    std::string lightLeakFilename(const std::string& name) const;
    // The checks of a light leak or frame image against the asset: exact size, colour or grey.
    pf::Status checkLightLeakImage(const pf::Image& image) const;
    pf::Status checkFrameImage(const pf::Image& image) const;

    // The current frame mask: one channel of the asset's size (all 128 without a frame).
    const std::shared_ptr<MVTexture>& frameTexture() const;
    // The light leak's colours with the frame mask in alpha, at the asset's full size. While both
    // are neutral the engine draws without them from its own single texel, and the full-size asset
    // is made only when something asks for it (a light leak, a frame, this accessor).
    const std::shared_ptr<MVTexture>& assetTexture() const;
    int assetSide() const { return inPresetRenderingMode_ ? kPresetAssetSide : kAssetSide; }

    // RGB of an HSV colour, each component in [0, 1].
    static MVVector3 hsvToRgb(MVVector3 hsv);
    // Rebuilds the darks-to-lights tint and hands it to the engine.
    void updateColorGradient();
    std::string presentableDarksHue() const;
    std::string presentableLightsHue() const;

    // Writes the frame mask into the asset's alpha, and tells the engine which of the light leak
    // and the frame the asset leaves neutral.
    void updateTexture();
    // Copies the one-channel `alpha` into the fourth channel of `rgba`: both continuous and of one
    // size (parameter assertion otherwise).
    static void copyAlpha(const cv::Mat& alpha, cv::Mat& rgba);
    // Source byte i to target byte 4i + 3, for i below `count`; nothing for a count of 0 or less.
    static void copyAlphaChannel(const std::uint8_t* source, std::uint8_t* target, long count);

    const MVKeySet& adjustablePresetPropertyKeys() const override;
    QVPresetRenderingClass presetRenderingClass() const override;

private:
    // Makes the full-size asset, neutral, and hands it to the engine, the first time.
    void ensureAssetTexture() const;
    // The image of a name, checked; logs and answers none when it is refused.
    std::shared_ptr<pf::Image> checkedImage(const std::string& what, const std::string& name,
                                            pf::Status (QVAnalogProcessor::*check)(const pf::Image&) const) const;

    // None until needed: see assetTexture().
    mutable std::shared_ptr<MVTexture> assetTexture_;
    // None for the neutral frame until asked for.
    mutable std::shared_ptr<MVTexture> frameTexture_;
    std::optional<std::string> lightLeakTextureName_;
    std::optional<std::string> frameTextureName_;
    QVLightLeakRotation lightLeakRotation_;

    static void describe(pf::ClassDescription<QVAnalogProcessor>& d);
};
