/*
 * Renders a photo as toned grey in one shader pass, fed by three textures made at construction: a
 * smoothed small copy of the input, a tone table and a colour gradient. A change of brightness,
 * contrast, exposure or offset recomputes the table on the CPU and loads it into the texture
 * already bound, while colour filter and structure go to the shader as uniforms. Before a pass,
 * preprocess picks the shader variant from the kind of gradient bound.
 */
#include "MVEngine/processors/effects/MVBWTonalityProcessor.h"

#include <cmath>
#include <opencv2/core.hpp>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVBWTonalityFsh.h"
#include "MVEngine/processors/effects/MVColorGradient.h"
#include "MVEngine/processors/effects/MVCurve.h"
#include "MVEngine/processors/filters/MVBilateralFilterProcessor.h"
#include "MVKit/MVAssert.h"

namespace {

// The shader reads the tone table only at texel centres and interpolates between entries itself,
// so the texture unit does not filter: a nearest fetch reads one texel where a linear one reads four.
std::shared_ptr<MVTexture> toneTableTexture() {
    // The identity table only fills the texture at first; updateToneLUT loads the later tables
    // into this same texture object.
    auto texture = MVTexture::textureWithImage(MVBWTonalityProcessor::pairedToneTable(MVCurve::identity()));
    texture->setMinFilterInterpolation(MVTextureInterpolationNearest);
    texture->setMagFilterInterpolation(MVTextureInterpolationNearest);
    return texture;
}

}  // namespace

// The floor comes after the clamp to 1, so neither side can reach zero: 1023 x 2 gives 255.75 and
// 0.5, hence 255 x 1.
cv::Size2d MVBWTonalityProcessor::smoothTextureSizeForInputSize(cv::Size2d inputSize) {
    return {std::floor(std::max(inputSize.width * 0.25, 1.0)), std::floor(std::max(inputSize.height * 0.25, 1.0))};
}

// The input is shrunk by the filter's own output size: the filter reads the full input and writes
// the small texture. Sigma and iterations must be set before process runs.
std::shared_ptr<MVTexture> MVBWTonalityProcessor::createSmoothTexture(const std::shared_ptr<MVTexture>& input) {
    auto smooth = MVTexture::byteRGBATextureWithSize(smoothTextureSizeForInputSize(input->size()));
    MVBilateralFilterProcessor filter(input, {smooth});
    filter.setRangeSigma(kSmoothRangeSigma);
    filter.setIterationsPerOutput({kSmoothIterations});
    filter.process();
    return smooth;
}

std::shared_ptr<MVTexture> MVBWTonalityProcessor::identityGradientTexture() {
    return MVColorGradient::identityGradient()->textureWithSamplingPoints(256);
}

// The input is copied to the base, not moved, because createSmoothTexture reads it in the same
// argument list, where the order of evaluation is not fixed. The textures must be bound before
// setDefaultValues, which looks two of them up by name.
MVBWTonalityProcessor::MVBWTonalityProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVBWTonalityFsh::source(), input,
                              {{MVBWTonalityFsh::smoothTexture(), createSmoothTexture(input)},
                               {MVBWTonalityFsh::toneLUT(), toneTableTexture()},
                               {MVBWTonalityFsh::colorGradient(), identityGradientTexture()}},
                              std::move(output)) {
    setDefaultValues();
}

// The gradient is not reset here: the field takes up whichever texture is bound under that name.
void MVBWTonalityProcessor::setDefaultValues() {
    setColorFilter(defaultColorFilter());
    setBrightness(defaultBrightness());
    setContrast(defaultContrast());
    setExposure(defaultExposure());
    setStructure(defaultStructure());
    setOffset(defaultOffset());
    colorGradientTexture_ = auxiliaryTextures().at(MVBWTonalityFsh::colorGradient());
}

void MVBWTonalityProcessor::setColorFilter(MVVector3 filter) {
    _verifyColorFilter(filter);
    // The sum is tested before the division, which it would turn into a division by zero. A filter
    // of (1, 1, 0) is stored and sent as (0.5, 0.5, 0).
    const float sum = filter.x + filter.y + filter.z;
    if (sum == 0)
        MVRaiseParameterAssertion("colorFilter.sum()", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                  "Black is not a valid color filter");
    const MVVector3 normalised{filter.x / sum, filter.y / sum, filter.z / sum};
    changeValue("colorFilter", [&] {
        _verifyAndSetColorFilter(normalised);
        setObjectForKeyedSubscript(valueWithMVVector3(normalised), MVBWTonalityFsh::colorFilter());
    });
}

// A structure of -1, 0 or 1 gives 0.25, 1 or 4, so opposite settings give reciprocal factors.
void MVBWTonalityProcessor::writeStructure() {
    setObjectForKeyedSubscript(pf::Value(static_cast<double>(std::pow(4.0f, static_cast<float>(structure())))),
                               MVBWTonalityFsh::structure());
}

cv::Mat_<uchar> MVBWTonalityProcessor::toneTable() const {
    const cv::Mat_<uchar> brightnessCurve =
        brightness() >= defaultBrightness() ? MVCurve::positiveBrightness() : MVCurve::negativeBrightness();
    const cv::Mat_<uchar> contrastCurve =
        contrast() >= defaultContrast() ? MVCurve::positiveContrast() : MVCurve::negativeContrast();
    // The sign has already chosen the curve, so only the magnitude is left as weight: a contrast
    // of -0.4 blends in 0.4 of the negative curve.
    const auto c = static_cast<float>(std::abs(contrast()));
    const auto b = static_cast<float>(std::abs(brightness()));
    cv::Mat_<uchar> tone;
    // The contrast table is the index into the brightness table, which is what puts contrast
    // first.
    cv::LUT(MVCurve::blendedWithIdentity(contrastCurve, c), MVCurve::blendedWithIdentity(brightnessCurve, b), tone);
    cv::Mat_<uchar> scaled;
    // With exposure 1 and offset 0.2 the result is 2 x tone + 51: a tone of 100 becomes 251, and
    // 110 gives 271, which saturates to 255.
    tone.convertTo(scaled, CV_8U, std::exp2(exposure()), 255.0 * offset());
    return scaled;
}

cv::Mat MVBWTonalityProcessor::pairedToneTable(const cv::Mat_<uchar>& table) {
    cv::Mat_<uchar> next(1, 256);
    // Shifting by one puts entry 11 beside entry 10; the last entry has no successor and is paired
    // with itself.
    table.colRange(1, 256).copyTo(next.colRange(0, 255));
    next(0, 255) = table(0, 255);
    const cv::Mat_<uchar> unused = cv::Mat_<uchar>::zeros(1, 256);
    const cv::Mat channels[] = {table, next, unused, unused};
    cv::Mat paired;
    cv::merge(channels, 4, paired);
    return paired;
}

void MVBWTonalityProcessor::updateToneLUT() {
    // The lookup by at() needs the table texture to be bound already, as the constructor sees to.
    auxiliaryTextures().at(MVBWTonalityFsh::toneLUT())->load(pairedToneTable(toneTable()));
}

void MVBWTonalityProcessor::preprocess() {
    setProgramDefines(colorGradientIsGreyRamp_ ? std::vector<std::string>{"MV_GREY_RAMP"} : std::vector<std::string>{});
}

void MVBWTonalityProcessor::setColorGradientTexture(std::shared_ptr<MVTexture> texture) {
    // Noted before the null texture is replaced, since afterwards the two cases look alike. A
    // texture passed by the caller counts as no grey ramp, whatever its colours.
    const bool greyRamp = !texture;
    if (greyRamp) texture = identityGradientTexture();
    if (texture->size().height != 1)
        MVRaiseParameterAssertion("colorGradientTexture.size.height == 1", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                  "colorGradientTexture height is not one");
    if (texture->size().width > 256)
        MVRaiseParameterAssertion("colorGradientTexture.size.width <= 256", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                  "colorGradientTexture width is larger than 256");
    changeValue("colorGradientTexture", [&] {
        colorGradientTexture_ = texture;
        colorGradientIsGreyRamp_ = greyRamp;
        setAuxiliaryTexture(texture, MVBWTonalityFsh::colorGradient());
    });
}
