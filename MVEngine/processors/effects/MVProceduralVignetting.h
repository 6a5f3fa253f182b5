#pragma once

#include <memory>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVVector.h"

// Renders a vignette mask into its output: a weight from 0 (untouched, in the middle) to 1 (full
// vignette, towards the corners) in the red channel (and green and blue), with optional noise
// added. Its users scale and apply the weight themselves.
//
// The shape is a superellipse whose exponent is `corner` (2 round, 16 nearly a rectangle with
// rounded corners), measured in half the output's shorter side along both axes and stretched
// along the longer axis, so that it keeps the same margin to every edge of an oblong output; its
// distance is 1 at the middle of each edge. `spread` moves the middle of the soft edge from the
// corners (0: almost nothing is covered) to half-way between centre and edges (100), and
// `transition` widens the soft edge from 0.6 half-shorter-sides (a lens's fall-off; never a hard
// edge) to nearly the whole image.
// Noise is the noise texture (stretched over the output) less its neutral grey 128, its channels
// weighted by the mixer and scaled by the amplitude in percent of the full weight.
//
// The pass computes everything from its uniforms and the noise: its source texture is a pixel of
// its own, never the output (MVGeneratorSourceTexture).
class MVProceduralVignetting : public MVOneShotImageProcessor {
    PF_CLASS(MVProceduralVignetting, MVOneShotImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS(kMVDeclaredKeys)
    MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL

public:
    // Any colour format; the users render into a one-byte red texture.
    explicit MVProceduralVignetting(std::shared_ptr<MVTexture> output);

    // Superellipse exponent of the shape: 2 round, 16 nearly a rounded rectangle.
    PF_BOUNDED_PROPERTY(double, corner, Corner, 2.0, 16.0, 2.0, writeCorner())
    // Where the soft edge lies: 0 at the corners, 100 half-way between centre and edges.
    PF_BOUNDED_PROPERTY(double, spread, Spread, 0.0, 100.0, 100.0, writeSpread())
    // Width of the soft edge: 0 a lens's fall-off, 1 nearly the whole image.
    PF_BOUNDED_PROPERTY(double, transition, Transition, 0.0, 1.0, 0.0, writeTransition())
    // None installs a new neutral noise texture.
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(std::shared_ptr<MVTexture>, noise, Noise, createNeutralNoise(),
                                          installNoise())
    // Stored divided by the sum of its components, so the getter returns the normalised mixer.
    // A mixer summing to 0 has no normalised form and is stored as given (it weighs a difference
    // of channels); one whose normalised form leaves the range is refused, because the input
    // model could then not be set back.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(MVVector3, noiseChannelMixer, NoiseChannelMixer, (MVVector3{-1, -1, -1}),
                                      (MVVector3{1, 1, 1}), (MVVector3{1, 0, 0}))
    // Strength of the noise in percent of the full weight.
    PF_BOUNDED_PROPERTY(double, noiseAmplitude, NoiseAmplitude, 0.0, 100.0, 0.0, writeNoiseAmplitude())

    // Width over height of the mask.
    double aspectRatio() const;
    // A new 1 × 1 RGBA texture of (128, 128, 128, 255): noise that adds nothing.
    static std::shared_ptr<MVTexture> createNeutralNoise();
    // (1 - h / w, 0) for a wide size, (0, 1 - w / h) otherwise; written to "distanceShift".
    void precomputeDistanceShift(cv::Size2d size);
    static MVVector2 distanceShiftForSize(cv::Size2d size);

private:
    void writeSpread();
    void writeCorner();
    void writeTransition();
    void writeNoiseAmplitude();
    void installNoise();
};
