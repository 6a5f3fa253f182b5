#include "app/features/geometry/crop/QVTransparencyFlatteningProcessor.h"

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"

namespace {

std::shared_ptr<MVTexture> checkedFlatteningInput(std::shared_ptr<MVTexture> input,
                                                  const std::shared_ptr<MVTexture>& output) {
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
    setColor(defaultColor());
    setPremultipliedInput(false);
}

void QVTransparencyFlatteningProcessor::setPremultipliedInput(bool premultipliedInput) {
    premultipliedInput_ = premultipliedInput;
    setObjectForKeyedSubscript(pf::Value(premultipliedInput), "premultipliedInput");
}
