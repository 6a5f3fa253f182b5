/*
 * Pastes part of one texture over another with a pair of steps per working size: a solver that
 * fills a small membrane texture and a compositor that draws the patch with it. Rect and opacity
 * changes go to the processors of all sizes at once, so choosing another size only changes which
 * pair runs. The rect copier remembers the last target rect drawn into the output, so process()
 * has to erase with it before drawing and update it afterwards. The framebuffer path uses the same
 * solver and its cached membrane, but leaves the output and the remembered rect alone.
 */
#include "MVEngine/processors/retouch/MVPatchProcessor.h"

#include <cstdio>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVRectCopyProcessor.h"
#include "MVEngine/processors/framework/MVPassthroughProcessor.h"
#include "MVEngine/processors/retouch/MVPatchCompositorProcessor.h"
#include "MVEngine/processors/retouch/MVPatchSolverProcessor.h"
#include "MVKit/MVAssert.h"

namespace {

std::string sizeText(pf::Size size) {
    return "{" + std::to_string(size.width) + ", " + std::to_string(size.height) + "}";
}

std::shared_ptr<MVRotatedRect> wholeRect(cv::Size2d size) {
    return MVRotatedRect::rect(pf::Rect::make(0, 0, size.width, size.height));
}

// One target rect is used to read the target and to write the output when a patch is erased, which
// works only if both textures have the same size.
void assertTargetFitsOutput(const std::shared_ptr<MVTexture>& mask, const std::shared_ptr<MVTexture>& source,
                            const std::shared_ptr<MVTexture>& target, const std::shared_ptr<MVTexture>& output) {
    MVParameterAssert(mask && source && target && output);
    MVParameterAssert(target->size() == output->size(), "Output size must equal target size");
}

}  // namespace

// --- One working size.

MVInternalPatchProcessor::MVInternalPatchProcessor(pf::Size workingSize, std::shared_ptr<MVTexture> mask,
                                                   std::shared_ptr<MVTexture> source, std::shared_ptr<MVTexture> target,
                                                   std::shared_ptr<MVTexture> output) {
    // Checked before the moves below, which leave the parameters null.
    assertTargetFitsOutput(mask, source, target, output);
    mask_ = std::move(mask);
    source_ = std::move(source);
    target_ = std::move(target);
    output_ = std::move(output);
    workingSize_ = workingSize;
    sourceRect_ = wholeRect(source_->size());
    targetRect_ = wholeRect(source_->size());

    // Reads mask_ and workingSize_, so both are stored before this call. The membrane has to exist
    // before the solver and the compositor, which share it.
    const pf::Size membraneSize = maskSizeForCurrentWorkingSize();
    membrane_ = MVTexture::textureWithSize(cv::Size2d(membraneSize.width, membraneSize.height),
                                           MVGLPixelFormat(MVGLPixelFormatRGBA16Float), true);
    solver_ = std::make_shared<MVPatchSolverProcessor>(mask_, source_, target_, membrane_);
    solver_->setSourceRect(sourceRect_);
    solver_->setTargetRect(targetRect_);
    compositor_ = std::make_shared<MVPatchCompositorProcessor>(source_, target_, membrane_, mask_, output_);
    compositor_->setSourceRect(sourceRect_);
    compositor_->setTargetRect(targetRect_);
}

pf::Size MVInternalPatchProcessor::maskSizeForCurrentWorkingSize() const {
    const cv::Size2d maskSize = mask_->size();
    // The smaller ratio makes both sides fit. A 1024 × 512 mask in a 256 × 256 working size gives
    // min(0.25, 0.5) = 0.25, so 256 × 128; a 4096 × 2 mask gives 256 × 0.125, which floors to 0
    // and is raised to 1.
    const double s = std::min(workingSize_.width / maskSize.width, workingSize_.height / maskSize.height);
    if (s > 1) return {maskSize.width, maskSize.height};
    // A very long, thin mask would floor to no texel at all: keep at least one.
    return {std::max(1.0, std::floor(s * maskSize.width)), std::max(1.0, std::floor(s * maskSize.height))};
}

// The compositor reads the membrane that the solver writes, so the order matters. The solver
// returns early when its inputs are unchanged, while the compositor is run on every call.
void MVInternalPatchProcessor::process() {
    solver_->process();
    compositor_->process();
}

void MVInternalPatchProcessor::setSourceRect(std::shared_ptr<MVRotatedRect> rect) {
    MVParameterAssert(rect);
    // The solver and the compositor get the same rect object, so the membrane is solved for the
    // very area that is drawn.
    sourceRect_ = std::move(rect);
    solver_->setSourceRect(sourceRect_);
    compositor_->setSourceRect(sourceRect_);
}

void MVInternalPatchProcessor::setTargetRect(std::shared_ptr<MVRotatedRect> rect) {
    MVParameterAssert(rect);
    targetRect_ = std::move(rect);
    solver_->setTargetRect(targetRect_);
    compositor_->setTargetRect(targetRect_);
}

double MVInternalPatchProcessor::sourceOpacity() const {
    return compositor_->sourceOpacity();
}
void MVInternalPatchProcessor::setSourceOpacity(double opacity) {
    // Opacity is no input of the solver, so fading the patch does not cause a new solve.
    compositor_->setSourceOpacity(opacity);
}
double MVInternalPatchProcessor::minSourceOpacity() const {
    return compositor_->minSourceOpacity();
}
double MVInternalPatchProcessor::maxSourceOpacity() const {
    return compositor_->maxSourceOpacity();
}
double MVInternalPatchProcessor::defaultSourceOpacity() const {
    return compositor_->defaultSourceOpacity();
}

// --- The patch processor.

MVPatchProcessor::MVPatchProcessor(const std::vector<pf::Size>& workingSizes, std::shared_ptr<MVTexture> mask,
                                   std::shared_ptr<MVTexture> source, std::shared_ptr<MVTexture> target,
                                   std::shared_ptr<MVTexture> output) {
    assertTargetFitsOutput(mask, source, target, output);
    // The order matters from here on: the sizes and textures are needed to make the internal
    // processors, and the rect setters forward to those processors. The last call picks the first
    // size, which exists because an empty list was refused.
    setWorkingSizes(workingSizes);
    mask_ = std::move(mask);
    source_ = std::move(source);
    target_ = std::move(target);
    output_ = std::move(output);
    createInternalProcessors();
    setRectsForSize(pf::Size{source_->size().width, source_->size().height});
    createRectCopyProcessor();
    setWorkingSize(workingSizes_.front());
}

bool MVPatchProcessor::isPowerOfTwo(pf::Size size) {
    for (double side : {size.width, size.height}) {
        // Written as a negated range so that NaN is refused as well. The bounds also keep the cast
        // to an integer well defined.
        if (!(side >= 1 && side <= 65536)) return false;
        const auto n = static_cast<std::uint64_t>(side);
        // The first test refuses fractions, such as 256.5, which truncates to 256. The second
        // clears the lowest set bit: 256 & 255 is 0, but 384 & 383 is 256. The sides are tested
        // separately, so 256 × 512 passes.
        if (static_cast<double>(n) != side || (n & (n - 1)) != 0) return false;
    }
    return true;
}

void MVPatchProcessor::setWorkingSizes(const std::vector<pf::Size>& sizes) {
    MVParameterAssert(sizes.size(), "Working sizes must have at least one size");
    for (const pf::Size& size : sizes)
        MVParameterAssert(isPowerOfTwo(size), "Working size must be a power of two, got: %s", sizeText(size).c_str());
    workingSizes_ = sizes;
}

void MVPatchProcessor::createInternalProcessors() {
    // Keyed by width and height, so a size listed twice ends up with one processor, the later one
    // replacing the earlier.
    workingSizeToProcessor_.clear();
    for (const pf::Size& size : workingSizes_)
        workingSizeToProcessor_[{size.width, size.height}] =
            std::make_shared<MVInternalPatchProcessor>(size, mask_, source_, target_, output_);
}

void MVPatchProcessor::setRectsForSize(pf::Size size) {
    setSourceRect(MVRotatedRect::rect(pf::Rect::make(0, 0, size.width, size.height)));
    setTargetRect(MVRotatedRect::rect(pf::Rect::make(0, 0, size.width, size.height)));
}

void MVPatchProcessor::createRectCopyProcessor() {
    rectCopyProcessor_ = std::make_shared<MVRectCopyProcessor>(target_, output_);
}

std::shared_ptr<MVRotatedRect> MVPatchProcessor::defaultSourceRect() const {
    return wholeRect(source_->size());
}

// Makes the same exact comparison as setWorkingSize(), but reports a refusal as a status where the
// setter asserts.
pf::Status MVPatchProcessor::checkWorkingSize(const MVPatchProcessor& processor, const pf::Size& size) {
    for (const pf::Size& s : processor.workingSizes_)
        if (s.width == size.width && s.height == size.height) return {};
    char shown[64];
    std::snprintf(shown, sizeof shown, "%g × %g", size.width, size.height);
    return pf::Error("com.quarvel.MVEngine", 1, std::string("the working size ") + shown + " is not one this patch can use");
}

pf::Status MVPatchProcessor::checkRect(const MVPatchProcessor&, const std::shared_ptr<MVRotatedRect>& rect) {
    if (rect) return {};
    return pf::Error("com.quarvel.MVEngine", 1, "a patch needs a rectangle, and none is stored");
}

// The sizes that are not active receive rect and opacity changes too, so switching needs no
// catching up. Each solver keeps its own membrane, and one whose inputs have not changed since its
// last solve can reuse it.
void MVPatchProcessor::setWorkingSize(pf::Size size) {
    const auto found = std::find_if(workingSizes_.begin(), workingSizes_.end(), [&](const pf::Size& s) {
        return s.width == size.width && s.height == size.height;
    });
    MVParameterAssert(found != workingSizes_.end(), "Given workingSize %s is not one of the possible working sizes",
                      sizeText(size).c_str());
    changeValue("workingSize", [&] { workingSize_ = *found; });
}

void MVPatchProcessor::setSourceRect(std::shared_ptr<MVRotatedRect> rect) {
    MVParameterAssert(rect);
    changeValue("sourceRect", [&] {
        sourceRect_ = std::move(rect);
        // The parameter has been moved from, so the loop hands on the member.
        for (const auto& [size, processor] : workingSizeToProcessor_) processor->setSourceRect(sourceRect_);
    });
}

void MVPatchProcessor::setTargetRect(std::shared_ptr<MVRotatedRect> rect) {
    MVParameterAssert(rect);
    changeValue("targetRect", [&] {
        targetRect_ = std::move(rect);
        for (const auto& [size, processor] : workingSizeToProcessor_) processor->setTargetRect(targetRect_);
    });
}

// Run by the sourceOpacity property as its change hook.
void MVPatchProcessor::forwardSourceOpacity() {
    for (const auto& [size, processor] : workingSizeToProcessor_) processor->setSourceOpacity(sourceOpacity());
}

const std::shared_ptr<MVInternalPatchProcessor>& MVPatchProcessor::processorForWorkingSize(pf::Size size) const {
    const auto found = workingSizeToProcessor_.find({size.width, size.height});
    MVParameterAssert(found != workingSizeToProcessor_.end(), "No processor for working size %s",
                      sizeText(size).c_str());
    return found->second;
}

// With a patch drawn at rect A and then moved to B, the copier still holds A here: it puts the
// target back at A, the patch is drawn at B, and B is stored for the next call. Updating the
// copier's rects earlier would leave the old patch visible at A.
void MVPatchProcessor::process() {
    // Erases the previous patch: its rect shows the plain target again.
    if (didProcessAtLeastOnce_) rectCopyProcessor_->process();
    processorForWorkingSize(workingSize_)->process();
    updateRectCopyProcessorRects();
    didProcessAtLeastOnce_ = true;
}

void MVPatchProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    // The negated test also returns for NaN sides, not just for an empty rect.
    if (!(outputRect.width > 0 && outputRect.height > 0)) return;
    // The target has the output's size, so it lands where the output would.
    if (!screenTargetProcessor_) screenTargetProcessor_ = std::make_shared<MVPassthroughProcessor>(target_, output_);
    const auto& active = processorForWorkingSize(workingSize_);
    // The membrane first: a new one is read back from the GPU, which should not wait for the
    // screen's draws.
    active->solver()->process();
    // The plain target goes down first because the patch is drawn over it. The copier's rects and
    // didProcessAtLeastOnce_ stay untouched, since nothing was written to the output.
    screenTargetProcessor_->processToFramebufferWithSize(size, outputRect);
    active->compositor()->processToFramebufferWithSize(size, outputRect);
}

void MVPatchProcessor::updateRectCopyProcessorRects() {
    // Input and output rect are equal, so the copy puts target pixels back at their own place.
    rectCopyProcessor_->setInputRect(targetRect_);
    rectCopyProcessor_->setOutputRect(targetRect_);
}
