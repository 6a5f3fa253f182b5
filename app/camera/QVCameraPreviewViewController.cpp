/*
 * Stacks a live preview and a focus marker in one view and turns touches on the preview into
 * delegate calls. Taps go out as device points and pinches as scale steps; the controller itself
 * neither focuses nor zooms, and the marker appears when a caller asks for it by device point.
 * Session, orientation and zoom flag may be set before the view loads, as they are kept here and
 * handed to the views when these are built. focusIconMode_ records which marker was shown last and
 * decides whether later show and hide calls take effect.
 */
#include "app/camera/QVCameraPreviewViewController.h"

#include "app/camera/QVCameraFocusView.h"
#include "app/camera/QVCameraPreviewView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVAppLifecycleEvent.h"
#include "platform/media/CaptureSession.h"
#include "platform/ui/input/PinchGestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"

QVCameraPreviewViewController::~QVCameraPreviewViewController() {
    // Uses the raw pointer because shared_from_this can't give an owner any more during
    // destruction.
    QVEventBus::removeObserver(this, &QVAppLifecycleEvent::staticClass());
}

void QVCameraPreviewViewController::setSession(std::shared_ptr<pf::CaptureSession> session) {
    session_ = std::move(session);
    if (previewView_) previewView_->setSession(session_);
}

void QVCameraPreviewViewController::setVideoOrientation(std::int64_t orientation) {
    videoOrientation_ = orientation;
    if (previewView_) previewView_->setVideoOrientation(orientation);
}

void QVCameraPreviewViewController::setZoomEnabled(bool enabled) {
    zoomEnabled_ = enabled;
    if (pinchGestureRecognizer_) pinchGestureRecognizer_->setEnabled(enabled);
}

void QVCameraPreviewViewController::viewDidLoad() {
    pf::ViewController::viewDidLoad();
    // The order matters: the focus view is added after the preview to lie above it, and the
    // recognizers attach to the preview that must already exist.
    buildPreviewView();
    buildFocusView();
    buildGestureRecognizers();
    observeLifecycleEvents();
}

void QVCameraPreviewViewController::buildPreviewView() {
    auto root = view();
    previewView_ = QVCameraPreviewView::make(root->bounds());
    previewView_->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
    previewView_->setSession(session_);
    previewView_->setVideoOrientation(videoOrientation_);
    root->addSubview(previewView_);
}

void QVCameraPreviewViewController::buildFocusView() {
    focusView_ = QVCameraFocusView::make(pf::Rect::make(0, 0, FocusViewSide, FocusViewSide));
    focusView_->setPlusLength(20);
    focusView_->setLineWidth(1);
    focusView_->setOutlineWidth(0.5);
    focusView_->setOutlineColor(pf::Color::black().withAlpha(0.25));
    focusView_->setAlpha(0);
    // Lets touches on the marker fall through to the preview and its recognizers.
    focusView_->setUserInteractionEnabled(false);
    view()->addSubview(focusView_);
}

void QVCameraPreviewViewController::buildGestureRecognizers() {
    // The controller holds the recognizers, so their handlers capture it weakly to avoid a cycle.
    std::weak_ptr<QVCameraPreviewViewController> weakSelf =
        std::static_pointer_cast<QVCameraPreviewViewController>(shared_from_this());
    tapGestureRecognizer_ = pf::TapGestureRecognizer::make([weakSelf](pf::GestureRecognizer& recognizer) {
        if (auto self = weakSelf.lock()) self->didTap(recognizer);
    });
    pinchGestureRecognizer_ = pf::PinchGestureRecognizer::make([weakSelf](pf::GestureRecognizer& recognizer) {
        if (auto self = weakSelf.lock()) self->didPinch(recognizer);
    });
    // Applies a zoom flag that was set before the recognizer existed.
    pinchGestureRecognizer_->setEnabled(zoomEnabled_);
    previewView_->addGestureRecognizer(tapGestureRecognizer_);
    previewView_->addGestureRecognizer(pinchGestureRecognizer_);
}

void QVCameraPreviewViewController::observeLifecycleEvents() {
    auto self = std::static_pointer_cast<QVCameraPreviewViewController>(shared_from_this());
    QVEventBus::instance()->observeClass(&QVAppLifecycleEvent::staticClass(), self, "handleLifecycleEvent:",
                                         &QVCameraPreviewViewController::handleLifecycleEvent);
}

void QVCameraPreviewViewController::handleLifecycleEvent(const std::shared_ptr<QVAppLifecycleEvent>& event) {
    if (!event || !isViewLoaded()) return;
    // Hides the root view, so the marker goes along with the picture; the session is not touched.
    if (event->type() == QVAppLifecycleEvent::DidEnterBackground) view()->setHidden(true);
    if (event->type() == QVAppLifecycleEvent::WillEnterForeground) view()->setHidden(false);
}

void QVCameraPreviewViewController::didTap(pf::GestureRecognizer& recognizer) {
    if (recognizer.state() == pf::GestureRecognizerState::Failed) return;
    const pf::Point point = previewView_->captureDevicePointFromViewPoint(recognizer.locationInView(previewView_.get()));
    if (auto delegate = delegate_.lock()) delegate->cameraPreviewViewControllerDidSelectPOI(*this, point);
}

void QVCameraPreviewViewController::didPinch(pf::GestureRecognizer& recognizer) {
    if (recognizer.state() == pf::GestureRecognizerState::Failed) return;
    auto& pinch = static_cast<pf::PinchGestureRecognizer&>(recognizer);
    const double scale = pinch.scale();
    if (auto delegate = delegate_.lock()) delegate->cameraPreviewViewControllerDidChangeZoomBy(*this, scale);
    // Resetting the scale makes the next callback relative to this one. A pinch that grows to 1.2
    // and then to 1.5 overall is reported as 1.2 and then 1.25, whose product is 1.5.
    pinch.setScale(1);
}

void QVCameraPreviewViewController::showFocusIconAt(pf::Point point) {
    if (!focusView_) return;
    // Stops a fade left from an earlier marker before the new start state is set: white,
    // transparent and enlarged by half.
    focusView_->layer()->removeAllAnimations();
    focusView_->setColor(pf::Color::white());
    focusView_->setCenter(previewView_->viewPointFromCaptureDevicePoint(point));
    focusView_->setAlpha(0);
    focusView_->setTransform(pf::AffineTransform::makeScale(1.5, 1.5));
    auto focus = focusView_;
    pf::View::animateWithDuration(0.15, [focus] {
        pf::View::animateWithDuration(0, 0, pf::ViewAnimationOptionNone,
                                      [focus] { focus->setTransform(pf::AffineTransform::identity()); }, {});
        focus->setAlpha(1);
    });
    focusIconMode_ = FocusIconTap;
}

void QVCameraPreviewViewController::hideFocusIcon() {
    // Mode None means there is nothing to fade, and the continuous marker fades out by its own
    // keyframes. The mode is cleared below at once, without waiting for the fade, so a second call
    // does nothing.
    if (focusIconMode_ != FocusIconTap || !focusView_) return;
    focusView_->layer()->removeAllAnimations();
    if (auto colour = qv_colorForCategory(category_)) focusView_->setColor(*colour);
    auto focus = focusView_;
    // Starts after half a second, so the marker stays in the category colour before it is gone at
    // 0.8 seconds.
    pf::View::animateWithDuration(0.3, 0.5, pf::ViewAnimationOptionNone, [focus] { focus->setAlpha(0); }, {});
    focusIconMode_ = FocusIconNone;
}

void QVCameraPreviewViewController::showIndefiniteFocusIconAt(pf::Point point) {
    // The continuous mode outlasts its animation, so repeated calls don't flash the marker again
    // until showFocusIconAt has changed the mode.
    if (focusIconMode_ == FocusIconContinuous || !focusView_) return;
    focusView_->layer()->removeAllAnimations();
    focusView_->setColor(pf::Color::white());
    focusView_->setCenter(previewView_->viewPointFromCaptureDevicePoint(point));
    focusView_->setAlpha(0);
    focusView_->setTransform(pf::AffineTransform::makeScale(1.5, 1.5));
    auto focus = focusView_;
    // Keyframe times are fractions of 1.5 seconds: the marker fades in until 0.225 s, holds until
    // 1.05 s and is gone at 1.5 s.
    pf::View::animateKeyframesWithDuration(1.5, 0, pf::ViewKeyframeAnimationOptionNone, [focus] {
        pf::View::addKeyframeWithRelativeStartTime(0, 0.15, [focus] { focus->setAlpha(1); });
        pf::View::addKeyframeWithRelativeStartTime(0.7, 0.3, [focus] { focus->setAlpha(0); });
    });
    focusIconMode_ = FocusIconContinuous;
}

void QVCameraPreviewViewController::animateImageCapture() {
    if (!isViewLoaded()) return;
    auto root = view();
    // A shot taken during the previous flash starts it afresh from transparent.
    root->layer()->removeAllAnimations();
    root->setAlpha(0);
    pf::View::animateWithDuration(0.25, [root] { root->setAlpha(1); });
}
