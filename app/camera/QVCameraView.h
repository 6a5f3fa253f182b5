#pragma once

#include <memory>

#include "app/camera/QVCameraZoomLayer.h"
#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/views/View.h"

namespace pf {
class PanGestureRecognizer;
}
class QVCameraView;
class QVTransparentView;

class QVCameraViewDelegate {
public:
    virtual ~QVCameraViewDelegate() = default;
    // A slider value from a drag, not clamped.
    virtual void cameraViewDidChangeZoomTo(QVCameraView& view, double value) = 0;
};

// The transparent overlay above the camera preview that carries the zoom slider. A drag on the
// slider reports slider values to the delegate, which turns them into a zoom and sets the value
// back; touches anywhere else pass through to the preview. The slider turns with the icon
// rotation and sits at the edge of the widget view that rotation points to. Main thread only.
class QVCameraView : public pf::View, public pf::GestureRecognizerDelegate {
public:
    explicit QVCameraView(const pf::Rect& frame) : pf::View(frame) {}
    static std::shared_ptr<QVCameraView> make(const pf::Rect& frame = pf::Rect::zero());

    std::shared_ptr<QVCameraViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVCameraViewDelegate>& delegate) { delegate_ = delegate; }

    // Laid out by the camera screen; its layer holds the zoom layer.
    const std::shared_ptr<QVTransparentView>& widgetView() const { return widgetView_; }
    const std::shared_ptr<QVCameraZoomLayer>& zoomLayer() const { return zoomLayer_; }
    const std::shared_ptr<pf::PanGestureRecognizer>& panGestureRecognizer() const { return panGestureRecognizer_; }

    // Shows the slider and enables the drag, or hides and disables both (without a fade).
    bool zoomEnabled() const { return zoomEnabled_; }
    void setZoomEnabled(bool enabled);
    // Stored as given; the slider shows it clamped to [0, 1].
    double zoomSliderValue() const { return zoomSliderValue_; }
    void setZoomSliderValue(double value);
    double iconCorrectionAngle() const { return iconCorrectionAngle_; }
    void setIconCorrectionAngle(double angle);
    // The icon angle plus a half turn on pad screens, which hold the slider on the other side.
    double zoomLayerCorrectionAngle() const;

    void layoutSubviews() override;
    bool pointInside(pf::Point point, pf::Event* event) const override;
    bool gestureRecognizerShouldBegin(pf::GestureRecognizer& recognizer) override;

private:
    void setup();
    void layoutZoomLayer();
    bool zoomLayerContainsViewPoint(pf::Point point) const;
    void cameraViewPanned(pf::GestureRecognizer& recognizer);

    std::weak_ptr<QVCameraViewDelegate> delegate_;
    std::shared_ptr<QVTransparentView> widgetView_;
    std::shared_ptr<QVCameraZoomLayer> zoomLayer_;
    std::shared_ptr<pf::PanGestureRecognizer> panGestureRecognizer_;
    bool zoomEnabled_ = true;
    double zoomSliderValue_ = 0;
    double iconCorrectionAngle_ = 0;
};
