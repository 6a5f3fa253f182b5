/*
 * Pulls the newest frame from a capture session about 30 times a second and shows it in an image
 * view scaled to cover the bounds. The frame size drives the geometry: it comes from the session's
 * device first and then from each frame, and a change asks for a layout, which places the image
 * view at filledRect. Both point conversions use that same rectangle, so a touch maps to the spot
 * of the picture seen under it.
 */
#include "app/camera/QVCameraPreviewView.h"

#include <algorithm>

#include "MVKit/MVLogger.h"
#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/media/CaptureSession.h"
#include "platform/ui/widgets/ImageView.h"

std::shared_ptr<QVCameraPreviewView> QVCameraPreviewView::make(const pf::Rect& frame) {
    // setup calls shared_from_this, which needs an owning shared_ptr, so it runs here and not in
    // the constructor.
    auto view = std::make_shared<QVCameraPreviewView>(frame);
    view->setup();
    return view;
}

QVCameraPreviewView::~QVCameraPreviewView() {
    if (displayLink_) displayLink_->invalidate();
}

void QVCameraPreviewView::setup() {
    setClipsToBounds(true);
    setBackgroundColor(pf::Color::black());
    imageView_ = pf::ImageView::make();
    imageView_->setContentMode(pf::ContentMode::ScaleToFill);
    imageView_->setUserInteractionEnabled(false);
    addSubview(imageView_);
    // The view owns the display link, so a strong capture would keep the view alive through its
    // own callback.
    std::weak_ptr<QVCameraPreviewView> weakSelf = std::static_pointer_cast<QVCameraPreviewView>(shared_from_this());
    displayLink_ = pf::DisplayLink::make([weakSelf](pf::DisplayLink&) {
        if (auto self = weakSelf.lock()) self->showCurrentFrame();
    });
    displayLink_->setPreferredFramesPerSecond(30);
    displayLink_->addToRunLoop(pf::RunLoop::main(), pf::RunLoop::CommonModes);
}

void QVCameraPreviewView::setSession(std::shared_ptr<pf::CaptureSession> session) {
    session_ = std::move(session);
    if (session_)
        if (auto device = session_->device()) {
            const cv::Size size = device->frameSize();
            setFrameSize(pf::Size{double(size.width), double(size.height)});
        }
}

void QVCameraPreviewView::setFrameSize(pf::Size size) {
    // Keeps both sides of frameSize_ positive, since filledRect divides by them, and skips the
    // layout when a frame has the same size as the last.
    if (size.width <= 0 || size.height <= 0 || size == frameSize_) return;
    frameSize_ = size;
    setNeedsLayout();
}

pf::Rect QVCameraPreviewView::filledRect() const {
    const pf::Rect b = bounds();
    // The larger ratio covers both sides. A 640x480 frame in a 300x600 view gives max(0.469, 1.25)
    // = 1.25, so an 800x600 rectangle starting at x = -250.
    const double scale = std::max(b.size.width / frameSize_.width, b.size.height / frameSize_.height);
    const double w = frameSize_.width * scale, h = frameSize_.height * scale;
    return pf::Rect::make(b.origin.x + (b.size.width - w) / 2, b.origin.y + (b.size.height - h) / 2, w, h);
}

pf::Point QVCameraPreviewView::captureDevicePointFromViewPoint(pf::Point point) const {
    const pf::Rect r = filledRect();
    // Before the view has a size there is nothing to divide by, so the centre of the frame stands
    // in.
    if (r.size.width <= 0 || r.size.height <= 0) return {0.5, 0.5};
    return {(point.x - r.origin.x) / r.size.width, (point.y - r.origin.y) / r.size.height};
}

pf::Point QVCameraPreviewView::viewPointFromCaptureDevicePoint(pf::Point point) const {
    const pf::Rect r = filledRect();
    return {r.origin.x + point.x * r.size.width, r.origin.y + point.y * r.size.height};
}

void QVCameraPreviewView::layoutSubviews() {
    pf::View::layoutSubviews();
    imageView_->setFrame(filledRect());
}

void QVCameraPreviewView::showCurrentFrame() {
    if (!session_ || !session_->running()) return;
    auto frame = session_->currentFrame();
    if (!frame) return;  // a camera between frames: the last picture stays
    setFrameSize(pf::Size{double(frame->cols), double(frame->rows)});
    auto image = pf::Image::withMat(*frame);
    if (!image) {
        MVLogError("Cannot show the camera frame: %s", image.error().description().c_str());
        return;
    }
    imageView_->setImage(*image);
    if (imageView_->frame() != filledRect()) setNeedsLayout();
}
