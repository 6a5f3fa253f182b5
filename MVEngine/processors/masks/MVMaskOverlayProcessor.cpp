/*
 * Builds the pass that tints the mask over the image and keeps the program's colour in step with
 * the property.
 */
#include "MVEngine/processors/masks/MVMaskOverlayProcessor.h"

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/masks/MVMaskOverlayFsh.h"

MVMaskOverlayProcessor::MVMaskOverlayProcessor(std::shared_ptr<MVTexture> image, std::shared_ptr<MVTexture> mask,
                                               std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVMaskOverlayFsh::source(), image,
                              {{MVMaskOverlayFsh::maskTexture(), mask}}, output),
      image_(image),
      inputOnFramebuffer_(image == output) {
    // Goes through the setter because that is what writes the uniform; the stored default alone
    // would not reach the program.
    setMaskColor(defaultMaskColor());
}

void MVMaskOverlayProcessor::setMaskColor(MVVector4 maskColor) {
    changeValue("maskColor", [&] {
        // The range check comes before the uniform is written.
        _verifyAndSetMaskColor(maskColor);
        setObjectForKeyedSubscript(valueWithMVVector4(maskColor), MVMaskOverlayFsh::maskColor());
    });
}
