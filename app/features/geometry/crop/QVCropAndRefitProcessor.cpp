/*
 * Removes whole rows and columns from a photo, steered by a mask, and keeps a crop rectangle on
 * what remains. The base class is built over a new working texture; the constructor then puts the
 * photo back as the input, so the recompose and overlay processors read photo and mask while the
 * crop model measures the working texture. The setters hand line counts to the recompose
 * processor, whose rectangle feeds the four crop bounds and the default crop. process() redraws
 * the working texture and publishes either that texture or the engine crop made from it.
 */
#include "app/features/geometry/crop/QVCropAndRefitProcessor.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/masks/MVMaskOverlayProcessor.h"
#include "MVEngine/processors/retouch/MVCropProcessor.h"
#include "MVEngine/processors/retouch/MVRecomposeProcessor.h"
#include "MVKit/MVAssert.h"

namespace {

// The crop model's texture: the input's size and pixel format, drawn into by the recompose pass.
std::shared_ptr<MVTexture> refitWorkingTextureFor(const std::shared_ptr<MVTexture>& input) {
    // Runs inside the base class initializer, before the constructor body, so a missing input is
    // reported here and not by the dereference below.
    MVParameterAssert(input, "input");
    return MVTexture::textureWithPropertiesOf(*input);
}

}  // namespace

QVCropAndRefitProcessor::QVCropAndRefitProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask)
    : QVCropProcessor(refitWorkingTextureFor(input)) {
    MVParameterAssert(mask, "mask");
    // The base class still holds the new texture as its input at this point. It has to be picked
    // up before the next line replaces it with the photo.
    working_ = QVCropProcessor::inputTexture();
    setInputTexture(std::move(input));
    mask_ = std::move(mask);
    setOutputTexture(working_);
    // Both engine processors are given the input, mask and working texture when they are made, so
    // all three must be in place first.
    createRecomposeProcessor();
    createOverlayProcessor();
}

QVCropAndRefitProcessor::~QVCropAndRefitProcessor() = default;

void QVCropAndRefitProcessor::createRecomposeProcessor() {
    recomposeProcessor_ = std::make_shared<MVRecomposeProcessor>(inputTexture(), mask_, working_);
}

void QVCropAndRefitProcessor::createOverlayProcessor() {
    overlayProcessor_ = std::make_shared<MVMaskOverlayProcessor>(inputTexture(), mask_, working_);
}

// ---- Processing ----

void QVCropAndRefitProcessor::process() {
    preprocess();
    recomposeProcessor_->process();
    if (!applyCrop()) {
        // An earlier pass with applyCrop on left the crop's texture as the output; this puts the
        // working texture back.
        if (outputTexture() != working_) setOutputTexture(working_);
        return;
    }
    // The engine crop's own flag is on for this one pass only, and goes off again whether the pass
    // succeeds or throws.
    cropProcessor()->setApplyCrop(true);
    try {
        cropProcessor()->process();
    } catch (...) {  // restores the state it changed, then passes the exception on
        cropProcessor()->setApplyCrop(false);
        throw;
    }
    cropProcessor()->setApplyCrop(false);
    // Reached only after a successful crop, so a throw leaves the previous output published.
    setOutputTexture(cropProcessor()->outputTexture());
}

void QVCropAndRefitProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    preprocess();
    recomposeProcessor_->processToFramebufferWithSize(size, outputRect);
}

// ---- Refit values ----

double QVCropAndRefitProcessor::maxLinesToDecimate(bool columns) const {
    if (!inputTexture()) return 0;
    const cv::Size2d input = inputTexture()->size();
    const pf::Size minimum = minRectangleSize();
    // Lines go in pairs, one from each side, hence the half. With an input width of 1001 and a
    // smallest crop of 64 the room is 937, half is 468.5 and the floor 468: removing 936 columns
    // leaves 65. An input smaller than the minimum gives 0.
    const double room = columns ? input.width - minimum.width : input.height - minimum.height;
    return std::max(0.0, std::floor(room * 0.5));
}

void QVCropAndRefitProcessor::storeLinesToDecimate(double value, bool columns) {
    const char* key = columns ? "colsToDecimate" : "rowsToDecimate";
    changeValue(key, [&] {
        // The range check raises before anything is stored.
        if (columns)
            _verifyAndSetColsToDecimate(std::round(value));
        else
            _verifyAndSetRowsToDecimate(std::round(value));
    });
    // Reads the stored value back, so the engine gets the rounded count: 2.5 is stored as 3 and 6
    // lines are removed. Nothing is drawn here; the working texture changes at the next process().
    const auto lines = static_cast<std::uint64_t>(2 * (columns ? colsToDecimate() : rowsToDecimate()));
    if (columns)
        recomposeProcessor_->setColsToDecimate(lines);
    else
        recomposeProcessor_->setRowsToDecimate(lines);
}

void QVCropAndRefitProcessor::setRowsToDecimate(double value) {
    // The unrounded value is checked, so 300.4 passes a maximum of 300 only after rounding: the
    // check comes first, as for every bounded value.
    _verifyRowsToDecimate(value);
    storeLinesToDecimate(value, false);
}

void QVCropAndRefitProcessor::setColsToDecimate(double value) {
    _verifyColsToDecimate(value);
    storeLinesToDecimate(value, true);
}

cv::Rect2d QVCropAndRefitProcessor::recomposedRect() const {
    // The recompose processor is made near the end of the constructor. Bounds asked for before
    // that cover the whole picture.
    return recomposeProcessor_ ? recomposeProcessor_->recomposedRect() : cv::Rect2d(0, 0, width(), height());
}

// ---- Crop bounds ----

double QVCropAndRefitProcessor::minTop() const {
    return std::max(recomposedRect().y, 0.0);
}

double QVCropAndRefitProcessor::minLeft() const {
    return std::max(recomposedRect().x, 0.0);
}

double QVCropAndRefitProcessor::maxRight() const {
    // For a width of 1000 and 100 column pairs the rectangle starts at 100 and is 800 wide, so
    // minLeft is 100 and maxRight 900. The clip to width() keeps the bound inside the picture.
    const cv::Rect2d r = recomposedRect();
    return std::min(width(), r.x + r.width);
}

double QVCropAndRefitProcessor::maxBottom() const {
    const cv::Rect2d r = recomposedRect();
    return std::min(height(), r.y + r.height);
}

MVRect QVCropAndRefitProcessor::defaultCropRectangle() const {
    return MVRect{minLeft(), minTop(), maxRight() - minLeft(), maxBottom() - minTop()};
}

// ---- The mask overlay ----

void QVCropAndRefitProcessor::drawOverlayOnFramebufferWithSize(pf::Size framebufferSize, pf::Rect outputRect) {
    overlayProcessor_->processToFramebufferWithSize(
        cv::Size2d(framebufferSize.width, framebufferSize.height),
        cv::Rect2d(outputRect.origin.x, outputRect.origin.y, outputRect.size.width, outputRect.size.height));
}

MVVector4 QVCropAndRefitProcessor::maskColor() const {
    return overlayProcessor_->maskColor();
}

void QVCropAndRefitProcessor::setMaskColor(MVVector4 color) {
    changeValue("maskColor", [&] { overlayProcessor_->setMaskColor(color); });
}

void QVCropAndRefitProcessor::setMaskColorIsSet(bool isSet) {
    // Kept apart from the colour: setMaskColor does not touch this flag, so a caller that wants
    // both changed must set both.
    changeValue("__maskColorSet", [&] { maskColorSet_ = isSet; });
}

MVVector4 QVCropAndRefitProcessor::minMaskColor() const {
    return overlayProcessor_->minMaskColor();
}

MVVector4 QVCropAndRefitProcessor::maxMaskColor() const {
    return overlayProcessor_->maxMaskColor();
}

MVVector4 QVCropAndRefitProcessor::defaultMaskColor() const {
    return overlayProcessor_->defaultMaskColor();
}
