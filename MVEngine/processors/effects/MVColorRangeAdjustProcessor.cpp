/*
 * Adjusts the pixels near a picked colour within a dual mask, and keeps the shader's inputs in
 * step with the properties. Setters either write a uniform at once or, for hue, saturation and
 * exposure, raise a flag that preprocess turns into one colour matrix. preprocess also refreshes
 * the equalised details and gathers the defines that choose the program variant. drawingDrawer
 * then relies on what preprocess left: a variant drawer reads the packed texture when one was
 * made.
 */
#include "MVEngine/processors/effects/MVColorRangeAdjustProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <opencv2/core.hpp>
#include <vector>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVTextureDrawer.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "MVEngine/processors/effects/MVColorRangeAdjustFsh.h"
#include "MVEngine/processors/filters/MVCLAHEProcessor.h"
#include "MVKit/MVAssert.h"

namespace {

// Starts from the identity, so the fourth diagonal entry stays 1 and the fourth component passes
// through unscaled.
glm::mat4 diagonal(float a, float b, float c) {
    glm::mat4 m(1.0f);
    m[0][0] = a;
    m[1][1] = b;
    m[2][2] = c;
    return m;
}

std::string sizeDescription(cv::Size2d size) {
    return "{" + std::to_string(size.width) + ", " + std::to_string(size.height) + "}";
}

}  // namespace

// The sizes are doubles, so the division keeps its fraction for ceil: 4001 x 3000 gives 1001 x
// 750, and an output of one pixel still gets one mask texel.
cv::Size2d MVColorRangeAdjustProcessor::dualMaskSizeForOutputSize(cv::Size2d outputSize) {
    return {std::ceil(outputSize.width / 4), std::ceil(outputSize.height / 4)};
}

// The output is copied to the base rather than moved, because its size is read in the same
// argument list and C++ leaves the order of evaluation open.
MVColorRangeAdjustProcessor::MVColorRangeAdjustProcessor(std::shared_ptr<MVTexture> input,
                                                         std::shared_ptr<MVTexture> output,
                                                         const MVProgramFactory& factory)
    : MVDualMaskEffectProcessor(MVPassthroughShaderVsh::source(), MVColorRangeAdjustFsh::source(), std::move(input), {},
                                output, dualMaskSizeForOutputSize(output->size()), kDualMaskScaleFactor, factory) {
    resetInputModel();
}

// A model without a centre, or with (NaN, NaN), passes. A single NaN fails every comparison below
// and so is refused, as is an infinite coordinate.
pf::Status MVColorRangeAdjustProcessor::checkStoredInputModel(const pf::Dictionary& model) const {
    if (auto base = MVDualMaskEffectProcessor::checkStoredInputModel(model); !base) return base;
    const auto center = model.get(pf::Value("center")).structValue<MVVector2>();
    if (!center || (std::isnan(center->x) && std::isnan(center->y))) return {};
    const cv::Size2d size = inputSize();
    if (center->x >= 0 && center->y >= 0 && center->x <= size.width && center->y <= size.height) return {};
    char text[160];
    std::snprintf(text, sizeof text, "the stored centre (%g, %g) lies outside the %g × %g photo", center->x,
                  center->y, size.width, size.height);
    return pf::Error("com.quarvel.MVEngine", 1, text);
}

// The (NaN, NaN) branch stores the value alone: the dual mask keeps its last centre and the range
// colour stays. For a real point the bounds and the colour are verified first, then the centre is
// stored together with the mask's, and the colour is set last.
void MVColorRangeAdjustProcessor::setCenter(MVVector2 center) {
    if (std::isnan(center.x) && std::isnan(center.y)) {
        changeValue("center", [&] { center_ = center; });
        return;
    }
    const cv::Size2d size = inputSize();
    const double x = center.x, y = center.y;
    MVParameterAssert(x >= 0 && y >= 0 && x <= size.width && y <= size.height,
                      "Center (%g, %g) appears to be outside the bounds of the input texture %s", x, y,
                      sizeDescription(size).c_str());
    // The pixel under the centre, the far edges belonging to the last column and row.
    const cv::Point2d pixel(std::min(std::floor(x), size.width - 1), std::min(std::floor(y), size.height - 1));
    // With an input 4000 pixels wide, x = 12.7 reads column 12, and x = 4000, which the check
    // above accepts, is held to column 3999.
    const MVVector4 picked = inputTexture()->pixelValue(pixel);
    const MVVector3 colour{picked.x, picked.y, picked.z};
    // A colour the range refuses (a float input above 1) refuses the centre too, before anything
    // is stored.
    _verifyRangeColor(colour);
    changeValue("center", [&] {
        center_ = center;
        applyCenterToDualMask(center);
    });
    setRangeColor(colour);
}

// Both slopes meet at 1 for a fuzziness of 0, so there is no jump: -0.4 gives 0.7 and 0.5 gives
// 1.5.
double MVColorRangeAdjustProcessor::remapFuzziness(double fuzziness) {
    return 1 + fuzziness * (fuzziness > 0 ? 1 : 0.75);
}

double MVColorRangeAdjustProcessor::remapSaturation(double saturation) {
    return saturation < 0 ? 1 + saturation : 1 + 2 * saturation;
}

// A gain that is 1 at 0 and symmetric in ratio: 1 multiplies by 7, -1 divides by 7, and 0.5 gives
// about 2.65.
double MVColorRangeAdjustProcessor::remapExposure(double exposure) {
    return std::pow(7.0, exposure);
}

// The factors apply from right to left: to YIQ, scale the chroma, turn it, back to RGB, then gain.
// Row 0 of the rotation leaves luma alone. A hue of 0.5 is a quarter turn, c = 0 and n = 1, so (I,
// Q) becomes (-Q, I).
glm::mat4 MVColorRangeAdjustProcessor::tonalTransform() const {
    const float s = static_cast<float>(remapSaturation(saturation()));
    const float e = static_cast<float>(remapExposure(exposure()));
    const float t = static_cast<float>(hue() * std::numbers::pi);
    const float c = std::cos(t), n = std::sin(t);
    glm::mat4 rotation(1.0f);
    // Rows (1, 0, 0), (0, c, -n), (0, n, c); GLM indexes [column][row].
    rotation[1][1] = c;
    rotation[2][1] = -n;
    rotation[1][2] = n;
    rotation[2][2] = c;
    return diagonal(e, e, e) * MVAdjustProcessor::yiqToRGB() * rotation * diagonal(1, s, s) *
           MVAdjustProcessor::rgbToYIQ();
}

// Writes the uniform without clearing the update flag; preprocess does that after calling this.
void MVColorRangeAdjustProcessor::updateTonalTransform() {
    setObjectForKeyedSubscript(valueWithGLKMatrix4(tonalTransform()), MVColorRangeAdjustFsh::tonalTransform());
}

std::shared_ptr<MVTexture> MVColorRangeAdjustProcessor::createDetailsTexture(
    const std::shared_ptr<MVTexture>& texture) const {
    auto details = MVTexture::byteRedTextureWithSize(texture->size());
    MVCLAHEProcessor(inputTexture(), details).process();
    return details;
}

// Returns null unless the input is RGBA8, has the details' size and is opaque, and the caller then
// binds the plain details. Opacity matters because the alpha channel gives up its place to the
// details.
std::shared_ptr<MVTexture> MVColorRangeAdjustProcessor::createPackedDetailsTexture(
    const std::shared_ptr<MVTexture>& details) const {
    const auto& input = inputTexture();
    if (input->pixelFormat().value() != MVGLPixelFormatRGBA8Unorm || input->size() != details->size()) return nullptr;
    cv::Mat packed;
    input->mappedImageForReading([&](const cv::Mat& rgba, bool) {
        // The packed program draws every pixel as opaque: a single translucent pixel rules it out.
        if (!MVAllPixelsOpaque(rgba)) return;
        // Allocated only once the pixels have passed, so an empty matrix after the read means
        // refusal. The pairs move R, G and B up one channel; channel 0 holds no defined value
        // until the details are mixed in. A pixel (10, 20, 30, 255) with detail 200 ends as (200,
        // 10, 20, 30).
        packed.create(rgba.size(), CV_8UC4);
        const int fromInput[] = {0, 1, 1, 2, 2, 3};
        cv::mixChannels(&rgba, 1, &packed, 1, fromInput, 3);
    });
    if (packed.empty()) return nullptr;
    details->mappedImageForReading([&](const cv::Mat& equalised, bool) {
        const int fromDetails[] = {0, 0};
        cv::mixChannels(&equalised, 1, &packed, 1, fromDetails, 1);
    });
    auto texture = MVTexture::byteRGBATextureWithSize(details->size());
    // copyTo fills the mapped memory only while size and type agree with it; otherwise OpenCV
    // would allocate a new matrix and the texture would not receive the pixels.
    texture->mappedImageForWriting([&](cv::Mat* image, bool) { packed.copyTo(*image); });
    return texture;
}

// Skips the work only if a details texture is bound and the input's generation is unchanged. The
// packed flag and the bound texture are replaced together, since the program variant and its
// source are chosen from that flag.
void MVColorRangeAdjustProcessor::updateDetailsTextureIfNecessary() {
    const std::string generation = inputTexture()->generationID();
    if (auxiliaryTextures().contains(MVColorRangeAdjustFsh::detailsTexture()) &&
        generation == inputTextureGenerationID_)
        return;
    inputTextureGenerationID_ = generation;
    auto details = createDetailsTexture(inputTexture());
    auto packed = createPackedDetailsTexture(details);
    detailsArePacked_ = packed != nullptr;
    setAuxiliaryTexture(packed ? packed : details, MVColorRangeAdjustFsh::detailsTexture());
}

// A drawer other than drawer() is a specialised one. Only that one is given the packed texture as
// source; the full program keeps the input, because it would take (details, R, G, B) for a colour.
std::shared_ptr<MVTextureDrawer> MVColorRangeAdjustProcessor::drawingDrawer() {
    auto chosen = MVDualMaskEffectProcessor::drawingDrawer();
    if (chosen != drawer() && detailsArePacked_)
        chosen->setSourceTexture(auxiliaryTextures().at(MVColorRangeAdjustFsh::detailsTexture()));
    return chosen;
}

// The details must come before the defines, which read detailsArePacked_. The mask's own defines
// start the list, and setProgramDefines gets the finished set. A mode other than 0 and 2, or mode
// 0 with attenuation disabled, adds no mode define.
void MVColorRangeAdjustProcessor::preprocess() {
    MVDualMaskEffectProcessor::preprocess();
    updateDetailsTextureIfNecessary();
    std::vector<std::string> defines = renderDualMaskOrComputeItInShader();
    if (shouldUpdateTonalTransform_) {
        updateTonalTransform();
        shouldUpdateTonalTransform_ = false;
    }
    if (detailsArePacked_) defines.emplace_back("MV_PACKED_DETAILS");
    if (renderingMode() == 0 && !disableRangeAttenuation()) defines.emplace_back("MV_ADJUST_IN_RANGE");
    if (renderingMode() == 2) defines.emplace_back("MV_MASK_OVERLAY");
    setProgramDefines(std::move(defines));
}

// The property's bounds of 0 to 1 keep the roots real; a component of 0.25 is sent as 0.5.
void MVColorRangeAdjustProcessor::writeRangeColor() {
    const MVVector3 c = rangeColor();
    setObjectForKeyedSubscript(valueWithMVVector3({std::sqrt(c.x), std::sqrt(c.y), std::sqrt(c.z)}),
                               MVColorRangeAdjustFsh::rangeColor());
}

void MVColorRangeAdjustProcessor::writeFuzziness() {
    setObjectForKeyedSubscript(pf::Value(remapFuzziness(fuzziness())), MVColorRangeAdjustFsh::edge0());
}

void MVColorRangeAdjustProcessor::writeContrast() {
    setObjectForKeyedSubscript(pf::Value(contrast()), MVColorRangeAdjustFsh::detailsBoost());
}

void MVColorRangeAdjustProcessor::writeMaskColor() {
    setObjectForKeyedSubscript(valueWithMVVector3(maskColor()), MVColorRangeAdjustFsh::maskColor());
}

void MVColorRangeAdjustProcessor::writeRenderingMode() {
    setObjectForKeyedSubscript(pf::Value(static_cast<double>(renderingMode())), MVColorRangeAdjustFsh::mode());
}

void MVColorRangeAdjustProcessor::writeDisableRangeAttenuation() {
    setObjectForKeyedSubscript(pf::Value(disableRangeAttenuation()), MVColorRangeAdjustFsh::disableRangeAttenuation());
}
