/*
 * Binds a one-shot noise pass to its output and hands the numbers it depends on to the program as
 * uniforms.
 */
#include "MVEngine/processors/filters/MVMultiscaleNoiseProcessor.h"

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/processors/framework/MVGeneratorSourceTexture.h"
#include "MVEngine/processors/filters/MVMultiscaleNoiseFsh.h"

MVMultiscaleNoiseProcessor::MVMultiscaleNoiseProcessor(std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVMultiscaleNoiseFsh::source(),
                              MVGeneratorSourceTexture(), {}, std::move(output)) {
    setSeed(0);
    setDensity(2.0);
    const cv::Size2d size = outputSize();
    // Written only here, from the output's aspect ratio: an output of 200 × 100 gives 2.
    writeUniform(MVMultiscaleNoiseFsh::directionality(), size.width / size.height);
}

void MVMultiscaleNoiseProcessor::writeUniform(const char* name, double value) {
    setObjectForKeyedSubscript(pf::Value(value), name);
}
