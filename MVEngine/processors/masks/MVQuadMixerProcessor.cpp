#include "MVEngine/processors/masks/MVQuadMixerProcessor.h"

#include "MVEngine/drawers/MVQuadDrawer.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVProgramFactory.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/masks/MVMixerFsh.h"
#include "MVEngine/processors/masks/MVMixerVsh.h"
#include "MVKit/MVAssert.h"

const std::shared_ptr<MVTexture>& MVQuadMixerProcessor::verifiedBack(const std::shared_ptr<MVTexture>& back,
                                                                     const std::shared_ptr<MVTexture>& front,
                                                                     const std::shared_ptr<MVTexture>& mask,
                                                                     const std::shared_ptr<MVTexture>& output,
                                                                     std::uint64_t maskMode) {
    MVParameterAssert(back && front && mask && output, "Mixer textures cannot be nil");
    MVParameterAssert(maskMode != MVMixerMaskModeFront || front->size() == mask->size(),
                      "Front size (%g, %g) must equal mask size (%g, %g)", front->size().width, front->size().height,
                      mask->size().width, mask->size().height);
    MVParameterAssert(maskMode != MVMixerMaskModeBack || back->size() == mask->size(),
                      "Back size (%g, %g) must equal mask size (%g, %g)", back->size().width, back->size().height,
                      mask->size().width, mask->size().height);
    return back;
}

MVQuadMixerProcessor::MVQuadMixerProcessor(std::shared_ptr<MVTexture> back, std::shared_ptr<MVTexture> front,
                                           std::shared_ptr<MVTexture> mask, std::shared_ptr<MVTexture> output,
                                           std::uint64_t maskMode)
    : MVOneShotImageProcessor(MVQuadDrawer::drawerWithProgram(MVGPUImageProcessor::programFactory()->programWithSources(
                                                                  MVMixerVsh::source(), MVMixerFsh::source()),
                                                              verifiedBack(back, front, mask, output, maskMode)),
                              back, {{MVMixerFsh::maskTexture(), mask}, {MVMixerFsh::frontTexture(), front}}, output),
      maskMode_(maskMode),
      useLastFragColor_(back == output) {
    setMaskMatrix(glm::mat3(1.0f));
    resetInputModel();
}

void MVQuadMixerProcessor::writeBlendMode() {
    setObjectForKeyedSubscript(pf::Value(blendMode()), MVMixerFsh::blendMode());
}

void MVQuadMixerProcessor::setFrontOpacity(double frontOpacity) {
    changeValue("frontOpacity", [&] {
        _verifyAndSetFrontOpacity(frontOpacity);
        setObjectForKeyedSubscript(pf::Value(frontOpacity), MVMixerFsh::opacity());
    });
}

void MVQuadMixerProcessor::updateFrontMatrix() {
    const cv::Size2d size = outputSize();
    const glm::mat3 matrix = MVInverseQuadTransformWithScaling(frontQuad().get(), size.width, size.height);
    setFrontMatrix(matrix);
    if (maskMode_ == MVMixerMaskModeFront) setMaskMatrix(matrix);
}

void MVQuadMixerProcessor::setFrontMatrix(const glm::mat3& matrix) {
    frontMatrix_ = matrix;
    setObjectForKeyedSubscript(valueWithGLKMatrix3(matrix), MVMixerVsh::frontMatrix());
}

void MVQuadMixerProcessor::setMaskMatrix(const glm::mat3& matrix) {
    maskMatrix_ = matrix;
    setObjectForKeyedSubscript(valueWithGLKMatrix3(matrix), MVMixerVsh::maskMatrix());
}
