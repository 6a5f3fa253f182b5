/*
 * Turns brush operations given in content pixels into calls on the engine's mesh processor, which
 * takes normalised coordinates. An operation brings the freedom mask up to date, scales the base
 * parameters by the tool's factors, normalises the centre, calls the engine and logs a refusal.
 * The three drag tools share applyDrag, while bloat and restore call engine methods of their own.
 * The helpers for the freedom mask and the overlay exist only with a freeze mask; without one the
 * code that uses them returns early.
 */
#include "app/features/retouch/QVReshapeProcessor.h"

#include <algorithm>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/masks/MVArithmeticProcessor.h"
#include "MVEngine/processors/masks/MVMaskOverlayProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"

QVReshapeProcessor::QVReshapeProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                                       std::shared_ptr<MVTexture> output)
    : inputTexture_(std::move(input)), maskTexture_(std::move(mask)), outputTexture_(std::move(output)) {
    MVParameterAssert(inputTexture_, "input");
    MVParameterAssert(outputTexture_, "output");
    createProcessors();
}

void QVReshapeProcessor::createProcessors() {
    if (maskTexture_) {
        onesTexture_ = MVTexture::textureWithPropertiesOf(*maskTexture_);
        onesTexture_->clearWithColor(MVVector4{1, 1, 1, 1});
        freedomTexture_ = MVTexture::textureWithPropertiesOf(*maskTexture_);
        // The order of the operands matters: ones minus mask, so a frozen texel of 1 becomes 0 and
        // a partly frozen 0.25 becomes 0.75.
        freedomProcessor_ = std::make_shared<MVArithmeticProcessor>(onesTexture_, maskTexture_, freedomTexture_);
        freedomProcessor_->setOperation(MVArithmeticOperationSubtract);
        // Fills the freedom texture before the engine's processor is given it.
        updateFreedomMaskIfNeeded();
        processor_ = std::make_shared<MVReshapeProcessor>(inputTexture_, freedomTexture_, outputTexture_);
        overlayProcessor_ = std::make_shared<MVMaskOverlayProcessor>(outputTexture_, maskTexture_, outputTexture_);
    } else {
        processor_ = std::make_shared<MVReshapeProcessor>(inputTexture_, outputTexture_);
    }
}

void QVReshapeProcessor::updateFreedomMaskIfNeeded() {
    if (!freedomProcessor_) return;
    const std::string generation = maskTexture_->generationID();
    // An empty remembered generation means the complement was never computed. With an unchanged
    // mask the call ends here, which matters because it runs for each touch sample.
    if (!freedomMaskGeneration_.empty() && generation == freedomMaskGeneration_) return;
    freedomProcessor_->process();
    freedomMaskGeneration_ = generation;
}

// On a 4000 × 3000 input with a base diameter of 200, refine's factor 2.6 gives 520 / 4000 = 0.13.
// Products are not clamped here: reshape's density factor 1.5 with a base density of 1 yields 1.5.
MVReshapeBrushParams QVReshapeProcessor::brushParamsWithFactors(double diameterFactor, double densityFactor,
                                                                double pressureFactor) const {
    const cv::Size2d size = inputTexture_->size();
    const double longerSide = std::max(size.width, size.height);
    return {diameterFactor * baseDiameter() / longerSide, densityFactor * baseDensity(),
            pressureFactor * basePressure()};
}

cv::Point2d QVReshapeProcessor::normalizedPoint(pf::Point point) const {
    const cv::Size2d size = inputTexture_->size();
    return {point.x / size.width, point.y / size.height};
}

void QVReshapeProcessor::applyDrag(const char* tool, pf::Point center, cv::Point2d normalizedDirection,
                                   const Factors& factors) {
    updateFreedomMaskIfNeeded();
    const auto brush = brushParamsWithFactors(factors.diameter, factors.density, factors.pressure);
    if (auto status = processor_->reshapeWithCenter(normalizedPoint(center), normalizedDirection, brush); !status)
        MVLogError("Reshape: %s refused: %s", tool, qv_errorCauseDescription(status.error()).c_str());
}

// A direction can go through normalizedPoint because that only divides and adds no offset: a drag
// of (40, 30) on 4000 × 3000 becomes (0.01, 0.01).
void QVReshapeProcessor::refineWithCenter(pf::Point center, pf::Point direction) {
    applyDrag("refine", center, normalizedPoint(direction), kRefineFactors);
}

void QVReshapeProcessor::reshapeWithCenter(pf::Point center, pf::Point direction) {
    applyDrag("reshape", center, normalizedPoint(direction), kReshapeFactors);
}

// The drag turned a quarter: (dx, dy) becomes (dy, -dx), which with y pointing down is the
// direction to the left of the drag, so content moves sideways rather than along the finger.
void QVReshapeProcessor::pushLeftWithCenter(pf::Point center, pf::Point direction) {
    // The turn is done in pixels, then each component is divided by the side it now lies along. A
    // drag of (40, 0) on 4000 × 3000 gives (0, -40 / 3000), about -0.0133 vertically; turning an
    // already normalised drag would give -0.01 and change its length in pixels.
    const cv::Size2d size = inputTexture_->size();
    applyDrag("push left", center, {direction.y / size.width, -direction.x / size.height}, kPushLeftFactors);
}

void QVReshapeProcessor::bloatWithCenter(pf::Point center, double scale) {
    updateFreedomMaskIfNeeded();
    const auto brush = brushParamsWithFactors(kBloatFactors.diameter, kBloatFactors.density, kBloatFactors.pressure);
    if (auto status = processor_->resizeWithCenter(normalizedPoint(center), scale, brush); !status)
        MVLogError("Reshape: bloat refused: %s", qv_errorCauseDescription(status.error()).c_str());
}

void QVReshapeProcessor::reconstructWithCenter(pf::Point center) {
    updateFreedomMaskIfNeeded();
    const auto brush =
        brushParamsWithFactors(kRestoreFactors.diameter, kRestoreFactors.density, kRestoreFactors.pressure);
    if (auto status = processor_->unwarpWithCenter(normalizedPoint(center), brush); !status)
        MVLogError("Reshape: restore refused: %s", qv_errorCauseDescription(status.error()).c_str());
}

void QVReshapeProcessor::resetMeshTexture() { processor_->resetMesh(); }

const std::shared_ptr<MVTexture>& QVReshapeProcessor::meshDisplacementTexture() const {
    return processor_->meshDisplacementTexture();
}

void QVReshapeProcessor::process() { processor_->process(); }

void QVReshapeProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    processor_->processToFramebufferWithSize(size, outputRect);
}

void QVReshapeProcessor::drawOverlayOnFramebufferWithSize(pf::Size framebufferSize, pf::Rect outputRect) {
    if (!overlayProcessor_) return;
    // Set at each draw so that a changed maskColor shows in the next one.
    overlayProcessor_->setMaskColor(maskColor());
    overlayProcessor_->processToFramebufferWithSize(
        cv::Size2d(framebufferSize.width, framebufferSize.height),
        cv::Rect2d(outputRect.origin.x, outputRect.origin.y, outputRect.size.width, outputRect.size.height));
}

void QVReshapeProcessor::resetInputModelExceptKeys(const std::vector<std::string>& exceptKeys) {
    MVImageProcessor::resetInputModelExceptKeys(exceptKeys);
    // The displacement lives in the engine's mesh, not in an input model property, so the base
    // reset alone would leave the photo warped.
    resetMeshTexture();
}
