#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/feature/behaviors/QVLongPressGestureBehavior.h"
#include "app/feature/behaviors/QVTapGestureBehavior.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/features/retouch/QVCircularPatchOverlayView.h"
#include "app/features/retouch/QVCircularPatchProcessor.h"
#include "app/interaction/movement/QVObjectMovementDelegate.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Observation.h"

class MVAnimation;
class QVObjectMovementBehavior;

// The widget's state; the overlay state of the same number.
enum QVHealWidgetState : std::uint64_t {
    QVHealWidgetStateActive = 0,    // full opacity; takes one- and two-finger gestures, no canvas navigation
    QVHealWidgetStateInactive = 1,  // dimmed; the canvas navigates
    QVHealWidgetStateHidden = 2,
};

// The Heal screen: a tap in the Tools category places a circular patch whose target is the tapped
// point and whose source is the best of 25 candidates around it; in Patch mode the source slides
// out of the target over 0.2 s. While the widget is active one finger drags the nearer centre (in
// Heal mode always the target), two fingers turn the source or pinch the radius, and a long press
// hides the target circle to show the result under it. Flip mirrors the source, Feathering and
// Fuse tune the blend, Trash removes the patch and Flatten bakes it into the photo so that the next
// tap places a new one.
//
// Placement, each widget gesture, flip and trash are one undo transaction each of the processor's
// input model. A new patch's nested transactions close in the completion of its appearance
// animation; the state bar takes no touches until then.
//
// Canvas redraws are only requested (done at the next frame), never run synchronously: a history
// step sets the input model key by key, the mode before the centres, and the overlay may only be
// placed once both centres are set. The draw also skips the overlay while a centre is unset.
//
// Main thread only.
class QVHealViewController : public QVFeatureViewController,
                             public QVTapGestureDelegate,
                             public QVLongPressGestureDelegate,
                             public QVObjectMovementDelegate {
    PF_CLASS(QVHealViewController, QVFeatureViewController)
public:
    static constexpr std::size_t kWidgetContainer = 1;
    static constexpr std::uint64_t kNumberOfSourceCandidates = 25;
    static constexpr double kInitialRadiusPoints = 44;
    static constexpr double kMinimalRadiusPoints = 10;
    static constexpr double kAppearanceDuration = 0.2;
    static constexpr double kLongPressDuration = 0.2;

    explicit QVHealViewController(std::shared_ptr<QVSession> session,
                                  std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    std::filesystem::path modelPlistPath() const override;
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    QVCircularPatchProcessor* patchProcessor() const;

    const std::shared_ptr<QVCircularPatchOverlayView>& overlayWidget() const { return overlayWidget_; }
    const std::shared_ptr<QVObjectMovementBehavior>& movementBehavior() const { return movementBehavior_; }
    const std::shared_ptr<QVTapGestureBehavior>& tapBehavior() const { return tapBehavior_; }
    const std::shared_ptr<QVLongPressGestureBehavior>& longPressBehavior() const { return longPressBehavior_; }
    QVCircularPatchMode lastSelectedCircularPatchMode() const { return lastSelectedCircularPatchMode_; }
    QVHealWidgetState widgetState() const { return widgetState_; }
    bool translatingTarget() const { return translatingTarget_; }
    bool shouldHideWidgetTarget() const { return shouldHideWidgetTarget_; }
    bool isModeSelectedWithTap() const { return isModeSelectedWithTap_; }
    bool isAppearanceAnimating() const { return widgetAnimation_ != nullptr; }
    // Observable; follow the processor's mode.
    bool hasWidgetForCurrentPatchMode() const { return hasWidgetForCurrentPatchMode_; }
    bool hasWidgetForCurrentPatchModeWithPatch() const { return hasWidgetForCurrentPatchModeWithPatch_; }
    QVCircularPatchOverlayModel overlayModel() const;

    // Screen hooks.
    std::shared_ptr<QVFeatureInteraction> defaultInteraction() const override;
    bool imageProcessorAtPassthroughState() const override;
    // Flatten and Trash hide the widget first.
    void stateBarViewItemPressed(QVStateBarView& stateBar, std::uint64_t item) override;
    void flattenWithWidget();
    void trashPressed() override;
    void mvViewDrawOverlayAboveContentWithTransform(MVView& view, const pf::AffineTransform& transform) override;

    // Delegates. A tap must carry exactly one location (assertion "Only detect a single tap").
    void tapBehavior(QVTapGestureBehavior& behavior, const std::vector<pf::Point>& locations) override;
    void longPressDetectedAtLocation(pf::Point location) override;
    void longPressEndedAtLocation(pf::Point location) override;
    void objectTranslationBeganAtLocation(pf::Point location) override;
    void objectTranslationEndedAtLocation(pf::Point location) override;
    void objectTranslated(pf::Point translation, pf::Point location) override;
    void objectRotationBeganAtLocation(pf::Point location, double diameter) override;
    void objectRotationEndedAtLocation(pf::Point location) override;
    void objectRotated(double angle, pf::Point location) override;
    void objectScalingBeganAtLocation(pf::Point location, double diameter) override;
    void objectScalingEndedAtLocation(pf::Point location) override;
    void objectScaled(double scale, pf::Point location) override;

    // Item handlers, found by the item keys.
    void modesItemSelected(const QVFeatureItemPtr& item);
    void modesDeselected();
    void widgetSelected();
    void widgetDeselected();
    void flipSelected();
    void featheringValueChangeBegan() { setShouldHideWidgetTarget(true); }
    void featheringValueChangeEnded() { setShouldHideWidgetTarget(false); }
    void fuseValueChangeBegan() { setShouldHideWidgetTarget(true); }
    void fuseValueChangeEnded() { setShouldHideWidgetTarget(false); }

    // The steps, public for the tests.
    void circularPatchSelectedWithMode(QVCircularPatchMode mode);
    void bootstrapWidget();
    void createPatchForTapWithLocation(pf::Point location);
    void initializePlacementWithCenter(pf::Point center);
    double initializeRadius() const;
    void setBestSourceCenterForCenter(pf::Point center);
    void animateWidgetAppearance();
    void animateWidgetAppearanceWithCompletion(std::function<void()> completion);
    void setShouldHideWidgetTarget(bool hide);
    void updateCenter(bool target, pf::Point translation);
    void updateRadiusForScale(double scale);
    // Half the larger side of the feature texture.
    double maxRadius() const;
    void setWidgetState(QVHealWidgetState state, bool animated, std::function<void()> completion = nullptr);
    static QVCircularPatchOverlayState widgetStateToOverlayState(QVHealWidgetState state);
    bool isTargetCloserThanSourceToLocation(pf::Point location) const;
    pf::Point positionInContent(pf::Point point) const;
    pf::Rect boundingRect() const;
    bool isWidgetToolbarVisible() const;
    void updateWidgetVisibilityStateIfNeeded();
    void applyTrash();
    void applyFlatten();
    void deselectWidgetAndHideOverlayButtons();
    std::optional<std::string> playbackFeatureDescription() const;
    std::optional<std::string> playbackTransformDescription() const;
    static std::string trashUndoDescription();
    QVFeatureItemPtr itemForCircularPatchMode(QVCircularPatchMode mode) const;
    void setModesRepresentativeItem(const QVFeatureItemPtr& item);

    static void describe(pf::ClassDescription<QVHealViewController>& d);

protected:
    void viewDidCreateFeatureViews() override;
    void setupImageProcessorObservers() override;
    void categorySelected(const QVFeatureItemCollectionPtr& category) override;

private:
    void setup();
    void setupOverlayWidget();
    void setupMovementBehavior();
    void setupTapBehavior();
    void setupLongPressBehavior();
    void geometryChanged();
    void modeChanged();
    void gestureBeganWithEvent(std::uint64_t gesture);
    void gestureEndedWithEvent(std::uint64_t gesture);
    void updateHasWidgetFlags();
    void setWidgetStateValue(QVHealWidgetState state);
    void beginUndoTransaction(const std::optional<std::string>& description);
    void endUndoTransaction(const std::optional<std::string>& description);
    void redraw();
    void redrawContent();
    template <class T = QVHealViewController>
    std::weak_ptr<T> weakSelf() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

    std::shared_ptr<QVCircularPatchOverlayView> overlayWidget_;
    std::shared_ptr<QVObjectMovementBehavior> movementBehavior_;
    std::shared_ptr<QVTapGestureBehavior> tapBehavior_;
    std::shared_ptr<QVLongPressGestureBehavior> longPressBehavior_;
    std::shared_ptr<MVAnimation> widgetAnimation_;
    QVCircularPatchMode lastSelectedCircularPatchMode_{QVCircularPatchModePatch};
    QVHealWidgetState widgetState_ = QVHealWidgetStateHidden;
    bool translatingTarget_ = false;
    bool shouldHideWidgetTarget_ = false;
    bool isModeSelectedWithTap_ = false;
    bool hasWidgetForCurrentPatchMode_ = false;
    bool hasWidgetForCurrentPatchModeWithPatch_ = false;
    std::vector<pf::Observation> processorObservations_;
};
