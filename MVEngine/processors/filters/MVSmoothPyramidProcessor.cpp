#include "MVEngine/processors/filters/MVSmoothPyramidProcessor.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVPyramidProcessorVsh.h"
#include "MVEngine/processors/filters/MVSmoothPyramidFsh.h"

MVSmoothPyramidProcessor::MVSmoothPyramidProcessor(std::shared_ptr<MVTexture> input, Textures outputs)
    : MVPyramidProcessor(MVPyramidProcessorVsh::source(), MVSmoothPyramidFsh::source(), std::move(input),
                         std::move(outputs)) {
    // The taps stay one input texel apart at every level, as the pyramid's users expect. In a
    // halving pyramid, level k is drawn from level k - 1 with taps only 2^-(k-1) of that level's
    // texels apart: from the second level down the smoothing no longer covers the texels a level
    // skips, and fine detail aliases (moire) at deep levels.
    cv::Size2d size = inputTexture()->size();
    MVVector2 step{static_cast<float>(1 / size.width), static_cast<float>(1 / size.height)};
    setObjectForKeyedSubscript(valueWithMVVector2(step), MVSmoothPyramidFsh::texelStep());
}
