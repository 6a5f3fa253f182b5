/*
 * Feeds one frame layer to its shader: checks the layer, binds its textures, sends its uniforms
 * and picks the program variant. Construction sets up a complete default state, so a processor has
 * a valid frame before a caller supplies one. Later frames come in through setImageFrame, which
 * checks before it stores. The variant is chosen anew in preprocess, because it depends on both
 * the stored frame and the current base mask alpha.
 */
#include "app/features/common/frames/QVImageFrameProcessor.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "app/features/common/frames/QVImageFrameFsh.h"

namespace {

// Needs a non-null texture, which QVImageFrame guarantees; its one-pixel defaults count as square.
bool imageFrameTextureIsSquare(const std::shared_ptr<MVTexture>& texture) {
    return texture->size().width == texture->size().height;
}

}  // namespace

QVImageFrameProcessor::QVImageFrameProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                                             const MVProgramFactory& factory)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), QVImageFrameFsh::source(), std::move(input),
                              std::move(output), factory) {
    resetInputModel();
    // Virtual calls made during construction stop at this class, so a subclass's looser mask check
    // is not used here. The default frame passes anyway: type 0 with one-pixel textures. The
    // variant choice dereferences the stored frame, so one must be set from the start.
    setImageFrame(std::make_shared<QVImageFrame>());
    setAspectRatioUniforms();
    writeUniform(QVImageFrameFsh::isTileable(), pf::Value(false));
    writeUniform(QVImageFrameFsh::readColorFromOutput(), pf::Value(readsColorFromOutput()));
}

std::vector<std::string> QVImageFrameProcessor::programDefinesForCurrentFrame() const {
    const unsigned type = std::min(imageFrame_->frameType(), 3u);
    std::vector<std::string> defines = {"QV_FRAME_TYPE_" + std::to_string(type)};
    // The alpha counts as well as the textures: at 0 the base coverage is 0 everywhere, so the
    // variant without base reads draws the same picture.
    if (!imageFrame_->drawsBase() || globalBaseMaskAlpha() == 0) defines.push_back("QV_NO_BASE");
    return defines;
}

void QVImageFrameProcessor::preprocess() {
    MVOneShotImageProcessor::preprocess();
    setProgramDefines(programDefinesForCurrentFrame());
}

void QVImageFrameProcessor::copyParametersOf(const QVImageFrameProcessor& other) {
    setWidthFactor(other.widthFactor());
    setColor(other.color());
    setGlobalBaseMaskAlpha(other.globalBaseMaskAlpha());
    setGlobalFrameMaskAlpha(other.globalFrameMaskAlpha());
}

bool QVImageFrameProcessor::readsColorFromOutput() const {
    return inputTexture() == outputTexture();
}

double QVImageFrameProcessor::repetitionFactorForSize(cv::Size2d size) {
    const double a = size.width / size.height;
    // Longer side over shorter, so orientation does not matter: 1600 x 900 and 900 x 1600 both
    // give r = 1.78, then 3.33, rounded to 3. A 2:1 image gives 4.
    const double r = a > 1 ? a : 1 / a;
    // (r - 2/3) * 3 written as 3r - 2, which is exact where it matters (3:2 gives 2.5, rounded up).
    return std::round(3 * r - 2);
}

void QVImageFrameProcessor::setAspectRatioUniforms() {
    const cv::Size2d size = inputSize();
    aspectRatio_ = size.width / size.height;
    repetitionFactor_ = repetitionFactorForSize(size);
    writeUniform(QVImageFrameFsh::aspectRatio(), pf::Value(aspectRatio_));
    writeUniform(QVImageFrameFsh::repetitionFactor(), pf::Value(repetitionFactor_));
}

void QVImageFrameProcessor::setImageFrame(std::shared_ptr<QVImageFrame> imageFrame) {
    MVParameterAssert(imageFrame);
    // Runs before the store, so a refused frame leaves the previous one and its uniforms in place.
    assertImageFrameCorrectness(*imageFrame);
    // The frame is shared with the caller, not copied. Its textures and type are sent only here,
    // so changes made to it afterwards need another call to reach the uniforms and bindings.
    imageFrame_ = std::move(imageFrame);
    setAuxiliaryTextures({{QVImageFrameFsh::baseTexture(), imageFrame_->baseTexture()},
                          {QVImageFrameFsh::baseMaskTexture(), imageFrame_->baseMask()},
                          {QVImageFrameFsh::frameMaskTexture(), imageFrame_->frameMask()}});
    writeUniform(QVImageFrameFsh::frameType(), pf::Value(static_cast<double>(imageFrame_->frameType())));
    writeUniform(QVImageFrameFsh::mapBaseToFullImageSize(), pf::Value(imageFrame_->mapBaseToFullImageSize()));
}

void QVImageFrameProcessor::assertImageFrameCorrectness(const QVImageFrame& imageFrame) const {
    assertBaseCorrectnessForImageFrame(imageFrame);
    assertFrameMaskCorrectnessForImageFrame(imageFrame);
}

void QVImageFrameProcessor::assertBaseCorrectnessForImageFrame(const QVImageFrame& imageFrame) const {
    if (!imageFrameTextureIsSquare(imageFrame.baseTexture()) || !imageFrameTextureIsSquare(imageFrame.baseMask()))
        MVRaiseParameterAssertion(
            "(imageFrame.baseTexture.size.width == imageFrame.baseTexture.size.height) && "
            "(imageFrame.baseMask.size.width == imageFrame.baseMask.size.height)",
            __PRETTY_FUNCTION__, __FILE__, __LINE__, {});
}

void QVImageFrameProcessor::assertFrameMaskCorrectnessForImageFrame(const QVImageFrame& imageFrame) const {
    const cv::Size2d mask = imageFrame.frameMask()->size();
    if (imageFrame.frameType() == 3) {
        // Compared crosswise, which is exact for whole-pixel sizes.
        const cv::Size2d output = outputSize();
        // For a 1000 x 500 output, a 200 x 100 mask gives 100000 on both sides and passes; a 200 x
        // 101 mask gives 101000 against 100000 and is refused.
        if (mask.height * output.width != output.height * mask.width)
            MVRaiseParameterAssertion("outputTextureSizeRatio == frameMaskSizeRatio", __PRETTY_FUNCTION__, __FILE__,
                                      __LINE__, {});
    } else if (mask.width != mask.height) {
        MVRaiseParameterAssertion("imageFrame.frameMask.size.width == imageFrame.frameMask.size.height",
                                  __PRETTY_FUNCTION__, __FILE__, __LINE__, {});
    }
}
