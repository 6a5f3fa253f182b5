#pragma once

#include <cstdint>
#include <memory>

#include "app/feature/behaviors/QVFeatureInteractionProvider.h"
#include "app/features/tone/dualmask/QVDualMaskFeatureProcessing.h"
#include "app/interaction/movement/QVObjectMovementDelegate.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/ClassDescription.h"

class MVView;
class QVObjectMovementBehavior;

// What the running one-finger drag controls.
enum : std::uint64_t { QVPanControlNone = 0, QVPanControlCenter = 1, QVPanControlSpread = 2 };

// Turns the canvas gestures into dual-mask changes while the widget is on: a drag that starts in
// the mask's centre field moves the centre, one that starts outside changes the spread, a pinch
// scales the diameter (not for Linear) and a rotation turns the angle. The gestures come from an
// object movement behaviour on the canvas (canvas navigation off while active). Each step starts
// from the delegate's current state, is kept inside the bounds (clamped, never refused) and goes
// to the delegate; a run of overlapping gestures is reported as one began/ended pair, so the
// screen can make it one undo step. Gesture events go on the bus. Main thread only.
class QVDualMaskInteractionBehavior : public pf::Object,
                                      public QVObjectMovementDelegate,
                                      public QVFeatureInteractionProvider {
    PF_CLASS(QVDualMaskInteractionBehavior, pf::Object)
public:
    // The canvas must be given (parameter assertion).
    static std::shared_ptr<QVDualMaskInteractionBehavior> make(const std::shared_ptr<MVView>& mvView);
    explicit QVDualMaskInteractionBehavior(std::shared_ptr<MVView> mvView);

    const std::shared_ptr<MVView>& mvView() const { return mvView_; }
    const std::shared_ptr<QVObjectMovementBehavior>& movementBehavior() const { return movementBehavior_; }
    std::shared_ptr<QVDualMaskInteractionDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVDualMaskInteractionDelegate>& delegate) { delegate_ = delegate; }

    const QVDualMaskStateBounds& stateBounds() const { return stateBounds_; }
    void setStateBounds(const QVDualMaskStateBounds& bounds) { stateBounds_ = bounds; }
    double spreadScaleFactor() const { return spreadScaleFactor_; }
    void setSpreadScaleFactor(double factor) { spreadScaleFactor_ = factor; }

    std::uint64_t panControl() const { return panControl_; }
    bool isPanning() const { return isPanning_; }
    bool isScaling() const { return isScaling_; }
    bool isRotating() const { return isRotating_; }
    bool isTransformationInProgress() const { return isPanning_ || isScaling_ || isRotating_; }

    // The delegate's answers; without a delegate, none and an all-zero state.
    std::optional<QVDualMaskType> maskType() const;
    QVDualMaskState maskState() const;

    // The centre field of the current mask, in content pixels.
    bool isLocationInCenterField(pf::Point location) const;
    float distanceFromCenterField(pf::Point location) const;
    bool isLocationOnRightOfCenter(pf::Point location) const;
    // The drag's length along the spread direction since it began.
    float panGestureDistanceAtLocation(pf::Point location) const;

    void objectTranslationBeganAtLocation(pf::Point location) override;
    void objectTranslated(pf::Point translation, pf::Point location) override;
    void objectTranslationEndedAtLocation(pf::Point location) override;
    void objectScalingBeganAtLocation(pf::Point location, double diameter) override;
    void objectScaled(double scale, pf::Point location) override;
    void objectScalingEndedAtLocation(pf::Point location) override;
    void objectRotationBeganAtLocation(pf::Point location, double diameter) override;
    void objectRotated(double angle, pf::Point location) override;
    void objectRotationEndedAtLocation(pf::Point location) override;

    std::shared_ptr<QVFeatureInteraction> interaction() const override;
    // Requires a delegate (assertion).
    void activateInteraction() override;
    // Cancels the running gestures; afterwards none may be running (assertion).
    void resignInteraction() override;

    static void describe(pf::ClassDescription<QVDualMaskInteractionBehavior>& d);

private:
    void setupMovementBehavior();
    void validateTranslationState() const;
    // Runs a change of the gesture flags, telling the delegate when a run begins or ends.
    template <class F>
    void changeGestures(F&& change);
    void interactionChangedState(const QVDualMaskState& state);

    std::shared_ptr<MVView> mvView_;
    std::shared_ptr<QVObjectMovementBehavior> movementBehavior_;
    std::weak_ptr<QVDualMaskInteractionDelegate> delegate_;
    QVDualMaskStateBounds stateBounds_;
    double spreadScaleFactor_ = 0;
    std::uint64_t panControl_ = QVPanControlNone;
    pf::Point panBeganLocation_{};
    double panBeganSpread_ = 0;
    bool panBeganOnRight_ = false;
    bool isPanning_ = false, isScaling_ = false, isRotating_ = false;
};
