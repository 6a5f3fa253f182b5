#include "MVEngine/processors/effects/MVAnalogFilmProcessor.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVMaskableProgramFactory.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVAnalogFilmFsh.h"
#include "MVEngine/processors/effects/MVAnalogFilmVsh.h"
#include "MVEngine/processors/framework/MVProgramVariants.h"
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

pf::Status MVAnalogFilmProcessor::checkStoredInputModel(const pf::Dictionary& model) const {
    if (auto base = MVFilmProcessor::checkStoredInputModel(model); !base) return base;
    const pf::Value& asset = model.get(pf::Value("assetTexture"));
    if (asset.isNil() || asset.isNull() || isValidTexture(asset.objectAs<MVTexture>())) return {};
    return pf::Error("com.quarvel.MVEngine", 1, "the stored light-leak picture is not a square colour picture");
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
        updateToneTexture(tone);
    }
    MVFilmProcessor::updateLUT();
}

void MVAnalogFilmProcessor::updateToneTexture(const cv::Mat_<uchar>& tone) {
    std::shared_ptr<MVTexture>& target = toneTextures_[writesSecondToneTexture_ ? 1 : 0];
    if (!target) {
        target = MVTexture::byteRGBATextureWithSize(cv::Size2d(kLookUpTableSize, 1));
        target->setMinFilterInterpolation(MVTextureInterpolationNearest);
        target->setMagFilterInterpolation(MVTextureInterpolationNearest);
    }
    target->mappedImageForWriting([&](cv::Mat* image, bool) {
        for (int i = 0; i < static_cast<int>(kLookUpTableSize); ++i) {
            const int next = std::min(i + 1, static_cast<int>(kLookUpTableSize) - 1);
            image->at<cv::Vec4b>(0, i) = cv::Vec4b(tone(0, i), tone(0, next), 0, 255);
        }
    });
    setAuxiliaryTexture(target, MVAnalogFilmFsh::toneTexture());
    writesSecondToneTexture_ = !writesSecondToneTexture_;
}

// --- The position-only layers a drag keeps.

namespace {
bool analogHasDefine(const std::vector<std::string>& defines, const char* name) {
    return std::find(defines.begin(), defines.end(), name) != defines.end();
}
}  // namespace

void MVAnalogFilmProcessor::process() {
    // The full-size render ends a drag: the next screen draw starts afresh.
    positionCache_.reset();
    lastScreenDrawKey_.reset();
    MVFilmProcessor::process();
}

const std::shared_ptr<MVTexture>& MVAnalogFilmProcessor::positionCacheTexture() const {
    static const std::shared_ptr<MVTexture> none;
    return positionCache_ ? positionCache_->texture : none;
}

std::optional<MVAnalogFilmProcessor::PositionCacheKey> MVAnalogFilmProcessor::positionCacheKeyForDraw(
    const RectDraw& draw, const MVRectDrawer& primary) const {
    const std::vector<std::string>& defines = programDefines();
    PositionCacheKey key;
    key.framebufferSize = draw.framebufferSize;
    key.targetRect = draw.targetRect;
    key.sourceRect = draw.sourceRect;
    for (const char* name : {"MV_NO_GRAIN", "MV_NO_VIGNETTE", "MV_NO_FRAME"})
        if (analogHasDefine(defines, name)) key.fillDefines.emplace_back(name);
    const auto& textures = primary.singleRectDrawer()->uniformToTexture();
    if (textures.contains(kMVMaskableProgramMaskUniformName)) key.fillDefines.emplace_back("MV_CACHE_MASK");
    // Half floats cannot hold the mask's weight and the grain's offset packed into one value.
    if (!MVGLContext::currentContext()->canRenderToFloatTextures()) key.fillDefines.emplace_back("MV_CACHE_HALF");
    // A light leak scales and offsets each channel by its own amount: the cache takes two textures,
    // or one in full floats without a mask, its values packed in pairs.
    if (!analogHasDefine(defines, "MV_NO_LIGHT_LEAK")) {
        key.fillDefines.emplace_back("MV_CACHE_LEAK");
        if (!analogHasDefine(key.fillDefines, "MV_CACHE_MASK") && !analogHasDefine(key.fillDefines, "MV_CACHE_HALF"))
            key.fillDefines.emplace_back("MV_CACHE_PACKED");
    }
    // Full floats keep the dither with the offsets where the fill's pixels lie where the screen's
    // do: the dither follows the position in the framebuffer, and the fill draws from its corner.
    const cv::Rect2d viewport = MVGLContext::currentContext()->currentViewport();
    if (!analogHasDefine(key.fillDefines, "MV_CACHE_HALF") && viewport.x == 0 && viewport.y == 0)
        key.fillDefines.emplace_back("MV_CACHE_DITHER");
    const auto& values = primary.program()->uniformValues();
    for (const char* name : {MVAnalogFilmFsh::grainChannelMixer(), MVAnalogFilmFsh::grainAmplitude(),
                             MVAnalogFilmFsh::vignetteIntensity(), MVAnalogFilmFsh::frameWidth(),
                             MVAnalogFilmFsh::aspectRatio(), MVAnalogFilmVsh::grainScaling(),
                             MVAnalogFilmFsh::lightLeakIntensity(), MVAnalogFilmVsh::lightLeakRotation()}) {
        const auto value = values.find(name);
        key.uniforms.push_back(value != values.end() ? value->second : pf::Value());
    }
    for (const char* name : {kMVSourceTextureUniform, MVAnalogFilmFsh::detailsTexture(), MVAnalogFilmFsh::grainTexture(),
                             MVAnalogFilmFsh::vignettingTexture(), MVAnalogFilmFsh::assetTexture(),
                             kMVMaskableProgramMaskUniformName}) {
        const auto texture = textures.find(name);
        if (texture == textures.end() || !texture->second)
            key.textures.emplace_back(nullptr, std::string());
        else
            // The input is kept as the draw filters it: its pixels and its filters.
            key.textures.emplace_back(texture->second.get(),
                                      std::string(name) == kMVSourceTextureUniform
                                          ? texture->second->generationID() + "/" +
                                                std::to_string(texture->second->minFilterInterpolation()) + "/" +
                                                std::to_string(texture->second->magFilterInterpolation())
                                          : texture->second->generationID());
    }
    return key;
}

void MVAnalogFilmProcessor::drawPartialOrScreenRect(const RectDraw& draw) {
    // Only screen draws of the specialised program use the cache; a draw into a texture is the
    // exact program.
    const auto primary = std::dynamic_pointer_cast<MVRectDrawer>(drawer());
    std::optional<PositionCacheKey> key;
    // The cache needs float rendering, which not every context offers.
    if (!draw.fbo && specializesProgram() && primary && MVGLContext::currentContext()->canRenderToHalfFloatTextures())
        key = positionCacheKeyForDraw(draw, *primary);
    if (!key) {
        positionCache_.reset();
        lastScreenDrawKey_.reset();
        MVFilmProcessor::drawPartialOrScreenRect(draw);
        return;
    }
    if (!positionCache_ || !(positionCache_->key == *key)) {
        positionCache_.reset();
        // A second draw in a row with the same layers: a drag of another value has begun.
        if (lastScreenDrawKey_ && *lastScreenDrawKey_ == *key) {
            const auto fillCache = [&](const char* part) {
                std::vector<std::string> defines = key->fillDefines;
                if (part) defines.emplace_back(part);
                defines.emplace_back("MV_POSITION_CACHE_FILL");
                const auto& fill = positionCacheVariants()->drawerWithDefines(defines, *primary);
                // Floats: the grain's offset is signed, and bytes would round the scale. Full ones,
                // which the packed weight and grain need, where the context draws into them. The
                // input as drawn is bytes, as the input is.
                const bool half = analogHasDefine(key->fillDefines, "MV_CACHE_HALF");
                const bool input = part && std::string(part) == "MV_CACHE_INPUT";
                auto texture =
                    input ? MVTexture::byteRGBATextureWithSize(draw.framebufferSize)
                          : MVTexture::textureWithSize(
                                draw.framebufferSize,
                                MVGLPixelFormat(half ? MVGLPixelFormatRGBA16Float : MVGLPixelFormatRGBA32Float), true);
                texture->setMinFilterInterpolation(MVTextureInterpolationNearest);
                texture->setMagFilterInterpolation(MVTextureInterpolationNearest);
                auto fbo = MVFbo::fboWithTexture(texture);
                drawPixelCacheForDraw(*fill, draw, fbo);
                return std::make_pair(std::move(texture), std::move(fbo));
            };
            auto [texture, fbo] = fillCache(nullptr);
            // The drawer lays its texture coordinates over its source texture: with the input kept
            // as the source, the drag reads nothing at them, so only where the details are kept.
            std::shared_ptr<MVTexture> input;
            std::shared_ptr<MVFbo> inputFbo;
            if (!analogHasDefine(key->fillDefines, "MV_CACHE_HALF"))
                std::tie(input, inputFbo) = fillCache("MV_CACHE_INPUT");
            positionCache_ = PositionCache{*key,    std::move(texture), std::move(fbo), nullptr, nullptr,
                                           std::move(input), std::move(inputFbo)};
            if (analogHasDefine(key->fillDefines, "MV_CACHE_LEAK") &&
                !analogHasDefine(key->fillDefines, "MV_CACHE_PACKED")) {
                auto [offsets, offsetsFbo] = fillCache("MV_CACHE_OFFSETS");
                positionCache_->offsetTexture = std::move(offsets);
                positionCache_->offsetFbo = std::move(offsetsFbo);
            }
        }
    }
    lastScreenDrawKey_ = std::move(key);
    if (positionCache_)
        drawFromPositionCache(draw, *primary);
    else
        MVFilmProcessor::drawPartialOrScreenRect(draw);
}

const std::shared_ptr<MVProgramVariants>& MVAnalogFilmProcessor::positionCacheVariants() {
    // Unmasked: the cached frame mixes by the kept mask weight itself.
    if (!positionCacheVariants_)
        positionCacheVariants_ = std::make_shared<MVProgramVariants>(
            MVAnalogFilmVsh::source(), MVAnalogFilmFsh::source(), MVGPUImageProcessor::programFactory()->copy());
    return positionCacheVariants_;
}

void MVAnalogFilmProcessor::drawFromPositionCache(const RectDraw& draw, const MVRectDrawer& primary) {
    const auto& source = primary.singleRectDrawer()->uniformToTexture().at(kMVSourceTextureUniform);
    std::vector<std::string> defines;
    for (const auto& define : programDefines())
        if (define != "MV_NO_GRAIN" && define != "MV_NO_VIGNETTE" && define != "MV_NO_FRAME")
            defines.push_back(define);
    defines.emplace_back("MV_POSITION_CACHE");
    const bool leak = positionCache_->offsetTexture != nullptr;
    if (positionCache_->inputTexture) defines.emplace_back("MV_CACHE_INPUT");
    // The layout of what is kept: the fill's own MV_CACHE_ defines.
    for (const auto& define : positionCache_->key.fillDefines)
        if (define.starts_with("MV_CACHE_")) defines.push_back(define);
    const auto& drawing = positionCacheVariants()->drawerWithDefines(defines, primary);
    // The input as the screen draw filtered it, read at the pixel's own texel like the layers.
    if (positionCache_->inputTexture) drawing->setSourceTexture(positionCache_->inputTexture);
    drawing->setAuxiliaryTexture(positionCache_->texture, "positionCache");
    if (leak) drawing->setAuxiliaryTexture(positionCache_->offsetTexture, "positionOffsetCache");
    drawing->setUniform("positionCacheTransform",
                        valueWithMVVector4(framebufferTexelTransformForSize(draw.framebufferSize)));
    drawing->drawRectInFramebufferWithSize(draw.targetRect, draw.framebufferSize, draw.sourceRect);
    // The variant keeps no hold on the cache once it is dropped.
    drawing->setSourceTexture(source);
    drawing->setAuxiliaryTexture(source, "positionCache");
    if (leak) drawing->setAuxiliaryTexture(source, "positionOffsetCache");
}
