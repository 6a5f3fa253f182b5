/*
 * Binds one pass's textures and turns their sizes into the uniforms its two shaders read, all of
 * it at construction.
 */
#include "MVEngine/processors/filters/MVEAWRedBlackProcessor.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVRedBlackEAWProcessorFsh.h"
#include "MVEngine/processors/filters/MVRedBlackEAWProcessorVsh.h"

MVEAWRedBlackProcessor::MVEAWRedBlackProcessor(std::shared_ptr<MVTexture> original, std::shared_ptr<MVTexture> input,
                                               std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVRedBlackEAWProcessorVsh::source(), MVRedBlackEAWProcessorFsh::source(),
                              std::move(original), {{MVRedBlackEAWProcessorFsh::currentLevelTexture(), input}},
                              output) {
    // Held as doubles so that the divisions below keep their fractions: with integer sizes, 1 /
    // 512 would be 0.
    const cv::Size2d in = input->size(), out = output->size();
    auto vector = [](double x, double y) { return valueWithMVVector2({static_cast<float>(x), static_cast<float>(y)}); };
    setObjectForKeyedSubscript(vector(1 / in.width, 1 / in.height), MVRedBlackEAWProcessorVsh::texelOffset());
    setObjectForKeyedSubscript(vector(in.width, in.height), MVRedBlackEAWProcessorFsh::inputTextureSize());
    setObjectForKeyedSubscript(vector(out.width, out.height), MVRedBlackEAWProcessorFsh::outputTextureSize());
    const bool sameSize = in == out;
    // Going from a 4-wide input to an 8-wide output gives 8 / (2 · 4) = 1, and from 5 to 9 gives
    // 0.9. At equal sizes the formula would give 0.5, hence the separate case.
    setObjectForKeyedSubscript(
        sameSize ? vector(1, 1) : vector(out.width / (2 * in.width), out.height / (2 * in.height)),
        MVRedBlackEAWProcessorVsh::texelScaling());
    setObjectForKeyedSubscript(pf::Value(sameSize), MVRedBlackEAWProcessorFsh::sameSize());
}
