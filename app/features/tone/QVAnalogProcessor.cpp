/*
 * Drives the analog-film effect and packs its two images into one RGBA asset texture: the light
 * leak in the colour channels, the frame in alpha. A setter first loads and checks the named
 * image, then stores the name, updates the pixels and calls updateTexture(), which writes the
 * alpha again and tells the engine which of the two stages are neutral. The asset texture is made
 * on first need, so a processor with neither image avoids its memory. The same class also renders
 * presets, with a full-strength mask and its own light leak files.
 */
#include "app/features/tone/QVAnalogProcessor.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVColorGradient.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/export/QVPresetThumbnailRenderer.h"
#include "app/foundation/localization/QVError.h"
#include "app/features/tone/QVBWProcessor.h"
#include "app/features/tone/QVFilmLookMappings.h"
#include "app/features/tone/QVToneImageAssets.h"

namespace {
// The HSV values of the two tint stops.
constexpr float kAnalogDarksValue = 0.69f;
// The two constants fix the brightness of the stops; the user's hues and the colour fade supply
// the rest in updateColorGradient().
constexpr float kAnalogLightsValue = 0.38f;
// The asset's alpha where there is no frame, and its colour where there is no light leak.
const MVVector4 kAnalogNeutralAsset{0, 0, 0, 0.5f};
const MVVector4 kAnalogNeutralFrame{0.5f, 0.5f, 0.5f, 0.5f};

// Fills the texture's pixels in memory, as a clear to the colour would on the GPU, so that the
// alpha copies that follow map it without reading the GPU's pixels back (a 2048 x 2048 read-back
// each time the screen opens otherwise).
void analogFillWithColor(MVTexture& texture, MVVector4 color) {
    // Clamps before scaling, so values outside 0 to 1 cannot leave the byte range. 0.5 becomes
    // 127.5 and rounds away from zero to 128; 1.2 becomes 255.
    const auto unit = [](float v) { return std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    const cv::Scalar value(unit(color.x), unit(color.y), unit(color.z), unit(color.w));
    // For a one-channel texture setTo() uses the first component alone, so the same helper fills
    // both the RGBA asset and the single-channel frame.
    texture.mappedImageForWriting([&](cv::Mat* pixels, bool) { pixels->setTo(value); });
    texture.setFillColor(color);
}

pf::Error analogImageError(const std::string& message) {
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, message);
}

// Requires the exact format and a square of the given side, because the pixels are later copied
// one to one with no scaling or conversion. An empty status means the image is accepted.
pf::Status analogCheckImage(const pf::Image& image, int side, pf::BitmapFormat format, const char* kind) {
    if (image.format() != format) return analogImageError(std::string("The image is not a ") + kind + " image");
    if (image.pixelWidth() != side || image.pixelHeight() != side)
        return analogImageError(MVStringWithFormat("The image is %d x %d pixels, not %d x %d", image.pixelWidth(),
                                                   image.pixelHeight(), side, side));
    return {};
}
}  // namespace

QVAnalogProcessor::QVAnalogProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                                     std::shared_ptr<MVTexture> output, bool inPresetRenderingMode)
    : QVAnalogFeatureProcessorBase(inPresetRenderingMode) {
    // The inner processor has to exist before the rest of the constructor, which configures it.
    processor_ = std::make_shared<QVAnalogInternalProcessor>(std::move(input), std::move(mask), std::move(output));
    createGrainTexture("Analog");
    // No light leak and no frame: the engine leaves both stages out.
    processor_->setAssetContents(true, true);
    // Runs last, once the inner processor and the grain are in place. Where the model's names
    // equal the current ones, the setters return early and no asset texture is allocated.
    resetInputModel();
}

std::shared_ptr<QVAnalogProcessor> QVAnalogProcessor::processorForPresetRendering(std::shared_ptr<MVTexture> input,
                                                                                  std::shared_ptr<MVTexture> output) {
    // Presets have no user mask, so a full-strength one lets the effect cover the whole image. The
    // final flag selects the preset variant in lightLeakFilename().
    return std::make_shared<QVAnalogProcessor>(std::move(input), qv_fullStrengthMaskTexture(), std::move(output),
                                               true);
}

void QVAnalogProcessor::ensureAssetTexture() const {
    // Later calls return here, so the texture keeps its identity and its pixels are replaced in
    // place.
    if (assetTexture_) return;
    assetTexture_ = MVTexture::byteRGBATextureWithSize(cv::Size2d(assetSide(), assetSide()));
    analogFillWithColor(*assetTexture_, kAnalogNeutralAsset);
    processor_->setAssetTexture(assetTexture_);
    // The flags are taken from the names, so a setter stores its new name before it calls this
    // method.
    processor_->setAssetContents(!lightLeakTextureName_.has_value(), !frameTextureName_.has_value());
}

const std::shared_ptr<MVTexture>& QVAnalogProcessor::assetTexture() const {
    ensureAssetTexture();
    return assetTexture_;
}

const std::shared_ptr<MVTexture>& QVAnalogProcessor::frameTexture() const {
    // Made on request for callers that want to see a frame mask. It does not count as a chosen
    // frame: updateTexture() also requires a frame name before it copies from this texture.
    if (!frameTexture_) {
        frameTexture_ = MVTexture::byteRedTextureWithSize(cv::Size2d(assetSide(), assetSide()));
        analogFillWithColor(*frameTexture_, kAnalogNeutralFrame);
    }
    return frameTexture_;
}

MVVector3 QVAnalogProcessor::hsvToRgb(MVVector3 hsv) { return qv_hsvToRgb(hsv); }

void QVAnalogProcessor::updateColorGradient() {
    // Fading removes saturation from both stops alike. A fade of 0.25 leaves saturation 0.75; a
    // fade of 1 leaves plain greys of 0.69 and 0.38, whatever the hues.
    const float s = static_cast<float>(1 - colorFade());
    const MVVector3 darks = hsvToRgb({static_cast<float>(darksHue()), s, kAnalogDarksValue});
    const MVVector3 lights = hsvToRgb({static_cast<float>(lightsHue()), s, kAnalogLightsValue});
    processor()->setColorGradient(std::make_shared<MVColorGradient>(
        MVColorGradient::ControlPoints{MVColorGradientControlPoint::controlPointWithPosition(0, darks),
                                       MVColorGradientControlPoint::controlPointWithPosition(1, lights)}));
}

std::string QVAnalogProcessor::presentableDarksHue() const { return qv_presentableHue(darksHue()); }
std::string QVAnalogProcessor::presentableLightsHue() const { return qv_presentableHue(lightsHue()); }

std::string QVAnalogProcessor::lightLeakFilename(const std::string& name) const {
    // Changes the file that is read, not the name that is stored, so lightLeakTextureName()
    // returns the same name in both modes.
    return inPresetRenderingMode_ ? qv_presetImageFilename(name) : name;
}

pf::Status QVAnalogProcessor::checkLightLeakImage(const pf::Image& image) const {
    return analogCheckImage(image, assetSide(), pf::BitmapFormat::RGBA8, "colour");
}

pf::Status QVAnalogProcessor::checkFrameImage(const pf::Image& image) const {
    // One grey byte per pixel is what copyAlpha() expects as its source.
    return analogCheckImage(image, assetSide(), pf::BitmapFormat::Gray8, "grey");
}

std::shared_ptr<pf::Image> QVAnalogProcessor::checkedImage(
    const std::string& what, const std::string& name,
    pf::Status (QVAnalogProcessor::*check)(const pf::Image&) const) const {
    // Failure to load and failure of the check end in the same way: one log entry and a null
    // result, which the setters take as a refusal.
    auto image = qv_loadToneImage(imageLoader_, name);
    pf::Status status = image ? (this->*check)(**image) : pf::Status(image.error());
    if (!status) {
        MVLogError("Analog: %s \"%s\" refused: %s", what.c_str(), name.c_str(),
                   status.error().localizedDescription().c_str());
        return nullptr;
    }
    return *image;
}

void QVAnalogProcessor::setLightLeakTextureName(std::optional<std::string> name) {
    // The asset holds the light leak already (a new processor's neutral one included): a model
    // reset or a preset that keeps it neither reads the image nor writes the 16 MB asset again.
    if (name == lightLeakTextureName_) return;
    std::shared_ptr<pf::Image> image;
    // A refused image returns before changeValue(), so the old name and pixels stay and observers
    // hear nothing. No name skips the loading and leads to the neutral fill below.
    if (name && !(image = checkedImage("light leak", lightLeakFilename(*name), &QVAnalogProcessor::checkLightLeakImage)))
        return;
    changeValue("lightLeakTextureName", [&] {
        lightLeakTextureName_ = std::move(name);
        ensureAssetTexture();
        if (image) {
            const cv::Mat leak = image->uprightMat();
            // copyTo() writes into the mapped pixels because size and type already agree. With a
            // mismatch OpenCV would allocate a new matrix and the texture would stay unchanged,
            // which is why the image is checked beforehand.
            assetTexture_->mappedImageForWriting([&](cv::Mat* rgba, bool) { leak.copyTo(*rgba); });
        } else {
            analogFillWithColor(*assetTexture_, kAnalogNeutralAsset);
        }
        // Both branches above overwrite all four channels, alpha included, so the frame has to be
        // put back afterwards.
        updateTexture();
    });
}

void QVAnalogProcessor::setLightLeakRotation(QVLightLeakRotation rotation) {
    changeValue("lightLeakRotation", [&] {
        lightLeakRotation_ = rotation;
        processor()->setLightLeakRotation(rotation.value());
    });
}

void QVAnalogProcessor::setFrameTextureName(std::optional<std::string> name) {
    // Likewise for the frame.
    if (name == frameTextureName_) return;
    std::shared_ptr<MVTexture> frame;
    if (name) {
        auto image = checkedImage("frame", frameFilename(*name), &QVAnalogProcessor::checkFrameImage);
        if (!image) return;
        // The texture is made before the change is announced, so the block below has nothing left
        // that can refuse the image.
        frame = MVTexture::textureWithUIImage(image);
    }
    changeValue("frameTextureName", [&] {
        frameTextureName_ = std::move(name);
        // The neutral frame's mask is made only when asked for: the asset's alpha is set to it
        // directly.
        frameTexture_ = std::move(frame);
        // Removing a frame does not create the asset. If there is none, updateTexture() skips the
        // pixels and just sends the flags.
        if (frameTextureName_) ensureAssetTexture();
        updateTexture();
    });
}

void QVAnalogProcessor::updateTexture() {
    if (assetTexture_) {
        // Both are needed: the name says that a frame is chosen, the texture holds its pixels.
        if (frameTextureName_ && frameTexture_) {
            assetTexture_->mappedImageForWriting([&](cv::Mat* rgba, bool) {
                frameTexture_->mappedImageForReading([&](const cv::Mat& alpha, bool) { copyAlpha(alpha, *rgba); });
            });
        } else {
            const auto neutral = static_cast<std::uint8_t>(std::lround(kAnalogNeutralFrame.x * 255.0f));
            assetTexture_->mappedImageForWriting([&](cv::Mat* rgba, bool) {
                // Pairs source channel 0 with target channel 3, so the light leak in channels 0 to
                // 2 is untouched.
                const int toAlpha[] = {0, 3};
                const cv::Mat alpha(rgba->size(), CV_8UC1, cv::Scalar(neutral));
                cv::mixChannels(&alpha, 1, rgba, 1, toAlpha, 1);
            });
        }
    }
    // Without a light leak the colour was cleared to black; the alpha is the frame mask, all 128
    // without a frame. The engine leaves the neutral stages out instead of sampling them.
    processor()->setAssetContents(!lightLeakTextureName_.has_value(), !frameTextureName_.has_value());
}

void QVAnalogProcessor::copyAlpha(const cv::Mat& alpha, cv::Mat& rgba) {
    MVParameterAssert(alpha.size() == rgba.size(), "Source and target matrices must be of the same size");
    // Without gaps between rows the image can be treated as one run of rows * cols pixels, which
    // is how the copy below walks through it. A matrix with padded rows would shift the mask from
    // the second row on.
    MVParameterAssert(alpha.isContinuous() && rgba.isContinuous(), "Both matrices must be continuous");
    MVParameterAssert(alpha.type() == CV_8UC1 && rgba.type() == CV_8UC4, "One-channel and four-channel bytes expected");
    copyAlphaChannel(alpha.ptr<std::uint8_t>(), rgba.ptr<std::uint8_t>(),
                     static_cast<long>(alpha.rows) * static_cast<long>(alpha.cols));
}

void QVAnalogProcessor::copyAlphaChannel(const std::uint8_t* source, std::uint8_t* target, long count) {
    // The count is in pixels, not bytes: the target needs room for 4 * count bytes. Source byte 5
    // goes to target byte 4 * 5 + 3 = 23.
    for (long i = 0; i < count; ++i) target[4 * i + 3] = source[i];
}

const MVKeySet& QVAnalogProcessor::adjustablePresetPropertyKeys() const {
    // Built on the first call and shared afterwards, which allows returning a reference. The two
    // tint hues, the image names and the light leak's rotation are not among the keys.
    static const MVKeySet keys = MVCheckedKeySet({"brightness", "contrast", "offset", "structure", "saturation",
                                                  "grainIntensity", "hueIntensity", "fade", "colorFade",
                                                  "vignetteSpread", "vignetteCorner", "vignetteIntensity",
                                                  "lightLeakIntensity"});
    return keys;
}

QVPresetRenderingClass QVAnalogProcessor::presetRenderingClass() const {
    // Pairs the class with a factory, so a preset renderer can build the processor from an input
    // and an output texture alone.
    return qv_presetRenderingClass(staticClass(),
                                   [](std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output) {
                                       return processorForPresetRendering(std::move(input), std::move(output));
                                   });
}

void QVAnalogProcessor::describe(pf::ClassDescription<QVAnalogProcessor>& d) {
    // The entries made with field() have a getter and a setter; those made with property() are
    // given a getter alone, for defaults and display strings.
    d.field("lightLeakTextureName", &QVAnalogProcessor::lightLeakTextureName,
            &QVAnalogProcessor::setLightLeakTextureName)
        .property("defaultLightLeakTextureName", &QVAnalogProcessor::defaultLightLeakTextureName)
        .field("lightLeakRotation", &QVAnalogProcessor::lightLeakRotation, &QVAnalogProcessor::setLightLeakRotation)
        .property("defaultLightLeakRotation", &QVAnalogProcessor::defaultLightLeakRotation)
        .field("frameTextureName", &QVAnalogProcessor::frameTextureName, &QVAnalogProcessor::setFrameTextureName)
        .property("defaultFrameTextureName", &QVAnalogProcessor::defaultFrameTextureName)
        .property("presentableDarksHue", &QVAnalogProcessor::presentableDarksHue)
        .property("presentableLightsHue", &QVAnalogProcessor::presentableLightsHue);
    // Stored names are checked before anything is set: their form and their file in the bundle.
    d.template validator<std::optional<std::string>>(
        "lightLeakTextureName", [](const QVAnalogProcessor& p, const std::optional<std::string>& name) -> pf::Status {
            // No name is valid and means no light leak. In preset mode the preset's file is the
            // one checked. Size and pixel format are not examined until the setter loads the
            // image.
            return name ? qv_checkToneImageName(p.lightLeakFilename(*name)) : pf::Status();
        });
    d.template validator<std::optional<std::string>>(
        "frameTextureName", [](const QVAnalogProcessor& p, const std::optional<std::string>& name) -> pf::Status {
            // Follows the same rule for the frame: an absent name passes, and a present one is
            // checked under the file name the setter will load.
            return name ? qv_checkToneImageName(p.frameFilename(*name)) : pf::Status();
        });
}
