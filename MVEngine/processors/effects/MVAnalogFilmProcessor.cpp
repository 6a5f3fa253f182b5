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
    inspectAssetTexture();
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
        inspectAssetTexture();
    });
}

void MVAnalogFilmProcessor::inspectAssetTexture() {
    assetLeakIsBlack_ = assetFrameIsNeutral_ = false;
    // Only a single texel is cheap enough to read back; larger assets keep both stages.
    if (assetTexture_->size() != cv::Size2d(1, 1)) return;
    const cv::Mat texel = assetTexture_->image();
    if (texel.type() != CV_8UC4) return;
    const cv::Vec4b value = texel.at<cv::Vec4b>(0, 0);
    assetLeakIsBlack_ = value[0] == 0 && value[1] == 0 && value[2] == 0;
    assetFrameIsNeutral_ = value[3] == 128;
}

void MVAnalogFilmProcessor::setAssetContents(bool leakIsBlack, bool frameIsNeutral) {
    assetLeakIsBlack_ = leakIsBlack;
    assetFrameIsNeutral_ = frameIsNeutral;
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
    if (toneIsIdentity_) defines.emplace_back("MV_NO_TONE");
    if (colorGradientIntensity() == 0 && colorGradientFade() == 0)
        defines.emplace_back("MV_NO_TINT");
    else if (colorRampIsGreyIdentity())
        defines.emplace_back("MV_GREY_RAMP");
    // The mixed grain is measured from the neutral level, so a neutral texture adds nothing only
    // under a mixer whose weights sum to one; a zero mixer darkens.
    const MVVector3 mixer = grainChannelMixer();
    const bool mixerHasSum = mixer.x != 0 || mixer.y != 0 || mixer.z != 0;
    if (grainAmplitude() == 0 || (mixerHasSum && hasDefaultGrainTexture())) defines.emplace_back("MV_NO_GRAIN");
    if (lightLeakIntensity() == 0 || assetLeakIsBlack_) defines.emplace_back("MV_NO_LIGHT_LEAK");
    if (assetFrameIsNeutral_) defines.emplace_back("MV_NO_FRAME");
    return defines;
}

void MVAnalogFilmProcessor::updateLUT() {
    if (shouldUpdateToneLUT() || !toneWasInspected_) {
        const cv::Mat_<uchar> tone = toneTable();
        toneIsIdentity_ = true;
        for (int i = 0; i < tone.cols && toneIsIdentity_; ++i) toneIsIdentity_ = tone(0, i) == i;
        toneWasInspected_ = true;
    }
    MVFilmProcessor::updateLUT();
}
