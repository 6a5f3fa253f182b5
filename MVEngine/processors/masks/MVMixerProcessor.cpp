/*
 * Turns a translation, scale and rotation into a quad and leaves the compositing to an internal
 * quad mixer. Only the placement is kept here; blend mode and opacity live in the internal mixer
 * and are read back from it. A change of placement goes through updateFrontTargetRect(), which
 * replaces the internal quad.
 */
#include "MVEngine/processors/masks/MVMixerProcessor.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/masks/MVMixerFsh.h"
#include "MVEngine/processors/masks/MVMixerVsh.h"
#include "MVEngine/processors/filters/MVRectCopyProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVRotatedRect.h"

namespace {

const std::shared_ptr<MVTexture>& verifiedFront(const std::shared_ptr<MVTexture>& back,
                                                const std::shared_ptr<MVTexture>& front,
                                                const std::shared_ptr<MVTexture>& mask, std::uint64_t maskMode) {
    MVParameterAssert(back && front && mask, "Mixer textures cannot be nil");
    // Every mode other than front is checked against the back. The internal mixer's own check
    // tests each mode by name, so an unknown mode has its mask size checked only here.
    if (maskMode == MVMixerMaskModeFront)
        MVParameterAssert(front->size() == mask->size(), "Front size (%g, %g) must equal mask size (%g, %g)",
                          front->size().width, front->size().height, mask->size().width, mask->size().height);
    else
        MVParameterAssert(back->size() == mask->size(), "Back size (%g, %g) must equal mask size (%g, %g)",
                          back->size().width, back->size().height, mask->size().width, mask->size().height);
    return front;
}

}  // namespace

MVMixerProcessor::MVMixerProcessor(std::shared_ptr<MVTexture> back, std::shared_ptr<MVTexture> front,
                                   std::shared_ptr<MVTexture> mask, std::shared_ptr<MVTexture> output)
    : MVMixerProcessor(std::move(back), std::move(front), std::move(mask), std::move(output), MVMixerMaskModeFront) {}

// The textures are passed on by copy, not moved, because the members initialised after the base
// still read them.
MVMixerProcessor::MVMixerProcessor(std::shared_ptr<MVTexture> back, std::shared_ptr<MVTexture> front,
                                   std::shared_ptr<MVTexture> mask, std::shared_ptr<MVTexture> output,
                                   std::uint64_t maskMode)
    : MVOneShotImageProcessor(MVMixerVsh::source(), MVMixerFsh::source(), verifiedFront(back, front, mask, maskMode),
                              {{MVMixerFsh::maskTexture(), mask}}, output),
      internalProcessor_(std::make_shared<MVQuadMixerProcessor>(back, front, mask, output, maskMode)),
      frontSize_(front->size()) {
    // Must follow the creation of the internal mixer, as the placement reaches it only from then
    // on. The default placement gives the front its own size at the origin in place of the quad
    // mixer's unit square.
    resetInputModel();
}

// The names blendMode and frontOpacity are also used in the input model keys and the changeValue
// calls, so a rename has to cover all of them.
void MVMixerProcessor::describe(pf::ClassDescription<MVMixerProcessor>& d) {
    d.property("blendMode", &MVMixerProcessor::blendMode, &MVMixerProcessor::setBlendMode)
        .property("defaultBlendMode", &MVMixerProcessor::defaultBlendMode)
        .property("frontOpacity", &MVMixerProcessor::frontOpacity, &MVMixerProcessor::setFrontOpacity)
        .property("minFrontOpacity", &MVMixerProcessor::minFrontOpacity)
        .property("maxFrontOpacity", &MVMixerProcessor::maxFrontOpacity)
        .property("defaultFrontOpacity", &MVMixerProcessor::defaultFrontOpacity);
}

void MVMixerProcessor::process() {
    internalProcessor_->process();
}

void MVMixerProcessor::processInRect(const cv::Rect2d& rect) {
    internalProcessor_->processInRect(rect);
}

void MVMixerProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    internalProcessor_->processToFramebufferWithSize(size, outputRect);
}

std::uint64_t MVMixerProcessor::blendMode() const {
    return internalProcessor_->blendMode();
}

void MVMixerProcessor::setBlendMode(std::uint64_t blendMode) {
    // The value is stored only in the internal mixer, so no second copy can go out of step; the
    // write still runs inside this object's own changeValue.
    changeValue("blendMode", [&] { internalProcessor_->setBlendMode(blendMode); });
}

double MVMixerProcessor::frontOpacity() const {
    return internalProcessor_->frontOpacity();
}

void MVMixerProcessor::setFrontOpacity(double frontOpacity) {
    changeValue("frontOpacity", [&] { internalProcessor_->setFrontOpacity(frontOpacity); });
}

double MVMixerProcessor::minFrontOpacity() const {
    return internalProcessor_->minFrontOpacity();
}

double MVMixerProcessor::maxFrontOpacity() const {
    return internalProcessor_->maxFrontOpacity();
}

double MVMixerProcessor::defaultFrontOpacity() const {
    return internalProcessor_->defaultFrontOpacity();
}

void MVMixerProcessor::updateFrontTargetRect() {
    // Called by the placement setters, also while the base resets the model before the internal
    // mixer exists.
    if (!internalProcessor_) return;
    // A scale of zero would collapse the quad to a point, which has no inverse transform, so the
    // quad is removed instead.
    if (frontScaling() == 0) {
        internalProcessor_->setFrontQuad(nullptr);
        return;
    }
    // A front of 200 by 100 at translation (10, 20) has its centre at (110, 70). With scale 2 and
    // no rotation it grows about that centre to cover (-90, -30) to (310, 170).
    auto rect = MVRotatedRect::rectWithSize(pf::Size{frontSize_.width, frontSize_.height}, frontTranslation(),
                                            frontScaling(), frontRotation());
    // Setting the quad makes the internal mixer recompute its front matrix, and in front mode the
    // mask's matrix too.
    internalProcessor_->setFrontQuad(MVQuad::quadFromRotatedRect(rect));
}

// Makes a new processor on each call from the two textures given; the mixer's own textures and
// state play no part.
std::shared_ptr<MVRectCopyProcessor> MVMixerProcessor::createBackCopyProcessor(
    std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output) const {
    return std::make_shared<MVRectCopyProcessor>(std::move(input), std::move(output));
}
