/*
 * Sets up one lifting pass that reads the original as its source and the partly rebuilt level as a
 * second texture. The sizes the shaders need are taken from that level once, at construction.
 */
#include "MVEngine/processors/filters/MVEAWBlueYellowProcessor.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVBlueYellowEAWProcessorFsh.h"
#include "MVEngine/processors/filters/MVBlueYellowEAWProcessorVsh.h"

MVEAWBlueYellowProcessor::MVEAWBlueYellowProcessor(std::shared_ptr<MVTexture> original,
                                                   std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVBlueYellowEAWProcessorVsh::source(), MVBlueYellowEAWProcessorFsh::source(),
                              std::move(original), {{MVBlueYellowEAWProcessorFsh::currentLevelTexture(), input}},
                              std::move(output)) {
    // The input was only copied above, so it is still usable here. A 512 x 256 level gives an
    // offset of (1/512, 1/256).
    const cv::Size2d size = input->size();
    setObjectForKeyedSubscript(
        valueWithMVVector2({static_cast<float>(1 / size.width), static_cast<float>(1 / size.height)}),
        MVBlueYellowEAWProcessorVsh::texelOffset());
    setObjectForKeyedSubscript(valueWithMVVector2({static_cast<float>(size.width), static_cast<float>(size.height)}),
                               MVBlueYellowEAWProcessorFsh::textureSize());
}
