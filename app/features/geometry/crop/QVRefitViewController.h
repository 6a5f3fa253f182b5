#pragma once

#include <memory>

#include "app/features/geometry/crop/QVCropBaseViewController.h"
#include "platform/runtime/ClassDescription.h"

class MVAnimation;
class QVCropAndRefitProcessor;

// The Refit feature's screen ("QVRefitFeatureModel"): two sliders narrow the picture by whole
// columns ("horizontal") and rows ("vertical") over a QVCropAndRefitProcessor; "freeze" and
// "unfreeze" paint the freeze mask that steers which lines go; "crop" crops inside the refitted
// picture. While the mask is painted the picture is shown un-refitted with the mask tinted over it:
// every switch between painting and refitting animates the refit values over 0.25 s, and the
// overlay fades in or out over the same time, both on the canvas display link.
//
// The canvas cannot be navigated here; the transparent margins show over a checkerboard. Accept
// crops the recomposed picture (to the crop rectangle, or to the recomposed rectangle when the
// crop widget is hidden). Main thread only.
class QVRefitViewController : public QVCropBaseViewController {
    PF_CLASS(QVRefitViewController, QVCropBaseViewController)
public:
    static constexpr double kRefitAnimationDuration = 0.25;
    static constexpr double kRefitBrushStrength = 0.6;
    // The mask behaviour's plain painting and plain erasing brushes.
    static constexpr std::uint64_t kUnfreezeBrushMode = 1;
    static constexpr std::uint64_t kFreezeBrushMode = 3;

    explicit QVRefitViewController(std::shared_ptr<QVSession> session,
                                   std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);
    ~QVRefitViewController() override;

    std::filesystem::path modelPlistPath() const override;
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    std::shared_ptr<QVCropAndRefitProcessor> refitProcessor() const;
    bool isMaskEnabled() const override { return true; }
    bool displaysTransparentContent() const override { return true; }

    void viewDidLoad() override;
    void setupOverlays();
    void setupMaskBehavior();

    // The values the screen returns to after mask painting.
    double rowsToDecimate() const { return rowsToDecimate_; }
    double colsToDecimate() const { return colsToDecimate_; }
    const std::shared_ptr<MVAnimation>& refitAnimation() const { return refitAnimation_; }
    const std::shared_ptr<MVAnimation>& maskAnimation() const { return maskAnimation_; }
    bool isRefitAnimationRunning() const;
    bool maskVisible() const { return maskVisible_; }

    // Item handlers (found by key through the framework's dispatch).
    void cropSelected();
    void cropDeselected();
    void horizontalSelected();
    void verticalSelected();
    void horizontalDeselected();
    void verticalDeselected();
    void valueChangeBegan();
    void valueChangeEnded();
    void freezeSelected();
    void unfreezeSelected();
    void freezeDeselected();

    void showCropWidgetAnimated(bool animated);
    void hideCropWidgetAnimated(bool animated);
    void showMask() { setMaskVisible(true, true); }
    void hideMask() { setMaskVisible(false, true); }
    void setMaskVisible(bool visible) { setMaskVisible(visible, false); }
    void setMaskVisible(bool visible, bool animated);
    void animateRefitToRows(double rows, double columns);

    void mvViewDrawOverlayAboveContentWithTransform(MVView& view, const pf::AffineTransform& transform) override;
    // While the refit values animate, each frame is drawn straight to the screen; the animation's
    // last frame renders the working texture once.
    bool mvViewDrawProcessedContent(MVView& view, const std::shared_ptr<MVTexture>& texture,
                                    const cv::Rect2d& visibleContentRect) override;
    bool refitAnimationDrawsScreen() const { return refitAnimationDrawsScreen_; }

    static void describe(pf::ClassDescription<QVRefitViewController>& d);

private:
    void startMaskPainting(std::uint64_t brushMode);
    // Ends drawing the animation's frames to the screen: the working texture is rendered again.
    void finishRefitAnimationScreenDrawing();

    double rowsToDecimate_ = 0;
    double colsToDecimate_ = 0;
    std::shared_ptr<MVAnimation> refitAnimation_;
    std::shared_ptr<MVAnimation> maskAnimation_;
    bool maskVisible_ = false;
    bool refitAnimationDrawsScreen_ = false;
};
