/*
 * Sets up the engine adjustment inside the dual mask, then steers it through processor(), lending
 * that same engine processor to the overlay drawing by changing its rendering mode for one call.
 */
#include "app/features/tone/target/QVTargetProcessor.h"

QVTargetProcessor::QVTargetProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                                     std::shared_ptr<MVTexture> output) {
    // Only the mask is moved: input and output are used again as arguments of this same call, and
    // argument evaluation order is unspecified, so moving them could leave a later argument empty.
    makeDualMaskProcessors(std::make_shared<QVTargetInternalProcessor>(input, std::move(mask), output), input,
                           output);
    // Must follow the line above, since property reactions such as that of disableRangeAttenuation
    // write through processor().
    resetInputModel();
}

void QVTargetProcessor::applySpread(double spread) {
    processor()->setSpread(spread);
    processor()->setFuzziness(spread);
}

void QVTargetProcessor::drawOverlayOnFramebufferWithSize(pf::Size framebufferSize, pf::Rect outputRect) {
    // The mask colour reaches the engine through the setter; a colour never set is the default.
    if (!maskColorIsSet()) setMaskColor(maskColor());
    auto& engine = *processor();
    // Read from the engine, because this class's own renderingMode() reports 0 whatever the engine
    // is set to.
    const std::uint64_t previous = engine.renderingMode();
    // The destructor runs on a normal return and on an exception alike, so a mode of 0 on entry is
    // 0 again after the overlay's 2.
    struct RestoreMode {
        MVColorRangeAdjustProcessor& engine;
        std::uint64_t mode;
        ~RestoreMode() { engine.setRenderingMode(mode); }
    } restore{engine, previous};
    engine.setRenderingMode(kMaskOverlayRenderingMode);
    processToFramebufferWithSize(cv::Size2d(framebufferSize.width, framebufferSize.height),
                                 cv::Rect2d(outputRect.origin.x, outputRect.origin.y, outputRect.size.width,
                                            outputRect.size.height));
}

void QVTargetProcessor::describe(pf::ClassDescription<QVTargetProcessor>& d) {
    describeDualMaskKeys(d, true);
    d.property("renderingMode", [](const QVTargetProcessor& o) { return o.renderingMode(); })
        .property("rangeColor", [](const QVTargetProcessor& o) { return o.rangeColor(); });
    // The engine picks the range colour whenever the centre moves, through either form.
    d.dependentKey("rangeColor", {"center", "normalizedCenter"});
}
