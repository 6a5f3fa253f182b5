#pragma once

#include <memory>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"

// Fills its output with grey fractional Brownian noise, opaque, its contrast around mid-grey scaled
// by the amplitude. Each processor draws its seed uniforms from the process's drand48 sequence
// when made (the seed properties stay 0 until set); the same uniform values give the same texture.
// The program never reads the output (MVGeneratorSourceTexture).
class MVFractionalNoise : public MVOneShotImageProcessor {
    PF_CLASS(MVFractionalNoise, MVOneShotImageProcessor)

public:
    explicit MVFractionalNoise(std::shared_ptr<MVTexture> output);

    double amplitude() const { return amplitude_; }
    // At least 0; a negative value or NaN fails a parameter assertion and changes nothing.
    void setAmplitude(double amplitude);

    MV_PROPERTY_WITH_REACTION(double, horizontalSeed, HorizontalSeed, writeUniform("horizontalSeed", horizontalSeed()))
    MV_PROPERTY_WITH_REACTION(double, verticalSeed, VerticalSeed, writeUniform("verticalSeed", verticalSeed()))
    MV_PROPERTY_WITH_REACTION(double, velocitySeed, VelocitySeed, writeUniform("velocitySeed", velocitySeed()))

    // Three numbers from drand48 into the seed uniforms, horizontal, vertical, velocity; the seed
    // properties keep their values.
    void updateSeeds();

private:
    void writeUniform(const char* name, double value);

    double amplitude_ = 0;
    PF_DETAIL_MEMBER(amplitude) { d.property("amplitude", &pfSelf::amplitude, &pfSelf::setAmplitude); }
};
