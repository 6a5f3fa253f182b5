/*
 * Changes saturation, luminance and hue separately for six colour ranges, weighted by a pixel's
 * hue. Before a draw, preprocess() refreshes an HSV copy of the input if its content changed and
 * then picks the program variant. One define makes the program read weighted factors from a
 * 256-entry table built on the CPU, another makes it read colour and hue from a single packed
 * texture, and both can be on at once. drawingDrawer() then hands the chosen variant its extra
 * textures and leaves the plain drawer as it is.
 */
#include "MVEngine/processors/effects/MVSelectiveAdjustProcessor.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVSelectiveAdjustFsh.h"
#include "MVEngine/processors/filters/MVColorConversionProcessor.h"
#include "MVEngine/processors/framework/MVProgramVariants.h"

namespace {

constexpr int kHueLevels = 256;

float fraction(float x) {
    return x - std::floor(x);
}

// The program's weight of a range at a hue, in the program's single precision.
float tent(float hue, float previous, float centre, float next) {
    // Signed distance around the hue circle, from -0.5 up to 0.5. Hue 350 degrees (0.972) against
    // red at 0 gives fraction(2.472) - 0.5, about -0.028, which is 10 degrees below red and not
    // 350 above it.
    const float d = fraction(hue - centre + 1.5f) - 0.5f;
    // The tent can be lopsided: it reaches 0 at the neighbour on the side where the hue lies. For
    // hue 350 that neighbour is blue, 120 degrees from red, so red weighs 1 - 10/120, about 0.917,
    // and blue gets the remaining 0.083.
    const float width = d >= 0 ? fraction(next - centre + 1.0f) : fraction(centre - previous + 1.0f);
    return std::max(1.0f - std::abs(d) / width, 0.0f);
}

}  // namespace

MVSelectiveAdjustProcessor::MVSelectiveAdjustProcessor(std::shared_ptr<MVTexture> input,
                                                       std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVSelectiveAdjustFsh::source(), std::move(input),
                              std::move(output)) {
    setDefaultValues();
}

double MVSelectiveAdjustProcessor::remapLuminance(double x) {
    // 0 gives 1, 1 gives 1.5 and -1 gives 0.667, so opposite settings are reciprocal factors.
    return std::pow(1.5, x);
}

void MVSelectiveAdjustProcessor::setDefaultValues() {
    setRedSaturation(defaultRedSaturation());
    setRedLuminance(defaultRedLuminance());
    setRedHue(defaultRedHue());
    setOrangeSaturation(defaultOrangeSaturation());
    setOrangeLuminance(defaultOrangeLuminance());
    setOrangeHue(defaultOrangeHue());
    setYellowSaturation(defaultYellowSaturation());
    setYellowLuminance(defaultYellowLuminance());
    setYellowHue(defaultYellowHue());
    setGreenSaturation(defaultGreenSaturation());
    setGreenLuminance(defaultGreenLuminance());
    setGreenHue(defaultGreenHue());
    setCyanSaturation(defaultCyanSaturation());
    setCyanLuminance(defaultCyanLuminance());
    setCyanHue(defaultCyanHue());
    setBlueSaturation(defaultBlueSaturation());
    setBlueLuminance(defaultBlueLuminance());
    setBlueHue(defaultBlueHue());
}

void MVSelectiveAdjustProcessor::preprocess() {
    MVOneShotImageProcessor::preprocess();
    // Comes before the defines, because it decides whether packedColor_ exists.
    convertInputToHSVIfNeeded();
    updateProgramDefines();
}

void MVSelectiveAdjustProcessor::updateProgramDefines() {
    // The list is rebuilt from nothing whenever preprocess() runs, so a define is dropped once its
    // condition no longer holds. Without a current context the table is left out.
    std::vector<std::string> defines;
    if (packedColor_) defines.emplace_back("MV_PACKED_COLOR");
    // Float textures are sampled on OpenGL ES 3 only.
    const auto context = MVGLContext::currentContext();
    if (context && context->version() >= 3) defines.emplace_back("MV_RANGE_TABLE");
    setProgramDefines(std::move(defines));
}

cv::Mat MVSelectiveAdjustProcessor::rangeFactorsTable() const {
    // Centres at 0, 30, 60, 120, 180 and 240 degrees, each range falling to its neighbours'.
    const float centres[] = {0.0f, 30.0f / 360, 60.0f / 360, 120.0f / 360, 180.0f / 360, 240.0f / 360};
    const double saturations[] = {remapSaturation(redSaturation()),    remapSaturation(orangeSaturation()),
                                  remapSaturation(yellowSaturation()), remapSaturation(greenSaturation()),
                                  remapSaturation(cyanSaturation()),   remapSaturation(blueSaturation())};
    const double luminances[] = {remapLuminance(redLuminance()),    remapLuminance(orangeLuminance()),
                                 remapLuminance(yellowLuminance()), remapLuminance(greenLuminance()),
                                 remapLuminance(cyanLuminance()),   remapLuminance(blueLuminance())};
    const double hues[] = {remapHue(redHue()),   remapHue(orangeHue()), remapHue(yellowHue()),
                           remapHue(greenHue()), remapHue(cyanHue()),   remapHue(blueHue())};
    cv::Mat table(1, kHueLevels, CV_32FC4);
    for (int level = 0; level < kHueLevels; ++level) {
        // Divided by 255, as a byte read from a normalised texture is; level 255 is hue 1.0, the
        // same point of the circle as level 0.
        const float hue = static_cast<float>(level) / 255.0f;
        double total = 0, saturation = 0, luminance = 0, offset = 0;
        for (int range = 0; range < 6; ++range) {
            // Adding 5 modulo 6 steps one back, so red's previous range is blue and blue's next is
            // red.
            const double w = tent(hue, centres[(range + 5) % 6], centres[range], centres[(range + 1) % 6]);
            total += w;
            saturation += w * static_cast<float>(saturations[range]);
            luminance += w * static_cast<float>(luminances[range]);
            offset += w * static_cast<float>(hues[range]);
        }
        // The sums become weighted averages: at 45 degrees orange and yellow weigh 0.5 each, so
        // the result lies midway between their factors. The floor keeps the divisor above zero.
        total = std::max(total, 1e-6);
        table.at<cv::Vec4f>(0, level) =
            cv::Vec4f(static_cast<float>(saturation / total), static_cast<float>(luminance / total),
                      static_cast<float>(offset / total), 1.0f);
    }
    return table;
}

std::shared_ptr<MVTextureDrawer> MVSelectiveAdjustProcessor::drawingDrawer() {
    std::shared_ptr<MVTextureDrawer> drawing = MVOneShotImageProcessor::drawingDrawer();
    const auto variant = std::dynamic_pointer_cast<MVRectDrawer>(drawing);
    if (drawing == drawer() || !variant) return drawing;
    if (variant->program()->containsUniform(MVSelectiveAdjustFsh::rangeFactors())) {
        if (rangeFactorsAreStale_ || !rangeFactors_[rangeFactorsTurn_]) {
            // Alternates between two textures, so new factors do not overwrite the one handed to
            // the previous draw. The first build uses the current slot, the second creates the
            // other, and later ones reload them in turn.
            const int turn = rangeFactors_[rangeFactorsTurn_] ? 1 - rangeFactorsTurn_ : rangeFactorsTurn_;
            const cv::Mat table = rangeFactorsTable();
            if (!rangeFactors_[turn]) {
                rangeFactors_[turn] = MVTexture::textureWithImage(table);
                // Read at texel centres only, and float texels filter on few devices.
                rangeFactors_[turn]->setMinFilterInterpolation(MVTextureInterpolationNearest);
                rangeFactors_[turn]->setMagFilterInterpolation(MVTextureInterpolationNearest);
            } else {
                // Loaded rather than written through a mapping, which may read the texture back
                // first: float textures are not render targets everywhere.
                rangeFactors_[turn]->load(table);
            }
            rangeFactorsTurn_ = turn;
            // Cleared after the upload, so an exception on the way leaves the table marked for
            // another try.
            rangeFactorsAreStale_ = false;
        }
        variant->setAuxiliaryTexture(rangeFactors_[rangeFactorsTurn_], MVSelectiveAdjustFsh::rangeFactors());
    }
    // The define was set from packedColor_ in preprocess(), so its presence tells that there is a
    // packed texture to sample.
    if (std::ranges::count(programDefines(), "MV_PACKED_COLOR")) {
        variant->setSourceTexture(packedColor_);
        const cv::Size2d size = packedColor_->size();
        variant->setUniform(MVSelectiveAdjustFsh::packedTextureSize(),
                            valueWithMVVector2({static_cast<float>(size.width), static_cast<float>(size.height)}));
    }
    return drawing;
}

std::shared_ptr<MVTexture> MVSelectiveAdjustProcessor::createPackedColorTexture(
    const std::shared_ptr<MVTexture>& hsv) const {
    const auto& input = inputTexture();
    // A packed texel carries a colour and its hue in four bytes, so both images need that format
    // and the same size. The HSV texture takes its properties from the output, so an output of
    // another size or format rules packing out.
    if (input->pixelFormat().value() != MVGLPixelFormatRGBA8Unorm ||
        hsv->pixelFormat().value() != MVGLPixelFormatRGBA8Unorm || input->size() != hsv->size())
        return nullptr;
    bool opaque = false;
    input->mappedImageForReading([&](const cv::Mat& rgba, bool) {
        // The packed program draws every pixel as opaque: a single translucent pixel rules it out.
        opaque = MVAllPixelsOpaque(rgba);
    });
    if (!opaque) return nullptr;
    // Packed by a pass of the same program, which copies bytes exactly, rather than on the CPU: a
    // few times faster than uploading the packed image.
    auto texture = MVTexture::textureWithPropertiesOf(*input);
    MVOneShotImageProcessor packing(
        MVPassthroughShaderVsh::source(),
        MVProgramVariants::fragmentSourceWithDefines(MVSelectiveAdjustFsh::source(), {"MV_PACKING_PASS"}), input,
        {{MVSelectiveAdjustFsh::hsvTexture(), hsv}}, texture);
    packing.process();
    // Sampled in place of the input, as the input is.
    texture->setMinFilterInterpolation(input->minFilterInterpolation());
    texture->setMagFilterInterpolation(input->magFilterInterpolation());
    return texture;
}

void MVSelectiveAdjustProcessor::convertInputToHSVIfNeeded() {
    const std::string generation = inputTexture()->generationID();
    // Both tests are needed: the first catches a run before an HSV texture exists, the second an
    // input whose content has changed since.
    if (auxiliaryTextures().contains(MVSelectiveAdjustFsh::hsvTexture()) && generation == hsvTextureGenerationID_)
        return;
    auto hsv = MVTexture::textureWithPropertiesOf(*outputTexture());
    MVColorConversionProcessor conversion(inputTexture(), hsv);
    conversion.setMode(MVColorConversionModeRGBToHSV);
    conversion.process();
    // Hues are read unblended: between reds at 2 and 358 degrees a blend reads cyan.
    hsv->setMinFilterInterpolation(MVTextureInterpolationNearest);
    hsv->setMagFilterInterpolation(MVTextureInterpolationNearest);
    hsvTextureGenerationID_ = generation;
    setAuxiliaryTexture(hsv, MVSelectiveAdjustFsh::hsvTexture());
    // Assigned even when null, which discards the packing of an earlier input.
    packedColor_ = createPackedColorTexture(hsv);
}
