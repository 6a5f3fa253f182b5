/*
 * Turns the photo into a two-colour picture with a texture laid over it, by keeping the uniforms
 * and auxiliary textures of one GPU pass in step with the feature's values. The constructor binds
 * the threshold mask, the user's mask and the input, then resets the model. The setters store a
 * value and rewrite the uniforms that depend on it; a new texture also redoes its wrapping, repeat
 * count and aspect ratio. Before a pass, preprocess() rebuilds the blurred luminance if the input
 * has changed. The preset methods let intensity drive the threshold alone.
 */
#include "app/features/tone/QVUrbanProcessor.h"

#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVGLPixelFormat.h"
#include "MVEngine/gpu/MVMaskableProgramFactory.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVColorConversionProcessor.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/export/QVPresetThumbnailRenderer.h"
#include "app/feature/model/QVValueInterpolator.h"
#include "app/features/tone/QVBWProcessor.h"
#include "app/features/tone/QVToneImageAssets.h"
#include "app/features/tone/QVUrbanFsh.h"
#include "app/features/tone/QVUrbanVsh.h"
#include "app/foundation/localization/QVError.h"

namespace {

// Checked before anything else is made: the threshold mask is one byte per pixel.
std::shared_ptr<MVTexture> urbanCheckedThresholdMask(std::shared_ptr<MVTexture> thresholdMask) {
    // The null test comes first so that && skips pixelFormat() on a missing mask; both cases fail
    // with the same condition text.
    MVParameterAssert(thresholdMask && thresholdMask->pixelFormat() == MVGLPixelFormat(MVGLPixelFormatR8Unorm),
                      "[thresholdMask.pixelFormat isEqual:$(MVGLPixelFormatR8Unorm)]");
    return thresholdMask;
}

std::shared_ptr<MVTexture> urbanSolidRedTexture(float value) {
    auto texture = MVTexture::byteRedTextureWithSize({1, 1});
    texture->clearWithColor(MVVector4{value, value, value, value});
    return texture;
}

}  // namespace

// The comma expression runs the mask check while the base's input argument is being formed, so a
// bad mask fails before the base constructor starts. The check takes a copy of the pointer, which
// leaves thresholdMask intact for the later move into thresholdMaskTexture_; the body must use
// that member, as the parameter is empty by then.
QVUrbanProcessor::QVUrbanProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                                   std::shared_ptr<MVTexture> thresholdMask, std::shared_ptr<MVTexture> mask)
    : MVOneShotImageProcessor(QVUrbanVsh::source(), QVUrbanFsh::source(),
                              (urbanCheckedThresholdMask(thresholdMask), std::move(input)), std::move(output),
                              *programFactory()),
      imageLoader_(qv_toneImageLoader()),
      thresholdMaskTexture_(std::move(thresholdMask)) {
    MVParameterAssert(mask, "An urban processor needs a mask");
    setAuxiliaryTexture(thresholdMaskTexture_, QVUrbanFsh::thresholdMaskTexture());
    setAuxiliaryTexture(mask, kMVMaskableProgramMaskUniformName);
    setAuxiliaryTexture(inputTexture(), kMVMaskableProgramInputUniformName);
    resetInputModel();
}

std::shared_ptr<QVUrbanProcessor> QVUrbanProcessor::processorForPresetRendering(std::shared_ptr<MVTexture> input,
                                                                                std::shared_ptr<MVTexture> output) {
    return std::make_shared<QVUrbanProcessor>(std::move(input), std::move(output),
                                              urbanSolidRedTexture(kNeutralThresholdMaskValue),
                                              urbanSolidRedTexture(1));
}

// A function-local static is initialised once even if the main thread and the GPU queue get here
// together.
const std::shared_ptr<MVMaskableProgramFactory>& QVUrbanProcessor::programFactory() {
    static const auto factory = std::make_shared<MVMaskableProgramFactory>();
    return factory;
}

// ---- The urban texture ----

bool QVUrbanProcessor::isTileableTexture(const MVTexture& texture) { return qv_urbanIsTileableSize(texture.size()); }

// The image is loaded and its texture made before changeValue, so the early return on a bad name
// leaves name, opacity, texture and uniforms as they were.
void QVUrbanProcessor::setUrbanTextureName(std::optional<std::string> name) {
    std::shared_ptr<MVTexture> texture;
    if (name) {
        auto image = qv_loadToneImage(imageLoader_, *name);
        if (!image) {
            MVLogError("Urban: texture \"%s\" refused: %s", name->c_str(), qv_errorCauseDescription(image.error()).c_str());
            return;
        }
        texture = MVTexture::textureWithUIImage(*image);
    } else {
        // With alpha 0 the blend leaves the poster unchanged. A 1×1 texture also counts as
        // tileable, since 1 is a power of two, but repeating one transparent pixel changes
        // nothing.
        texture = MVTexture::byteRGBATextureWithSize({1, 1});
        texture->clearWithColor(MVVector4{0, 0, 0, 0});
    }
    changeValue("urbanTextureName", [&] {
        urbanTextureName_ = std::move(name);
        if (urbanTextureName_) setOpacity(maxOpacity());
        urbanTexture_ = texture;
        setAuxiliaryTexture(texture, QVUrbanFsh::urbanTexture());
        updateMappingForUrbanTexture(*texture);
        // Stored before updateRotation(), which divides by it; the other order would use the
        // previous texture's ratio.
        urbanTextureAspectRatio_ = texture->size().width / texture->size().height;
        updateRotation();
    });
}

void QVUrbanProcessor::updateMappingForUrbanTexture(MVTexture& texture) {
    const bool tileable = isTileableTexture(texture);
    texture.setWrap(tileable ? kRepeatWrap : kClampToEdgeWrap);
    // A 4000×3000 photo is measured as 1024×768, so a 256×256 texture repeats (4, 3) times. A
    // 300×200 texture does not tile: it is clamped to its edges with a scaling of (1, 1).
    setObjectForKeyedSubscript(valueWithMVVector2(qv_urbanScaling(inputSize(), texture.size(), tileable)),
                               QVUrbanVsh::urbanScaling());
    setObjectForKeyedSubscript(pf::Value(tileable), QVUrbanVsh::tileableMapping());
}

void QVUrbanProcessor::setUrbanRotation(QVUrbanRotation rotation) {
    changeValue("urbanRotation", [&] {
        urbanRotation_ = rotation;
        updateRotation();
    });
}

// Reads the stored rotation and texture ratio, so both must be set before the call. For a
// 4000×3000 photo and a square texture the aspect uniform is about 1.333 unturned and 0.75 after a
// quarter turn.
void QVUrbanProcessor::updateRotation() {
    setObjectForKeyedSubscript(valueWithGLKMatrix2(qv_urbanRotationMatrix(urbanRotation_.value())),
                               QVUrbanVsh::urbanRotation());
    setObjectForKeyedSubscript(
        pf::Value(qv_urbanAspectRatio(inputSize(), urbanRotation_.value(), urbanTextureAspectRatio_)),
        QVUrbanVsh::aspectRatio());
}

void QVUrbanProcessor::setBlendMode(QVUrbanBlendMode blendMode) {
    changeValue("blendMode", [&] {
        blendMode_ = blendMode;
        setObjectForKeyedSubscript(pf::Value(static_cast<unsigned long long>(blendMode.value())),
                                   QVUrbanFsh::blendMode());
    });
}

// Called by the smoothness setter. In the shader's terms, smoothness 0 gives noise 100 and a
// deepening factor of 1, −0.5 gives noise of about 3.4 and a factor of about 4.9, and −1 gives 0
// and 5: most of the effect arrives just below 0.
void QVUrbanProcessor::updateDetailsForSmoothness(double smoothness) {
    const QVUrbanDetails details = qv_urbanDetailsForSmoothness(smoothness);
    setObjectForKeyedSubscript(pf::Value(details.blackDetails), QVUrbanFsh::blackDetails());
    setObjectForKeyedSubscript(pf::Value(details.detailsNoise), QVUrbanFsh::detailsNoise());
}

// ---- The smooth texture ----

void QVUrbanProcessor::preprocess() {
    MVOneShotImageProcessor::preprocess();
    updateSmoothTextureIfNecessary();
}

void QVUrbanProcessor::updateSmoothTextureIfNecessary() {
    const std::string generation = inputTexture()->generationID();
    // The ID is empty before the first build and so equals no generation; the same photo with new
    // settings reuses the texture.
    if (inputTextureGenerationID_ == generation && smoothTexture_) return;
    inputTextureGenerationID_ = generation;

    auto luminance = createLuminanceTexture();
    auto smooth = MVTexture::byteRGBATextureWithSize(luminance->size());
    smooth->mappedImageForWriting([&](cv::Mat* rgba, bool) {
        // qv_urbanWriteSmoothChannels keeps blue and alpha as it finds them, so they are given
        // defined values first. The luminance is mapped inside this block because both images must
        // stay mapped while the blur runs.
        rgba->setTo(cv::Scalar(0, 0, 0, 255));
        luminance->mappedImageForReading([&](const cv::Mat& grey, bool) { qv_urbanWriteSmoothChannels(grey, *rgba); });
    });
    smoothTexture_ = smooth;
    ++smoothTextureBuildCount_;
    setAuxiliaryTexture(smooth, QVUrbanFsh::smoothTexture());
}

// The target is already at the reduced size, so the conversion also scales: 4000×3000 becomes
// 512×384, while 300×200 stays as it is. One byte per pixel is what the blur's assertion requires.
std::shared_ptr<MVTexture> QVUrbanProcessor::createLuminanceTexture() const {
    auto luminance = MVTexture::byteRedTextureWithSize(qv_urbanLuminanceSize(inputSize()));
    MVColorConversionProcessor conversion(inputTexture(), luminance);
    conversion.setMode(MVColorConversionModeRGBToLuminance);
    conversion.process();
    return luminance;
}

// ---- Models and presets ----

void QVUrbanProcessor::setInputModel(const pf::Dictionary& model) {
    MVOneShotImageProcessor::setInputModel(qv_inputModelInKeyOrder(model, *inputModelPropertyKeys()));
}

const MVKeySet& QVUrbanProcessor::adjustablePresetPropertyKeys() const {
    static const MVKeySet keys = MVCheckedKeySet({"threshold"});
    return keys;
}

const std::shared_ptr<QVValueInterpolator>& QVUrbanProcessor::thresholdValueInterpolator() {
    // The second argument, the preset's stored threshold, is ignored. With the base at 0,
    // intensity 0.5 gives 0 + 0.3 + 0.4 · 0.5 = 0.5.
    static const auto interpolator =
        QVValueInterpolator::valueInterpolatorWithBlock([](const pf::Value& base, const pf::Value&, double t) {
            return pf::Value(qv_urbanThresholdForPresetIntensity(base.doubleValue(), t));
        });
    return interpolator;
}

// The keys answered here and in baseInterpolationValueForKey must match
// adjustablePresetPropertyKeys; another key gets no interpolator and no base value.
std::shared_ptr<QVValueInterpolator> QVUrbanProcessor::valueInterpolatorForKey(std::string_view key) const {
    if (key == "threshold") return thresholdValueInterpolator();
    return nullptr;
}

std::optional<pf::Value> QVUrbanProcessor::baseInterpolationValueForKey(std::string_view key) const {
    if (key == "threshold") return pf::Value(thresholdBaseInterpolationValue());
    return std::nullopt;
}

QVPresetRenderingClass QVUrbanProcessor::presetRenderingClass() const {
    return qv_presetRenderingClass(staticClass(),
                                   [](std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output) {
                                       return processorForPresetRendering(std::move(input), std::move(output));
                                   });
}

void QVUrbanProcessor::describe(pf::ClassDescription<QVUrbanProcessor>& d) {
    using P = QVUrbanProcessor;
    d.field("urbanTextureName", &P::urbanTextureName, &P::setUrbanTextureName)
        .property("defaultUrbanTextureName", &P::defaultUrbanTextureName)
        .field("urbanRotation", &P::urbanRotation, &P::setUrbanRotation)
        .property("defaultUrbanRotation", &P::defaultUrbanRotation)
        .field("blendMode", &P::blendMode, &P::setBlendMode)
        .property("defaultBlendMode", &P::defaultBlendMode);
    // A stored name is checked before anything is set: its form and its file in the bundle.
    d.template validator<std::optional<std::string>>(
        "urbanTextureName", [](const P&, const std::optional<std::string>& name) -> pf::Status {
            // No name is a valid value, the default, and means no texture.
            if (!name) return {};
            return qv_checkToneImageName(*name);
        });
}
