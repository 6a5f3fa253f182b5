/*
 * Reweighs the detail of an image in one shader pass that reads the source and its decomposition:
 * a half-size copy, an edge-preserving filtering of that copy, and a small blurred version of the
 * result. Before a pass, preprocess binds a full-size decomposition or, for a strongly reduced
 * screen view, a smaller one, remaking either when the input's generation ID has changed.
 * Parameters reach the shader as uniforms and as defines that choose a program variant. When
 * screen draws repeat with the same samples, these are kept in float textures and later frames are
 * drawn from them.
 */
#include "MVEngine/processors/effects/MVClarityProcessor.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <opencv2/imgproc.hpp>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMaskableProgramFactory.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVProgramFactory.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVBicubicResizeProcessor.h"
#include "MVEngine/processors/filters/MVBilateralFilterProcessor.h"
#include "MVEngine/processors/effects/MVClarityFsh.h"
#include "MVEngine/processors/filters/MVRectCopyProcessor.h"
#include "MVEngine/processors/framework/MVProgramVariants.h"
#include "MVKit/MVVector.h"

namespace {

constexpr double kSmoothLongerSide = 64;
constexpr float kBilateralRangeSigma = 0.05f;
constexpr std::size_t kBilateralIterations = 10;
// GaussianBlur needs an odd side; 25 taps reach 12 pixels to each side, 2.4 times the sigma.
constexpr int kBlurKernelSide = 25;
constexpr double kBlurSigma = 5;
// Uniform names used only by the frames drawn from kept layers; the shader holder does not list
// them.
const char* const kClarityDragLayersTransform = "dragLayersTransform";
const char* const kClarityDragBilateralLayer = "dragBilateralLayer";
const char* const kClarityDragDownsampledLayer = "dragDownsampledLayer";

}  // namespace

// No decomposition is bound here; preprocess makes it when it is first needed.
MVClarityProcessor::MVClarityProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                                       const MVProgramFactory& factory)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVClarityFsh::source(), std::move(input),
                              std::move(output), factory) {
    resetInputModel();
}

// Turns a setting around 0 into a factor around 1, with the scale stretching only the positive
// side. With scale 1.5, -1 gives 0, -0.4 gives 0.6, 0 gives 1 and 0.4 gives 1.6.
double MVClarityProcessor::remap(double x, double scale) {
    return x < 0 ? 1 + x : 1 + scale * x;
}

// Rises from 0 to 1 between the edges with zero slope at both ends. The edges must differ, as
// their distance is a divisor. For edges 0 and 0.1, a value of 0.025 gives t = 0.25 and a result
// of 0.15625.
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

// One setting drives two uniforms. The blend climbs from 0 to 1 over the first tenth of the range,
// so the effect fades in, while flattenA falls linearly from 1 to 0.1. At 0.05 they are 0.5 and
// 0.955.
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

// With scale 1 both sides of remap are 1 + x, so -1 gives a factor of 0 and 1 gives 2.
void MVClarityProcessor::writeSaturation() {
    setObjectForKeyedSubscript(pf::Value(remap(saturation(), 1)), MVClarityFsh::saturation());
}

void MVClarityProcessor::preprocess() {
    // The scale is set only while a ScreenScale lives, so other passes take the full-size branch,
    // as does a screen pass whose scale is 1.
    if (screenScale_ && *screenScale_ < 1) {
        const std::string current = inputTexture()->generationID();
        if (!screenDecomposition_.smooth || screenDecomposition_.generationID != current ||
            screenDecomposition_.scale != *screenScale_) {
            // The scale is a power of two, so its logarithm is a whole number: 0.25 gives 2
            // halvings.
            const int halvings = static_cast<int>(std::lround(-std::log2(*screenScale_)));
            screenDecomposition_ = createReducedDecomposition(halvings);
            // createReducedDecomposition leaves the ID and the scale unset; without these two
            // stamps the next pass would not recognise the images as current.
            screenDecomposition_.generationID = current;
            screenDecomposition_.scale = *screenScale_;
        }
        // Done only on the first reduced pass after a full-size one. On later ones the bound
        // images are the reduced ones, and saving them would lose the full-size set.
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
            // The exchange empties the field, so the next reduced pass will set the full-size
            // images aside again.
            const Decomposition full = *std::exchange(unboundFullDecomposition_, std::nullopt);
            if (full.downsampled && full.bilateral && full.smooth) {
                bindDecomposition(full);
                inputTextureGenerationID_ = full.generationID;
            } else {
                // None was made: the screen's images stay bound until the full-size ones replace them.
                inputTextureGenerationID_.reset();
            }
        }
        // Also needed after a restore: the input may have changed while the full-size images were
        // set aside, and their own ID, put back above, shows it.
        updateSmoothTextureIfNecessary();
    }
    setProgramDefines(programDefinesForParameters());
}

namespace {
// The decomposition scale of a screen pass, set for the pass's length.
struct ScreenScale {
    ScreenScale(std::optional<double>& scale, double value) : scale(scale) { scale = value; }
    // Clears the scale even when the pass ends by an exception. It does not restore an earlier
    // value, so two of these must not overlap on one processor.
    ~ScreenScale() { scale.reset(); }
    std::optional<double>& scale;
};
}  // namespace

void MVClarityProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    // Must stay alive across the base call, so that a preprocess run within it sees the scale.
    const ScreenScale scoped(screenScale_, decompositionScaleForScreen(size, outputRect));
    MVOneShotImageProcessor::processToFramebufferWithSize(size, outputRect);
}

// Tells whether a reduced pass would have to build its decomposition first. The test repeats the
// one in preprocess and has to change together with it. A pass at scale 1 gives false without
// looking at the full-size images.
bool MVClarityProcessor::screenPassNeedsPreparation(cv::Size2d size, const cv::Rect2d& outputRect) const {
    const double scale = decompositionScaleForScreen(size, outputRect);
    if (!(scale < 1)) return false;
    return !screenDecomposition_.smooth || screenDecomposition_.generationID != inputTexture()->generationID() ||
           screenDecomposition_.scale != scale;
}

// Does the work of preprocess ahead of the draw, with the scale that draw will compute from the
// same arguments. The decomposition it chose stays bound afterwards.
void MVClarityProcessor::prepareScreenPass(cv::Size2d size, const cv::Rect2d& outputRect) {
    const ScreenScale scoped(screenScale_, decompositionScaleForScreen(size, outputRect));
    preprocess();
}

double MVClarityProcessor::decompositionScaleForScreen(cv::Size2d size, const cv::Rect2d& outputRect) {
    // Screen pixels per output pixel, taken from the axis that is reduced less, so that neither
    // axis gets too coarse a copy.
    const double k = std::max(size.width / outputRect.width, size.height / outputRect.height);
    // The negated comparison also catches NaN, as from 0 / 0, and isfinite catches an empty
    // rectangle's infinity. Above 0.5 not even one halving would leave enough pixels.
    if (!(k > 0) || !std::isfinite(k) || k > 0.5) return 1;
    // The smallest power of two at or above k; far below any screen, a 1/2^20 floor keeps it finite.
    return std::max(std::ldexp(1.0, static_cast<int>(std::ceil(std::log2(k)))), std::ldexp(1.0, -20));
}

// Halves the input step by step, then runs the same three stages as at full size. At two halvings
// an input 4000 wide shrinks to 1000, and its downsampled image is 500 wide. Nothing is bound
// here, so the full-size images can still be set aside afterwards.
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
    // The fine factor is the common term of two comparisons, so it is worked out once.
    const float fine = factor(fineContrast(), 1.5);
    std::vector<std::string> defines;
    // It is the factors that are compared, not the settings: sharpen 0.3 and fine contrast 0.4
    // both give 1.6. drawFromDragLayers also looks for this define to learn whether the
    // downsampled layer is read, so the name must match there.
    if (factor(sharpen(), 2) == fine) defines.emplace_back("MV_FINE_AS_SHARPEN");
    if (factor(mediumContrast(), 1.5) == fine) defines.emplace_back("MV_FINE_AS_MEDIUM");
    // The neutral settings are tested exactly; any other value, however small, keeps the full
    // computation.
    if (gain() == 0) defines.emplace_back("MV_NO_GAIN");
    if (blackPointShift() == 0 && saturation() == 0) defines.emplace_back("MV_NO_LEVELS");
    return defines;
}

void MVClarityProcessor::updateSmoothTextureIfNecessary() {
    const std::string current = inputTexture()->generationID();
    const auto& bound = auxiliaryTextures();
    const bool complete = bound.count(MVClarityFsh::downsampledTexture()) &&
                          bound.count(MVClarityFsh::bilateralTexture()) && bound.count(MVClarityFsh::smoothTexture());
    // Both conditions count: names may be unbound before the first pass, and the ID differs once
    // the input's contents have changed.
    if (complete && inputTextureGenerationID_ == current) return;
    inputTextureGenerationID_ = current;
    createImageDecomposition();
}

// Each stage reads the one before it, so the order is fixed. Unlike createReducedDecomposition,
// this binds every result at once.
void MVClarityProcessor::createImageDecomposition() {
    auto downsampled = createDownsampledTexture(inputTexture());
    setAuxiliaryTexture(downsampled, MVClarityFsh::downsampledTexture());
    auto bilateral = createBilateralTexture(downsampled);
    setAuxiliaryTexture(bilateral, MVClarityFsh::bilateralTexture());
    setAuxiliaryTexture(createSmoothTexture(bilateral), MVClarityFsh::smoothTexture());
}

// Rounds up, so 101 becomes 51 and a side of 1 stays 1; repeated halving can therefore never reach
// zero.
cv::Size2d MVClarityProcessor::downsampledSizeForInputSize(cv::Size2d size) {
    return {std::ceil(size.width * 0.5), std::ceil(size.height * 0.5)};
}

// The smaller ratio fits the longer side to 64: 4000 x 3000 gives 64 x 48. Outputs smaller than
// that are scaled up, as 32 x 16 to 64 x 32.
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

// Keeps the size of its input. The iteration list has one entry for the one output.
std::shared_ptr<MVTexture> MVClarityProcessor::createBilateralTexture(
    const std::shared_ptr<MVTexture>& downsampled) const {
    auto bilateral = MVTexture::byteRGBATextureWithSize(downsampled->size());
    MVBilateralFilterProcessor filter(downsampled, {bilateral});
    filter.setRangeSigma(kBilateralRangeSigma);
    filter.setIterationsPerOutput({kBilateralIterations});
    filter.process();
    return bilateral;
}

// The size follows the processor's output, not the bilateral image, so full-size and reduced
// decompositions get smooth images of equal size and the blur covers the same share of the picture
// in both.
std::shared_ptr<MVTexture> MVClarityProcessor::createSmoothTexture(const std::shared_ptr<MVTexture>& bilateral) const {
    auto smooth = MVTexture::byteRGBATextureWithSize(smoothSizeForOutputSize(outputSize()));
    MVRectCopyProcessor(bilateral, smooth).process();
    // On the CPU: at most 64 × 64 pixels, where the 25-tap kernel costs next to nothing.
    smooth->mappedImageForWriting([](cv::Mat* image, bool) {
        // A vertical sigma of 0 makes OpenCV use the horizontal one, so the blur is the same in
        // both directions.
        cv::GaussianBlur(*image, *image, cv::Size(kBlurKernelSide, kBlurKernelSide), kBlurSigma, 0, cv::BORDER_DEFAULT);
    });
    return smooth;
}

// --- The layers a drag keeps.

void MVClarityProcessor::process() {
    // Full processing ends a run of screen draws: the kept layers go, and with the key forgotten
    // two further matching draws are needed before layers are made again.
    dragLayers_.reset();
    lastScreenDrawKey_.reset();
    MVOneShotImageProcessor::process();
}

// Describes everything the kept samples depend on, or gives nothing when the draw cannot use
// layers. The effect's parameters are left out on purpose: a change in them keeps the key equal,
// and that is what lets a drag reuse the layers.
std::optional<MVClarityProcessor::DragLayersKey> MVClarityProcessor::dragLayersKeyForDraw(
    const RectDraw& draw, const MVRectDrawer& primary) const {
    // Only draws without a framebuffer object of their own qualify, and the layers need a context
    // that can render to float textures.
    if (draw.fbo || !specializesProgram() || !MVGLContext::currentContext()->canRenderToFloatTextures())
        return std::nullopt;
    const auto& textures = primary.singleRectDrawer()->uniformToTexture();
    const auto bound = [&](const char* name) {
        const auto texture = textures.find(name);
        return texture == textures.end() ? nullptr : texture->second;
    };
    const MVProgram& program = *primary.program();
    // The frames mix by the mask with the source they read, as a masking factory that mixes with
    // the program's own colour does; one that samples the input texture anew mixes the same only
    // while that texture is the source.
    const auto input = bound(kMVMaskableProgramInputUniformName);
    if (program.containsUniform(kMVMaskableProgramInputUniformName) && input != bound(kMVSourceTextureUniform))
        return std::nullopt;
    DragLayersKey key;
    // The layers are laid out on the framebuffer's pixels, so scrolling, zooming or resizing has
    // to give another key.
    key.framebufferSize = draw.framebufferSize;
    key.targetRect = draw.targetRect;
    key.sourceRect = draw.sourceRect;
    key.masked = program.containsUniform(kMVMaskableProgramMaskUniformName);
    std::vector<const char*> sampled = {kMVSourceTextureUniform, MVClarityFsh::smoothTexture(),
                                        MVClarityFsh::downsampledTexture(), MVClarityFsh::bilateralTexture()};
    // The mask joins the list only when the program has one, as it would otherwise be missing and
    // rule out the key.
    if (key.masked) sampled.push_back(kMVMaskableProgramMaskUniformName);
    for (const char* name : sampled) {
        const auto texture = bound(name);
        // A texture that is not bound cannot be compared with the next draw's, so the draw goes
        // the ordinary way.
        if (!texture) return std::nullopt;
        // The layers hold the samples as this draw filters them: the pixels and the filters.
        key.textures.emplace_back(texture.get(), texture->generationID() + "/" +
                                                     std::to_string(texture->minFilterInterpolation()) + "/" +
                                                     std::to_string(texture->magFilterInterpolation()));
    }
    return key;
}

const std::shared_ptr<MVProgramVariants>& MVClarityProcessor::dragLayersVariants() {
    // Unmasked: the frames mix by the kept weight themselves.
    if (!dragLayersVariants_)
        dragLayersVariants_ = std::make_shared<MVProgramVariants>(
            MVPassthroughShaderVsh::source(), MVClarityFsh::source(), MVGPUImageProcessor::programFactory()->copy());
    return dragLayersVariants_;
}

// Runs the shader in a variant that writes intermediate values instead of the final colour. The
// mask define comes from the same key field as in drawFromDragLayers, so fill and frame agree on
// the layout.
std::shared_ptr<MVTexture> MVClarityProcessor::filledDragLayer(const char* fill, const DragLayersKey& key,
                                                               const RectDraw& draw, const MVRectDrawer& primary) {
    std::vector<std::string> defines{fill};
    if (key.masked) defines.emplace_back("MV_DRAG_MASK");
    return pixelCacheForDraw(*dragLayersVariants()->drawerWithDefines(defines, primary), draw,
                             MVGLPixelFormat(MVGLPixelFormatRGBA32Float));
}

// A first draw notes its key and runs normally, a second with an equal key fills the layers and
// draws from them, and later ones only draw from them. Any other key drops the layers and starts
// over.
void MVClarityProcessor::drawPartialOrScreenRect(const RectDraw& draw) {
    const auto primary = std::dynamic_pointer_cast<MVRectDrawer>(drawer());
    std::optional<DragLayersKey> key;
    // A drawer of another type leaves the key empty and so ends in the ordinary path below.
    if (primary) key = dragLayersKeyForDraw(draw, *primary);
    if (!key) {
        // The last key is forgotten too, so that matching draws on either side of this one do not
        // count as two in a row.
        dragLayers_.reset();
        lastScreenDrawKey_.reset();
        MVOneShotImageProcessor::drawPartialOrScreenRect(draw);
        return;
    }
    if (dragLayers_ && !(dragLayers_->key == *key)) dragLayers_.reset();
    // A second screen draw in a row of the same samples: a drag of the parameters has begun.
    if (!dragLayers_ && lastScreenDrawKey_ && *lastScreenDrawKey_ == *key) {
        auto samples = filledDragLayer("MV_DRAG_SAMPLES_FILL", *key, draw, *primary);
        auto bilateral = filledDragLayer("MV_DRAG_BILATERAL_FILL", *key, draw, *primary);
        // The downsampled layer stays null until a frame reads it. The key is copied here because
        // it is moved from just below.
        dragLayers_ = DragLayers{*key, std::move(samples), std::move(bilateral), nullptr};
    }
    lastScreenDrawKey_ = std::move(key);
    if (dragLayers_)
        drawFromDragLayers(draw, *primary);
    else
        MVOneShotImageProcessor::drawPartialOrScreenRect(draw);
}

// Draws one frame from the kept layers with the current parameters. The caller must have set
// dragLayers_ for the key of this very draw.
void MVClarityProcessor::drawFromDragLayers(const RectDraw& draw, const MVRectDrawer& primary) {
    // Starts from the defines that preprocess chose, so the frame takes the same shortcuts as an
    // ordinary draw.
    std::vector<std::string> defines = programDefines();
    const bool readsDownsampled =
        std::find(defines.begin(), defines.end(), "MV_FINE_AS_SHARPEN") == defines.end();
    // Filled at most once per set of layers: if a drag starts with equal fine and sharpen factors,
    // the first frame where they differ pays for it.
    if (readsDownsampled && !dragLayers_->downsampled)
        dragLayers_->downsampled = filledDragLayer("MV_DRAG_DOWNSAMPLED_FILL", dragLayers_->key, draw, primary);
    defines.emplace_back("MV_DRAG_LAYERS");
    if (dragLayers_->key.masked) defines.emplace_back("MV_DRAG_MASK");
    const auto& drawing = dragLayersVariants()->drawerWithDefines(defines, primary);
    // The frame reads nothing at its texture coordinates: the layers are its source.
    const auto& source = primary.singleRectDrawer()->uniformToTexture().at(kMVSourceTextureUniform);
    drawing->setSourceTexture(dragLayers_->samples);
    drawing->setAuxiliaryTexture(dragLayers_->bilateral, kClarityDragBilateralLayer);
    if (readsDownsampled) drawing->setAuxiliaryTexture(dragLayers_->downsampled, kClarityDragDownsampledLayer);
    // Lets the shader find the layers' texels from the position in the framebuffer, since its
    // texture coordinates are not used.
    drawing->setUniform(kClarityDragLayersTransform,
                        valueWithMVVector4(framebufferTexelTransformForSize(draw.framebufferSize)));
    drawing->drawRectInFramebufferWithSize(draw.targetRect, draw.framebufferSize, draw.sourceRect);
    // The variant keeps no hold on the layers once they are dropped.
    drawing->setSourceTexture(source);
    // The primary drawer holds the source in any case, so binding it here prolongs no texture's
    // life.
    drawing->setAuxiliaryTexture(source, kClarityDragBilateralLayer);
    if (readsDownsampled) drawing->setAuxiliaryTexture(source, kClarityDragDownsampledLayer);
}
