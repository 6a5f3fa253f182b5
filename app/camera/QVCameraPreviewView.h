#pragma once

#include <memory>

#include "platform/ui/views/View.h"

namespace pf {
class CaptureSession;
class DisplayLink;
class ImageView;
}  // namespace pf

// The live picture of a capture session: while the session runs, each display frame shows its
// camera's newest frame, filling the view and cropped, never letterboxed. Points convert between
// the view and the camera's point-of-interest space ((0, 0) the frame's top-left corner, (1, 1)
// its bottom-right) by that same aspect-fill geometry. Main thread only.
class QVCameraPreviewView : public pf::View {
public:
    explicit QVCameraPreviewView(const pf::Rect& frame) : pf::View(frame) {}
    ~QVCameraPreviewView() override;
    static std::shared_ptr<QVCameraPreviewView> make(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::CaptureSession>& session() const { return session_; }
    void setSession(std::shared_ptr<pf::CaptureSession> session);
    // The orientation of the video (1 to 4) that still requests are made with.
    std::int64_t videoOrientation() const { return videoOrientation_; }
    void setVideoOrientation(std::int64_t orientation) { videoOrientation_ = orientation; }

    // The size of the frames shown (the last one, or the camera's frame size before any).
    pf::Size frameSize() const { return frameSize_; }
    void setFrameSize(pf::Size size);

    pf::Point captureDevicePointFromViewPoint(pf::Point point) const;
    pf::Point viewPointFromCaptureDevicePoint(pf::Point point) const;

    // Shows the session's current frame now (the display link calls it every frame).
    void showCurrentFrame();
    const std::shared_ptr<pf::ImageView>& imageView() const { return imageView_; }

    void layoutSubviews() override;

private:
    void setup();
    // The displayed frame's rectangle in the view.
    pf::Rect filledRect() const;

    std::shared_ptr<pf::CaptureSession> session_;
    std::int64_t videoOrientation_ = 1;
    pf::Size frameSize_{640, 480};
    std::shared_ptr<pf::ImageView> imageView_;
    std::shared_ptr<pf::DisplayLink> displayLink_;
};
