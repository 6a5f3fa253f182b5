#include "MVEngine/processors/effects/MVClarityProcessor.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <opencv2/imgproc.hpp>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVBicubicResizeProcessor.h"
#include "MVEngine/processors/filters/MVBilateralFilterProcessor.h"
#include "MVEngine/processors/effects/MVClarityFsh.h"
#include "MVEngine/processors/filters/MVRectCopyProcessor.h"

namespace {

constexpr double kSmoothLongerSide = 64;
constexpr float kBilateralRangeSigma = 0.05f;
constexpr std::size_t kBilateralIterations = 10;
constexpr int kBlurKernelSide = 25;
constexpr double kBlurSigma = 5;

}  // namespace

MVClarityProcessor::MVClarityProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                                       const MVProgramFactory& factory)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVClarityFsh::source(), std::move(input),
                              std::move(output), factory) {
    resetInputModel();
}

double MVClarityProcessor::remap(double x, double scale) {
    return x < 0 ? 1 + x : 1 + scale * x;
}

double MVClarityProcessor::smoothstepWithEdge0(double edge0, double edge1, double value) {
    const double t = std::clamp((value - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

void MVClarityProcessor::writeSharpen() {
    setObjectForKeyedSubscript(pf::Value(remap(sharpen(), 2)), MVClarityFsh::sharpen());
}

void MVClarityProcessor::writeFineContrast() {
    setObjectForKeyedSubscript(pf::Value(remap(fineContrast(), 1.5)), MVClarityFsh::fineContrast());
}

void MVClarityProcessor::writeMediumContrast() {
    setObjectForKeyedSubscript(pf::Value(remap(mediumContrast(), 1.5)), MVClarityFsh::mediumContrast());
}

void MVClarityProcessor::writeFlatten() {
    setObjectForKeyedSubscript(pf::Value(1 - 0.9 * flatten()), MVClarityFsh::flattenA());
    setObjectForKeyedSubscript(pf::Value(smoothstepWithEdge0(0, 0.1, flatten())), MVClarityFsh::flattenBlend());
}

void MVClarityProcessor::writeBlackPointShift() {
    setObjectForKeyedSubscript(pf::Value(0.8 * blackPointShift()), MVClarityFsh::blackPoint());
}

void MVClarityProcessor::writeGain() {
    setObjectForKeyedSubscript(pf::Value(gain()), MVClarityFsh::gain());
}

void MVClarityProcessor::writeSaturation() {
    setObjectForKeyedSubscript(pf::Value(remap(saturation(), 1)), MVClarityFsh::saturation());
}

void MVClarityProcessor::preprocess() {
    if (screenScale_ && *screenScale_ < 1) {
        const std::string current = inputTexture()->generationID();
        if (!screenDecomposition_.smooth || screenDecomposition_.generationID != current ||
            screenDecomposition_.scale != *screenScale_) {
            const int halvings = static_cast<int>(std::lround(-std::log2(*screenScale_)));
            screenDecomposition_ = createReducedDecomposition(halvings);
            screenDecomposition_.generationID = current;
            screenDecomposition_.scale = *screenScale_;
        }
        if (!unboundFullDecomposition_) {
            // Whatever full-size images are bound wait aside, with the contents they were made from.
            const auto& bound = auxiliaryTextures();
            const auto find = [&](const std::string& name) {
                const auto it = bound.find(name);
                return it == bound.end() ? nullptr : it->second;
            };
            unboundFullDecomposition_ =
                Decomposition{find(MVClarityFsh::downsampledTexture()), find(MVClarityFsh::bilateralTexture()),
                              find(MVClarityFsh::smoothTexture()), inputTextureGenerationID_, 1};
        }
        bindDecomposition(screenDecomposition_);
    } else {
        if (unboundFullDecomposition_) {
            const Decomposition full = *std::exchange(unboundFullDecomposition_, std::nullopt);
            if (full.downsampled && full.bilateral && full.smooth) {
                bindDecomposition(full);
                inputTextureGenerationID_ = full.generationID;
            } else {
                // None was made: the screen's images stay bound until the full-size ones replace them.
                inputTextureGenerationID_.reset();
            }
        }
        updateSmoothTextureIfNecessary();
    }
    setProgramDefines(programDefinesForParameters());
}

namespace {
// The decomposition scale of a screen pass, set for the pass's length.
struct ScreenScale {
    ScreenScale(std::optional<double>& scale, double value) : scale(scale) { scale = value; }
    ~ScreenScale() { scale.reset(); }
    std::optional<double>& scale;
};
}  // namespace

void MVClarityProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    const ScreenScale scoped(screenScale_, decompositionScaleForScreen(size, outputRect));
    MVOneShotImageProcessor::processToFramebufferWithSize(size, outputRect);
}

bool MVClarityProcessor::screenPassNeedsPreparation(cv::Size2d size, const cv::Rect2d& outputRect) const {
    const double scale = decompositionScaleForScreen(size, outputRect);
    if (!(scale < 1)) return false;
    return !screenDecomposition_.smooth || screenDecomposition_.generationID != inputTexture()->generationID() ||
           screenDecomposition_.scale != scale;
}

void MVClarityProcessor::prepareScreenPass(cv::Size2d size, const cv::Rect2d& outputRect) {
    const ScreenScale scoped(screenScale_, decompositionScaleForScreen(size, outputRect));
    preprocess();
}

double MVClarityProcessor::decompositionScaleForScreen(cv::Size2d size, const cv::Rect2d& outputRect) {
    const double k = std::max(size.width / outputRect.width, size.height / outputRect.height);
    if (!(k > 0) || !std::isfinite(k) || k > 0.5) return 1;
    // The smallest power of two at or above k; far below any screen, a 1/2^20 floor keeps it finite.
    return std::max(std::ldexp(1.0, static_cast<int>(std::ceil(std::log2(k)))), std::ldexp(1.0, -20));
}

MVClarityProcessor::Decomposition MVClarityProcessor::createReducedDecomposition(int halvings) const {
    std::shared_ptr<MVTexture> reduced = inputTexture();
    for (int i = 0; i < halvings; ++i) reduced = createDownsampledTexture(reduced);
    Decomposition decomposition;
    decomposition.downsampled = createDownsampledTexture(reduced);
    decomposition.bilateral = createBilateralTexture(decomposition.downsampled);
    decomposition.smooth = createSmoothTexture(decomposition.bilateral);
    return decomposition;
}

void MVClarityProcessor::bindDecomposition(const Decomposition& decomposition) {
    setAuxiliaryTexture(decomposition.downsampled, MVClarityFsh::downsampledTexture());
    setAuxiliaryTexture(decomposition.bilateral, MVClarityFsh::bilateralTexture());
    setAuxiliaryTexture(decomposition.smooth, MVClarityFsh::smoothTexture());
}

std::vector<std::string> MVClarityProcessor::programDefinesForParameters() const {
    // Compared as the program receives them, in single precision.
    const auto factor = [](double x, double scale) { return static_cast<float>(remap(x, scale)); };
    const float fine = factor(fineContrast(), 1.5);
    std::vector<std::string> defines;
    if (factor(sharpen(), 2) == fine) defines.emplace_back("MV_FINE_AS_SHARPEN");
    if (factor(mediumContrast(), 1.5) == fine) defines.emplace_back("MV_FINE_AS_MEDIUM");
    if (gain() == 0) defines.emplace_back("MV_NO_GAIN");
    if (blackPointShift() == 0 && saturation() == 0) defines.emplace_back("MV_NO_LEVELS");
    return defines;
}

void MVClarityProcessor::updateSmoothTextureIfNecessary() {
    const std::string current = inputTexture()->generationID();
    const auto& bound = auxiliaryTextures();
    const bool complete = bound.count(MVClarityFsh::downsampledTexture()) &&
                          bound.count(MVClarityFsh::bilateralTexture()) && bound.count(MVClarityFsh::smoothTexture());
    if (complete && inputTextureGenerationID_ == current) return;
    inputTextureGenerationID_ = current;
    createImageDecomposition();
}

void MVClarityProcessor::createImageDecomposition() {
    auto downsampled = createDownsampledTexture(inputTexture());
    setAuxiliaryTexture(downsampled, MVClarityFsh::downsampledTexture());
    auto bilateral = createBilateralTexture(downsampled);
    setAuxiliaryTexture(bilateral, MVClarityFsh::bilateralTexture());
    setAuxiliaryTexture(createSmoothTexture(bilateral), MVClarityFsh::smoothTexture());
}

cv::Size2d MVClarityProcessor::downsampledSizeForInputSize(cv::Size2d size) {
    return {std::ceil(size.width * 0.5), std::ceil(size.height * 0.5)};
}

cv::Size2d MVClarityProcessor::smoothSizeForOutputSize(cv::Size2d size) {
    const double k = std::min(kSmoothLongerSide / size.width, kSmoothLongerSide / size.height);
    // A very oblong output would round its shorter side to nothing.
    return {std::max(1.0, std::round(size.width * k)), std::max(1.0, std::round(size.height * k))};
}

std::shared_ptr<MVTexture> MVClarityProcessor::createDownsampledTexture(const std::shared_ptr<MVTexture>& input) const {
    auto downsampled = MVTexture::byteRGBATextureWithSize(downsampledSizeForInputSize(input->size()));
    MVBicubicResizeProcessor(input, downsampled).process();
    return downsampled;
}

std::shared_ptr<MVTexture> MVClarityProcessor::createBilateralTexture(
    const std::shared_ptr<MVTexture>& downsampled) const {
    auto bilateral = MVTexture::byteRGBATextureWithSize(downsampled->size());
    MVBilateralFilterProcessor filter(downsampled, {bilateral});
    filter.setRangeSigma(kBilateralRangeSigma);
    filter.setIterationsPerOutput({kBilateralIterations});
    filter.process();
    return bilateral;
}

std::shared_ptr<MVTexture> MVClarityProcessor::createSmoothTexture(const std::shared_ptr<MVTexture>& bilateral) const {
    auto smooth = MVTexture::byteRGBATextureWithSize(smoothSizeForOutputSize(outputSize()));
    MVRectCopyProcessor(bilateral, smooth).process();
    // On the CPU: at most 64 × 64 pixels, where the 25-tap kernel costs next to nothing.
    smooth->mappedImageForWriting([](cv::Mat* image, bool) {
        cv::GaussianBlur(*image, *image, cv::Size(kBlurKernelSide, kBlurKernelSide), kBlurSigma, 0, cv::BORDER_DEFAULT);
    });
    return smooth;
}
