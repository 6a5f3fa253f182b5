/*
 * Draws a frame layer whose base image and base mask repeat as tiles. Setting an image frame runs
 * the base class's setter first and then writes the rotation, translation and scaling uniforms.
 * Each of the three process overrides hands the base class's own run to
 * setTexturesToRepeatAndExecute, so the wrap mode is changed only for the length of that run.
 */
#include "app/features/common/frames/QVImageTileableFrameProcessor.h"

#include <cmath>

#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "app/features/common/frames/QVImageFrameFsh.h"

namespace {

constexpr unsigned kTileableRepeatWrap = 0x2901;  // GL_REPEAT

// The fraction test comes before the cast, which would otherwise cut 256.5 down to 256 and let it
// pass. A power of two has a single bit set, so 256 & 255 is 0, while 768 & 767 is 512 and fails.
// Zero, negative and NaN sides are rejected too.
bool tileableSideIsPowerOfTwo(double side) {
    if (side < 1 || side != std::floor(side)) return false;
    const auto whole = static_cast<unsigned long long>(side);
    return (whole & (whole - 1)) == 0;
}

}  // namespace

QVImageTileableFrameProcessor::QVImageTileableFrameProcessor(std::shared_ptr<MVTexture> input,
                                                             std::shared_ptr<MVTexture> output,
                                                             const MVProgramFactory& factory)
    : QVImageFrameProcessor(std::move(input), std::move(output), factory) {
    writeUniform(QVImageFrameFsh::isTileable(), pf::Value(true));
    resetInputModel();
    // The base initialiser set its frame before this class existed; set it again through this
    // class's override so that the tile uniforms are written too.
    setImageFrame(imageFrame());
}

bool QVImageTileableFrameProcessor::isPowerOfTwo(cv::Size2d size) {
    return tileableSideIsPowerOfTwo(size.width) && tileableSideIsPowerOfTwo(size.height);
}

void QVImageTileableFrameProcessor::assertBaseCorrectnessForImageFrame(const QVImageFrame& imageFrame) const {
    if (!isPowerOfTwo(imageFrame.baseTexture()->size()) || !isPowerOfTwo(imageFrame.baseMask()->size()))
        MVRaiseParameterAssertion(
            "MVIsPowerOfTwo(imageFrame.baseTexture.size) && "
            "MVIsPowerOfTwo(imageFrame.baseMask.size)",
            __PRETTY_FUNCTION__, __FILE__, __LINE__, {});
}

// A new frame set this way puts angle and translation back to their defaults, but this class
// leaves additiveAngle and scalingFactor as they were.
void QVImageTileableFrameProcessor::setImageFrame(std::shared_ptr<QVImageFrame> imageFrame) {
    setImageFrame(std::move(imageFrame), defaultAngle(), defaultTranslation());
}

void QVImageTileableFrameProcessor::setImageFrame(std::shared_ptr<QVImageFrame> imageFrame, double angle,
                                                  MVVector2 translation) {
    // The qualified name is needed: a plain one-argument call would reach the override above,
    // which calls this method again without end.
    QVImageFrameProcessor::setImageFrame(std::move(imageFrame));
    setAngle(angle);
    setTranslation(translation);
    // Angle and translation write their uniforms through their setters. The scaling has no setter
    // call here, so it is written directly, from the current output size.
    setScaleUniform();
}

MVVector2 QVImageTileableFrameProcessor::scaling() const {
    const cv::Size2d size = outputSize();
    const double s = defaultTileScaling;
    // A 1200 x 800 output gives (3, 2) and an 800 x 1200 one (2, 3): either way a tile covers 400
    // x 400 pixels. A square output takes the second return and gives (3, 3).
    if (size.width > size.height) return {static_cast<float>(s), static_cast<float>(s * size.height / size.width)};
    return {static_cast<float>(s * size.width / size.height), static_cast<float>(s)};
}

glm::mat2 QVImageTileableFrameProcessor::rotationMatrixForAngle(double angle) {
    const float t = static_cast<float>(angle);
    const float c = std::cos(t), s = std::sin(t);
    return glm::mat2(c, s, -s, c);
}

void QVImageTileableFrameProcessor::setRotationUniform() {
    // Both angle setters end here, so the uniform holds the sum whichever changed last. The sum
    // may pass pi, which sine and cosine accept.
    writeUniform("rotation", valueWithGLKMatrix2(rotationMatrixForAngle(angle() + additiveAngle())));
}

void QVImageTileableFrameProcessor::setScaleUniform() {
    const MVVector2 tiles = scaling();
    // The factor multiplies the number of tiles, so 2 turns (3, 2) into (6, 4) and halves each
    // tile's side.
    const auto factor = static_cast<float>(scalingFactor());
    writeUniform("scaling", valueWithMVVector2({tiles.x * factor, tiles.y * factor}));
}

void QVImageTileableFrameProcessor::setTexturesToRepeatAndExecute(const std::function<void()>& block) {
    MVParameterAssert(block);
    const auto& textures = auxiliaryTextures();
    // These copies of the shared pointers keep both textures alive until their parameters are
    // restored, whatever the block does to the auxiliary textures.
    const std::shared_ptr<MVTexture> base = textures.at(QVImageFrameFsh::baseTexture());
    const std::shared_ptr<MVTexture> baseMask = textures.at(QVImageFrameFsh::baseMaskTexture());
    base->executeAndPreserveParameters([&] {
        baseMask->executeAndPreserveParameters([&] {
            // Both wrap modes are set inside both preserving calls, so each change is made after
            // that texture's parameters were saved.
            base->setWrap(kTileableRepeatWrap);
            baseMask->setWrap(kTileableRepeatWrap);
            block();
        });
    });
}

void QVImageTileableFrameProcessor::process() {
    setTexturesToRepeatAndExecute([&] { QVImageFrameProcessor::process(); });
}

void QVImageTileableFrameProcessor::processInRect(const cv::Rect2d& rect) {
    setTexturesToRepeatAndExecute([&] { QVImageFrameProcessor::processInRect(rect); });
}

void QVImageTileableFrameProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    setTexturesToRepeatAndExecute([&] { QVImageFrameProcessor::processToFramebufferWithSize(size, outputRect); });
}
