#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "MVKit/MVRect.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/interaction/movement/QVObjectMovementDelegate.h"
#include "platform/runtime/Observation.h"

class MVAnimation;
class MVTexture;
class QVCropDarkOverlayProcessor;
class QVCropDrawer;
class QVCropProcessor;
class QVObjectMovementBehavior;
namespace pf {
class ImageView;
}

// Visibility of the grid and of the handles; both share values and opacities.
enum QVCropOverlayState : std::uint64_t {
    QVCropOverlayStateShown = 0,   // opacity 1
    QVCropOverlayStateFaded = 1,   // opacity 0.25
    QVCropOverlayStateHidden = 2,  // opacity 0
};
using QVCropGridState = QVCropOverlayState;
using QVCropHandlesState = QVCropOverlayState;

// The part of the crop rectangle a drag moves, from where it starts.
enum QVCropSelection : std::uint64_t {
    QVCropSelectionNone = 0,
    QVCropSelectionCenter = 1,
    QVCropSelectionTop = 2,
    QVCropSelectionLeft = 3,
    QVCropSelectionRight = 4,
    QVCropSelectionBottom = 5,
    QVCropSelectionTopLeft = 6,
    QVCropSelectionTopRight = 7,
    QVCropSelectionBottomLeft = 8,
    QVCropSelectionBottomRight = 9,
};

// The base of the crop-type screens (Crop, Skew): a feature screen over a QVCropProcessor that
// shows the crop rectangle on the canvas (the grid and corner handles of a QVCropDrawer, the
// picture outside it darkened by a QVCropDarkOverlayProcessor), lets one- and two-finger drags and
// pinches move its edges, corners or the whole of it (through a QVObjectMovementBehavior, in
// content pixels), fades the three overlays, and crops on accept.
//
// Each finished drag or pinch is one step of the in-feature history. Fades run on MVAnimation, the
// canvas display link on the shared clock: 0.2 s, after a 1 s delay when asked.
//
// Accepting keeps a snapshot of the canvas over it while the processor runs its full-resolution
// pass; a pass that cannot make its textures leaves the screen open with a message.
//
// Main thread only.
class QVCropBaseViewController : public QVFeatureViewController, public QVObjectMovementDelegate {
    PF_CLASS(QVCropBaseViewController, QVFeatureViewController)
public:
    static constexpr double kFadeDuration = 0.2;
    static constexpr double kFadeDelay = 1.0;
    static constexpr double kDarkOverlayOpacity = 0.5;

    // No navigation state is carried into a crop screen.
    explicit QVCropBaseViewController(std::shared_ptr<QVSession> session,
                                      std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);
    ~QVCropBaseViewController() override;

    std::shared_ptr<QVCropProcessor> featureProcessor() const;
    const std::shared_ptr<QVCropDrawer>& cropDrawer() const { return cropDrawer_; }
    const std::shared_ptr<QVCropDarkOverlayProcessor>& darkOverlayProcessor() const { return darkOverlayProcessor_; }
    // Made on first use.
    const std::shared_ptr<QVObjectMovementBehavior>& cropBehavior();

    void viewDidLoad() override;

    // ---- Overlay states ----
    QVCropGridState gridState() const { return gridState_; }
    void setGridState(QVCropGridState state) { setGridState(state, false, false); }
    void setGridState(QVCropGridState state, bool animated, bool delay);
    QVCropHandlesState handlesState() const { return handlesState_; }
    void setHandlesState(QVCropHandlesState state) { setHandlesState(state, false, false); }
    void setHandlesState(QVCropHandlesState state, bool animated, bool delay);
    bool cropOnAccept() const { return cropOnAccept_; }
    void setCropOnAccept(bool crop) { setCropOnAccept(crop, false, false); }
    void setCropOnAccept(bool crop, bool animated, bool delay);
    bool fullScreenGrid() const { return fullScreenGrid_; }
    void setFullScreenGrid(bool fullScreen);
    static double opacityForState(QVCropOverlayState state);
    // A grid's cell count for a length in points: about one cell per 33 points, odd, 3 to 9.
    static std::uint64_t gridDensityForLength(double points);
    // The darkening's current opacity (0 without a displayed texture).
    double darkOverlayOpacity() const;

    const std::shared_ptr<MVAnimation>& gridAnimation() const { return gridAnimation_; }
    const std::shared_ptr<MVAnimation>& handlesAnimation() const { return handlesAnimation_; }
    const std::shared_ptr<MVAnimation>& previewAnimation() const { return previewAnimation_; }

    // ---- Gestures ----
    QVCropSelection currentSelection() const { return currentSelection_; }
    bool duringScale() const { return duringScale_; }
    // Which part of the rectangle a drag starting at the point moves, within the visible rectangle.
    static QVCropSelection selectionForPoint(pf::Point point, const pf::Rect& cropRect, const pf::Rect& visibleRect);
    QVCropSelection selectionForPoint(pf::Point point, const pf::Rect& cropRect) const;
    // A locked-ratio pinch: the centre kept on the picture, the size limited to it, then the
    // processor's checked setter (which refuses what would break the lock or the bounds).
    void fixedRatioUpdateWithRect(const pf::Rect& rect);
    void updateBehaviorForHandlesState();

    // QVObjectMovementDelegate.
    void objectTranslationBeganAtLocation(pf::Point location) override;
    void objectTranslated(pf::Point translation, pf::Point location) override;
    void objectTranslationEndedAtLocation(pf::Point location) override;
    void objectScalingBeganAtLocation(pf::Point location, double diameter) override;
    void objectScaled(double scale, pf::Point location) override;
    void objectScalingEndedAtLocation(pf::Point location) override;

    // ---- Drawing ----
    bool mvViewDrawProcessedContent(MVView& view, const std::shared_ptr<MVTexture>& texture,
                                    const cv::Rect2d& visibleContentRect) override;
    void mvViewDrawOverlayAboveContentWithTransform(MVView& view, const pf::AffineTransform& transform) override;
    // The whole working picture with a full-screen grid, else the crop rectangle.
    MVRect rectForGridOverlay() const;

    // ---- Accept ----
    void acceptChangesWithEditedTexture(const std::shared_ptr<MVTexture>& texture) override;
    // Free ratio, reset, then every edge to the picture's bound: nothing is cropped.
    void expandCropRectangleToLimits();
    void addUncroppedSnapshotAboveMVView();
    const std::shared_ptr<pf::ImageView>& uncroppedSnapshotView() const { return snapshotView_; }
    // The message of the last accept that failed; empty otherwise.
    const std::string& lastAcceptError() const { return lastAcceptError_; }

    static void describe(pf::ClassDescription<QVCropBaseViewController>&) {}

protected:
    void setupImageProcessorObservers() override;
    void replaceFeatureTextureWith(const std::shared_ptr<MVTexture>& texture);
    // The full-resolution pass of the processor; an error leaves the editing state.
    virtual pf::Status renderFinalCrop();
    void redraw();

private:
    // The shared course of the three fades.
    void fadeOpacity(std::shared_ptr<MVAnimation>& animation, double target, bool animated, bool delay,
                     std::function<double()> current, std::function<void(double)> apply);
    void beginCropGesture();
    void endCropGesture();
    void setDarkOverlayOpacity(double opacity);

    std::shared_ptr<QVCropDrawer> cropDrawer_;
    std::shared_ptr<QVCropDarkOverlayProcessor> darkOverlayProcessor_;
    std::shared_ptr<QVObjectMovementBehavior> cropBehavior_;
    std::shared_ptr<MVTexture> displayedTexture_;
    std::shared_ptr<pf::ImageView> snapshotView_;
    QVCropGridState gridState_ = QVCropOverlayStateShown;
    QVCropHandlesState handlesState_ = QVCropOverlayStateShown;
    bool cropOnAccept_ = false;
    bool fullScreenGrid_ = false;
    // The darkening's opacity, kept across new dark overlay processors.
    double darkOpacity_ = 0;
    QVCropSelection currentSelection_ = QVCropSelectionNone;
    bool duringScale_ = false;
    bool translating_ = false;
    // Open undo transactions of gestures (a drag and a pinch may overlap).
    int openGestureTransactions_ = 0;
    std::shared_ptr<MVAnimation> gridAnimation_;
    std::shared_ptr<MVAnimation> handlesAnimation_;
    std::shared_ptr<MVAnimation> previewAnimation_;
    pf::Observation outputTextureObservation_;
    std::string lastAcceptError_;
};
