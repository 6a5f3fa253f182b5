/*
 * Sets up a single shader pass that marks the edge of a mask: the vertex shader gets the distance
 * to the neighbouring texels, the fragment shader the threshold. Both uniforms are written during
 * construction, after the base class knows the input's size.
 */
#include "MVEngine/processors/retouch/MVPatchBoundaryProcessor.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/retouch/MVPatchBoundaryFsh.h"
#include "MVEngine/processors/retouch/MVPatchBoundaryVsh.h"
#include "MVKit/MVAssert.h"

namespace {

// Runs while the base constructor's arguments are formed, so a missing texture is caught before
// the base uses it.
std::shared_ptr<MVTexture> checked(std::shared_ptr<MVTexture> texture) {
    MVParameterAssert(texture);
    return texture;
}

}  // namespace

MVPatchBoundaryProcessor::MVPatchBoundaryProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVPatchBoundaryVsh::source(), MVPatchBoundaryFsh::source(), checked(std::move(input)),
                              checked(std::move(output))) {
    const cv::Size2d size = inputSize();
    // A 200 x 100 input gives (0.005, 0.01).
    setTexelOffset({static_cast<float>(1.0 / size.width), static_cast<float>(1.0 / size.height)});
    setThreshold(defaultThreshold());
}

void MVPatchBoundaryProcessor::setTexelOffset(MVVector2 offset) {
    texelOffset_ = offset;
    setObjectForKeyedSubscript(valueWithMVVector2(offset), MVPatchBoundaryVsh::texelOffset());
}

void MVPatchBoundaryProcessor::writeThreshold() {
    setObjectForKeyedSubscript(pf::Value(threshold()), MVPatchBoundaryFsh::threshold());
}
