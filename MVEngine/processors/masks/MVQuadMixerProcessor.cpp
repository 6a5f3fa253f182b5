#include "MVEngine/processors/masks/MVQuadMixerProcessor.h"

#include "MVEngine/drawers/MVQuadDrawer.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVProgramFactory.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/masks/MVMixerFsh.h"
#include "MVEngine/processors/masks/MVMixerVsh.h"
#include "MVEngine/processors/framework/MVPassSourceTexture.h"
#include "MVKit/MVAssert.h"

MVQuadMixerProcessor::Sources MVQuadMixerProcessor::sampledSources(const std::shared_ptr<MVTexture>& back,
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
    return {MVPassSourceTexture(back, output), MVPassSourceTexture(front, output), MVPassSourceTexture(mask, output)};
}

MVQuadMixerProcessor::MVQuadMixerProcessor(std::shared_ptr<MVTexture> back, std::shared_ptr<MVTexture> front,
                                           std::shared_ptr<MVTexture> mask, std::shared_ptr<MVTexture> output,
                                           std::uint64_t maskMode)
    : MVQuadMixerProcessor(sampledSources(back, front, mask, output, maskMode), back, front, mask, output, maskMode) {}

MVQuadMixerProcessor::MVQuadMixerProcessor(const Sources& sampled, std::shared_ptr<MVTexture> back,
                                           std::shared_ptr<MVTexture> front, std::shared_ptr<MVTexture> mask,
                                           std::shared_ptr<MVTexture> output, std::uint64_t maskMode)
    : MVOneShotImageProcessor(
          MVQuadDrawer::drawerWithProgram(
              MVGPUImageProcessor::programFactory()->programWithSources(MVMixerVsh::source(), MVMixerFsh::source()),
              sampled.front),
          sampled.back, {{MVMixerFsh::maskTexture(), sampled.mask}, {MVMixerFsh::frontTexture(), sampled.front}},
          output),
      maskMode_(maskMode),
      useLastFragColor_(back == output) {
    auto keepCopy = [&](const std::shared_ptr<MVTexture>& original, const std::shared_ptr<MVTexture>& copy) {
        if (original != copy) copies_.emplace_back(original, copy);
    };
    keepCopy(back, sampled.back);
    keepCopy(front, sampled.front);
    keepCopy(mask, sampled.mask);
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

void MVQuadMixerProcessor::preprocess() {
    for (const auto& [original, copy] : copies_) original->cloneTo(copy);
}
