#include "MVEngine/processors/effects/MVAnalogFilmProcessor.h"

#include <cmath>

#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVAnalogFilmFsh.h"
#include "MVEngine/processors/effects/MVAnalogFilmVsh.h"
#include "MVKit/MVAssert.h"

MVAnalogFilmProcessor::MVAnalogFilmProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                                             const MVProgramFactory& factory)
    : MVFilmProcessor(MVAnalogFilmVsh::source(), MVAnalogFilmFsh::source(), std::move(input), std::move(output),
                      MVAnalogFilmFsh::colorGradientTexture(), MVAnalogFilmFsh::assetTexture(),
                      newDefaultAssetTexture(), factory) {
    assetTexture_ = auxiliaryTextures().at(MVAnalogFilmFsh::assetTexture());
    // The input's size is fixed for the processor's life.
    writeUniform(MVAnalogFilmFsh::aspectRatio(), aspectRatio());
    resetInputModel();
}

void MVAnalogFilmProcessor::describe(pf::ClassDescription<MVAnalogFilmProcessor>& d) {
    d.property("assetTexture", &MVAnalogFilmProcessor::assetTexture, &MVAnalogFilmProcessor::setAssetTexture)
        .property("defaultAssetTexture", &MVAnalogFilmProcessor::defaultAssetTexture);
}

double MVAnalogFilmProcessor::saturationUniformForSaturation(double saturation) {
    return saturation < 0 ? 1 + saturation : 1 + 1.5 * saturation;
}

// --- Asset texture.

std::shared_ptr<MVTexture> MVAnalogFilmProcessor::newDefaultAssetTexture() {
    auto texture = MVTexture::byteRGBATextureWithSize({1, 1});
    texture->clearWithColor({0, 0, 0, 0.5f});
    return texture;
}

std::shared_ptr<MVTexture> MVAnalogFilmProcessor::defaultAssetTexture() const {
    return newDefaultAssetTexture();
}

bool MVAnalogFilmProcessor::isValidTexture(const std::shared_ptr<MVTexture>& texture) {
    return texture && texture->width() == texture->height() &&
           texture->pixelFormat().value() == MVGLPixelFormatRGBA8Unorm;
}

void MVAnalogFilmProcessor::setAssetTexture(std::shared_ptr<MVTexture> assetTexture) {
    changeValue("assetTexture", [&] {
        if (!assetTexture) assetTexture = defaultAssetTexture();
        if (!isValidTexture(assetTexture))
            MVRaiseParameterAssertion("[self isValidTexture:assetTexture]", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                      "Asset should be a square, RGBA8 texture.");
        assetTexture_ = std::move(assetTexture);
        setAuxiliaryTexture(assetTexture_, MVAnalogFilmFsh::assetTexture());
    });
}

// --- Light leak.

glm::mat2 MVAnalogFilmProcessor::lightLeakRotationMatrix(std::uint64_t quarterTurns) {
    static constexpr float kAngles[] = {0.0f, 1.5707964f, 3.1415927f, 4.712389f};
    const float t = kAngles[quarterTurns % 4];
    const float c = std::cos(t), s = std::sin(-t);
    // Column-major: m00 = c, m01 = s, m10 = -s, m11 = c.
    return glm::mat2(c, s, -s, c);
}

void MVAnalogFilmProcessor::writeLightLeakRotation() {
    setObjectForKeyedSubscript(valueWithGLKMatrix2(lightLeakRotationMatrix(lightLeakRotation())),
                               MVAnalogFilmVsh::lightLeakRotation());
}

// --- Tone update.

cv::Mat MVAnalogFilmProcessor::colorMatrix() const {
    const std::shared_ptr<MVColorGradient>& gradient = colorGradient();
    return (gradient ? *gradient : *MVColorGradient::identityGradient()).matWithSamplingPoints(kLookUpTableSize);
}

std::vector<std::string> MVAnalogFilmProcessor::programDefinesForParameters() const {
    std::vector<std::string> defines = MVFilmProcessor::programDefinesForParameters();
    // The mixed grain is measured from the neutral level, so a neutral texture adds nothing only
    // under a mixer whose weights sum to one; a zero mixer darkens.
    const MVVector3 mixer = grainChannelMixer();
    const bool mixerHasSum = mixer.x != 0 || mixer.y != 0 || mixer.z != 0;
    if (grainAmplitude() == 0 || (mixerHasSum && hasDefaultGrainTexture())) defines.emplace_back("MV_NO_GRAIN");
    return defines;
}
