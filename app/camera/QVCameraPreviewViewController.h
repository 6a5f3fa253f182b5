#pragma once

#include <cstdint>
#include <memory>

#include "app/feature/collections/QVCategory.h"
#include "platform/graphics/Point.h"
#include "platform/ui/controllers/ViewController.h"

namespace pf {
class CaptureSession;
class GestureRecognizer;
class PinchGestureRecognizer;
class TapGestureRecognizer;
}  // namespace pf
class QVAppLifecycleEvent;
class QVCameraFocusView;
class QVCameraPreviewView;
class QVCameraPreviewViewController;

class QVCameraPreviewViewControllerDelegate {
public:
    virtual ~QVCameraPreviewViewControllerDelegate() = default;
    // A tap, as a point of the camera's point-of-interest space.
    virtual void cameraPreviewViewControllerDidSelectPOI(QVCameraPreviewViewController& controller, pf::Point point) = 0;
    // A pinch step: the scale change since the previous step.
    virtual void cameraPreviewViewControllerDidChangeZoomBy(QVCameraPreviewViewController& controller,
                                                            double scale) = 0;
};

// The camera screen's live picture and what is drawn over it: the focus marker of a tap focus or
// of the return to continuous focus, the shutter flash, a tap that asks the delegate to focus and
// a pinch that asks it to zoom. The picture hides while the application is in the background.
// Main thread only.
class QVCameraPreviewViewController : public pf::ViewController {
public:
    // No icon, the tap-focus icon, the continuous-focus icon.
    enum FocusIconMode : std::uint64_t { FocusIconNone = 0, FocusIconTap = 1, FocusIconContinuous = 2 };
    static constexpr double FocusViewSide = 66;

    QVCameraPreviewViewController() = default;
    ~QVCameraPreviewViewController() override;
    static std::shared_ptr<QVCameraPreviewViewController> make() {
        return std::make_shared<QVCameraPreviewViewController>();
    }

    std::shared_ptr<QVCameraPreviewViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVCameraPreviewViewControllerDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<pf::CaptureSession>& session() const { return session_; }
    void setSession(std::shared_ptr<pf::CaptureSession> session);
    std::int64_t videoOrientation() const { return videoOrientation_; }
    void setVideoOrientation(std::int64_t orientation);
    bool zoomEnabled() const { return zoomEnabled_; }
    void setZoomEnabled(bool enabled);
    QVCategory category() const { return category_; }
    void setCategory(QVCategory category) { category_ = category; }

    const std::shared_ptr<QVCameraPreviewView>& previewView() const { return previewView_; }
    const std::shared_ptr<QVCameraFocusView>& focusView() const { return focusView_; }
    const std::shared_ptr<pf::TapGestureRecognizer>& tapGestureRecognizer() const { return tapGestureRecognizer_; }
    const std::shared_ptr<pf::PinchGestureRecognizer>& pinchGestureRecognizer() const { return pinchGestureRecognizer_; }
    std::uint64_t focusIconMode() const { return focusIconMode_; }

    // Device points.
    void showFocusIconAt(pf::Point point);
    void showIndefiniteFocusIconAt(pf::Point point);
    // Settles a tap-focus icon into the category colour and fades it; nothing in other modes.
    void hideFocusIcon();
    void animateImageCapture();

    void viewDidLoad() override;
    void handleLifecycleEvent(const std::shared_ptr<QVAppLifecycleEvent>& event);

private:
    void buildPreviewView();
    void buildFocusView();
    void buildGestureRecognizers();
    void observeLifecycleEvents();
    void didTap(pf::GestureRecognizer& recognizer);
    void didPinch(pf::GestureRecognizer& recognizer);

    std::weak_ptr<QVCameraPreviewViewControllerDelegate> delegate_;
    std::shared_ptr<pf::CaptureSession> session_;
    std::int64_t videoOrientation_ = 1;
    bool zoomEnabled_ = true;
    QVCategory category_{QVCategoryMain};
    std::shared_ptr<QVCameraPreviewView> previewView_;
    std::shared_ptr<QVCameraFocusView> focusView_;
    std::shared_ptr<pf::TapGestureRecognizer> tapGestureRecognizer_;
    std::shared_ptr<pf::PinchGestureRecognizer> pinchGestureRecognizer_;
    std::uint64_t focusIconMode_ = FocusIconNone;
};
