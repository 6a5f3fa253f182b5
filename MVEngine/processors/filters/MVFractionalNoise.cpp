/*
 * Sets up a one-pass noise shader and feeds it an amplitude and three seeds as uniforms, first at
 * construction and again when the amplitude is set or new seeds are drawn.
 */
#include "MVEngine/processors/filters/MVFractionalNoise.h"

#include <cstdlib>

#include "MVEngine/processors/filters/MVFractionalNoiseFsh.h"
#include "MVEngine/processors/filters/MVFractionalNoiseVsh.h"
#include "MVEngine/processors/framework/MVGeneratorSourceTexture.h"
#include "MVKit/MVAssert.h"

MVFractionalNoise::MVFractionalNoise(std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVFractionalNoiseVsh::source(), MVFractionalNoiseFsh::source(),
                              MVGeneratorSourceTexture(), {}, std::move(output)) {
    // Goes through the setter because the uniform must be written too; the member alone starts at
    // 0.
    setAmplitude(1.0);
    updateSeeds();
}

void MVFractionalNoise::setAmplitude(double amplitude) {
    MVParameterAssert(amplitude >= 0, "Amplitude should be greater than or equal to 0");
    changeValue("amplitude", [&] {
        amplitude_ = amplitude;
        writeUniform(MVFractionalNoiseFsh::amplitude(), amplitude);
    });
}

void MVFractionalNoise::updateSeeds() {
    // drand48 draws from [0, 1) with state shared by the whole process, so the order of these
    // lines decides which seed gets which draw.
    writeUniform(MVFractionalNoiseFsh::horizontalSeed(), drand48());
    writeUniform(MVFractionalNoiseFsh::verticalSeed(), drand48());
    writeUniform(MVFractionalNoiseFsh::velocitySeed(), drand48());
}

void MVFractionalNoise::writeUniform(const char* name, double value) {
    setObjectForKeyedSubscript(pf::Value(value), name);
}
