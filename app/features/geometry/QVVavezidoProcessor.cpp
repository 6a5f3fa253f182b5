/*
 * Composes a canvas in which a photo, drawn inside a movable quad, lies over a pattern or over a
 * blurred copy of itself. Setters store a value and mark or drop what depends on it; preprocess()
 * later remakes what is stale in a fixed order: front source, blur, pattern, border, mixer.
 * Staleness is tracked by the shouldProcess marks, the input's generation IDs and the canvas size
 * of the last blur. The mixer and the border processor are built around particular textures, so
 * code that replaces a texture also drops them, and they are made again on demand.
 * configureTexturesWithAspectRatio() must have run before any processing, because it creates the
 * output and the frame processor.
 */
#include "app/features/geometry/QVVavezidoProcessor.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVPyramidProcessor.h"
#include "MVEngine/processors/filters/MVSmoothPyramidProcessor.h"
#include "MVEngine/processors/masks/MVQuadMixerProcessor.h"
#include "MVEngine/processors/retouch/MVCropProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/features/common/frames/QVFrameBaseProcessor.h"
#include "app/features/common/frames/QVPatternModels.h"
#include "app/features/geometry/QVRoundedRectBorderProcessor.h"
#include "app/foundation/localization/QVError.h"
#include "app/interaction/objects/QVVavezidoProcessorObjectsHandler.h"

namespace {

cv::Size2d vavezidoCvSize(pf::Size size) {
    return {size.width, size.height};
}

// Relies on the enumeration's values running from 0 without gaps: with N names, 0 to N − 1 are
// known and N is the first value refused.
bool vavezidoRatioIsKnown(const QVAspectRatio& ratio) {
    return ratio.value() < QVAspectRatio::fieldNames().size();
}

}  // namespace

QVVavezidoProcessor::QVVavezidoProcessor(std::shared_ptr<MVTexture> input, std::uint64_t contentMaxDimension) {
    MVParameterAssert(input, "input");
    MVParameterAssert(contentMaxDimension != 0, "dimension");
    input_ = std::move(input);
    maxDimension_ = contentMaxDimension;
    // The handler receives this object as its dimensions provider, and inputSize() and
    // outputSize() read input_ and maxDimension_, so both are assigned before this line.
    objectsHandler_ = std::make_shared<QVVavezidoProcessorObjectsHandler>(dimensionsProvider());
    // Observers of "objects" hear of every change of the handler's list, gestures included.
    objectsObservation_ = objectsHandler_->observe("objects", pf::ObservingOptions::None,
                                                   [this](const pf::KeyValueChange& change) {
                                                       // A prior notification arrives before the list has
                                                       // changed; passing it on would make observers read
                                                       // the old objects.
                                                       if (!change.isPrior) announceObjectsChange();
                                                   });
    if (auto quad = objectsHandler_->defaultQuad()) defaultObjects_ = {quad};
    // Records the 1:1 canvas in blurCanvasSize_, so a first configuration for that same size does
    // not mark the blur for a second rendering.
    processSmoothTextureIfNeeded();
    resetInputModel();
}

QVVavezidoProcessor::~QVVavezidoProcessor() = default;

std::shared_ptr<QVFeatureContentDimensionsProvider> QVVavezidoProcessor::dimensionsProvider() const {
    // The aliasing constructor shares ownership of providerAnchor_ but points at this object. Weak
    // copies therefore expire once the anchor is released, and the handle can be made inside the
    // constructor, before any shared_ptr owns the processor. A strong copy keeps only the anchor
    // alive, not the processor.
    return std::shared_ptr<QVFeatureContentDimensionsProvider>(
        providerAnchor_, const_cast<QVFeatureContentDimensionsProvider*>(
                             static_cast<const QVFeatureContentDimensionsProvider*>(this)));
}

void QVVavezidoProcessor::announceObjectsChange() {
    // The body is empty because the handler's list has already changed; the call serves only to
    // notify observers of this object's own "objects" key.
    changeValue("objects", [] {});
}

// ---- Input model ----

std::vector<std::shared_ptr<MVQuad>> QVVavezidoProcessor::objects() const {
    std::vector<std::shared_ptr<MVQuad>> quads;
    // Handler objects that are not quads are skipped, so this list can be shorter than the
    // handler's.
    for (const auto& object : objectsHandler_->objects())
        if (auto quad = std::dynamic_pointer_cast<MVQuad>(object)) quads.push_back(std::move(quad));
    return quads;
}

void QVVavezidoProcessor::setObjects(const std::vector<std::shared_ptr<MVQuad>>& objects) {
    // The whole list is checked before the handler is emptied, so a null entry is caught while the
    // old objects are still in place.
    for (const auto& quad : objects) MVParameterAssert(quad, "objects");
    objectsHandler_->removeAllObjects();
    for (const auto& quad : objects) objectsHandler_->addObject(quad);
}

void QVVavezidoProcessor::setBackgroundType(QVVavezidoBackground backgroundType) {
    MVParameterAssert(backgroundType.value() < QVVavezidoBackground::fieldNames().size(), "backgroundType");
    changeValue("backgroundType", [&] {
        backgroundType_ = backgroundType;
        // The mixer was given the old back texture when it was made, so it has to be rebuilt
        // around the new one.
        mixer_.reset();
        if (backgroundType_ == QVVavezidoBackground(QVVavezidoBackgroundPattern)) shouldProcessFrame_ = true;
    });
}

pf::Status QVVavezidoProcessor::validateAspectRatio(const QVAspectRatio& ratio) {
    if (vavezidoRatioIsKnown(ratio)) return {};
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                     "Unknown aspect ratio value " + std::to_string(ratio.value()));
}

void QVVavezidoProcessor::setAspectRatio(QVAspectRatio aspectRatio) {
    MVParameterAssert(vavezidoRatioIsKnown(aspectRatio), "aspectRatio");
    // aspectRatio_ is empty until the first set, so even the default 1:1 passes this test once and
    // gets its textures built. Comparing with aspectRatio() instead would return early and leave
    // output_ null.
    if (aspectRatio_ && *aspectRatio_ == aspectRatio) return;
    // Observers of "aspectRatio" run before the textures are replaced: outputSize() already gives
    // the new canvas, while output() is still the old texture. The new texture is announced under
    // "output".
    changeValue("aspectRatio", [&] { aspectRatio_ = aspectRatio; });
    configureTexturesWithAspectRatio(aspectRatio);
}

void QVVavezidoProcessor::setIsRatioInversed(bool isRatioInversed) {
    if (isRatioInversed == isRatioInversed_) return;
    changeValue("isRatioInversed", [&] { isRatioInversed_ = isRatioInversed; });
    configureTexturesWithAspectRatio(aspectRatio());
}

std::string QVVavezidoProcessor::defaultPatternModelName() const {
    return std::string(QVPatternModels::SolidPatternName);
}

pf::Status QVVavezidoProcessor::validatePatternModelName(const std::string& name) {
    if (!name.empty() && QVPatternModels::entryForPatternName(name)) return {};
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "Unknown pattern \"" + name + "\"");
}

void QVVavezidoProcessor::setPatternModelName(std::string name) {
    if (auto status = validatePatternModelName(name); !status.ok()) {
        MVLogError("Vavezido: %s; keeping \"%s\"", qv_errorCauseDescription(status.error()).c_str(),
                   patternModelName_.c_str());
        return;
    }
    // The same name set again still marks the pattern; there is no equality test here.
    changeValue("patternModelName", [&] {
        patternModelName_ = std::move(name);
        shouldProcessFrame_ = true;
    });
}

void QVVavezidoProcessor::resetPatternModelName() {
    setPatternModelName(defaultPatternModelName());
}

MVVector3 QVVavezidoProcessor::suggestedPatternColor() const {
    // The name is empty until one has been accepted, and the catalogue is not asked about an empty
    // name.
    if (patternModelName_.empty()) return defaultColor();
    auto entry = QVPatternModels::entryForPatternName(patternModelName_);
    return entry ? entry->suggestedColor() : defaultColor();
}

void QVVavezidoProcessor::setFastRendering(bool fastRendering) {
    fastRendering_ = fastRendering;
    // The processor may not exist yet, or may have been dropped with its textures; a later
    // replacement picks the flag up from fastRendering_. The front textures must already exist,
    // since the border processor asserts both.
    createBorderProcessorIfNeeded();
    borderProcessor_->setFastRendering(fastRendering);
}

// ---- Sizes ----

pf::Size QVVavezidoProcessor::inputSize() const {
    const cv::Size2d size = input_->size();
    return {size.width, size.height};
}

pf::Size QVVavezidoProcessor::outputSize() const {
    return canvasSize(aspectRatio(), isRatioInversed_);
}

pf::Size QVVavezidoProcessor::outputSizeForAspectRatio(QVAspectRatio aspectRatio) const {
    MVParameterAssert(vavezidoRatioIsKnown(aspectRatio), "aspectRatio");
    return canvasSize(aspectRatio, isRatioInversed_);
}

pf::Size QVVavezidoProcessor::canvasSize(QVAspectRatio aspectRatio, bool inversed) const {
    const double d = double(maxDimension_);
    // With D = 1000 and a ratio of 1.5, e = ceil(666.67) = 667: the canvas is 667 × 1000 upright
    // and 1000 × 667 inversed. Rounding up keeps the side at 1 pixel or more.
    const double e = double(static_cast<std::uint64_t>(std::ceil(d / aspectRatio.aspectRatio())));
    if (inversed) return {std::max(d, e), std::min(d, e)};
    return {std::min(d, e), std::max(d, e)};
}

pf::Size QVVavezidoProcessor::frontSizeForInputSize(pf::Size inputSize, std::uint64_t maxDimension) {
    // For a limit of 1000, 4000 × 3000 gives f = 0.25 and 1000 × 750, while 500 × 400 keeps f = 1.
    // A very thin 5000 × 2 would give a height of 0.4, which is raised to 1 so that the texture is
    // never empty.
    const double f = std::min(double(maxDimension) / std::max(inputSize.width, inputSize.height), 1.0);
    return {std::round(std::max(inputSize.width * f, 1.0)), std::round(std::max(inputSize.height * f, 1.0))};
}

void QVVavezidoProcessor::resetDefaultObjectToAspectFit() {
    // Without a default quad the current objects stay as they are.
    if (auto quad = objectsHandler_->defaultQuad()) setObjects({quad});
}

// ---- Textures ----

void QVVavezidoProcessor::configureTexturesWithAspectRatio(QVAspectRatio aspectRatio) {
    // The front depends on the photo and maxDimension_, not on the ratio, so for an unchanged
    // photo this keeps the textures and only has the border redrawn.
    createMixerInput();
    const pf::Size canvas = canvasSize(aspectRatio, isRatioInversed_);
    changeValue("output", [&] {
        output_ = MVTexture::textureWithSize(vavezidoCvSize(canvas), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    });
    // Must follow the creation of output_, whose size it reads.
    configureFrameProcessor();
    // The blur follows the canvas's proportions: a new size needs a new one.
    if (canvas != blurCanvasSize_) shouldProcessSmooth_ = true;
    mixer_.reset();
    borderProcessor_.reset();
}

void QVVavezidoProcessor::createMixerInput() {
    const pf::Size size = frontSizeForInputSize(inputSize(), maxDimension_);
    // The photo is scaled to the front's size once per input; the frame is drawn over this copy.
    if (!frontSource_ || frontSourceGenerationID_ != input_->generationID() ||
        frontSource_->size() != vavezidoCvSize(size)) {
        cv::Mat scaled;
        input_->mappedImageForReading([&](const cv::Mat& image, bool) {
            // Premultiplied colour averages correctly by area.
            cv::resize(image, scaled, cv::Size(int(size.width), int(size.height)), 0, 0, cv::INTER_AREA);
        });
        frontSource_ = MVTexture::textureWithImage(scaled);
        frontSourceGenerationID_ = input_->generationID();
    }
    // When only the photo's content changed and its front size did not, the existing texture and
    // mask are kept and the border is drawn over them again.
    if (!mixerInput_ || mixerInput_->size() != vavezidoCvSize(size)) {
        mixerInput_ = MVTexture::byteRGBATextureWithSize(vavezidoCvSize(size));
        mask_ = MVTexture::textureWithPropertiesOf(*mixerInput_);
        // White over the whole mask lets the entire front show inside the quad.
        mask_->clearWithColor(MVVector4{1, 1, 1, 1});
    }
    // Both are re-made on next use over the current textures.
    borderProcessor_.reset();
    mixer_.reset();
    shouldProcessBorder_ = true;
}

void QVVavezidoProcessor::configureFrameProcessor() {
    const cv::Size2d size = output_->size();
    // A quarter of the canvas per side, rounded up: 1000 × 667 gives 250 × 167. It is cleared to
    // transparent and carries no picture.
    frameInput_ = MVTexture::textureWithSize(cv::Size2d(std::ceil(size.width / 4), std::ceil(size.height / 4)),
                                             MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    frameInput_->clearWithColor(MVVector4{0, 0, 0, 0});
    patternTexture_ = MVTexture::textureWithSize(size, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    patternTexture_->clearWithColor(MVVector4{0, 0, 0, 0});
    frameProcessor_ = std::make_shared<QVFrameBaseProcessor>(frameInput_, patternTexture_);
    // White everywhere: the frame, and so the pattern, covers the whole canvas.
    frameMask_ = MVTexture::textureWithSize(size, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    frameMask_->clearWithColor(MVVector4{1, 1, 1, 1});
    frameProcessor_->setCustomFrameMask(frameMask_);
    // The new pattern texture is still transparent, so it needs rendering even if name, colour and
    // rotation are unchanged.
    shouldProcessFrame_ = true;
}

const std::shared_ptr<MVTexture>& QVVavezidoProcessor::background() const {
    return backgroundType_ == QVVavezidoBackground(QVVavezidoBackgroundPattern) ? patternTexture_ : blurTexture_;
}

void QVVavezidoProcessor::setBlurTexture(std::shared_ptr<MVTexture> texture) {
    blurTexture_ = std::move(texture);
    // The mixer may still hold the previous blur as its back texture.
    mixer_.reset();
}

// ---- Blur ----

std::vector<std::shared_ptr<MVTexture>> QVVavezidoProcessor::createDownsamplingPyramid(
    const std::shared_ptr<MVTexture>& texture) {
    // The level textures are shared with the pyramid processor, which fills them in place; they
    // outlive it through the returned vector.
    auto levels = MVPyramidProcessor::levelsForInput(texture);
    MVPyramidProcessor pyramid(texture, levels);
    pyramid.process();
    return levels;
}

std::vector<std::shared_ptr<MVTexture>> QVVavezidoProcessor::outputsForTextures(
    const std::vector<std::shared_ptr<MVTexture>>& levels, std::size_t index) {
    MVParameterAssert(index < levels.size(), "index");
    std::vector<std::shared_ptr<MVTexture>> outputs;
    // The test comes before the decrement, which keeps the unsigned counter from wrapping: index 3
    // visits 2, 1, 0 and index 0 visits nothing.
    for (std::size_t i = index; i-- > 0;) outputs.push_back(MVTexture::textureWithPropertiesOf(*levels[i]));
    return outputs;
}

std::shared_ptr<MVTexture> QVVavezidoProcessor::upsampleWithOutputs(
    const std::vector<std::shared_ptr<MVTexture>>& levels, std::size_t index) {
    // Index 0 would leave no outputs, and back() on an empty vector is undefined.
    MVParameterAssert(index > 0 && index < levels.size(), "index");
    auto outputs = outputsForTextures(levels, index);
    MVSmoothPyramidProcessor smooth(levels[index], outputs);
    smooth.process();
    return outputs.back();
}

MVRect QVVavezidoProcessor::aspectFillCropRectOfTexture(const std::shared_ptr<MVTexture>& texture,
                                                         pf::Size outputSize) {
    const cv::Size2d size = texture->size();
    const double w = size.width, h = size.height, a = outputSize.width, b = outputSize.height;
    // The scale at which the canvas's proportions just fit inside the texture. For a 2000 × 1500
    // texture and a 1000 × 1000 canvas, s = min(2, 1.5) = 1.5, giving a 1500 × 1500 region at x =
    // 250, y = 0.
    const double s = std::min(w / a, h / b);
    return MVRect{std::round((w - a * s) / 2), std::round((h - b * s) / 2), std::round(a * s), std::round(b * s)};
}

std::shared_ptr<MVTexture> QVVavezidoProcessor::cropTexture(const std::shared_ptr<MVTexture>& texture,
                                                            pf::Size outputSize) {
    MVCropProcessor crop(texture);
    auto status = crop.setCropRectangle(aspectFillCropRectOfTexture(texture, outputSize));
    MVAssert(status.ok(), "The blur's crop rectangle is refused: %s",
             status.ok() ? "" : status.error().localizedDescription().c_str());
    crop.setApplyCrop(true);
    crop.process();
    return crop.outputTexture();
}

std::shared_ptr<MVTexture> QVVavezidoProcessor::createSmoothTexture(const std::shared_ptr<MVTexture>& texture,
                                                                    pf::Size outputSize) {
    const cv::Size2d size = texture->size();
    if (std::min(size.width, size.height) < 4) return texture->clone();
    auto levels = createDownsamplingPyramid(texture);
    // Level 0 is already half the photo's size, so level 5 is 1/64 of it: 4032 pixels become 63. A
    // photo with fewer levels starts from its smallest one, for example k = 2 with three levels.
    const std::size_t k = std::min<std::size_t>(levels.size() - 1, 5);
    // A shorter side of 4 to 7 pixels gives a single level and nothing to upsample through: the
    // photo itself serves, as for the smallest ones.
    if (k == 0) return texture->clone();
    return cropTexture(upsampleWithOutputs(levels, k), outputSize);
}

void QVVavezidoProcessor::processSmoothTextureIfNeeded() {
    const pf::Size canvas = outputSize();
    // The blur is kept only if it exists, nobody asked for a new one, and both the photo's content
    // and the canvas size match those it was made from.
    if (blurTexture_ && !shouldProcessSmooth_ && blurTextureGenerationID_ == input_->generationID() &&
        blurCanvasSize_ == canvas)
        return;
    blurTextureGenerationID_ = input_->generationID();
    blurCanvasSize_ = canvas;
    shouldProcessSmooth_ = false;
    setBlurTexture(createSmoothTexture(input_, canvas));
}

// ---- Pattern, front, mixer ----

void QVVavezidoProcessor::processPatternTextureIfNeeded() {
    // A pattern that is not shown waits, marked, until the background shows it.
    if (!shouldProcessFrame_ || backgroundType_ != QVVavezidoBackground(QVVavezidoBackgroundPattern)) return;
    // The values are handed over only here, so several changes between two frames cost one
    // rendering.
    frameProcessor_->setPatternModelName(patternModelName());
    frameProcessor_->setPatternRotations(patternRotations());
    frameProcessor_->setColor(color());
    frameProcessor_->process();
    shouldProcessFrame_ = false;
}

void QVVavezidoProcessor::createBorderProcessorIfNeeded() {
    if (borderProcessor_) return;
    borderProcessor_ = std::make_shared<QVRoundedRectBorderProcessor>(frontSource_, mixerInput_);
    borderProcessor_->setFastRendering(fastRendering_);
}

void QVVavezidoProcessor::processBorderIfNeeded() {
    if (!shouldProcessBorder_) return;
    createBorderProcessorIfNeeded();
    borderProcessor_->setColor(frameColor());
    borderProcessor_->setOpacity(frameOpacity());
    borderProcessor_->setWidth(frameWidth());
    borderProcessor_->setCornerRadius(frameCornerRadius());
    borderProcessor_->process();
    shouldProcessBorder_ = false;
}

void QVVavezidoProcessor::createMixerIfNeeded() {
    if (mixer_) return;
    // The textures are fixed at this point, which is why replacing the background, front, mask or
    // output must reset mixer_.
    mixer_ = std::make_shared<MVQuadMixerProcessor>(background(), mixerInput_, mask_, output_, MVMixerMaskModeFront);
}

void QVVavezidoProcessor::preprocess() {
    // The photo's content can change without any setter being called; the generation ID reveals
    // it. This comes first because it drops the border processor and the mixer and marks the
    // border for the steps below.
    if (input_->generationID() != frontSourceGenerationID_) createMixerInput();
    processSmoothTextureIfNeeded();
    processPatternTextureIfNeeded();
    processBorderIfNeeded();
    // Has to come after the blur step, which drops the mixer whenever it stores a new texture.
    createMixerIfNeeded();
    // The quad is passed on at every pass, since moving it does not rebuild the mixer. Only the
    // first quad is drawn, even if setObjects() was given several.
    const auto quads = objects();
    // Without a quad nothing of the photo shows.
    mixer_->setFrontQuad(quads.empty() ? nullptr : quads.front());
}

void QVVavezidoProcessor::process() {
    preprocess();
    mixer_->process();
}

void QVVavezidoProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    // The same preparation as process(), so a gesture frame also picks up pending pattern, border
    // and blur changes.
    preprocess();
    mixer_->processToFramebufferWithSize(size, outputRect);
}

std::shared_ptr<QVProcessorObjectsHandler> QVVavezidoProcessor::objectsHandler() const {
    return objectsHandler_;
}
