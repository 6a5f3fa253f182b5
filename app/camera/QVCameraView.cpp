/*
 * Lays a mostly transparent overlay over the camera preview with a zoom slider as its one
 * touchable part. A drag is converted into the zoom layer's coordinates and handed to the delegate
 * as a slider value. The view does not move its own slider; the new value comes back through
 * setZoomSliderValue(). The icon angle picks the edge the slider sits at, and takes effect at the
 * next layout pass.
 */
#include "app/camera/QVCameraView.h"

#include <cmath>
#include <numbers>

#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/PanGestureRecognizer.h"

// Made in two steps because setup() calls shared_from_this(), which needs a shared_ptr that
// already owns the view and so cannot work in the constructor.
std::shared_ptr<QVCameraView> QVCameraView::make(const pf::Rect& frame) {
    auto view = std::make_shared<QVCameraView>(frame);
    view->setup();
    return view;
}

void QVCameraView::setup() {
    widgetView_ = QVTransparentView::make(frame());
    addSubview(widgetView_);
    zoomLayer_ = QVCameraZoomLayer::make();
    zoomLayer_->setFrame(pf::Rect{pf::Point{0, 0}, QVCameraZoomLayer::intrinsicSize()});
    widgetView_->layer()->addSublayer(zoomLayer_);
    // The view owns the recognizer and the recognizer owns this block, so a strong capture would
    // keep both alive for good.
    std::weak_ptr<QVCameraView> weakSelf = std::static_pointer_cast<QVCameraView>(shared_from_this());
    panGestureRecognizer_ = pf::PanGestureRecognizer::make([weakSelf](pf::GestureRecognizer& recognizer) {
        if (auto self = weakSelf.lock()) self->cameraViewPanned(recognizer);
    });
    panGestureRecognizer_->setDelegate(std::static_pointer_cast<pf::GestureRecognizerDelegate>(weakSelf.lock()));
    panGestureRecognizer_->setMaximumNumberOfTouches(1);
    addGestureRecognizer(panGestureRecognizer_);
    setZoomEnabled(true);
}

void QVCameraView::setZoomEnabled(bool enabled) {
    zoomEnabled_ = enabled;
    panGestureRecognizer_->setEnabled(enabled);
    qv_performWithoutAnimation([this, enabled] { zoomLayer_->setHidden(!enabled); });
}

void QVCameraView::setZoomSliderValue(double value) {
    // The raw value is kept and a clamped one is shown: 1.3 puts the slider at 1 while
    // zoomSliderValue() still returns 1.3.
    zoomSliderValue_ = value;
    zoomLayer_->setSliderValue(value <= 0 ? 0 : value > 1 ? 1 : value);
}

void QVCameraView::setIconCorrectionAngle(double angle) {
    iconCorrectionAngle_ = angle;
    setNeedsLayout();
}

double QVCameraView::zoomLayerCorrectionAngle() const {
    static const pf::Dictionary table = qv_heightTable({{736, pf::Value(0.0)}, {1024, pf::Value(std::numbers::pi)}});
    return iconCorrectionAngle_ + qv_floatForHeight(*pf::Screen::mainScreen(), table);
}

void QVCameraView::layoutSubviews() {
    pf::View::layoutSubviews();
    layoutZoomLayer();
}

void QVCameraView::layoutZoomLayer() {
    // The quarter turns of the corrected angle, rounded half away from zero, into 0 to 3.
    long k = std::lround(zoomLayerCorrectionAngle() / (std::numbers::pi / 2)) % 4;
    // The remainder keeps the sign of its left side, so an angle of minus a quarter turn gives -1,
    // which becomes 3 and selects the top edge.
    if (k < 0) k += 4;
    const pf::Rect r = widgetView_->bounds();
    pf::Point position;
    // The slider's position lies 23 points in from the right, bottom, left or top edge, halfway
    // along it. With widget bounds of 320 by 400 at the origin, k = 0 gives (297, 200) and k = 1
    // gives (160, 377).
    switch (k) {
        case 0: position = {r.maxX() - 23, r.midY()}; break;
        case 1: position = {r.midX(), r.maxY() - 23}; break;
        case 2: position = {r.minX() + 23, r.midY()}; break;
        default: position = {r.midX(), r.minY() + 23}; break;
    }
    qv_performWithoutAnimation([&] {
        zoomLayer_->setPosition(position);
        // The rotation uses the icon angle alone. The extra half turn for tall screens moves the
        // slider to the opposite edge without turning it upside down.
        zoomLayer_->setTransform(pf::AffineTransform::makeRotation(iconCorrectionAngle_));
    });
}

bool QVCameraView::zoomLayerContainsViewPoint(pf::Point point) const {
    return zoomLayer_->containsPoint(layer()->convertPointTo(point, zoomLayer_.get()));
}

bool QVCameraView::pointInside(pf::Point point, pf::Event*) const {
    // The view's bounds play no part: a point off the slider counts as outside, so hit testing
    // goes on to the views below even though this view covers them.
    return zoomLayerContainsViewPoint(point);
}

bool QVCameraView::gestureRecognizerShouldBegin(pf::GestureRecognizer& recognizer) {
    if (&recognizer != panGestureRecognizer_.get()) return true;
    return zoomLayerContainsViewPoint(recognizer.locationInView(this));
}

void QVCameraView::cameraViewPanned(pf::GestureRecognizer& recognizer) {
    // Every state but Failed reports a value, the end of the drag included. A finger dragged past
    // the slider's end can give a value outside 0 to 1.
    if (recognizer.state() == pf::GestureRecognizerState::Failed) return;
    const pf::Point inLayer = layer()->convertPointTo(recognizer.locationInView(this), zoomLayer_.get());
    const double value = zoomLayer_->sliderValueFromPoint(inLayer);
    if (auto delegate = delegate_.lock()) delegate->cameraViewDidChangeZoomTo(*this, value);
}
