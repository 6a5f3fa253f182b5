/*
 * Prepares a single edge pass: the output is checked while the base's arguments are formed, and
 * the two uniforms that depend on the textures are then written once.
 */
#include "MVEngine/processors/masks/MVEdgeMaskSubprocessor.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/masks/MVEdgesMaskFsh.h"
#include "MVEngine/processors/masks/MVEdgesMaskVsh.h"
#include "MVKit/MVAssert.h"

void MVVerifyEdgesMaskOutput(const std::shared_ptr<MVTexture>& output) {
    MVParameterAssert(output, "Given output texture cannot be nil");
    MVParameterAssert(output->components() == MVGLPixelComponentsR || output->components() == MVGLPixelComponentsRGBA,
                      "Output texture must have one or four channels, got: %s",
                      MVGLPixelFormatName(output->pixelFormat()).c_str());
}

namespace {

// Returns its argument so that the check can sit in the initialiser list and run before the base
// receives the output.
const std::shared_ptr<MVTexture>& verifiedOutput(const std::shared_ptr<MVTexture>& output) {
    MVVerifyEdgesMaskOutput(output);
    return output;
}

}  // namespace

MVEdgeMaskSubprocessor::MVEdgeMaskSubprocessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVEdgesMaskVsh::source(), MVEdgesMaskFsh::source(), std::move(input),
                              verifiedOutput(output)) {
    const cv::Size2d size = inputSize();
    // The step is one input texel in normalised coordinates: an input of 200 by 100 gives (0.005,
    // 0.01).
    setObjectForKeyedSubscript(
        valueWithMVVector2({static_cast<float>(1.0 / size.width), static_cast<float>(1.0 / size.height)}),
        MVEdgesMaskVsh::texelOffset());
    // The check above left only one or four channels, so anything but one channel means mode 1.
    const std::uint64_t mode = outputTexture()->components() == MVGLPixelComponentsR ? 0 : 1;
    setObjectForKeyedSubscript(pf::Value(mode), MVEdgesMaskFsh::edgesMode());
}
