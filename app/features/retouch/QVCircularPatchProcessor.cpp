/*
 * Draws one circular patch over a copy of the input and keeps that copy current at low cost. A
 * render first restores the output from the input, then draws the patch through the engine
 * processor, and notes which square it touched and the generation identifiers of the textures. The
 * next render decides from those notes whether to copy everything, one square or nothing. Setters
 * run inside `changeValue`, and most write through to the engine processor, so that processor must
 * exist before the model is reset.
 */
#include "app/features/retouch/QVCircularPatchProcessor.h"

#include <cmath>
#include <limits>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVPassthroughProcessor.h"
#include "MVKit/MVAssert.h"

pf::Point qv_nullPoint() {
    return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
}

bool qv_pointIsNull(pf::Point point) {
    return std::isnan(point.x) && std::isnan(point.y);
}

// --- Internal processor.

const std::shared_ptr<MVMaskableProgramFactory>& QVCircularPatchInternalProcessor::programFactory() {
    // One factory serves all instances; it is made at the first call.
    static const auto factory = std::make_shared<MVMaskableProgramFactory>();
    return factory;
}

QVCircularPatchInternalProcessor::QVCircularPatchInternalProcessor(std::shared_ptr<MVTexture> input,
                                                                   std::shared_ptr<MVTexture> mask,
                                                                   std::shared_ptr<MVTexture> output)
    : MVCircularPatchProcessor(input, std::move(output), programFactory()) {
    setAuxiliaryTexture(std::move(mask), kMVMaskableProgramMaskUniformName);
    // The masking program reads the unpatched input as a second texture beside the engine's own
    // input. The base class was given a copy of the pointer, so it can be moved from here, at its
    // last use.
    setAuxiliaryTexture(std::move(input), kMVMaskableProgramInputUniformName);
}

// --- Processor.

namespace {
// The arguments are checked before any member is made from them.
std::shared_ptr<MVTexture> qvCheckedPatchOutput(const std::shared_ptr<MVTexture>& input,
                                                const std::shared_ptr<MVTexture>& mask,
                                                const std::shared_ptr<MVTexture>& output) {
    MVParameterAssert(input, "input");
    MVParameterAssert(output, "output");
    MVParameterAssert(mask, "mask");
    MVParameterAssert(input != output, "input != output");
    return output;
}
}  // namespace

QVCircularPatchProcessor::QVCircularPatchProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                                                   std::shared_ptr<MVTexture> output)
    : inputTexture_(input), outputTexture_(qvCheckedPatchOutput(input, mask, output)) {
    processor_ = std::make_shared<QVCircularPatchInternalProcessor>(input, mask, outputTexture_);
    passthroughProcessor_ = std::make_shared<MVPassthroughProcessor>(input, outputTexture_);
    // Reads the output texture. Only its framebuffer path is called here, so the output is not
    // drawn onto itself.
    screenPassthroughProcessor_ = std::make_shared<MVPassthroughProcessor>(outputTexture_, outputTexture_);
    // The setters of the model dereference `processor_`, so the reset comes after it is made.
    resetInputModel();
}

void QVCircularPatchProcessor::describe(pf::ClassDescription<QVCircularPatchProcessor>& d) {
    using C = QVCircularPatchProcessor;
    d.field(
         "circularPatchMode", [](const C& c) { return c.circularPatchMode(); },
         [](C& c, const QVCircularPatchMode& mode) { c.setCircularPatchMode(mode); })
        .validator<QVCircularPatchMode>("circularPatchMode",
                                        [](const C&, const QVCircularPatchMode& mode) {
                                            // A mode value without a name is refused with an
                                            // error.
                                            return mode.name() ? pf::Status()
                                                               : pf::Status(pf::Error("QVCircularPatch", 0,
                                                                                      "Unknown circular patch mode"));
                                        })
        .property("defaultCircularPatchMode", &C::defaultCircularPatchMode)
        .field("sourceCenter", &C::sourceCenter, &C::setSourceCenter)
        .property("defaultSourceCenter", &C::defaultSourceCenter)
        .field("targetCenter", &C::targetCenter, &C::setTargetCenter)
        .property("defaultTargetCenter", &C::defaultTargetCenter)
        .field("flip", &C::flip, &C::setFlip)
        .property("defaultFlip", &C::defaultFlip)
        .property("processor", [](const C& c) { return std::static_pointer_cast<pf::Object>(c.processor()); })
        .property("shouldDrawPatch", &C::shouldDrawPatch)
        .dependentKey("shouldDrawPatch", {"circularPatchMode"});
}

void QVCircularPatchProcessor::setCircularPatchMode(QVCircularPatchMode mode) {
    changeValue("circularPatchMode", [&] {
        circularPatchMode_ = mode;
        // The engine has no number for None, so that value stays in this class, where
        // `shouldDrawPatch` reads it.
        if (mode.value() != QVCircularPatchModeNone) processor_->setCircularPatchMode(mode.value());
    });
}

void QVCircularPatchProcessor::setSourceCenter(pf::Point center) {
    changeValue("sourceCenter", [&] { processor_->setSourceCenter(center); });
}

void QVCircularPatchProcessor::setTargetCenter(pf::Point center) {
    changeValue("targetCenter", [&] { processor_->setTargetCenter(center); });
}

void QVCircularPatchProcessor::setFlip(bool flip) {
    changeValue("flip", [&] { processor_->setFlip(flip); });
}

void QVCircularPatchProcessor::setRotation(double rotation) {
    const double sign = processor_->flip() ? -1.0 : 1.0;
    // Read before the stored value is overwritten, because the engine is turned by the difference.
    // With the flip on, going from 0.2 to 0.5 adds -0.3 to the engine's angle.
    const double previous = this->rotation();
    changeValue("rotation", [&] {
        _verifyAndSetRotation(rotation);
        processor_->setRotation(processor_->rotation() + sign * (rotation - previous));
    });
}

void QVCircularPatchProcessor::setFeatheringAlpha(double featheringAlpha) {
    changeValue("featheringAlpha", [&] {
        _verifyAndSetFeatheringAlpha(featheringAlpha);
        processor_->setFeatheringAlpha(featheringAlpha);
    });
}

void QVCircularPatchProcessor::setBestSourceCenterForCenters(const std::vector<pf::Point>& centers) {
    changeValue("sourceCenter", [&] { processor_->setBestSourceCenterForCenters(centers); });
}

// --- Rendering.

std::optional<cv::Rect2d> QVCircularPatchProcessor::patchSquare() const {
    if (!shouldDrawPatch()) return std::nullopt;
    const pf::Point c = targetCenter();
    const double r = radius();
    // An unset centre is NaN and ends here.
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(r)) return std::nullopt;
    // Whole pixels around the drawn square, with a pixel to spare for the edge's filtering.
    const cv::Size2d size = outputTexture_->size();
    // A centre x of 50.5 with radius 10 gives left = 40 - 1 = 39 and right = 61 + 1 = 62, before
    // the limits of the texture are applied.
    const double left = std::max(0.0, std::floor(c.x - r) - 1), top = std::max(0.0, std::floor(c.y - r) - 1);
    const double right = std::min(size.width, std::ceil(c.x + r) + 1);
    const double bottom = std::min(size.height, std::ceil(c.y + r) + 1);
    // With centre x -50 and radius 10, left is held at 0 while right is -39, so the square is
    // empty.
    if (!(right > left && bottom > top)) return cv::Rect2d();
    return cv::Rect2d(left, top, right - left, bottom - top);
}

void QVCircularPatchProcessor::preprocess() {
    // Both identifiers must be recorded and still match. `invalidateOutput` clears the output's,
    // which is enough to force the full copy.
    const bool outputKnown = outputGenerationID_ && inputGenerationID_ &&
                             *outputGenerationID_ == outputTexture_->generationID() &&
                             *inputGenerationID_ == inputTexture_->generationID();
    if (!outputKnown) {
        passthroughProcessor_->process();
    } else if (patchedRect_.width > 0 && patchedRect_.height > 0) {
        // A known output with an empty patched square already equals the input, and then neither
        // copy runs.
        passthroughProcessor_->processInRect(patchedRect_);
    }
    // Cleared after the copy, when the output equals the input again.
    patchedRect_ = cv::Rect2d();
    inputGenerationID_ = inputTexture_->generationID();
    // Read after the copy, since the copy is itself a write to the output.
    outputGenerationID_ = outputTexture_->generationID();
}

void QVCircularPatchProcessor::drawPatchIfNeeded() {
    if (const auto square = patchSquare()) {
        // Noted before drawing: should the draw fail half-way, the next render still restores it.
        patchedRect_ = *square;
        processor_->process();
    }
    // The draw wrote to the output too. Without this second reading the next render would take
    // that write for someone else's and copy the whole input.
    outputGenerationID_ = outputTexture_->generationID();
}

void QVCircularPatchProcessor::process() {
    preprocess();
    drawPatchIfNeeded();
}

void QVCircularPatchProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    // The framebuffer is filled from the output texture, so the texture must be current first.
    process();
    screenPassthroughProcessor_->processToFramebufferWithSize(size, outputRect);
}
