#include "MVEngine/processors/filters/MVSmoothPyramidProcessor.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVPyramidProcessorVsh.h"
#include "MVEngine/processors/filters/MVSmoothPyramidFsh.h"

MVSmoothPyramidProcessor::MVSmoothPyramidProcessor(std::shared_ptr<MVTexture> input, Textures outputs)
    : MVPyramidProcessor(MVPyramidProcessorVsh::source(), MVSmoothPyramidFsh::source(), std::move(input),
                         std::move(outputs)) {
    cv::Size2d size = inputTexture()->size();
    MVVector2 step{static_cast<float>(1 / size.width), static_cast<float>(1 / size.height)};
    setObjectForKeyedSubscript(valueWithMVVector2(step), MVSmoothPyramidFsh::texelStep());
}
