#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/feature/screen/QVFeatureViewController.h"
#include "app/features/brushes/touch/QVAirbrushBehavior.h"
#include "app/features/retouch/QVReshapeMode.h"
#include "app/features/retouch/QVReshapeProcessor.h"
#include "app/features/retouch/QVReshapeUndoBehavior.h"
#include "app/interaction/movement/QVObjectMovementDelegate.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/Observation.h"

class MVAnimation;
class QVObjectMovementBehavior;

// The Reshape feature's screen ("QVReshapeFeatureModel"). Five tools warp the photo: a one-finger
// drag pushes it along the finger (refine, reshape) or sideways (push left) with canvas navigation
// kept, a pinch bloats or shrinks it about where the pinch began with navigation off, and a
// resting finger restores it through the airbrush's samples (timer samples with twice the finger
// size and half the pressure). The finger size is 0.63 inch of the device's screen in physical
// pixels, divided by the zoom.
//
// The "Freeze" category paints the feature mask, which the processor hands to the engine: the
// photo may move where the mask is 1, so at full strength everything may move, Wipe (the plain
// erasing brush) protects and Apply (the plain painting brush) frees again. The mask's tint shows
// the movable part: opacity 0.5 in Freeze, 0.25 with a tool selected, none otherwise, faded
// linearly over 0.2 s on the display link.
//
// Every gesture is one step of the reshape undo behaviour, which replaces the processor undo
// provider; the step is named after the tool of the mode it was recorded with, also when a change
// of tool cancelled the gesture. While a gesture runs the canvas is drawn by the processor's
// screen pass; the output is rendered once when it ends. While nothing can be undone the screen
// reports the passthrough state, so accepting then changes nothing. Main thread only.
class QVReshapeViewController : public QVFeatureViewController,
                                public QVReshapeUndoBehaviorDelegate,
                                public QVObjectMovementDelegate,
                                public QVAirbrushBehaviorDelegate {
    PF_CLASS(QVReshapeViewController, QVFeatureViewController)
public:
    static constexpr double kFingerSizeInches = 0.63;
    static constexpr double kMaskFadeDuration = 0.2;
    // Mask appearances: full (the Freeze category), dimmed (a tool selected), hidden.
    enum : std::uint64_t { kMaskAppearanceFull = 0, kMaskAppearanceDimmed = 1, kMaskAppearanceHidden = 2 };

    explicit QVReshapeViewController(std::shared_ptr<QVSession> session,
                                     std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    std::filesystem::path modelPlistPath() const override;
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    std::shared_ptr<QVReshapeProcessor> featureProcessor() const;
    std::shared_ptr<QVReshapeProcessor> reshapeProcessor() override { return featureProcessor(); }

    void viewDidLoad() override;
    bool isMaskEnabled() const override { return true; }
    bool imageProcessorAtPassthroughState() const override;
    std::uint64_t wipeBrushMode() const override { return 3; }
    std::uint64_t applyBrushMode() const override { return 1; }
    // The freeze mask holds what is frozen: nothing until the user applies it.
    float initialMaskValue() const override { return 0; }
    void mvViewDrawOverlayAboveContentWithTransform(MVView& view, const pf::AffineTransform& transform) override;

    const std::shared_ptr<QVReshapeUndoBehavior>& reshapeUndoBehavior() const { return reshapeUndoBehavior_; }
    const std::shared_ptr<QVObjectMovementBehavior>& reshapeBehavior() const { return reshapeBehavior_; }
    const std::shared_ptr<QVObjectMovementBehavior>& bloatBehavior() const { return bloatBehavior_; }
    const std::shared_ptr<QVAirbrushBehavior>& restoreBehavior() const { return restoreBehavior_; }
    pf::Point bloatCenter() const { return bloatCenter_; }
    std::uint64_t maskAppearance() const { return maskAppearance_; }
    const std::shared_ptr<MVAnimation>& maskAnimation() const { return maskAnimation_; }

    // The selected item's mode when it is a tool.
    std::optional<QVReshapeMode> selectedMode() const;
    bool isRefineSelected() const { return isModeSelected(QVReshapeModeRefine); }
    bool isReshapeSelected() const { return isModeSelected(QVReshapeModeReshape); }
    bool isBloatSelected() const { return isModeSelected(QVReshapeModeBloat); }
    bool isPushLeftSelected() const { return isModeSelected(QVReshapeModePushLeft); }
    bool isRestoreSelected() const { return isModeSelected(QVReshapeModeRestore); }
    // Content pixels.
    double fingerSizeForCurrentMVViewState() const;
    // The tool item whose value is the mode; empty when the model has none.
    QVFeatureItemPtr itemForMode(const QVReshapeMode& mode) const;

    // Each applies the operation to the processor, then records it.
    void refineWithCenter(pf::Point center, pf::Point direction);
    void reshapeWithCenter(pf::Point center, pf::Point direction);
    void bloatWithCenter(pf::Point center, double scale);
    void pushLeftWithCenter(pf::Point center, pf::Point direction);
    void reconstructWithCenter(pf::Point center);

    // Tool items.
    void refineSelected();
    void reshapeSelected();
    void pushLeftSelected();
    void bloatSelected();
    void restoreSelected();
    void refineDeselected();
    void reshapeDeselected();
    void pushLeftDeselected();
    void bloatDeselected();
    void restoreDeselected();
    // The Freeze category's items go to the framework's mask items.
    void freezeItemSelected(const QVFeatureItemPtr& item);

    // Mask appearance.
    void updateMaskAppearance();
    void setMaskAppearance(std::uint64_t appearance) { setMaskAppearance(appearance, false); }
    void setMaskAppearance(std::uint64_t appearance, bool animated);
    // The target opacity of an appearance: 1, 0.5 or 0 times the default mask opacity.
    double maskOpacityForAppearance(std::uint64_t appearance) const;

    // QVUndoProviderDelegate: custom steps are the framework's.
    bool handlesCustomSteps() const override { return true; }
    void playCustomStep(const std::shared_ptr<QVPlaybackStep>& step) override {
        QVFeatureViewController::playCustomStep(step);
    }

    // QVObjectMovementDelegate.
    void objectTranslationBeganAtLocation(pf::Point location) override;
    void objectTranslated(pf::Point translation, pf::Point location) override;
    void objectTranslationEndedAtLocation(pf::Point location) override;
    void objectScalingBeganAtLocation(pf::Point location, double diameter) override;
    void objectScaled(double scale, pf::Point location) override;
    void objectScalingEndedAtLocation(pf::Point location) override;

    // QVAirbrushBehaviorDelegate.
    void airbrushBeganAtLocation(QVAirbrushBehavior& behavior, pf::Point location) override;
    void airbrushTouchAtLocation(QVAirbrushBehavior& behavior, pf::Point location, unsigned type) override;
    void airbrushEnded(QVAirbrushBehavior& behavior, bool cancelled) override;

    static void describe(pf::ClassDescription<QVReshapeViewController>& d);

protected:
    void itemSelected(const QVFeatureItemPtr& item) override;
    void itemDeselected(const QVFeatureItemPtr& item) override;
    void categorySelected(const QVFeatureItemCollectionPtr& category) override;
    void categoryDeselected(const QVFeatureItemCollectionPtr& category) override;

private:
    bool isModeSelected(std::uint64_t mode) const;
    void beginGesture();
    void endGesture();
    void activateBehavior(const std::shared_ptr<QVFeatureInteractionProvider>& behavior);
    void applyMaskOpacity(double opacity);
    void announcePassthroughStateIfChanged();

    std::shared_ptr<QVReshapeUndoBehavior> reshapeUndoBehavior_;
    std::shared_ptr<QVObjectMovementBehavior> reshapeBehavior_;
    std::shared_ptr<QVObjectMovementBehavior> bloatBehavior_;
    std::shared_ptr<QVAirbrushBehavior> restoreBehavior_;
    pf::Point bloatCenter_;
    std::uint64_t maskAppearance_ = kMaskAppearanceFull;
    std::shared_ptr<MVAnimation> maskAnimation_;
    // The mode of the gesture under way, which names its step.
    std::optional<QVReshapeMode> gestureMode_;
    bool announcedPassthrough_ = true;
    pf::Observation canUndoObservation_;
};
