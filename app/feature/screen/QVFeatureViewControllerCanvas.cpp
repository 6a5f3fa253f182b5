#include "app/feature/screen/QVFeatureViewController.h"

#include "MVEngine/gpu/MVContextLoan.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVLogger.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVPartialProcessing.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVFrameBufferSizeChangeEvent.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/storage/projects/QVSession.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/runtime/Injector.h"

// The canvas of a feature screen: its content processed as a whole, in part or straight to the
// screen, the full-size result brought up to date when it is asked for, and the canvas gestures
// reported on the event bus.

namespace {

void postFeatureScreenGesture(std::uint64_t gesture) {
    QVEventBus::post(QVGestureEvent::gestureBegan(gesture));
    QVEventBus::post(QVGestureEvent::gestureEnded(gesture));
}

}  // namespace

// --- Canvas content.

void QVFeatureViewController::mvViewUpdateContentInRect(MVView&, const cv::Rect2d& rect) {
    updateDisplayedContentInRect(rect);
}

void QVFeatureViewController::updateDisplayedContentInRect(const cv::Rect2d& rect) {
    if (!imageProcessor_) return;
    // A processor that draws the screen itself, and whose processing only draws, renders the
    // full-size result only when someone asks for it (accept, flatten, the texture's readers): the
    // canvas shows the screen pass.
    if (defersFullSizeResult_) {
        featureTextureBehindScreen_ = true;
        return;
    }
    if (supportsPartialProcessing_)
        dynamic_cast<MVPartialProcessing&>(*imageProcessor_).processInRect(rect);
    else
        imageProcessor_->process();
}

bool QVFeatureViewController::mvViewDrawProcessedContent(MVView& view, const std::shared_ptr<MVTexture>&,
                                                         const cv::Rect2d& visibleContentRect) {
    if (showOriginal_ || !(processToScreen_ || featureTextureBehindScreen_)) return false;
    return updateDisplayedContentInRect(visibleContentRect, view.framebufferSize());
}

bool QVFeatureViewController::updateDisplayedContentInRect(const cv::Rect2d& rect, cv::Size2d framebufferSize) {
    if (!supportsScreenProcessing_ || !imageProcessor_) return false;
    dynamic_cast<MVScreenProcessing&>(*imageProcessor_).processToFramebufferWithSize(framebufferSize, rect);
    return true;
}

const std::shared_ptr<MVTexture>& QVFeatureViewController::featureTexture() const {
    bringFeatureTextureUpToDate();
    return featureTexture_;
}

void QVFeatureViewController::bringFeatureTextureUpToDate() const {
    // The result an accept renders in the background is ready once its work has run.
    accept_->waitForBackgroundRendering();
    if (!featureTextureBehindScreen_ || !imageProcessor_) return;
    featureTextureBehindScreen_ = false;
    renderFullSizeResult();
    // The canvas shows the rendered result from now on.
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVFeatureViewController::renderFullSizeResult() const {
    // The whole output, as a content request over the whole canvas would have rendered it.
    if (supportsPartialProcessing_)
        dynamic_cast<MVPartialProcessing&>(*imageProcessor_)
            .processInRect(cv::Rect2d(cv::Point2d(), featureTexture_->size()));
    else
        imageProcessor_->process();
}

std::shared_ptr<MVTexture> QVFeatureViewController::alternativeContentTexture() {
    return showOriginal_ && session_ ? session_->mainScreenTexture() : nullptr;
}

void QVFeatureViewController::mvViewUserPanned() {
    postFeatureScreenGesture(QVGestureEvent::Pan);
}

void QVFeatureViewController::mvViewUserPinched() {
    postFeatureScreenGesture(QVGestureEvent::Pinch);
}

void QVFeatureViewController::mvViewUserDoubleTapped() {
    postFeatureScreenGesture(QVGestureEvent::DoubleTap);
}

void QVFeatureViewController::mvViewFramebufferChangedToSize(MVView& view, cv::Size2d size) {
    QVEventBus::post(QVFrameBufferSizeChangeEvent::mvView(std::static_pointer_cast<MVView>(view.shared_from_this()),
                                                          pf::Size{size.width, size.height}));
}
