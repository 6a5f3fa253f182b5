/*
 * Turns an input image into a painting with one shader pass that reads several prepared textures.
 * The constructor sets up mask, sampling window and noise; the stylization and canvas setters load
 * the stroke and relief textures. preprocess then rebuilds what depends on the input, runs the oil
 * filter if it is due, and picks the shader variant. Screen draws go through
 * drawPartialOrScreenRect, which keeps up to three levels of intermediate results while a slider
 * is dragged. process, the full render, drops those results first.
 */
#include "app/features/artistic/QVPaintingProcessor.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVMaskableProgramFactory.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVBasicOilPaintingProcessor.h"
#include "MVEngine/processors/filters/MVRectCopyProcessor.h"
#include "MVEngine/processors/framework/MVProgramVariants.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVStringWithFormat.h"
#include "app/export/QVPresetThumbnailRenderer.h"
#include "app/feature/model/QVValueInterpolator.h"
#include "app/features/artistic/QVPaintingFsh.h"
#include "app/features/artistic/QVPaintingVsh.h"
#include "app/features/common/QVFeatureProcessor.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/Bundle.h"
#include "platform/runtime/Injector.h"

namespace {

constexpr unsigned kPaintingRepeatWrap = 0x2901;  // GL_REPEAT
// cos 36° and sin 36°: the light stands 36° above the image plane.
constexpr double kPaintingLightCos = 0.8090169943749473;
constexpr float kPaintingLightSin = 0.58778524f;
// The square of the constant above, used in the length of the light vector. Cosine, sine and this
// square belong to one angle and must change together.
constexpr float kPaintingLightSinSquared = 0.3454915f;
// OpenCV's generator in its default state: the noise is the same in every run.
constexpr std::uint64_t kPaintingNoiseSeed = 0xffffffffULL;
// The shader subtracts 0.5 from the noise, so a mean of 128 out of 255 leaves the average colour
// nearly unchanged. One deviation, 25 / 255 or about 0.1, shifts the paint by about 0.05 at a
// colorVariation of 1, since the shader also halves it.
constexpr double kPaintingNoiseMean = 128;
constexpr double kPaintingNoiseDeviation = 25;
constexpr int kPaintingSmoothKernel = 9;
constexpr double kPaintingSmoothSigma = 3;
constexpr double kPaintingMinOilRadius = 1, kPaintingMaxOilRadius = 10;
constexpr double kPaintingMinOilQuantization = 2, kPaintingMaxOilQuantization = 255;

pf::Error paintingModelError(const std::string& message) {
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, message);
}

// True for whole positive powers of two only: 256 & 255 is 0, while 384 & 383 is 256. A fractional
// side such as 256.5 fails because the cast back gives 256. The callers use it to decide on repeat
// wrapping, which OpenGL ES 2 allows only for textures whose sides are both powers of two.
bool paintingIsPowerOfTwo(double side) {
    const auto n = static_cast<long long>(side);
    return n > 0 && static_cast<double>(n) == side && (n & (n - 1)) == 0;
}

// Halves away from zero, never below 1.
int paintingRoundedSide(double side) {
    return std::max(1, static_cast<int>(std::lround(side)));
}

// A plain file name of the bundle's top level whose file exists (with ".png" or ".jpg" appended
// when it has no extension, as the image loader does).
pf::Status paintingCheckImageName(const std::string& name, const char* role) {
    // The explicit length of 3 keeps the NUL byte in the set of refused characters; a plain
    // literal would end before it. Two dots in a row are refused anywhere, so "a..b.png" fails as
    // well as a name that climbs out of its folder.
    const bool plain = !name.empty() && name.front() != '.' &&
                       name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
                       name.find("..") == std::string::npos;
    if (!plain) return paintingModelError(MVStringWithFormat("\"%s\" is not the name of a %s image", name.c_str(), role));
    const pf::Bundle bundle = pf::Bundle::main();
    const bool found = name.find('.') != std::string::npos
                           ? bundle.pathForResource(name).has_value()
                           : (bundle.pathForResource(name, "png") || bundle.pathForResource(name, "jpg"));
    if (!found)
        return paintingModelError(
            MVStringWithFormat("The %s picture \u201c%s\u201d is missing from the application's files", role, name.c_str()));
    return {};
}

bool paintingInRange(double value, double min, double max) {
    // Truncated as the oil filter receives it; a NaN is never in range.
    const double whole = std::trunc(value);
    // With limits 1 and 10, a radius of 10.9 passes as 10 and 0.9 fails as 0. A NaN fails both
    // comparisons.
    return whole >= min && whole <= max;
}

// Mirrors the stroke texture in its own memory: the listed channels become 255 - v, then the
// image flips (x 1: left-right, 2: top-bottom, 3: both).
void paintingMirrorTexture(MVTexture& texture, unsigned x) {
    // Bit 1 stands for left-right and bit 2 for top-bottom. Flipping the picture alone would leave
    // the strokes pointing the old way, so the matching direction channel is inverted too: 200
    // decodes to about 0.57, and 255 - 200 = 55 to about -0.57. Applying the same x twice restores
    // the texture, which updateTransformFrom relies on.
    if (x == 0) return;
    texture.mappedImageForWriting([x](cv::Mat* image, bool) {
        std::vector<cv::Mat> channels;
        cv::split(*image, channels);
        if ((x & 1) && channels.size() > 0) cv::bitwise_not(channels[0], channels[0]);
        if ((x & 2) && channels.size() > 1) cv::bitwise_not(channels[1], channels[1]);
        cv::Mat merged;
        cv::merge(channels, merged);
        // OpenCV's flip codes: 1 mirrors left-right, 0 top-bottom and a negative code both.
        const int flipCode = x == 1 ? 1 : (x == 2 ? 0 : -1);
        // The merged image has the size and type of the mapped one, so OpenCV writes into the
        // mapped memory instead of allocating a new buffer that would be lost with the mapping.
        cv::flip(merged, *image, flipCode);
    });
}

// Takes the injected loader where there is one and the shared instance otherwise, so a missing
// injector and an injector without a loader end the same way.
std::shared_ptr<MVImageLoader> paintingImageLoader() {
    std::shared_ptr<MVImageLoader> loader;
    if (auto injector = pf::Injector::defaultInjector()) loader = injector->get<MVImageLoader>();
    return loader ? loader : MVImageLoader::sharedInstance();
}

// One pixel is enough for a colour that is the same everywhere. A side of 1 also counts as a power
// of two, so these textures take the same repeat wrapping as loaded ones.
std::shared_ptr<MVTexture> paintingSolidTexture(MVVector4 color) {
    auto texture = MVTexture::byteRGBATextureWithSize({1, 1});
    texture->clearWithColor(color);
    return texture;
}

}  // namespace

// The mask is required even where the whole image is painted; processorForPresetRendering passes
// one of full strength. The window uniforms are set once here from the input size, and the steps
// this class adds to preprocess do not refresh them.
QVPaintingProcessor::QVPaintingProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                                         std::shared_ptr<MVTexture> mask, bool inPresetRenderingMode)
    : MVOneShotImageProcessor(QVPaintingVsh::source(), QVPaintingFsh::source(), std::move(input), std::move(output),
                              *paintingProgramFactory()),
      inPresetRenderingMode_(inPresetRenderingMode),
      imageLoader_(paintingImageLoader()) {
    MVParameterAssert(mask, "A painting needs a mask");
    setAuxiliaryTexture(mask, kMVMaskableProgramMaskUniformName);
    setSamplingWindowUniforms();
    createNoiseTexture();
    resetInputModel();
}

// The flag passed as true has two effects: stylizationFilename picks the preset version of the
// stroke picture, and runSubProcessor runs the oil filter once with fixed settings instead of the
// stylization's.
std::shared_ptr<QVPaintingProcessor> QVPaintingProcessor::processorForPresetRendering(std::shared_ptr<MVTexture> input,
                                                                                      std::shared_ptr<MVTexture> output) {
    return std::make_shared<QVPaintingProcessor>(std::move(input), std::move(output), qv_fullStrengthMaskTexture(),
                                                 true);
}

// The name given to the factory must match the shader variable that holds the unpainted input,
// because the mask mixes the result with it. One factory serves all instances.
const std::shared_ptr<MVMaskableProgramFactory>& QVPaintingProcessor::paintingProgramFactory() {
    static const auto factory = std::make_shared<MVMaskableProgramFactory>("color");
    return factory;
}

// ---- Sizes and windows ----

cv::Size QVPaintingProcessor::lowResolutionSizeForInputSize(cv::Size2d inputSize) {
    // The smaller of the two ratios fits the image inside a square of kLowResolutionSide while
    // keeping its proportions. A 2000 × 1000 input becomes the full side by half of it. Smaller
    // inputs are enlarged to the same size, and a very thin one keeps at least one pixel across.
    const double f = std::min(kLowResolutionSide / inputSize.width, kLowResolutionSide / inputSize.height);
    return {paintingRoundedSide(inputSize.width * f), paintingRoundedSide(inputSize.height * f)};
}

cv::Size QVPaintingProcessor::smoothSizeForLowResolutionSize(cv::Size lowResolutionSize) {
    return {paintingRoundedSide(lowResolutionSize.width / kSmoothTextureDivisor),
            paintingRoundedSide(lowResolutionSize.height / kSmoothTextureDivisor)};
}

std::pair<MVVector2, MVVector2> QVPaintingProcessor::samplingWindowForInputSize(cv::Size2d inputSize) {
    const double a = inputSize.width / inputSize.height;
    if (a > 1) return {MVVector2{0, 1}, MVVector2{float((1 - 1 / a) / 2), float((1 + 1 / a) / 2)}};
    return {MVVector2{float((1 - a) / 2), float((1 + a) / 2)}, MVVector2{0, 1}};
}

MVVector2 QVPaintingProcessor::canvasScalingForOutputSize(cv::Size2d outputSize, cv::Size2d normalTextureSize,
                                                          double scale) {
    // Fitting the output into a fixed square first makes the canvas grain independent of
    // resolution: outputs of 4000 × 3000 and 2000 × 1500 fit to the same size and get the same
    // factors. Dividing by the texture size turns this into a number of tiles per axis, so
    // doubling the scale doubles the tiles.
    const double m = std::min(kCanvasFitSide / outputSize.width, kCanvasFitSide / outputSize.height);
    const double fittedWidth = std::round(outputSize.width * m);
    const double fittedHeight = std::round(outputSize.height * m);
    const float k = static_cast<float>(scale);
    return {static_cast<float>(fittedWidth / normalTextureSize.width) * k,
            static_cast<float>(fittedHeight / normalTextureSize.height) * k};
}

void QVPaintingProcessor::setSamplingWindowUniforms() {
    const cv::Size2d size = inputSize();
    setUniform("aspectRatio", size.width / size.height);
    const auto [x, y] = samplingWindowForInputSize(size);
    setObjectForKeyedSubscript(valueWithMVVector2(x), "xScaling");
    setObjectForKeyedSubscript(valueWithMVVector2(y), "yScaling");
}

// ---- Noise, light and tone ----

void QVPaintingProcessor::createNoiseTexture() {
    noiseTexture_ = MVTexture::byteRGBATextureWithSize({double(kNoiseTextureSide), double(kNoiseTextureSide)});
    noiseTexture_->mappedImageForWriting([](cv::Mat* image, bool) {
        // Each channel gets its own random value, so the variation shifts hue as well as
        // brightness. Storing into bytes clips values beyond 0 and 255, which lie about five
        // deviations out.
        cv::RNG generator(kPaintingNoiseSeed);
        generator.fill(*image, cv::RNG::NORMAL, cv::Scalar::all(kPaintingNoiseMean),
                       cv::Scalar::all(kPaintingNoiseDeviation));
    });
    noiseTexture_->setWrap(kPaintingRepeatWrap);
    setAuxiliaryTexture(noiseTexture_, QVPaintingFsh::noiseTexture());
}

MVVector3 QVPaintingProcessor::lightVectorForDirection(double lightDirection) {
    // The setting covers a half circle: 0 gives an angle of -90° and the vector (0, -0.81, 0.59),
    // 0.5 gives (0.81, 0, 0.59), and 1 gives (0, 0.81, 0.59). The height z stays the same
    // throughout and well above 0, which matters because the shader divides by it. The final
    // division only removes rounding, as the length is already about 1.
    const double theta = M_PI * lightDirection - M_PI / 2;
    const float x = static_cast<float>(std::cos(theta) * kPaintingLightCos);
    const float y = static_cast<float>(std::sin(theta) * kPaintingLightCos);
    const float n = std::sqrt(x * x + y * y + kPaintingLightSinSquared);
    return {x / n, y / n, kPaintingLightSin / n};
}

void QVPaintingProcessor::updateLightDirectionVector() {
    setObjectForKeyedSubscript(valueWithMVVector3(lightVectorForDirection(lightDirection())),
                               QVPaintingFsh::lightDirection());
}

std::string QVPaintingProcessor::presentableAngularDirection() const {
    // The range 0 to 1 is shown as 0° to 180°, so 0.25 reads 45°.
    return MVStringWithFormat("%ld°", std::lround(lightDirection() * 180));
}

// Builds one matrix for a column vector (r, g, b, 1), so that the shader applies all six tone
// settings in a single multiplication. Colour is taken to luma and two chroma axes, changed there
// and taken back. At neutral settings the two conversions cancel only approximately, since their
// coefficients are rounded.
std::array<std::array<float, 4>, 4> QVPaintingProcessor::toneMatrix(double brightness, double exposure,
                                                                     double contrast, double offset, double saturation,
                                                                     double hue) {
    using M = std::array<std::array<float, 4>, 4>;
    auto identity = [] {
        M m{};
        for (int i = 0; i < 4; ++i) m[i][i] = 1;
        return m;
    };
    // The plain product a × b, in which b acts on the colour first.
    auto multiply = [](const M& a, const M& b) {
        M r{};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
        return r;
    };
    M toYIQ = identity();
    // The two chroma rows each sum to 0, so a grey has no chroma and neither saturation nor hue
    // can tint it.
    toYIQ[0] = {0.299f, 0.587f, 0.114f, 0};
    toYIQ[1] = {0.596f, -0.274f, -0.322f, 0};
    toYIQ[2] = {0.212f, -0.523f, 0.311f, 0};
    M toRGB = identity();
    toRGB[0] = {1, 0.9563f, 0.621f, 0};
    toRGB[1] = {1, -0.2721f, -0.6474f, 0};
    toRGB[2] = {1, -1.107f, 1.7046f, 0};
    M e = identity();
    // Exposure scales luma alone, by a power of 4: 0.5 doubles it and -0.5 halves it. Chroma is
    // left as it is.
    e[0][0] = static_cast<float>(std::pow(4.0, exposure));
    // Contrast -1 gives a factor of 0, 0 gives 1 and 0.5 gives 2. The steeper slope above 0 means
    // that the two halves of the slider are not mirror images.
    const float c = static_cast<float>(contrast < 0 ? 1 + contrast : 1 + 2 * contrast);
    M cm = identity();
    cm[0][0] = c;
    // Keeps the luma at (brightness + 1) / 2 fixed while the rest spreads around it. With a
    // brightness of 0 and a factor of 2, luma 0.5 stays and 0.75 becomes 1.5 - 0.5 = 1. At a
    // contrast of 0 the term vanishes, so brightness then has no effect through this matrix and
    // acts only in the shader's light stage.
    cm[0][3] = (1 - c) * static_cast<float>((brightness + 1) / 2);
    M o = identity();
    o[0][3] = static_cast<float>(offset);
    // -1 removes all chroma and leaves grey; 1 multiplies it by 3.5.
    const float s = static_cast<float>(saturation < 0 ? 1 + saturation : 1 + 2.5 * saturation);
    M sm = identity();
    sm[1][1] = s;
    sm[2][2] = s;
    // Hue turns the chroma plane, with 1 being a half turn, and leaves luma untouched.
    const float phi = static_cast<float>(hue * M_PI);
    M h = identity();
    h[1][1] = std::cos(phi);
    h[1][2] = -std::sin(phi);
    h[2][1] = std::sin(phi);
    h[2][2] = std::cos(phi);
    // Read from right to left: to luma and chroma, exposure, contrast, offset, saturation, hue,
    // back to RGB. The order matters: the offset comes after contrast and is therefore not scaled
    // by it.
    return multiply(toRGB, multiply(h, multiply(sm, multiply(o, multiply(cm, multiply(e, toYIQ))))));
}

void QVPaintingProcessor::updateToneTransform() {
    const auto t = toneMatrix(brightness(), exposure(), contrast(), offset(), saturation(), hue());
    glm::mat4 m;
    // glm indexes by column first while the array is row first. Without the swap the constants in
    // the fourth column would land in the bottom row and no longer be added to the colour.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) m[column][row] = t[row][column];
    setObjectForKeyedSubscript(valueWithGLKMatrix4(m), QVPaintingFsh::tonalTransform());
}

// ---- Models ----

pf::Status QVPaintingProcessor::checkStylization(const std::shared_ptr<QVPaintingStylizationModel>& stylization) {
    // Must come first, because the checks below dereference the model. The first failing check
    // decides the message. A stylization without a stroke picture is valid and gets a uniform
    // stroke texture.
    if (!stylization) return paintingModelError("A painting needs a stylization");
    if (!paintingInRange(stylization->radius(), kPaintingMinOilRadius, kPaintingMaxOilRadius))
        return paintingModelError(
            MVStringWithFormat("The stylization's radius %g is outside 1 to 10", stylization->radius()));
    if (!paintingInRange(stylization->quantization(), kPaintingMinOilQuantization, kPaintingMaxOilQuantization))
        return paintingModelError(
            MVStringWithFormat("The stylization's quantization %g is outside 2 to 255", stylization->quantization()));
    if (!std::isfinite(stylization->samplingIntensityScaling()))
        return paintingModelError("The stylization's sampling intensity scaling is not a number");
    if (const auto& name = stylization->samplingTextureName()) return paintingCheckImageName(*name, "stroke");
    return {};
}

pf::Status QVPaintingProcessor::checkCanvas(const std::shared_ptr<QVPaintingCanvasModel>& canvas) {
    if (!canvas) return paintingModelError("A painting needs a canvas");
    if (!std::isfinite(canvas->scale())) return paintingModelError("The canvas scale is not a number");
    if (const auto& name = canvas->normalTextureName()) return paintingCheckImageName(*name, "canvas");
    return {};
}

std::shared_ptr<QVPaintingStylizationModel> QVPaintingProcessor::defaultStylization() const {
    return std::make_shared<QVPaintingStylizationModel>();
}

std::shared_ptr<QVPaintingCanvasModel> QVPaintingProcessor::defaultCanvas() const {
    // A new canvas model has no normal map and a scale of 1, which is a flat canvas.
    return std::make_shared<QVPaintingCanvasModel>();
}

std::string QVPaintingProcessor::stylizationFilename(const std::string& name) const {
    if (!inPresetRenderingMode_) return name;
    const std::size_t dot = name.rfind('.');
    // The extension is replaced whatever it was: "strokes.jpg" and "strokes" both become
    // "strokesPreset.png". Only the last dot counts, and a dot in first place is kept as part of
    // the name. checkStylization looks for the plain name, so a missing preset picture shows up
    // only in textureForImageNamed.
    return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + "Preset.png";
}

std::shared_ptr<MVTexture> QVPaintingProcessor::textureForImageNamed(const std::string& filename, const char* role,
                                                                     MVVector4 neutralColor) const {
    // A picture that fails to load does not stop the painting: the caller gets a one-pixel texture
    // and cannot tell the difference. The neutral colours passed in decode to almost no stroke
    // direction, or to a normal pointing straight out of the canvas.
    if (auto image = imageLoader_->imageNamed(filename)) return MVTexture::textureWithUIImage(image);
    MVLogError("Painting: the %s image \"%s\" cannot be loaded; a neutral one stands in", role, filename.c_str());
    return paintingSolidTexture(neutralColor);
}

void QVPaintingProcessor::setStylization(std::shared_ptr<QVPaintingStylizationModel> stylization) {
    MVParameterAssert(stylization, "Stylization model should not be nil");
    // A refused model is logged and the previous stylization stays in force. Unlike setCanvas, an
    // equal model is not skipped: it loads the stroke texture again.
    if (auto checked = checkStylization(stylization); !checked) {
        MVLogError("Painting: stylization refused: %s", qv_errorCauseDescription(checked.error()).c_str());
        return;
    }
    changeValue("stylization", [&] {
        stylization_ = std::move(stylization);
        setUniform("samplingIntensityScaling", stylization_->samplingIntensityScaling());
        updateSamplingTextureWithStylization(*stylization_);
        updateBasicOilProcessorWithStylization(*stylization_);
    });
}

void QVPaintingProcessor::updateSamplingTextureWithStylization(const QVPaintingStylizationModel& stylization) {
    std::shared_ptr<MVTexture> texture;
    if (const auto& name = stylization.samplingTextureName())
        texture = textureForImageNamed(stylizationFilename(*name), "stroke", MVVector4{0.5f, 0.5f, 0.5f, 1});
    else
        texture = paintingSolidTexture(MVVector4{0.5f, 0.5f, 0.5f, 1});
    samplingTexture_ = texture;
    setAuxiliaryTexture(texture, QVPaintingFsh::samplingTexture());
    // Repeat wrapping is needed because the stroke coordinates run past 1; other sizes keep the
    // wrapping they were created with.
    if (paintingIsPowerOfTwo(texture->size().width) && paintingIsPowerOfTwo(texture->size().height))
        texture->setWrap(kPaintingRepeatWrap);
    if (stylization.nearestNeighborInterpolation()) {
        texture->setMinFilterInterpolation(MVTextureInterpolationNearest);
        texture->setMagFilterInterpolation(MVTextureInterpolationNearest);
    }
    // The texture has just been created unmirrored, so the whole current transform is applied
    // here, not a difference as in updateTransformFrom.
    paintingMirrorTexture(*texture, static_cast<unsigned>(samplingTransform_.value()));
}

void QVPaintingProcessor::updateBasicOilProcessorWithStylization(const QVPaintingStylizationModel& stylization) {
    // The oil filter is created by the first preprocess, which reads the stylization itself, so
    // there is nothing to update before that.
    if (!basicOilProcessor_) return;
    if (double(basicOilProcessor_->radius()) == stylization.radius() &&
        double(basicOilProcessor_->quantization()) == stylization.quantization())
        return;
    const auto radius = static_cast<std::uint64_t>(std::trunc(stylization.radius()));
    const auto quantization = static_cast<std::uint64_t>(std::trunc(stylization.quantization()));
    // Compares the values the filter would really receive. A radius going from 4 to 4.7 fails the
    // test above but truncates to 4 again, so no new oil pass is asked for.
    if (basicOilProcessor_->radius() == radius && basicOilProcessor_->quantization() == quantization) return;
    basicOilProcessor_->setRadius(radius);
    basicOilProcessor_->setQuantization(quantization);
    setNeedsBasicOilProcessing();
}

void QVPaintingProcessor::setSamplingTransform(QVPaintingSamplingTransform samplingTransform) {
    // The field names count up from 0, so their number is the first invalid value.
    MVParameterAssert(samplingTransform.value() < QVPaintingSamplingTransform::fieldNames().size(),
                      "Unknown sampling transform %llu", static_cast<unsigned long long>(samplingTransform.value()));
    changeValue("samplingTransform", [&] {
        const QVPaintingSamplingTransform old = samplingTransform_;
        samplingTransform_ = samplingTransform;
        // Without a stroke texture the new value is only stored;
        // updateSamplingTextureWithStylization applies it when the texture is loaded.
        if (samplingTexture_) updateTransformFrom(old, samplingTransform);
    });
}

void QVPaintingProcessor::updateTransformFrom(QVPaintingSamplingTransform from, QVPaintingSamplingTransform to) {
    // The exclusive or leaves just the mirrorings that differ. From 1 to 3 it is 2, a single
    // top-bottom flip; from 1 to 2 it is 3, which undoes the first flip and applies the second.
    // The texture is changed in place and need not be loaded again.
    paintingMirrorTexture(*samplingTexture_, static_cast<unsigned>(from.value() ^ to.value()));
}

void QVPaintingProcessor::setCanvas(std::shared_ptr<QVPaintingCanvasModel> canvas) {
    MVParameterAssert(canvas, "Canvas model should not be nil");
    // Compares by content, so an equal canvas costs no texture load. canvas_ is still empty on the
    // first call.
    if (canvas_ && canvas_->isEqual(*canvas)) return;
    if (auto checked = checkCanvas(canvas); !checked) {
        MVLogError("Painting: canvas refused: %s", qv_errorCauseDescription(checked.error()).c_str());
        return;
    }
    changeValue("canvas", [&] {
        canvas_ = std::move(canvas);
        std::shared_ptr<MVTexture> texture;
        if (const auto& name = canvas_->normalTextureName())
            texture = textureForImageNamed(*name, "canvas", MVVector4{0.5f, 0.5f, 1, 1});
        else
            texture = paintingSolidTexture(MVVector4{0.5f, 0.5f, 1, 1});
        if (paintingIsPowerOfTwo(texture->size().width) && paintingIsPowerOfTwo(texture->size().height))
            texture->setWrap(kPaintingRepeatWrap);
        normalTexture_ = texture;
        setAuxiliaryTexture(texture, QVPaintingFsh::normalTexture());
        // Reads both canvas_ and normalTexture_, so it must follow their assignment.
        updateCanvasScaling();
    });
}

void QVPaintingProcessor::updateCanvasScaling() {
    setObjectForKeyedSubscript(
        valueWithMVVector2(canvasScalingForOutputSize(outputSize(), normalTexture_->size(), canvas_->scale())),
        QVPaintingVsh::canvasScaling());
}

// ---- Processing ----

void QVPaintingProcessor::preprocess() {
    MVOneShotImageProcessor::preprocess();
    updateInputDerivedTexturesIfNecessary();
    runSubProcessor();
    updateProgramDefines();
}

void QVPaintingProcessor::updateProgramDefines() {
    // Each stage is left out only where its parameter makes it exactly neutral, so the variant
    // draws what the full program draws (up to float rounding); the defines keep the shader's order.
    std::vector<std::string> defines;
    if (samplingIntensity() * stylization_->samplingIntensityScaling() == 0)
        defines.emplace_back("QV_NO_STROKE_OFFSET");
    // The comparisons are exact on purpose: at 0.999 the smooth texture still shows and must be
    // sampled. At most one of the two textures is left out.
    if (balance() == 1)
        defines.emplace_back("QV_NO_SMOOTH");
    else if (balance() == 0)
        defines.emplace_back("QV_NO_OIL");
    if (colorVariation() == 0) defines.emplace_back("QV_NO_NOISE");
    if (depth() == 0) defines.emplace_back("QV_FLAT_CANVAS");
    if (realism() == 0) defines.emplace_back("QV_NO_REALISM");
    setProgramDefines(std::move(defines));
}

void QVPaintingProcessor::updateInputDerivedTexturesIfNecessary() {
    const std::string generation = inputTexture()->generationID();
    // The generation tells whether the input's pixels have changed since the last run.
    // smoothTexture_ is the last texture made below, so its presence also shows that a first build
    // was completed.
    if (inputTextureGenerationID_ == generation && smoothTexture_) return;
    inputTextureGenerationID_ = generation;

    const cv::Size low = lowResolutionSizeForInputSize(inputSize());
    lowResolutionTexture_ = MVTexture::byteRGBATextureWithSize(low);
    MVRectCopyProcessor(inputTexture(), lowResolutionTexture_).process();

    oilTexture_ = MVTexture::byteRGBATextureWithSize(low);
    basicOilProcessor_ = std::make_shared<MVBasicOilPaintingProcessor>(lowResolutionTexture_, oilTexture_);
    basicOilProcessor_->setRadius(static_cast<std::uint64_t>(std::trunc(stylization_->radius())));
    basicOilProcessor_->setQuantization(static_cast<std::uint64_t>(std::trunc(stylization_->quantization())));
    // A new input needs a new oil pass in preset rendering too; without this reset runSubProcessor
    // would leave the new oil texture unfilled.
    basicOilWasProcessedInRenderingMode_ = false;
    setNeedsBasicOilProcessing();
    // The texture is bound before it holds a picture; runSubProcessor fills it later in the same
    // preprocess.
    setAuxiliaryTexture(oilTexture_, QVPaintingFsh::oilTexture());

    smoothTexture_ = MVTexture::byteRGBATextureWithSize(smoothSizeForLowResolutionSize(low));
    MVRectCopyProcessor(lowResolutionTexture_, smoothTexture_).process();
    // The blur works on the reduced copy, where nine pixels span a much larger part of the picture
    // than they would in the input. It writes back into the mapped image.
    smoothTexture_->mappedImageForWriting([](cv::Mat* image, bool) {
        cv::GaussianBlur(*image, *image, cv::Size(kPaintingSmoothKernel, kPaintingSmoothKernel), kPaintingSmoothSigma,
                         kPaintingSmoothSigma);
    });
    setAuxiliaryTexture(smoothTexture_, QVPaintingFsh::smoothTexture());
}

void QVPaintingProcessor::runSubProcessor() {
    // Sliders that leave the oil filter's input and settings alone do not set this flag, so they
    // cost no oil pass.
    if (!basicOilProcessorInputChanged_) return;
    if (!inPresetRenderingMode_) {
        basicOilProcessor_->process();
        ++oilPassCount_;
    } else if (!basicOilWasProcessedInRenderingMode_) {
        basicOilProcessor_->setRadius(kPresetOilRadius);
        basicOilProcessor_->setQuantization(kPresetOilQuantization);
        basicOilProcessor_->process();
        ++oilPassCount_;
        basicOilWasProcessedInRenderingMode_ = true;
    }
    basicOilProcessorInputChanged_ = false;
}

// ---- The paint a drag keeps ----

namespace {
// The stages that only the paint computation reads.
bool paintingIsPaintDefine(const std::string& define) {
    // Must list the defines from updateProgramDefines that affect the paint alone. One missing
    // here would not be part of the cache key, and a cache filled under another setting would be
    // reused.
    return define == "QV_NO_STROKE_OFFSET" || define == "QV_NO_SMOOTH" || define == "QV_NO_OIL" ||
           define == "QV_NO_NOISE";
}

// The texture a rect drawer draws from.
const std::shared_ptr<MVTexture>& paintingDrawnSource(const MVRectDrawer& drawer) {
    return drawer.singleRectDrawer()->uniformToTexture().at(kMVSourceTextureUniform);
}
}  // namespace

void QVPaintingProcessor::process() {
    // The full-size render ends a drag: the next screen draw starts afresh.
    dropPaintCache();
    lastScreenDrawKey_.reset();
    MVOneShotImageProcessor::process();
}

const std::shared_ptr<MVTexture>& QVPaintingProcessor::paintCacheTexture() const {
    // The getter returns a reference, so the case without a cache needs an empty pointer that
    // outlives the call.
    static const std::shared_ptr<MVTexture> none;
    return paintCache_ ? paintCache_->texture : none;
}

const std::shared_ptr<MVTexture>& QVPaintingProcessor::litCacheTexture() const {
    static const std::shared_ptr<MVTexture> none;
    return litCache_ ? litCache_->texture : none;
}

// Leaves lastScreenDrawKey_ alone; process and drawPartialOrScreenRect clear it next to this call,
// so that no cache is filled on the very next draw.
void QVPaintingProcessor::dropPaintCache() {
    paintCache_.reset();
    litCache_.reset();
    lastLitDrawKey_.reset();
    shineCache_.reset();
    lastShineDrawKey_.reset();
}

// Gathers everything the stored paint depends on; a value left out would let an outdated cache
// pass as current. Textures count by generation, since their pixels can change while the object
// stays the same. The sampling transform has no field because it is worked into the stroke
// texture's pixels. The defines are collected in the fixed order of updateProgramDefines, so equal
// settings give equal lists.
QVPaintingProcessor::PaintCacheKey QVPaintingProcessor::paintCacheKeyForDraw(const RectDraw& draw,
                                                                           const MVRectDrawer& primary) const {
    PaintCacheKey key;
    key.framebufferSize = draw.framebufferSize;
    key.targetRect = draw.targetRect;
    key.sourceRect = draw.sourceRect;
    const auto& source = paintingDrawnSource(primary);
    key.source = source.get();
    key.sourceGeneration = source->generationID();
    key.oilGeneration = oilTexture_ ? oilTexture_->generationID() : std::string();
    key.smoothGeneration = smoothTexture_ ? smoothTexture_->generationID() : std::string();
    key.samplingGeneration = samplingTexture_ ? samplingTexture_->generationID() : std::string();
    key.stylization = stylization_.get();
    key.samplingIntensity = samplingIntensity();
    key.balance = balance();
    key.colorVariation = colorVariation();
    const auto& mask = primary.singleRectDrawer()->uniformToTexture().at(kMVMaskableProgramMaskUniformName);
    key.mask = mask.get();
    key.maskGeneration = mask->generationID();
    // The cache's alpha is the mask's weight on a flat canvas, the gap on a relief canvas.
    for (const auto& define : programDefines())
        if (paintingIsPaintDefine(define) || define == "QV_FLAT_CANVAS") key.fillDefines.push_back(define);
    return key;
}

// Each level is filled on the second draw in a row with an equal key. Dragging shininess changes
// none of the keys, so the second draw fills the lit and shine caches and draws from the latter.
// Dragging contrast changes the shine key only, so the lit cache serves. Dragging depth between
// two values above 0 changes the lit key as well, and the paint cache takes over. Dragging
// colorVariation changes all keys, and the full program draws.
void QVPaintingProcessor::drawPartialOrScreenRect(const RectDraw& draw) {
    // Only screen draws of the specialised program use the cache; a draw into a texture is the
    // exact program.
    const auto primary = std::dynamic_pointer_cast<MVRectDrawer>(drawer());
    // The cache needs half-float rendering, which not every context offers.
    if (draw.fbo || !specializesProgram() || !primary || !MVGLContext::currentContext()->canRenderToHalfFloatTextures()) {
        dropPaintCache();
        lastScreenDrawKey_.reset();
        MVOneShotImageProcessor::drawPartialOrScreenRect(draw);
        return;
    }
    PaintCacheKey key = paintCacheKeyForDraw(draw, *primary);
    // The lit surface first: a second draw in a row with the same paint, canvas and light keeps it.
    std::optional<LitCacheKey> litKey = litCacheKeyForPaintKey(key);
    if (litCache_ && !(litKey && litCache_->key == *litKey)) litCache_.reset();
    // The test of litKey matters: two empty keys compare equal, but there is nothing to fill from
    // them. The key is copied, because it is still needed below.
    if (!litCache_ && litKey && lastLitDrawKey_ == litKey) fillLitCache(draw, *primary, *litKey);
    // Then the toned surface: a second draw in a row with the same lit surface, realism and tone
    // (a drag of shininess) keeps it.
    std::optional<ShineCacheKey> shineKey;
    if (litKey)
        shineKey = ShineCacheKey{*litKey, realism(), brightness(), exposure(), contrast(), offset(), saturation(), hue()};
    // Moved only now, after the shine key has taken its copy.
    lastLitDrawKey_ = std::move(litKey);
    if (shineCache_ && !(shineKey && shineCache_->key == *shineKey)) shineCache_.reset();
    if (!shineCache_ && shineKey && lastShineDrawKey_ == shineKey) fillShineCache(draw, *primary, *shineKey);
    lastShineDrawKey_ = std::move(shineKey);
    if (shineCache_) {
        // Recorded although the paint cache is not used here. If the next draw changes only the
        // light, its paint key matches at once and the paint cache is filled without a draw in
        // between.
        lastScreenDrawKey_ = std::move(key);
        drawFromShineCache(draw, *primary);
        return;
    }
    if (litCache_) {
        lastScreenDrawKey_ = std::move(key);
        drawFromLitCache(draw, *primary);
        return;
    }
    if (!paintCache_ || !(paintCache_->key == key)) {
        paintCache_.reset();
        // A second draw in a row with the same paint: a drag of another value has begun.
        if (lastScreenDrawKey_ && *lastScreenDrawKey_ == key) fillPaintCache(draw, *primary, key);
    }
    lastScreenDrawKey_ = std::move(key);
    if (paintCache_)
        drawFromPaintCache(draw, *primary);
    else
        MVOneShotImageProcessor::drawPartialOrScreenRect(draw);
}

const std::shared_ptr<MVProgramVariants>& QVPaintingProcessor::paintCacheVariants() {
    // Unmasked: the cache variants mix by the mask themselves or keep it.
    if (!paintCacheVariants_)
        paintCacheVariants_ = std::make_shared<MVProgramVariants>(QVPaintingVsh::source(), QVPaintingFsh::source(),
                                                                  MVGPUImageProcessor::programFactory()->copy());
    return paintCacheVariants_;
}

QVPaintingProcessor::CacheTarget QVPaintingProcessor::fillCacheTarget(const RectDraw& draw, const MVRectDrawer& primary,
                                                                     const std::vector<std::string>& defines,
                                                                     const MVGLPixelFormat& format) {
    // The cache has the framebuffer's size, one texel for each pixel, and is read back with
    // nearest sampling so that no neighbouring values are blended. Texture and framebuffer object
    // are returned together and kept in the same cache entry.
    const auto& fill = paintCacheVariants()->drawerWithDefines(defines, primary);
    auto texture = MVTexture::textureWithSize(draw.framebufferSize, format, true);
    texture->setMinFilterInterpolation(MVTextureInterpolationNearest);
    texture->setMagFilterInterpolation(MVTextureInterpolationNearest);
    auto fbo = MVFbo::fboWithTexture(texture);
    drawPixelCacheForDraw(*fill, draw, fbo);
    return CacheTarget{std::move(texture), std::move(fbo)};
}

void QVPaintingProcessor::drawFromCacheTexture(const RectDraw& draw, const MVRectDrawer& primary,
                                               const std::vector<std::string>& defines,
                                               const std::shared_ptr<MVTexture>& cache) {
    // Turns a pixel's window position into a coordinate in the cache, which covers the whole
    // framebuffer, not just the target rectangle.
    const MVVector4 transform = framebufferTexelTransformForSize(draw.framebufferSize);
    const auto& drawing = paintCacheVariants()->drawerWithDefines(defines, primary);
    // Has to be bound at each draw, since the end of this method points the uniform back at the
    // source texture.
    drawing->setAuxiliaryTexture(cache, "paintCache");
    drawing->setUniform("paintCacheTransform", valueWithMVVector4(transform));
    drawing->drawRectInFramebufferWithSize(draw.targetRect, draw.framebufferSize, draw.sourceRect);
    // The variant keeps no hold on the cache once it is dropped.
    drawing->setAuxiliaryTexture(paintingDrawnSource(primary), "paintCache");
}

void QVPaintingProcessor::fillPaintCache(const RectDraw& draw, const MVRectDrawer& primary, PaintCacheKey key) {
    std::vector<std::string> defines = key.fillDefines;
    defines.emplace_back("QV_PAINT_CACHE_FILL");
    // Half floats: the noise takes the paint below 0 and above 1, and bytes would round it.
    auto target = fillCacheTarget(draw, primary, defines, MVGLPixelFormat(MVGLPixelFormatRGBA16Float));
    paintCache_ = PaintCache{std::move(key), std::move(target.texture), std::move(target.fbo)};
}

void QVPaintingProcessor::drawFromPaintCache(const RectDraw& draw, const MVRectDrawer& primary) {
    std::vector<std::string> defines;
    // The stored paint already contains the strokes, textures and noise, so their defines are
    // dropped. Those for the flat canvas and realism stay, because these stages still run on top
    // of the cache.
    for (const auto& define : programDefines())
        if (!paintingIsPaintDefine(define)) defines.push_back(define);
    defines.emplace_back("QV_PAINT_CACHE");
    drawFromCacheTexture(draw, primary, defines, paintCache_->texture);
}

std::optional<QVPaintingProcessor::LitCacheKey> QVPaintingProcessor::litCacheKeyForPaintKey(
    const PaintCacheKey& paint) const {
    const auto& defines = paint.fillDefines;
    // On a flat canvas there is no relief to store, and the paint cache is enough. Without a key
    // here the shine cache is off too, since its key contains this one.
    if (std::find(defines.begin(), defines.end(), "QV_FLAT_CANVAS") != defines.end() || !normalTexture_ ||
        !MVGLContext::currentContext()->canRenderToFloatTextures())
        return std::nullopt;
    // Shininess, brightness, realism and the tone settings are left out because they act after the
    // stored surface; they can change from draw to draw while the lit cache stays valid.
    LitCacheKey key;
    key.paint = paint;
    key.canvas = canvas_.get();
    key.normal = normalTexture_.get();
    key.normalGeneration = normalTexture_->generationID();
    key.canvasScaling = canvasScalingForOutputSize(outputSize(), normalTexture_->size(), canvas_->scale());
    key.canvasColor = canvasColor();
    key.depth = depth();
    key.lightDirection = lightDirection();
    return key;
}

void QVPaintingProcessor::fillLitCache(const RectDraw& draw, const MVRectDrawer& primary, LitCacheKey key) {
    std::vector<std::string> defines = key.paint.fillDefines;
    defines.emplace_back("QV_LIT_CACHE_FILL");
    // Full floats: the alpha carries the mask's weight and the facing side by side.
    auto target = fillCacheTarget(draw, primary, defines, MVGLPixelFormat(MVGLPixelFormatRGBA32Float));
    litCache_ = LitCache{std::move(key), std::move(target.texture), std::move(target.fbo)};
}

void QVPaintingProcessor::drawFromLitCache(const RectDraw& draw, const MVRectDrawer& primary) {
    std::vector<std::string> defines;
    // Paint, canvas and normals are already in the cache, so realism is the one optional stage
    // left to leave out.
    for (const auto& define : programDefines())
        if (define == "QV_NO_REALISM") defines.push_back(define);
    defines.emplace_back("QV_LIT_CACHE");
    drawFromCacheTexture(draw, primary, defines, litCache_->texture);
}

void QVPaintingProcessor::fillShineCache(const RectDraw& draw, const MVRectDrawer& primary, ShineCacheKey key) {
    std::vector<std::string> defines = key.lit.paint.fillDefines;
    defines.emplace_back("QV_LIT_CACHE_FILL");
    defines.emplace_back("QV_SHINE_CACHE_FILL");
    // The photo is mixed in before the tone, so realism is part of what this cache stores, and its
    // define belongs to the fill and not to the later draw.
    for (const auto& define : programDefines())
        if (define == "QV_NO_REALISM") defines.push_back(define);
    // Full floats, as the lit surface: the toned surface leaves the unit range before the clamp.
    auto target = fillCacheTarget(draw, primary, defines, MVGLPixelFormat(MVGLPixelFormatRGBA32Float));
    shineCache_ = ShineCache{std::move(key), std::move(target.texture), std::move(target.fbo)};
}

MVVector3 QVPaintingProcessor::specularToneForShineCache() const {
    // The shine adds the same amount to each channel of the lit surface; the painting keeps
    // 1 - realism of it, and the tone matrix's linear part takes (1, 1, 1) to its row sums.
    const auto t = toneMatrix(brightness(), exposure(), contrast(), offset(), saturation(), hue());
    // Because a grey has no chroma, each row sum comes to the contrast factor times 4 to the power
    // of the exposure. With a realism of 0.25, an exposure of 0.5 and a contrast of 0, each
    // channel gets 0.75 × 2, about 1.5 times the shine.
    const double kept = 1 - realism();
    return {static_cast<float>(kept * (t[0][0] + t[0][1] + t[0][2])),
            static_cast<float>(kept * (t[1][0] + t[1][1] + t[1][2])),
            static_cast<float>(kept * (t[2][0] + t[2][1] + t[2][2]))};
}

void QVPaintingProcessor::drawFromShineCache(const RectDraw& draw, const MVRectDrawer& primary) {
    const MVVector4 transform = framebufferTexelTransformForSize(draw.framebufferSize);
    // No other define is needed: paint, light, realism and tone are all in the cache, and just the
    // shine is added to it. The specular tone set below fits the stored surface because a change
    // of realism or tone discards this cache before drawing.
    const auto& drawing = paintCacheVariants()->drawerWithDefines({"QV_SHINE_CACHE"}, primary);
    drawing->setAuxiliaryTexture(shineCache_->texture, "paintCache");
    drawing->setUniform("paintCacheTransform", valueWithMVVector4(transform));
    drawing->setUniform("specularTone", valueWithMVVector3(specularToneForShineCache()));
    drawing->drawRectInFramebufferWithSize(draw.targetRect, draw.framebufferSize, draw.sourceRect);
    // The variant keeps no hold on the cache once it is dropped.
    drawing->setAuxiliaryTexture(paintingDrawnSource(primary), "paintCache");
}

// ---- Presets ----

const MVKeySet& QVPaintingProcessor::adjustablePresetPropertyKeys() const {
    // The balance, the light direction, the sampling transform and the two models are not in this
    // set.
    static const MVKeySet keys =
        MVCheckedKeySet({"realism", "samplingIntensity", "colorVariation", "shininess", "depth", "brightness",
                         "exposure", "contrast", "offset", "saturation", "hue"});
    return keys;
}

const std::shared_ptr<QVValueInterpolator>& QVPaintingProcessor::realismValueInterpolator() {
    static const auto interpolator =
        QVValueInterpolator::valueInterpolatorWithBlock([](const pf::Value& base, const pf::Value&, double t) {
            const double b = base.doubleValue();
            // Runs from 1, the plain photo, at t = 0 to the preset's own realism at t = 1; the
            // second value is ignored. A preset realism of 0.2 at half strength gives 0.1 + 0.5 =
            // 0.6. Blending towards 0 would do the opposite and end in the full painting.
            return pf::Value(b * t + (1 - t));
        });
    return interpolator;
}

std::shared_ptr<QVValueInterpolator> QVPaintingProcessor::valueInterpolatorForKey(std::string_view key) const {
    // Realism alone needs its own blend; for other keys the empty result leaves the choice to the
    // caller.
    if (key == "realism") return realismValueInterpolator();
    return nullptr;
}

std::optional<pf::Value> QVPaintingProcessor::baseInterpolationValueForKey(std::string_view key) const {
    if (key == "realism") return pf::Value(defaultRealism());
    return std::nullopt;
}

QVPresetRenderingClass QVPaintingProcessor::presetRenderingClass() const {
    return qv_presetRenderingClass(staticClass(),
                                   [](std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output) {
                                       return processorForPresetRendering(std::move(input), std::move(output));
                                   });
}

// The validators use the same checks as the setters, so a stored model and one set directly are
// judged alike. They differ in the outcome: a validator returns the error, while the setter logs
// it and keeps the old model.
void QVPaintingProcessor::describe(pf::ClassDescription<QVPaintingProcessor>& d) {
    using P = QVPaintingProcessor;
    d.field("stylization", &P::stylization, &P::setStylization)
        .property("defaultStylization", &P::defaultStylization)
        .field("samplingTransform", &P::samplingTransform, &P::setSamplingTransform)
        .property("defaultSamplingTransform", &P::defaultSamplingTransform)
        .field("canvas", &P::canvas, &P::setCanvas)
        .property("defaultCanvas", &P::defaultCanvas)
        .property("presentableAngularDirection", &P::presentableAngularDirection)
        // The light slider shows its value through this name.
        .property("presentableLightDirection", &P::presentableAngularDirection);
    // Stored models are checked whole before anything is set.
    d.template validator<std::shared_ptr<QVPaintingStylizationModel>>(
        "stylization", [](const P&, const std::shared_ptr<QVPaintingStylizationModel>& model) {
            return checkStylization(model);
        });
    d.template validator<std::shared_ptr<QVPaintingCanvasModel>>(
        "canvas", [](const P&, const std::shared_ptr<QVPaintingCanvasModel>& model) { return checkCanvas(model); });
    d.template validator<QVPaintingSamplingTransform>(
        "samplingTransform", [](const P&, const QVPaintingSamplingTransform& transform) -> pf::Status {
            // The same bound as the assertion in setSamplingTransform, but reported as an error,
            // so a stored value out of range can be turned down before the setter is reached.
            if (transform.value() < QVPaintingSamplingTransform::fieldNames().size()) return {};
            return paintingModelError("Unknown sampling transform");
        });
}
