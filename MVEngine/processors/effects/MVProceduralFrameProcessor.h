#pragma once

#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVVector.h"

// How the grain texture covers the image.
enum : std::uint32_t {
    // Stretched once over the image.
    MVProceduralFrameNoiseMappingScale = 0,
    // Repeated at its own pixel size; the noise must tile (power-of-two sides, repeat wrapping).
    MVProceduralFrameNoiseMappingTile = 1,
};

// A procedural frame drawn over the image already in its output: a band along the border whose
// width and soft spread are parameters (percent of half the shorter side), with rounded corners,
// a flat colour and grain from a noise texture. The caller puts the photo into the output first.
// The pass reads a copy of the output taken just before it, never the texture it draws into.
class MVProceduralFrameProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVProceduralFrameProcessor, MVOneShotImageProcessor)

public:
    static constexpr unsigned kRepeatWrap = 0x2901;  // GL_REPEAT

    explicit MVProceduralFrameProcessor(std::shared_ptr<MVTexture> output);

    // Thickness of the solid band, in percent of half the shorter side.
    PF_BOUNDED_PROPERTY(double, width, Width, 0.0, 25.0, 0.0, updateEdges())
    // Width of the soft band inside the solid one, in the same unit.
    PF_BOUNDED_PROPERTY(double, spread, Spread, 0.0, 50.0, 0.0, updateEdges())
    // Roundness of the frame's inner corners (0 square).
    PF_BOUNDED_PROPERTY(double, corner, Corner, 0.0, 32.0, 0.0, writeUniform("corner", pf::Value(corner())))
    // Colour of the frame.
    PF_BOUNDED_PROPERTY(MVVector3, color, Color, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}), (MVVector3{1, 1, 1}),
                        writeUniform("color", valueWithMVVector3(color())))
    // Stored divided by the sum of its components. A mixer summing to 0 has no normalised form and
    // is stored as given; one whose normalised form leaves the range is refused.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(MVVector3, noiseChannelMixer, NoiseChannelMixer, (MVVector3{-1, -1, -1}),
                                      (MVVector3{1, 1, 1}), (MVVector3{1, 0, 0}))
    // Strength of the noise in the frame, in percent of full coverage.
    PF_BOUNDED_PROPERTY(double, noiseAmplitude, NoiseAmplitude, 0.0, 100.0, 0.0,
                        writeUniform("noiseAmplitude", pf::Value(noiseAmplitude())))
    // Shifts the noise texture over the frame, in fractions of the texture.
    PF_BOUNDED_PROPERTY(double, noiseCoordinatesOffset, NoiseCoordinatesOffset, 0.0, 1.0, 0.0, writeGrainOffset())

    // Refused (parameter assertion) unless isValidNoiseTexture().
    const std::shared_ptr<MVTexture>& noise() const { return noise_; }
    void setNoise(std::shared_ptr<MVTexture> noise);
    bool isValidNoiseTexture(const std::shared_ptr<MVTexture>& noise) const;
    // Sets the grain scaling for the noise current now; set the noise first in tile mode.
    std::uint32_t noiseMapping() const { return noiseMapping_; }
    void setNoiseMapping(std::uint32_t mapping);

    // A new 1 x 1 RGBA texture of (128, 128, 128, 255): grain that adds nothing.
    static std::shared_ptr<MVTexture> createNeutralNoise();
    // (1 - h / w, 0) for a wide size, (0, 1 - w / h) otherwise; written to "distanceShift".
    void precomputeDistanceShift(cv::Size2d size);
    static MVVector2 distanceShiftForSize(cv::Size2d size);
    // |(width / 100 - 0.5) x 2| and |((width + spread) / 100 - 0.5) x 2|.
    void updateEdges();
    void setDefaultValues();

    // Copies the output into the texture the pass reads.
    void preprocess() override;
    const std::shared_ptr<MVTexture>& sourceCopy() const { return sourceCopy_; }

private:
    MVProceduralFrameProcessor(std::shared_ptr<MVTexture> output, std::shared_ptr<MVTexture> copy);
    void writeUniform(const char* name, const pf::Value& value) { setObjectForKeyedSubscript(value, name); }
    void writeGrainOffset();

    std::shared_ptr<MVTexture> noise_;
    std::shared_ptr<MVTexture> sourceCopy_;
    std::uint32_t noiseMapping_ = MVProceduralFrameNoiseMappingScale;
};
