/*
 * Runs the processor along one of two paths, chosen when it is set. The ordinary path renders the
 * output at every content update; the deferring path only marks the output as behind and lets the
 * canvas draw through the screen pass. outputBehindScreen_ links the two: while it is set the
 * output texture is stale, and bringOutputUpToDate must run before its pixels are read.
 */
#include "app/feature/screen/QVFeatureProcessing.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVPartialProcessing.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/feature/screen/QVOutputOnlyProcessing.h"
#include "app/storage/projects/QVSession.h"

// The casts are done once here and later code trusts the flags, so processor and flags must change
// together. A null processor turns all three off. Deferring needs screen drawing as well, as
// otherwise nothing would show the result.
void QVFeatureProcessing::setProcessor(std::shared_ptr<MVImageProcessor> processor) {
    processor_ = std::move(processor);
    supportsScreenProcessing_ = dynamic_cast<MVScreenProcessing*>(processor_.get()) != nullptr;
    supportsPartialProcessing_ = dynamic_cast<MVPartialProcessing*>(processor_.get()) != nullptr;
    defersFullSizeResult_ =
        supportsScreenProcessing_ && dynamic_cast<QVOutputOnlyProcessing*>(processor_.get()) != nullptr;
}

void QVFeatureProcessing::createOutputTexture() {
    const auto& session = screen_.session();
    MVAssert(session && session->mainScreenTexture(), "A feature screen needs a session with a main screen texture");
    outputTexture_ = MVTexture::textureWithPropertiesOf(*session->mainScreenTexture());
}

void QVFeatureProcessing::setFlattenedTexture(std::shared_ptr<MVTexture> texture) {
    screen_.changeValue("flattenedTexture", [&] { flattenedTexture_ = std::move(texture); });
}

void QVFeatureProcessing::flattenOutput() {
    const auto input = inputTexture();
    // Has to come before the copy below: a deferring processor may not have rendered its latest
    // state into the output texture yet.
    screen_.bringFeatureTextureUpToDate();
    MVAssert(outputTexture_ && input && outputTexture_->size() == input->size(),
             "Flatten is possible only when the size of the input texture is preserved");
    // Observers of the flattened texture and of the input ("imageProcessorInputTexture" follows
    // "flattenedTexture") hear of every flatten, also when the same texture takes new pixels.
    screen_.changeValue("flattenedTexture", [&] {
        // Copying into the existing texture keeps the same object as input, so holders of it see
        // the new pixels.
        if (flattenedTexture_) {
            outputTexture_->cloneTo(flattenedTexture_);
        } else {
            auto flattened = outputTexture_->clone();
            flattened->setUsingAlphaChannel(outputTexture_->usingAlphaChannel());
            flattenedTexture_ = std::move(flattened);
        }
    });
}

std::shared_ptr<MVTexture> QVFeatureProcessing::inputTexture() const {
    if (flattenedTexture_) return flattenedTexture_;
    return screen_.session() ? screen_.session()->mainScreenTexture() : nullptr;
}

void QVFeatureProcessing::setAtDefaultState(bool atDefault) {
    // An unchanged value sends no notice, whereas setShowOriginal sends one at every call.
    if (atDefault == atDefaultState_) return;
    screen_.changeValue("imageProcessorAtPassthroughState", [&] { atDefaultState_ = atDefault; });
}

bool QVFeatureProcessing::atPassthroughState() const {
    return processor_ && processor_->classIsPassthroughForDefaultInputModel() && atDefaultState_;
}

void QVFeatureProcessing::setShowOriginal(bool showOriginal) {
    screen_.changeValue("showOriginal", [&] { showOriginal_ = showOriginal; });
    if (screen_.mvView()) screen_.mvView()->setNeedsDisplay();
}

// --- Canvas content.

void QVFeatureProcessing::updateContentInRect(const cv::Rect2d& rect) {
    if (!processor_) return;
    // A processor that draws the screen itself, and whose processing only draws, renders the
    // full-size result only when someone asks for it (accept, flatten, the texture's readers): the
    // canvas shows the screen pass.
    if (defersFullSizeResult_) {
        // Nothing is rendered here; the flag makes drawProcessedContent take the screen pass.
        outputBehindScreen_ = true;
        return;
    }
    if (supportsPartialProcessing_)
        dynamic_cast<MVPartialProcessing&>(*processor_).processInRect(rect);
    else
        processor_->process();
}

bool QVFeatureProcessing::drawProcessedContent(MVView& view, const cv::Rect2d& visibleContentRect) {
    // The original wins over both other conditions. A stale output forces the screen pass even
    // with processToScreen off, since the texture would show an old picture.
    if (showOriginal_ || !(processToScreen_ || outputBehindScreen_)) return false;
    return screen_.updateDisplayedContentInRect(visibleContentRect, view.framebufferSize());
}

bool QVFeatureProcessing::drawContentInRect(const cv::Rect2d& rect, cv::Size2d framebufferSize) {
    if (!supportsScreenProcessing_ || !processor_) return false;
    // The reference cast cannot throw here, because the flag came from the same cast on this
    // processor.
    dynamic_cast<MVScreenProcessing&>(*processor_).processToFramebufferWithSize(framebufferSize, rect);
    return true;
}

std::shared_ptr<MVTexture> QVFeatureProcessing::alternativeContentTexture() const {
    return showOriginal_ && screen_.session() ? screen_.session()->mainScreenTexture() : nullptr;
}

void QVFeatureProcessing::bringOutputUpToDate() const {
    if (!outputBehindScreen_ || !processor_) return;
    // Cleared before rendering, so a nested call during the render returns at once. The flag is
    // mutable because const readers bring the output up to date.
    outputBehindScreen_ = false;
    renderFullSizeResult();
    // The canvas shows the rendered result from now on.
    if (screen_.mvView()) screen_.mvView()->setNeedsDisplay();
}

// Needs a processor, and for partial processing an output texture too: a 4000 by 3000 output gives
// the rectangle (0, 0, 4000, 3000).
void QVFeatureProcessing::renderFullSizeResult() const {
    // The whole output, as a content request over the whole canvas would have rendered it.
    if (supportsPartialProcessing_)
        dynamic_cast<MVPartialProcessing&>(*processor_)
            .processInRect(cv::Rect2d(cv::Point2d(), outputTexture_->size()));
    else
        processor_->process();
}

// The ordinary path processes the whole output at once, without a rectangle. The deferring path
// renders nothing, so it must ask the canvas for a content redraw itself.
void QVFeatureProcessing::showAfterHistoryChange() {
    if (!processor_) return;
    if (!defersFullSizeResult_) {
        processor_->process();
        return;
    }
    outputBehindScreen_ = true;
    if (screen_.mvView()) screen_.mvView()->setNeedsDisplayContent();
}
