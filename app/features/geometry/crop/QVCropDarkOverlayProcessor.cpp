/*
 * Darkens the picture outside a crop rectangle in one shader pass. The crop rectangle, the outside
 * colour and the blending flag each reach the shader as a uniform when their setter runs, so
 * process() only has to choose the blending mode. When input and output are the same texture,
 * process() turns blending on for that pass and then puts the earlier mode back.
 */
#include "app/features/geometry/crop/QVCropDarkOverlayProcessor.h"

#include <algorithm>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"

QVCropDarkOverlayProcessor::QVCropDarkOverlayProcessor(std::shared_ptr<MVTexture> input,
                                                       std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), QVCropDarkOverlayProcessorFsh::source(), input,
                              output) {
    const cv::Size2d size = inputSize();
    setCropRectangle(MVRect{0, 0, size.width, size.height});
    setOutsideColor(defaultOutsideColor());
    inputOnFramebuffer_ = true;  // so that the setter below writes the uniform and the blend
    setInputOnFramebuffer(false);
}

// Taking the minimum and maximum of both edges lets a negative width or height through. Over a 100
// by 100 input, x 30, y 40, width -20 and height 10 become (0.1, 0.4, 0.3, 0.5). The input size
// must not be zero, since it is the divisor.
MVVector4 QVCropDarkOverlayProcessor::normalizedCropRectangle(const MVRect& rect, cv::Size2d size) {
    return MVVector4{static_cast<float>(std::min(rect.x, rect.x + rect.width) / size.width),
                     static_cast<float>(std::min(rect.y, rect.y + rect.height) / size.height),
                     static_cast<float>(std::max(rect.x, rect.x + rect.width) / size.width),
                     static_cast<float>(std::max(rect.y, rect.y + rect.height) / size.height)};
}

void QVCropDarkOverlayProcessor::setCropRectangle(const MVRect& rect) {
    cropRectangle_ = rect;
    setObjectForKeyedSubscript(valueWithMVVector4(normalizedCropRectangle(rect, inputSize())), "cropRectangle");
}

void QVCropDarkOverlayProcessor::setOutsideOpacity(double opacity) {
    MVVector4 color = outsideColor();
    color.w = static_cast<float>(opacity);
    setOutsideColor(color);
}

// The uniform and the render state must change together, which is why the flag has no other route
// to the drawer.
void QVCropDarkOverlayProcessor::setInputOnFramebuffer(bool inputOnFramebuffer) {
    if (inputOnFramebuffer == inputOnFramebuffer_) return;
    inputOnFramebuffer_ = inputOnFramebuffer;
    setObjectForKeyedSubscript(pf::Value(inputOnFramebuffer), "inputOnFramebuffer");
    // The cover goes over what the target holds; otherwise the pass writes the whole result.
    drawer()->setRenderState(inputOnFramebuffer ? MVRenderState::sourceOver() : MVRenderState::replace());
}

void QVCropDarkOverlayProcessor::process() {
    if (inputTexture() != outputTexture()) return MVOneShotImageProcessor::process();
    // A caller may already have switched the flag on; restoring the saved value rather than false
    // keeps that choice.
    const bool previous = inputOnFramebuffer_;
    setInputOnFramebuffer(true);
    try {
        MVOneShotImageProcessor::process();
    } catch (...) {  // restores the state it changed, then passes the exception on
        setInputOnFramebuffer(previous);
        throw;
    }
    setInputOnFramebuffer(previous);
}
