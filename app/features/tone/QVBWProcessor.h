#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/feature/model/QVProcessorPresets.h"
#include "app/features/tone/QVBWInternalProcessor.h"
#include "app/features/tone/QVBWProcessorColorFilter.h"
#include "app/features/tone/QVFilmLookProcessor.h"

class MVColorGradient;

using QVBWFeatureProcessorBase = QVFilmLookProcessor<QVBWInternalProcessor>;

// The black-and-white feature's processor: the engine's black-and-white effect under the user's
// mask, driven by a few plain controls that it maps onto the engine's richer parameters:
//  - a named colour filter with an intensity: the engine filter moves from its luma weighting D
//    towards the filter colour normalised to sum 1, by weight 2i below i = 0.5 and i + 0.5 above;
//  - one grain amount: a grain channel mix and an amplitude of 0.8 √x over the bundle's
//    "TonalGrain" texture;
//  - one hue: a black, hue (HSV: saturation 1, value 0.6), white tint ramp; tint strength and fade
//    reach the engine at a quarter and a half of the user's value;
//  - vignette spread ×100, a corner remapped into the lower part of the engine's range, and a
//    negated intensity;
//  - a frame chosen by bundle image name, with the "Preset" variants in preset rendering mode.
// Brightness, contrast, exposure, structure, offset and the vignette transition pass through.
//
// Frame names come from stored models too: a name that is not a plain bundle image name, or whose
// image is missing, is refused with a logged error and the previous frame stays. The filter colour
// starts at the Gray filter's colour, so an intensity applied before any filter never divides by a
// zero sum, and whole input models are applied in the declared key order (the filter before its
// intensity).
class QVBWProcessor : public QVBWFeatureProcessorBase {
    PF_CLASS(QVBWProcessor, QVBWFeatureProcessorBase)
    MV_INPUT_MODEL_PROPERTY_KEYS(kMVDeclaredKeys)
    MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL
    QV_PROCESSOR_PRESET_KEYS

public:
    // Renders `input` into `output` where `mask`'s red channel is 1. In preset rendering mode the
    // frames load from their small "Preset" variants.
    QVBWProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask, std::shared_ptr<MVTexture> output,
                  bool inPresetRenderingMode = false);
    // A processor for preset thumbnails: the mask is full strength everywhere, preset rendering mode.
    static std::shared_ptr<QVBWProcessor> processorForPresetRendering(std::shared_ptr<MVTexture> input,
                                                                      std::shared_ptr<MVTexture> output);

    QV_FORWARDED_BOUNDED_PROPERTY(brightness, Brightness)
    QV_FORWARDED_BOUNDED_PROPERTY(contrast, Contrast)
    QV_FORWARDED_BOUNDED_PROPERTY(exposure, Exposure)
    QV_FORWARDED_BOUNDED_PROPERTY(structure, Structure)
    QV_FORWARDED_BOUNDED_PROPERTY(offset, Offset)
    // The colour filter, declared below, is stored here.
    MV_STORED_KEY(colorFilter)
    // How strongly the colour filter weights the channels in the grey (0 the plain grey).
    PF_BOUNDED_PROPERTY(double, colorFilterIntensity, ColorFilterIntensity, 0.0, 1.0, 0.0, updateInternalColorFilter())
    // Strength of the film grain (0 none).
    PF_BOUNDED_PROPERTY(double, grainIntensity, GrainIntensity, 0.0, 1.0, 0.0, applyGrainIntensity(grainIntensity()))
    // Hue of the toning, once round the colour circle.
    PF_BOUNDED_PROPERTY(double, hue, Hue, 0.0, 1.0, 0.05, applyHue())
    // How strongly the grey is toned by the hue (0 none).
    PF_BOUNDED_PROPERTY(double, hueIntensity, HueIntensity, 0.0, 1.0, 0.0,
                        processor()->setColorGradientIntensity(kHueIntensityScale * hueIntensity()))
    // Washes the shadows towards the toning, a faded print (0 none).
    PF_BOUNDED_PROPERTY(double, fade, Fade, 0.0, 1.0, 0.0, processor()->setColorGradientFade(kFadeScale * fade()))
    // How far the vignette reaches in from the corners (0 barely, 1 half-way to the centre).
    PF_BOUNDED_PROPERTY(double, vignetteSpread, VignetteSpread, 0.0, 1.0, 0.5,
                        processor()->setVignetteSpread(kVignetteSpreadScale * vignetteSpread()))
    // Shape of the vignette, from round (0) to nearly the image's rectangle (1).
    PF_BOUNDED_PROPERTY(double, vignetteCorner, VignetteCorner, 0.0, 1.0, 0.0, applyVignetteCorner(vignetteCorner()))
    QV_FORWARDED_BOUNDED_PROPERTY(vignetteTransition, VignetteTransition)
    // Darkens (up) or lightens (down) the edges.
    PF_BOUNDED_PROPERTY(double, vignetteIntensity, VignetteIntensity, -1.0, 1.0, 0.0,
                        processor()->setVignetteIntensity(-vignetteIntensity()))
    // The frame's name, declared below, is stored here.
    MV_STORED_KEY(frameTextureName)
    // Moves the frame's border inwards (up) or outwards (down).
    PF_BOUNDED_PROPERTY(double, frameWidth, FrameWidth, -1.0, 1.0, 0.0, processor()->setFrameWidth(frameWidth()))

    QVBWProcessorColorFilter colorFilter() const { return colorFilter_; }
    void setColorFilter(QVBWProcessorColorFilter colorFilter);
    QVBWProcessorColorFilter defaultColorFilter() const { return QVBWProcessorColorFilter(QVBWProcessorColorFilterGray); }
    // The filter colour of the current filter; the setter pushes the effective filter to the engine.
    MVVector3 colorFilterColor() const { return colorFilterColor_; }
    void setColorFilterColor(MVVector3 color);
    // D + (n - D) w with n the filter colour normalised to sum 1 and w the intensity's weight.
    void updateInternalColorFilter();

    const std::optional<std::string>& frameTextureName() const { return frameTextureName_; }
    // A name whose image cannot be used is refused (logged) and the previous frame stays.
    void setFrameTextureName(std::optional<std::string> name);
    std::optional<std::string> defaultFrameTextureName() const { return std::nullopt; }

    // The mid colour of the tint ramp for a hue: HSV (hue, 1, 0.6).
    static MVVector3 hueToRGB(double hue);
    // Black at 0, `midPoint` at 0.5, white at 1.
    static std::shared_ptr<MVColorGradient> colorGradientTextureWithMidPoint(MVVector3 midPoint);
    std::string presentableHue() const;

    const MVKeySet& adjustablePresetPropertyKeys() const override;
    QVPresetRenderingClass presetRenderingClass() const override;

    static constexpr double kHueIntensityScale = 0.25;
    static constexpr double kFadeScale = 0.5;
    static constexpr double kVignetteSpreadScale = 100;

private:
    void applyHue();

    QVBWProcessorColorFilter colorFilter_;
    MVVector3 colorFilterColor_;
    std::optional<std::string> frameTextureName_;

    static void describe(pf::ClassDescription<QVBWProcessor>& d);
};
