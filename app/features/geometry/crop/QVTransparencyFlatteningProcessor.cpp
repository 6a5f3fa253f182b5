/*
 * Composites a picture over one opaque colour in either of two ways. The ordinary pass reads the
 * input texture and mixes in the shader; the framebuffer pass has the shader give the colour alone
 * and lets GPU blending put it under what is already drawn. A shader flag selects between them and
 * is off except during the framebuffer pass.
 */
#include "app/features/geometry/crop/QVTransparencyFlatteningProcessor.h"

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include <GLES3/gl3.h>

#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"

namespace {

std::shared_ptr<MVTexture> checkedFlatteningInput(std::shared_ptr<MVTexture> input,
                                                  const std::shared_ptr<MVTexture>& output) {
    // Called while the base class's arguments are built, so unsuitable textures are reported
    // before the base receives them.
    MVParameterAssert(input, "input");
    MVParameterAssert(output, "output");
    MVParameterAssert(input->pixelFormat().components() == MVGLPixelComponentsRGBA,
                      "input.pixelFormat.components == MVGLPixelComponentsRGBA");
    MVParameterAssert(output->pixelFormat().components() == MVGLPixelComponentsRGBA,
                      "output.pixelFormat.components == MVGLPixelComponentsRGBA");
    return input;
}

} // namespace

QVTransparencyFlatteningProcessor::QVTransparencyFlatteningProcessor(std::shared_ptr<MVTexture> input,
                                                                     std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), QVTransparencyFlatteningProcessorFsh::source(),
                              checkedFlatteningInput(input, output), output) {
    inplace_ = input == output;
    // The members' initial values do not reach the shader by themselves; these setters pass them
    // on.
    setColor(defaultColor());
    setPremultipliedInput(false);
    setObjectForKeyedSubscript(pf::Value(false), "colorUnderFramebuffer");
}

void QVTransparencyFlatteningProcessor::setPremultipliedInput(bool premultipliedInput) {
    premultipliedInput_ = premultipliedInput;
    setObjectForKeyedSubscript(pf::Value(premultipliedInput), "premultipliedInput");
}

void QVTransparencyFlatteningProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    const MVRenderState previous = drawer()->renderState();
    setObjectForKeyedSubscript(pf::Value(true), "colorUnderFramebuffer");
    // Destination over an opaque source: colour where the target is transparent, alpha 1.
    drawer()->setRenderState(MVRenderState::blending({GL_ONE_MINUS_DST_ALPHA, GL_ONE, GL_ONE, GL_ZERO},
                                                     {GL_FUNC_ADD, GL_FUNC_ADD}));
    auto restore = [&] {
        drawer()->setRenderState(previous);
        setObjectForKeyedSubscript(pf::Value(false), "colorUnderFramebuffer");
    };
    try {
        MVOneShotImageProcessor::processToFramebufferWithSize(size, outputRect);
    } catch (...) {  // restores the state it changed, then passes the exception on
        // Left in place, the blending and the flag would carry over into the next ordinary pass.
        restore();
        throw;
    }
    restore();
}
