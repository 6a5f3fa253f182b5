#pragma once

#include <memory>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"

// Fills its output with grey multiscale noise, opaque: five scales of smooth random values, the
// coarsest with 4 × density cells across the output's height, square in pixels. The same seed and
// density give the same texture; the program never reads the output (MVGeneratorSourceTexture).
class MVMultiscaleNoiseProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVMultiscaleNoiseProcessor, MVOneShotImageProcessor)

public:
    explicit MVMultiscaleNoiseProcessor(std::shared_ptr<MVTexture> output);

    MV_PROPERTY_WITH_REACTION(double, seed, Seed, writeUniform("seed", seed()))
    MV_PROPERTY_WITH_REACTION(double, density, Density, writeUniform("density", density()))

private:
    void writeUniform(const char* name, double value);
};
