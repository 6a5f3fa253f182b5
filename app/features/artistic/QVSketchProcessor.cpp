#include "app/features/artistic/QVSketchProcessor.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVMaskableProgramFactory.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVEngine/processors/filters/MVBilateralFilterProcessor.h"
#include "MVEngine/processors/filters/MVColorConversionProcessor.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/export/QVPresetThumbnailRenderer.h"
#include "app/feature/model/QVValueInterpolator.h"
#include "app/features/artistic/QVSketchProcessorFsh.h"
#include "app/features/artistic/QVSketchProcessorVsh.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/Bundle.h"
#include "platform/runtime/Injector.h"

namespace {

constexpr unsigned kSketchRepeatWrap = 0x2901;  // GL_REPEAT
constexpr const char* kSketchCanvasUniform = "canvasTexture";
// Passes of the bilateral filter for its two outputs: a single pass keeps most of the detail for
// the edge channels, fifteen passes flatten the tones for the smooth one.
constexpr std::size_t kSketchEdgeIterations = 1;
constexpr std::size_t kSketchSmoothIterations = 15;
constexpr int kSketchFineBlurKernel = 5;
constexpr double kSketchFineBlurSigma = 1.0;
constexpr int kSketchCoarseBlurKernel = 7;
constexpr double kSketchCoarseBlurSigma = 1.6;
constexpr float kSketchHalfPi = 1.5707963705062866f;
constexpr float kSketchPi = 3.1415927410125732f;
constexpr float kSketchThreeHalvesPi = 4.7123889923095703f;

// Halves away from zero.
double sketchRounded(double value) { return std::round(value); }

// A plain file name of the bundle's top level: no folders, no way out of the bundle.
bool sketchIsPlainName(const std::string& name) {
    // The length 3 is needed to get the zero byte into the set of refused characters; without it
    // the literal would end before that byte. "paper.png" passes, while "a/b.png", ".paper" and
    // "a..b" are refused.
    return !name.empty() && name.front() != '.' && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           name.find("..") == std::string::npos;
}

// A loader registered with the default injector takes precedence; the shared one serves when there
// is no injector or it has no loader to give.
std::shared_ptr<MVImageLoader> sketchImageLoader() {
    std::shared_ptr<MVImageLoader> loader;
    if (auto injector = pf::Injector::defaultInjector()) loader = injector->get<MVImageLoader>();
    return loader ? loader : MVImageLoader::sharedInstance();
}

std::shared_ptr<MVTexture> sketchWhiteTexture() {
    auto texture = MVTexture::byteRGBATextureWithSize({1, 1});
    texture->clearWithColor(MVVector4{1, 1, 1, 1});
    return texture;
}

// The cast back to double rejects fractional sides, and n > 0 is needed because 0 would pass the
// bit test. That test clears the lowest set bit: 256 & 255 is 0, so 256 passes; 300 & 299 is 296,
// so 300 does not.
bool sketchIsPowerOfTwo(double side) {
    const auto n = static_cast<long long>(side);
    return n > 0 && static_cast<double>(n) == side && (n & (n - 1)) == 0;
}

// The input, once all four textures are known to be given, in the order the initialiser names them.
std::shared_ptr<MVTexture> sketchCheckedInput(const std::shared_ptr<MVTexture>& input,
                                              const std::shared_ptr<MVTexture>& canvas,
                                              const std::shared_ptr<MVTexture>& mask,
                                              const std::shared_ptr<MVTexture>& output) {
    // Called while the base's constructor arguments are formed, so a missing texture is reported
    // under its own name before the base constructor starts.
    MVParameterAssert(input, "input");
    MVParameterAssert(canvas, "canvas");
    MVParameterAssert(mask, "mask");
    MVParameterAssert(output, "output");
    return input;
}

// One pixel is enough for a constant, as each coordinate samples the same value. The texture holds
// bytes, so 0.5 is stored to the nearest step of 1/255.
std::shared_ptr<MVTexture> sketchFilledRedTexture(float value) {
    auto texture = MVTexture::byteRedTextureWithSize({1, 1});
    texture->clearWithColor(MVVector4{value, value, value, value});
    return texture;
}

}  // namespace

// The parameters are copied, not moved, into the base's arguments, because input, canvas and mask
// are needed again afterwards.
QVSketchProcessor::QVSketchProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> canvas,
                                     std::shared_ptr<MVTexture> output, std::shared_ptr<MVTexture> mask)
    : QVBrushesProcessor(QVSketchProcessorVsh::source(), QVSketchProcessorFsh::source(),
                         sketchCheckedInput(input, canvas, mask, output), {{kSketchCanvasUniform, canvas}}, output,
                         *sketchProgramFactory()),
      imageLoader_(sketchImageLoader()),
      canvasTexture_(canvas) {
    // The maskable program reads the input and the mask under the factory's own uniform names, so
    // both are bound here in addition to the textures given to the base.
    setAuxiliaryTexture(input, kMVMaskableProgramInputUniformName);
    setAuxiliaryTexture(mask, kMVMaskableProgramMaskUniformName);
    // Comes last, once the base, the image loader and the bound textures are in place.
    resetInputModel();
}

std::shared_ptr<QVSketchProcessor> QVSketchProcessor::processorForPresetRendering(std::shared_ptr<MVTexture> input,
                                                                                  std::shared_ptr<MVTexture> output) {
    // The canvas is a uniform mid-grey and the mask a uniform 1, so a thumbnail needs no textures
    // beyond its input and output.
    auto processor = std::make_shared<QVSketchProcessor>(std::move(input), sketchFilledRedTexture(0.5f),
                                                         std::move(output), sketchFilledRedTexture(1));
    // The flag can be set only after construction, so a stroke scale computed in the constructor
    // lacks the preset divisor. The scaling is therefore worked out again right after it.
    processor->inPresetRenderingMode_ = true;
    processor->updateScaling();
    return processor;
}

// Built on first use and shared by all sketch processors; the constructor dereferences it while
// calling the base.
const std::shared_ptr<MVMaskableProgramFactory>& QVSketchProcessor::sketchProgramFactory() {
    static const auto factory = std::make_shared<MVMaskableProgramFactory>();
    return factory;
}

void QVSketchProcessor::setUniform(const char* name, double value) { setObjectForKeyedSubscript(pf::Value(value), name); }

// ---- Mappings and sizes ----

double QVSketchProcessor::transitionUniform(double transition) {
    // Falls from about 0.5 at transition 0 to 0 at 1, most steeply near the start: 0.5 already
    // gives about 0.1. The 0.01 offset keeps the power's base above zero at 0; below -0.01 the
    // base would be negative and the result not a number.
    return 1 - std::pow((transition + 0.01) / 1.01, 0.15);
}

// Exponential, so equal steps multiply equally and the result stays positive: -1 gives 0.2, 0
// gives 1 and 1 gives 5.
double QVSketchProcessor::contrastUniform(double contrast) { return std::pow(5.0, contrast); }

// A straight line from -3 at 0 to 1 at 1, crossing zero at 0.75.
double QVSketchProcessor::edgeDetailsUniform(double edgeDetails) { return edgeDetails + (1 - edgeDetails) * -3; }

// Runs backwards, from 1.01 at 0 down to 0.01 at 1; the added 0.01 keeps it above zero at full
// contrast.
double QVSketchProcessor::edgeContrastUniform(double edgeContrast) { return (1 - edgeContrast) + 0.01; }

cv::Size QVSketchProcessor::luminanceSizeForInputSize(cv::Size2d inputSize) {
    // The smaller of the two ratios fits the whole input into a square of kLuminanceSide and keeps
    // its proportions. Inputs that would grow are left at their own size by the test on the height
    // below.
    const double s = std::min(kLuminanceSide / inputSize.width, kLuminanceSide / inputSize.height);
    const double width = sketchRounded(inputSize.width * s);
    const double height = sketchRounded(inputSize.height * s);
    // Only the height decides whether the input shrinks; a very long input would round its short
    // side to 0, so each side keeps at least one pixel.
    const cv::Size2d size = height < inputSize.height ? cv::Size2d(width, height) : inputSize;
    return {std::max(1, static_cast<int>(size.width)), std::max(1, static_cast<int>(size.height))};
}

MVVector2 QVSketchProcessor::sketchScalingFor(cv::Size2d inputSize, cv::Size2d strokeSize, double scaling,
                                              double crossScaling, bool inPresetRenderingMode) {
    // Here the input is fitted into its square even if it has to grow, so apart from rounding the
    // result depends on its proportions and not its resolution: 1000 x 500 and 2000 x 1000 give
    // the same scale. Dividing by the stroke image's sides tells how many of those images span the
    // fitted input.
    const double m = std::min(kStrokeFitSide / inputSize.width, kStrokeFitSide / inputSize.height);
    float x = static_cast<float>(sketchRounded(inputSize.width * m) / strokeSize.width);
    float y = static_cast<float>(sketchRounded(inputSize.height * m) / strokeSize.height);
    // Each step of scaling halves both counts, which makes the strokes twice as large: 4 by 3
    // becomes 2 by 1.5 at scaling 1.
    const float scale = std::exp2(static_cast<float>(-scaling));
    x *= scale;
    y *= scale;
    // Cross scaling changes y alone. The power is taken of the absolute value and then multiplied
    // or divided by sign: 1 doubles y, -1 halves it, and 0 leaves it as it is, since the factor is
    // then 1.
    const float cross = std::exp2(static_cast<float>(std::abs(crossScaling)));
    y *= crossScaling > 0 ? cross : 1 / cross;
    // Both sides are divided by the same number, so the proportions of the strokes do not change
    // in a thumbnail.
    if (inPresetRenderingMode) {
        x /= static_cast<float>(kPresetStrokeScalingDivisor);
        y /= static_cast<float>(kPresetStrokeScalingDivisor);
    }
    return {x, y};
}

// A quarter or three-quarter turn swaps the paper's sides relative to the image, so the ratio is
// inverted: 1.5 becomes about 0.667 at 90° and 270° but stays 1.5 at 0° and 180°.
std::pair<float, double> QVSketchProcessor::paperAngleAndRatio(QVSketchPaperRotation rotation, double r) {
    switch (rotation.value()) {
        case QVSketchPaperRotation90: return {kSketchHalfPi, 1 / r};
        case QVSketchPaperRotation180: return {kSketchPi, r};
        case QVSketchPaperRotation270: return {kSketchThreeHalvesPi, 1 / r};
        default: return {0.0f, r};
    }
}

// glm indexes by column first, so m[0][1] is the second row of the first column. The matrix takes
// (x, y) to (c*x + s*y, -s*x + c*y); at 90° (1, 0) goes to (0, -1). Exchanging the two sines would
// turn the strokes and the paper the other way.
glm::mat2 QVSketchProcessor::rotationMatrix(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    glm::mat2 m;
    m[0][0] = c;
    m[0][1] = -s;
    m[1][0] = s;
    m[1][1] = c;
    return m;
}

double QVSketchProcessor::inputAspectRatio() const {
    const cv::Size2d size = inputSize();
    return size.width / size.height;
}

// ---- Input model ----

std::shared_ptr<MVTexture> QVSketchProcessor::textureForImageNamed(const std::optional<std::string>& name,
                                                                   const char* role) const {
    // No name is an ordinary choice and gives white without a log entry; a refused name and a
    // failed load are both logged. The name is checked before it reaches the loader.
    if (!name) return sketchWhiteTexture();
    if (!sketchIsPlainName(*name)) {
        MVLogError("Sketch: \"%s\" is not the name of a %s image of the bundle; plain white stands in", name->c_str(),
                   role);
        return sketchWhiteTexture();
    }
    if (auto image = imageLoader_->imageNamed(*name)) return MVTexture::textureWithUIImage(image);
    MVLogError("Sketch: the %s image \"%s\" cannot be loaded; plain white stands in", role, name->c_str());
    return sketchWhiteTexture();
}

void QVSketchProcessor::setSketchTextureName(std::optional<std::string> name) {
    changeValue("sketchTextureName", [&] {
        sketchTextureName_ = std::move(name);
        // The texture has to be in place before updateScaling(), which reads its size.
        sketchTexture_ = textureForImageNamed(sketchTextureName_, "stroke");
        // Repeat takes effect only on power-of-two sides; others are stretched at their edges.
        if (sketchIsPowerOfTwo(sketchTexture_->size().width) && sketchIsPowerOfTwo(sketchTexture_->size().height))
            sketchTexture_->setWrap(kSketchRepeatWrap);
        setAuxiliaryTexture(sketchTexture_, QVSketchProcessorFsh::sketchTexture());
        // Without a name the texture is the 1 x 1 white one, whose size says nothing about
        // strokes, so the last scale is kept.
        if (sketchTextureName_) updateScaling();
    });
}

void QVSketchProcessor::setPaperTextureName(std::optional<std::string> name) {
    changeValue("paperTextureName", [&] {
        paperTextureName_ = std::move(name);
        paperTexture_ = textureForImageNamed(paperTextureName_, "paper");
        setAuxiliaryTexture(paperTexture_, QVSketchProcessorFsh::paperTexture());
        // The aspect ratio depends on the paper image's own sides, so a new image needs it
        // recomputed even when the rotation stays the same.
        updatePaperRotation();
    });
}

void QVSketchProcessor::setPaperRotation(QVSketchPaperRotation rotation) {
    // The values count up from 0, so with four names 0 to 3 are accepted. The switch in
    // paperAngleAndRatio() would treat an unknown value as 0° without reporting it.
    MVParameterAssert(rotation.value() < QVSketchPaperRotation::fieldNames().size(), "Unknown paper rotation %llu",
                      static_cast<unsigned long long>(rotation.value()));
    changeValue("paperRotation", [&] {
        paperRotation_ = rotation;
        updatePaperRotation();
    });
}

void QVSketchProcessor::updateScaling() {
    // Three cases: with no texture yet the scale is 1 by 1; with a texture but no name the
    // previous scale stays; with both it is computed afresh. The uniform is sent in each of them.
    if (!sketchTexture_ || !sketchTextureName_) {
        if (!sketchTexture_) sketchScaling_ = MVVector2{1, 1};
    } else {
        sketchScaling_ =
            sketchScalingFor(inputSize(), sketchTexture_->size(), scaling(), crossScaling(), inPresetRenderingMode_);
    }
    setObjectForKeyedSubscript(valueWithMVVector2(sketchScaling_), QVSketchProcessorVsh::sketchScaling());
}

void QVSketchProcessor::updateStrokeRotation() {
    setObjectForKeyedSubscript(
        valueWithGLKMatrix2(rotationMatrix(static_cast<float>(-rotation()) * kSketchHalfPi)),
        QVSketchProcessorVsh::sketchRotation());
}

void QVSketchProcessor::updatePaperRotation() {
    const auto [angle, ratio] = paperAngleAndRatio(paperRotation_, inputAspectRatio());
    setObjectForKeyedSubscript(valueWithGLKMatrix2(rotationMatrix(angle)), QVSketchProcessorVsh::paperRotation());
    // Until a paper is loaded it counts as square. The ratio is the turned input's divided by the
    // paper's: an input of 1500 x 1000 on paper of 512 x 256 gives 1.5 / 2 = 0.75 unturned, and
    // 0.667 / 2, about 0.33, at 90°.
    const cv::Size2d paper = paperTexture_ ? paperTexture_->size() : cv::Size2d(1, 1);
    aspectRatio_ = ratio / (paper.width / paper.height);
    setUniform(QVSketchProcessorVsh::aspectRatio(), aspectRatio_);
}

// ---- Derived textures ----

void QVSketchProcessor::preprocess() { updateSmoothTextureIfNecessary(); }

void QVSketchProcessor::updateSmoothTextureIfNecessary() {
    const std::string generation = inputTexture()->generationID();
    // Both conditions are needed: the ID tells whether the input's content has changed, and the
    // texture test forces the first build. With an unchanged input a call costs one string
    // comparison, so callers can ask freely.
    if (inputTextureGenerationID_ == generation && smoothTexture_) return;
    inputTextureGenerationID_ = generation;
    createSmoothTextures();
}

// Reduces the input to luminance, filters that twice as strongly as two separate outputs need, and
// packs the results into one texture: fine edges in red, coarse edges in green, flattened tones in
// blue.
void QVSketchProcessor::createSmoothTextures() {
    const cv::Size size = luminanceSizeForInputSize(inputSize());
    luminanceTexture_ = MVTexture::byteRedTextureWithSize(size);
    MVColorConversionProcessor conversion(inputTexture(), luminanceTexture_);
    conversion.setMode(MVColorConversionModeRGBToLuminance);
    conversion.process();

    auto edges = MVTexture::byteRedTextureWithSize(size);
    auto flat = MVTexture::byteRedTextureWithSize(size);
    MVBilateralFilterProcessor bilateral(luminanceTexture_, {edges, flat});
    bilateral.setRangeSigma(kBilateralRangeSigma);
    // The counts match the outputs by position: one pass for edges, fifteen for flat.
    bilateral.setIterationsPerOutput({kSketchEdgeIterations, kSketchSmoothIterations});
    bilateral.process();

    auto smooth = MVTexture::byteRGBATextureWithSize(size);
    // The mappings are nested because the matrices must all stay mapped while OpenCV works on
    // them; they must not be kept beyond these blocks.
    edges->mappedImageForReading([&](const cv::Mat& edge, bool) {
        flat->mappedImageForReading([&](const cv::Mat& flatImage, bool) {
            smooth->mappedImageForWriting([&](cv::Mat* image, bool) {
                std::vector<cv::Mat> channels;
                // Gives the planes that merge() puts back together. The first three are
                // overwritten below; the fourth returns as it was read.
                cv::split(*image, channels);
                // Both blurs start from the same edge image, so green is not a blur of red. The
                // reflecting border continues the image past its sides, which avoids a dark rim
                // there.
                cv::GaussianBlur(edge, channels[0], cv::Size(kSketchFineBlurKernel, kSketchFineBlurKernel),
                                 kSketchFineBlurSigma, kSketchFineBlurSigma, cv::BORDER_REFLECT_101);
                cv::GaussianBlur(edge, channels[1], cv::Size(kSketchCoarseBlurKernel, kSketchCoarseBlurKernel),
                                 kSketchCoarseBlurSigma, kSketchCoarseBlurSigma, cv::BORDER_REFLECT_101);
                // Copied without a blur, as the fifteen filter passes have already smoothed it.
                flatImage.copyTo(channels[2]);
                cv::merge(channels, *image);
            });
        });
    });
    smoothTexture_ = smooth;
    // The brush gets the single-pass result before any Gaussian blur, where the edges are still
    // sharp.
    edgeAvoidingTexture_ = edges;
    ++smoothTextureBuildCount_;
    // Each build makes a new texture object, so the shader's binding has to be renewed too.
    setAuxiliaryTexture(smoothTexture_, QVSketchProcessorFsh::smoothTexture());
    // A brush configured earlier compares against the edges of the current input.
    if (auto brush = std::dynamic_pointer_cast<MVEdgeAvoidingBrush>(this->brush()))
        brush->setInputTexture(edgeAvoidingTexture_);
}

pf::Status QVSketchProcessor::configureBrushWithModel(const std::shared_ptr<QVBrushModel>& model) {
    // Done before the base configures the brush, so that the edge texture already belongs to the
    // current input. The base's status is returned unchanged.
    updateSmoothTextureIfNecessary();
    return QVBrushesProcessor::configureBrushWithModel(model);
}

void QVSketchProcessor::applyModelToBrush(const QVBrushModel& model, MVBrush& brush) {
    QVBrushesProcessor::applyModelToBrush(model, brush);
    // Other kinds of brush keep just what the base applied. For this kind the edge texture is set
    // after the base's settings, and the check before it returns at once if the texture is
    // current.
    if (auto* edgeAvoiding = dynamic_cast<MVEdgeAvoidingBrush*>(&brush)) {
        updateSmoothTextureIfNecessary();
        edgeAvoiding->setInputTexture(edgeAvoidingTexture_);
    }
}

// ---- Presets ----

const MVKeySet& QVSketchProcessor::adjustablePresetPropertyKeys() const {
    static const MVKeySet keys = MVCheckedKeySet({"lightness"});
    return keys;
}

const std::shared_ptr<QVValueInterpolator>& QVSketchProcessor::lightnessValueInterpolator() {
    static const auto interpolator =
        QVValueInterpolator::valueInterpolatorWithBlock([](const pf::Value& base, const pf::Value&, double t) {
            // The target value is ignored: the result is the base plus 0.5 plus t, so the slope is
            // 1 for each preset. With a base of -1, t = 0 gives -0.5, 0.5 gives 0 and 1 gives 0.5.
            return pf::Value(base.doubleValue() + 0.5 + t);
        });
    return interpolator;
}

std::shared_ptr<QVValueInterpolator> QVSketchProcessor::valueInterpolatorForKey(std::string_view key) const {
    if (key == "lightness") return lightnessValueInterpolator();
    return nullptr;
}

std::optional<pf::Value> QVSketchProcessor::baseInterpolationValueForKey(std::string_view key) const {
    // Lightness starts from the bottom of its range, and the interpolator above adds its offset to
    // that. The two belong together: changing one shifts the lightness of the interpolated
    // presets.
    if (key == "lightness") return pf::Value(minLightness());
    return std::nullopt;
}

QVPresetRenderingClass QVSketchProcessor::presetRenderingClass() const {
    // Goes through processorForPresetRendering() because a renderer supplies just an input and an
    // output, while the constructor also insists on a canvas and a mask.
    return qv_presetRenderingClass(staticClass(),
                                   [](std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output) {
                                       return processorForPresetRendering(std::move(input), std::move(output));
                                   });
}

void QVSketchProcessor::describe(pf::ClassDescription<QVSketchProcessor>& d) {
    using P = QVSketchProcessor;
    // The three settings are registered with a getter and a setter, so writes by name run the same
    // texture and uniform updates as direct calls; the defaults have a getter alone.
    d.field("sketchTextureName", &P::sketchTextureName, &P::setSketchTextureName)
        .property("defaultSketchTextureName", &P::defaultSketchTextureName)
        .field("paperTextureName", &P::paperTextureName, &P::setPaperTextureName)
        .property("defaultPaperTextureName", &P::defaultPaperTextureName)
        .field("paperRotation", &P::paperRotation, &P::setPaperRotation)
        .property("defaultPaperRotation", &P::defaultPaperRotation);
    // Applies the same limit as setPaperRotation() but answers with an error instead of an
    // assertion. Keep the two tests alike.
    d.template validator<QVSketchPaperRotation>("paperRotation",
                                                [](const P&, const QVSketchPaperRotation& rotation) -> pf::Status {
                                                    if (rotation.value() < QVSketchPaperRotation::fieldNames().size())
                                                        return {};
                                                    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "Unknown paper rotation");
                                                });
}
