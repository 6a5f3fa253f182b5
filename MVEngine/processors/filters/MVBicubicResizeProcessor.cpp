/*
 * Draws the input onto the output in one pass through the bicubic fragment shader, with the tap
 * spacing fixed at construction and the input's filtering switched for the length of each draw.
 */
#include "MVEngine/processors/filters/MVBicubicResizeProcessor.h"

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVBicubicResizeFsh.h"
#include "MVEngine/processors/framework/MVNextIterationPlacement.h"
#include "MVKit/MVVector.h"

MVBicubicResizeProcessor::MVBicubicResizeProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVBicubicResizeFsh::source(), std::move(input),
                              std::move(output)) {
    // The argument was moved into the base, so the size comes from the accessor. A 2000 x 1000
    // input gives a step of (0.0005, 0.001).
    const cv::Size2d size = inputTexture()->size();
    const MVVector2 step{static_cast<float>(1 / size.width), static_cast<float>(1 / size.height)};
    setObjectForKeyedSubscript(valueWithMVVector2(step), MVBicubicResizeFsh::texelStep());
}

void MVBicubicResizeProcessor::drawWithPlacement(const std::shared_ptr<MVNextIterationPlacement>& placement) {
    const std::shared_ptr<MVTexture>& source = placement->sourceTexture();
    // The draw has to run inside this block, because the nearest filters last only until it
    // returns.
    source->executeAndPreserveParameters([&] {
        source->setMinFilterInterpolation(MVTextureInterpolationNearest);
        source->setMagFilterInterpolation(MVTextureInterpolationNearest);
        MVOneShotImageProcessor::drawWithPlacement(placement);
    });
}
