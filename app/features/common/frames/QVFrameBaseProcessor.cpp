/*
 * Draws a frame over an image as a chain of layers, each mixed with what lies beneath it by the
 * user's mask. Setting a bundle or pattern name only changes the bundle model and raises a flag;
 * the GPU layers are built from the model at the next render, in preprocess(), which both
 * rendering calls run first. One layer, at the model's pattern index, is then exchanged for a
 * layer that shows the chosen pattern inside the same frame shape. Colour, width, rotation and the
 * like are pushed into the built layers before every render, so changing them rebuilds nothing.
 */
#include "app/features/common/frames/QVFrameBaseProcessor.h"

#include <cmath>
#include <numbers>

#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/features/common/QVFeatureProcessor.h"

namespace {

// Ties a bundle name to the mask and the frame type of the single layer that the bundle gets. The
// type is handed on to the image frame as it is; the code here only tells the custom type below
// from the rest.
struct FrameBundleRow {
    const char* bundleName;
    const char* frameMaskName;
    unsigned frameType;
};

// Compared in this order; the first match wins. The Simple bundle's mask keeps its own name.
constexpr FrameBundleRow kFrameBundleRows[] = {
    {"QVFrameBundleRegular", "RegularFrameMask", 0},
    {"QVFrameBundleCircle", "CircleFrameMask", 2},
    {"QVFrameBundlePolaroid", "PolaroidFrameMask", 2},
    {"QVFrameBundleDiamond", "DiamondFrameMask", 2},
    {"QVFrameBundleHeart", "HeartFrameMask", 2},
    {"QVFrameBundleLove", "LoveFrameMask", 2},
    {"QVFrameBundleFamily1", "Family1FrameMask", 2},
    {"QVFrameBundleFamily2", "Family2FrameMask", 2},
    {"QVFrameBundleSand", "SandFrameMask", 0},
    {"QVFrameBundleInner", "InnerFrameMask", 0},
    {"QVFrameBundleSimple", "SimpleBaseMask", 0},
    {"QVFrameBundleFancy", "FancyFrameMask", 0},
    {"QVFrameBundleClassic", "ClassicFrameMask", 0},
    {"QVFrameBundleStrokes1", "Strokes1FrameMask", 0},
    {"QVFrameBundleStrokes2", "Strokes2FrameMask", 0},
    {"QVFrameBundleGeometricEdges", "GeometricEdgesFrameMask", 0},
    {"QVFrameBundleIndian2", "Indian2FrameMask", 1},
    {"QVFrameBundleIndian1", "Indian1FrameMask", 1},
    {"QVFrameBundleFlowers1", "Flowers1FrameMask", 1},
    {"QVFrameBundleFlowers2", "Flowers2FrameMask", 1},
    {"QVFrameBundleCorners4", "Corners4FrameMask", 1},
    {"QVFrameBundleCorners5", "Corners5FrameMask", 1},
    {"QVFrameBundleCorners1", "Corners1FrameMask", 1},
    {"QVFrameBundleCorners3", "Corners3FrameMask", 1},
    {"QVFrameBundleCorners2", "Corners2FrameMask", 1},
};

// Lies outside the types 0 to 2 used in the table, so a bundle's layer is never taken for a custom
// one when the mask's shape is checked.
constexpr unsigned kCustomFrameMaskType = 3;

// A single full-strength RGBA pixel: the frame applies everywhere.
std::shared_ptr<MVTexture> frameBaseFullMask() {
    return MVTexture::textureWithImage(cv::Mat(1, 1, CV_8UC4, cv::Scalar(255, 255, 255, 255)));
}

}  // namespace

// ---- Masked frame layers ----

bool qv_frameMaskFitsOutput(const QVImageFrame& imageFrame, cv::Size2d outputSize) {
    const cv::Size2d mask = imageFrame.frameMask()->size();
    // A custom mask is compared by height over width. For an output of 1000×750 (0.75), a 400×302
    // mask (0.755) is off by 0.005 and fits, while a 400×310 mask (0.775) is off by 0.025 and does
    // not.
    if (imageFrame.frameType() == kCustomFrameMaskType)
        return std::abs(outputSize.height / outputSize.width - mask.height / mask.width) < 0.01;
    // Every other type needs a square mask, whatever the output's proportions.
    return mask.width == mask.height;
}

// A mask that passes the shared check returns without reaching the engine's own assertion; one
// that fails it is left to that assertion to judge.
void QVImageFrameInternalProcessor::assertFrameMaskCorrectnessForImageFrame(const QVImageFrame& imageFrame) const {
    if (!qv_frameMaskFitsOutput(imageFrame, outputSize()))
        QVImageFrameProcessor::assertFrameMaskCorrectnessForImageFrame(imageFrame);
}

// Uses the same check as the untiled layer, so for one output both kinds accept the same masks.
void QVImageTileableFrameInternalProcessor::assertFrameMaskCorrectnessForImageFrame(
    const QVImageFrame& imageFrame) const {
    if (!qv_frameMaskFitsOutput(imageFrame, outputSize()))
        QVImageTileableFrameProcessor::assertFrameMaskCorrectnessForImageFrame(imageFrame);
}

// Static because the constructor hands the factory to its base class, before any member of this
// class exists. It names no shader variable for the input colour, which is why the constructor
// binds the input as a texture of its own.
const std::shared_ptr<MVMaskableProgramFactory>& QVImageFrameInternalProcessor::programFactory() {
    static const auto factory = std::make_shared<MVMaskableProgramFactory>();
    return factory;
}

// The base receives a copy of the input pointer, since the pointer is needed again for the binding
// in the body and may only be moved from there.
QVImageFrameInternalProcessor::QVImageFrameInternalProcessor(std::shared_ptr<MVTexture> input,
                                                             std::shared_ptr<MVTexture> mask,
                                                             std::shared_ptr<MVTexture> output)
    : QVImageFrameProcessor(input, std::move(output), *programFactory()) {
    setAuxiliaryTexture(std::move(mask), kQVMaskTextureName);
    // This is the side of the mix shown where the mask is 0. For a layer above the first it is the
    // result of the layers beneath, so masked-out areas keep those and not the bare image.
    setAuxiliaryTexture(std::move(input), kQVInputTextureName);
}

QVImageFrameInternalProcessor::QVImageFrameInternalProcessor(const QVImageFrameProcessor& other,
                                                             std::shared_ptr<MVTexture> mask)
    : QVImageFrameInternalProcessor(other.inputTexture(), std::move(mask), other.outputTexture()) {
    copyParametersOf(other);
}

// A separate factory from the untiled class's, although both are made the same way.
const std::shared_ptr<MVMaskableProgramFactory>& QVImageTileableFrameInternalProcessor::programFactory() {
    static const auto factory = std::make_shared<MVMaskableProgramFactory>();
    return factory;
}

QVImageTileableFrameInternalProcessor::QVImageTileableFrameInternalProcessor(std::shared_ptr<MVTexture> input,
                                                                             std::shared_ptr<MVTexture> mask,
                                                                             std::shared_ptr<MVTexture> output)
    : QVImageTileableFrameProcessor(input, std::move(output), *programFactory()) {
    setAuxiliaryTexture(std::move(mask), kQVMaskTextureName);
    setAuxiliaryTexture(std::move(input), kQVInputTextureName);
}

// Takes the untiled base type, so a tiled pattern can replace a layer of either kind.
QVImageTileableFrameInternalProcessor::QVImageTileableFrameInternalProcessor(const QVImageFrameProcessor& other,
                                                                             std::shared_ptr<MVTexture> mask)
    : QVImageTileableFrameInternalProcessor(other.inputTexture(), std::move(mask), other.outputTexture()) {
    copyParametersOf(other);
}

// ---- Bundle model ----

QVFrameBundleModel::QVFrameBundleModel(MVVector3 color, double widthFactor, double globalFrameMaskAlpha) {
    // The model starts without layers; they arrive when a bundle name or a custom mask is set.
    reset();
    this->color = color;
    this->widthFactor = widthFactor;
    this->globalFrameMaskAlpha = globalFrameMaskAlpha;
}

// Leaves colour, width, mask alpha and the pattern model alone, so a chosen pattern survives a
// change of bundle. Index 0 makes the first layer the one that the pattern replaces.
void QVFrameBundleModel::reset() {
    frameModels.clear();
    patternFrameIndex = 0;
}

// ---- Frame base processor ----

bool QVFrameBaseProcessor::bundleEntryForName(std::string_view name, BundleEntry& entry) {
    // The entry is written only on a match; on false it keeps what the caller put there.
    for (const FrameBundleRow& row : kFrameBundleRows)
        if (name == row.bundleName) {
            entry = {row.frameMaskName, row.frameType};
            return true;
        }
    return false;
}

std::vector<std::string> QVFrameBaseProcessor::frameBundleNames() {
    std::vector<std::string> names;
    for (const FrameBundleRow& row : kFrameBundleRows) names.emplace_back(row.bundleName);
    return names;
}

QVFrameBaseProcessor::QVFrameBaseProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                                           std::shared_ptr<MVTexture> output) {
    // Layers sample the input while drawing into the output, so the two must be different
    // textures.
    MVParameterAssert(input != output);
    MVParameterAssert(input && mask && output);
    input_ = std::move(input);
    mask_ = std::move(mask);
    output_ = std::move(output);
    // Must exist before resetInputModel(), because setters such as setFrameBundleName() write
    // through this pointer.
    bundleModel_ =
        std::make_unique<QVFrameBundleModel>(defaultColor(), defaultWidthFactor(), defaultGlobalFrameMaskAlpha());
    resetInputModel();
}

QVFrameBaseProcessor::QVFrameBaseProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output)
    : QVFrameBaseProcessor(std::move(input), frameBaseFullMask(), std::move(output)) {}

void QVFrameBaseProcessor::setFrameBundleName(std::string name) {
    if (name == frameBundleName_) return;
    BundleEntry entry{};
    // Names arrive from presets, undo steps and projects: an unknown one, the empty one among
    // them, would leave the bundle without layers and the chain without the layer the pattern
    // replaces.
    if (name.empty() || !bundleEntryForName(name, entry)) {
        MVLogError("Frame: unknown frame bundle \"%s\"; keeping \"%s\"", name.c_str(), frameBundleName_.c_str());
        return;
    }
    // No layer is built here, so no drawing set-up happens in the setter. "QVFrameBundleCircle",
    // for example, leaves one layer model with the mask "CircleFrameMask" and type 2, and the flag
    // makes the next render build it.
    changeValue("frameBundleName", [&] {
        frameBundleName_ = std::move(name);
        shouldResetFrameProcessors_ = true;
        bundleModel_->reset();
        bundleModel_->frameModels = {std::make_shared<QVFrameModel>(std::string(entry.frameMaskName), entry.frameType)};
    });
}

void QVFrameBaseProcessor::setPatternModelName(std::string name) {
    MVParameterAssert(!name.empty(), "patternModelName");
    // The name alone is not enough to skip the work: with an equal name but no model loaded yet,
    // the model still has to be fetched.
    if (name == patternModelName_ && bundleModel_->patternModel) return;
    applyPatternModel(name, QVPatternModels::modelForPatternName(name));
}

// The tolerant way in, for names that come from storage: an empty or unknown name is logged and
// the current pattern stays, where setPatternModelName() asserts on an empty one.
void QVFrameBaseProcessor::setStoredPatternModelName(std::string name) {
    if (name == patternModelName_ && bundleModel_->patternModel) return;
    if (name.empty() || !QVPatternModels::entryForPatternName(name)) {
        MVLogError("Frame: unknown pattern \"%s\"; keeping \"%s\"", name.c_str(), patternModelName_.c_str());
        return;
    }
    applyPatternModel(name, QVPatternModels::modelForPatternName(name));
}

// Shared end of both pattern setters. Name and model change inside one changeValue() call, so they
// stay a pair, and only the pattern layer is marked for replacement.
void QVFrameBaseProcessor::applyPatternModel(std::string name, std::shared_ptr<QVPatternModel> model) {
    changeValue("patternModelName", [&] {
        patternModelName_ = std::move(name);
        bundleModel_->patternModel = std::move(model);
        shouldResetPatternProcessor_ = true;
    });
}

void QVFrameBaseProcessor::setCustomFrameMask(std::shared_ptr<MVTexture> mask) {
    MVParameterAssert(mask);
    const cv::Size2d outputSize = output_->size(), maskSize = mask->size();
    const double outputTextureSizeRatio = outputSize.height / outputSize.width;
    const double customFrameMaskSizeRatio = maskSize.height / maskSize.width;
    // Same measure and tolerance as qv_frameMaskFitsOutput() applies to type 3, so a mask accepted
    // here is not refused later by the layer that draws it.
    MVParameterAssert(std::abs(outputTextureSizeRatio - customFrameMaskSizeRatio) < 0.01);
    // Laid at the output's coordinates, a mask a pixel off the output's proportions is stretched
    // by less than the tolerance; the masked layers accept it as it is.
    bundleModel_->frameModels = {std::make_shared<QVFrameModel>(std::move(mask), kCustomFrameMaskType)};
}

MVVector3 QVFrameBaseProcessor::suggestedPatternColor() const {
    if (const auto& pattern = bundleModel_->patternModel) return pattern->suggestedColor();
    return defaultColor();
}

double QVFrameBaseProcessor::rescaleWidthFactor(double widthFactor) const {
    MVAssert(!frameProcessors_.empty());
    const QVImageFrameProcessor& first = *frameProcessors_.front();
    const double min = first.minWidthFactor(), middle = first.defaultWidthFactor(), max = first.maxWidthFactor();
    if (widthFactor < 1) return min + (middle - min) * widthFactor;
    return middle + (max - middle) * (widthFactor - 1);
}

double QVFrameBaseProcessor::rescaledPatternScalingFactor() const {
    MVAssert(defaultPatternScalingFactor() > 0, "self.defaultPatternScalingFactor > 0");
    const double min = minPatternScalingFactor(), max = maxPatternScalingFactor();
    return max + (1 - patternScalingFactor()) / (max - min);
}

std::shared_ptr<QVImageFrameProcessor> QVFrameBaseProcessor::frameProcessorWithFrameModel(
    const QVFrameModel& frameModel, const std::shared_ptr<MVTexture>& inputTexture) {
    auto imageFrame =
        std::make_shared<QVImageFrame>(frameModel.baseTexture(), frameModel.baseMaskTexture(),
                                       frameModel.frameMaskTexture(), frameModel.frameType(),
                                       frameModel.mapBaseToFullImageSize());
    std::shared_ptr<QVImageFrameProcessor> processor =
        frameModel.isTileable() ? tileableFrameProcessorWithImageFrame(std::move(imageFrame), frameModel.angle(),
                                                                       frameModel.translation(), inputTexture)
                                : frameProcessorWithImageFrame(std::move(imageFrame), inputTexture);
    // Holds for plain layers; the layer at the pattern index gets the feature's own colour before
    // each render.
    processor->setColor(frameModel.color());
    return processor;
}

std::shared_ptr<QVImageFrameProcessor> QVFrameBaseProcessor::frameProcessorWithImageFrame(
    std::shared_ptr<QVImageFrame> imageFrame, const std::shared_ptr<MVTexture>& inputTexture) {
    auto processor = std::make_shared<QVImageFrameInternalProcessor>(inputTexture, mask_, output_);
    processor->setImageFrame(std::move(imageFrame));
    return processor;
}

std::shared_ptr<QVImageFrameProcessor> QVFrameBaseProcessor::tileableFrameProcessorWithImageFrame(
    std::shared_ptr<QVImageFrame> imageFrame, double angle, MVVector2 translation,
    const std::shared_ptr<MVTexture>& inputTexture) {
    auto processor = std::make_shared<QVImageTileableFrameInternalProcessor>(inputTexture, mask_, output_);
    processor->setImageFrame(std::move(imageFrame), angle, translation);
    return processor;
}

std::shared_ptr<QVImageFrameProcessor> QVFrameBaseProcessor::patternWithPatternModel(
    const QVPatternModel& patternModel, const QVImageFrameProcessor& patternFrameProcessor) {
    // The pattern supplies the picture, while the frame mask and type come from the layer being
    // replaced, so the pattern fills exactly the shape the bundle laid out.
    const QVImageFrame& layerFrame = *patternFrameProcessor.imageFrame();
    auto patternFrame = std::make_shared<QVImageFrame>(patternModel.baseTexture(), patternModel.baseMaskTexture(),
                                                       layerFrame.frameMask(), layerFrame.frameType(),
                                                       patternModel.mapBaseToFullImageSize());
    if (patternModel.isTileable())
        return tileablePatternWithPatternFrame(std::move(patternFrame), patternFrameProcessor, patternModel.angle(),
                                               patternModel.translation());
    return patternWithPatternFrame(std::move(patternFrame), patternFrameProcessor);
}

std::shared_ptr<QVImageFrameProcessor> QVFrameBaseProcessor::patternWithPatternFrame(
    std::shared_ptr<QVImageFrame> patternFrame, const QVImageFrameProcessor& patternFrameProcessor) {
    auto processor = std::make_shared<QVImageFrameInternalProcessor>(patternFrameProcessor, mask_);
    // Set after the constructor has copied the old layer's parameters, so that the pattern's frame
    // is the one in force.
    processor->setImageFrame(std::move(patternFrame));
    return processor;
}

std::shared_ptr<QVImageFrameProcessor> QVFrameBaseProcessor::tileablePatternWithPatternFrame(
    std::shared_ptr<QVImageFrame> patternFrame, const QVImageFrameProcessor& patternFrameProcessor, double angle,
    MVVector2 translation) {
    auto processor = std::make_shared<QVImageTileableFrameInternalProcessor>(patternFrameProcessor, mask_);
    processor->setImageFrame(std::move(patternFrame), angle, translation);
    return processor;
}

// The order matters: the pattern step takes its mask, type and textures from a layer that the
// first step has built.
void QVFrameBaseProcessor::createAndUpdateFrameProcessors() {
    createFrameProcessors();
    updateFrameProcessors();
}

void QVFrameBaseProcessor::createFrameProcessors() {
    std::vector<std::shared_ptr<QVImageFrameProcessor>> processors;
    // The first layer reads the input and each later one reads the output, so with three layers
    // the second draws over the first's result and the third over both.
    for (std::size_t i = 0; i < numberOfFrameModels(); ++i)
        processors.push_back(frameProcessorWithFrameModel(*bundleModel_->frameModels[i], i == 0 ? input_ : output_));
    frameProcessors_ = std::move(processors);
}

// Can run again without rebuilding the chain: a pattern layer already in place carries the
// original layer's frame mask and type, so the next pattern takes them from it. Without a pattern,
// or with the index past the last layer, the chain stays as built.
void QVFrameBaseProcessor::updateFrameProcessors() {
    const std::uint64_t k = bundleModel_->patternFrameIndex;
    if (k >= frameProcessors_.size() || !bundleModel_->patternModel) return;
    auto processors = frameProcessors_;
    processors[k] = patternWithPatternModel(*bundleModel_->patternModel, *processors[k]);
    frameProcessors_ = std::move(processors);
}

void QVFrameBaseProcessor::updateFrameProcessorsProperties(
    const std::vector<std::shared_ptr<QVImageFrameProcessor>>& processors) {
    const std::uint64_t k = bundleModel_->patternFrameIndex;
    // Also covers an empty chain, for which rescaleWidthFactor() below would assert.
    if (k >= processors.size()) return;
    QVImageFrameProcessor& pattern = *processors[k];
    pattern.setColor(color());
    // Only tiled layers have an angle and a scale to set; for an untiled pattern both values are
    // ignored.
    if (auto* tileable = dynamic_cast<QVImageTileableFrameProcessor*>(&pattern)) {
        // Each rotation step turns the pattern by minus 45 degrees, so 2 steps give -π/2. It is
        // added to the angle the pattern model brought along.
        tileable->setAdditiveAngle(static_cast<double>(patternRotations()) * (-std::numbers::pi / 4));
        tileable->setScalingFactor(rescaledPatternScalingFactor());
    }
    // Worked out once and given to all layers, so the whole frame widens together.
    const double width = rescaleWidthFactor(bundleModel_->widthFactor);
    for (std::size_t i = 0; i < numberOfFrameModels() && i < processors.size(); ++i) {
        processors[i]->setWidthFactor(width);
        processors[i]->setGlobalFrameMaskAlpha(bundleModel_->globalFrameMaskAlpha);
    }
}

void QVFrameBaseProcessor::preprocess() {
    // A full rebuild puts the pattern in as well, hence both flags are cleared; leaving the second
    // one up would build the pattern layer twice. Flags drop only after the build, so if it
    // throws, the next render tries again.
    if (shouldResetFrameProcessors_) {
        createAndUpdateFrameProcessors();
        shouldResetFrameProcessors_ = false;
        shouldResetPatternProcessor_ = false;
    }
    if (shouldResetPatternProcessor_) {
        updateFrameProcessors();
        shouldResetPatternProcessor_ = false;
    }
    // Runs on every render, flagged or not, which is how a new colour, width or rotation reaches
    // layers that are already built.
    updateFrameProcessorsProperties(frameProcessors_);
}

void QVFrameBaseProcessor::process() {
    preprocess();
    // Must go from first to last, since each later layer reads what the earlier ones left in the
    // output.
    for (std::size_t i = 0; i < numberOfFrameModels() && i < frameProcessors_.size(); ++i)
        frameProcessors_[i]->process();
}

void QVFrameBaseProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    // The same preparation as in process(), so a pending bundle or pattern change shows whichever
    // of the two is called first.
    preprocess();
    for (std::size_t i = 0; i < numberOfFrameModels() && i < frameProcessors_.size(); ++i)
        frameProcessors_[i]->processToFramebufferWithSize(size, outputRect);
}
