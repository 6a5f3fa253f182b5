#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/feature/behaviors/QVTapGestureBehavior.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/features/tone/dualmask/QVDualMaskFeatureProcessing.h"
#include "app/features/tone/dualmask/QVDualMaskInteractionBehavior.h"
#include "app/features/tone/dualmask/QVDualMaskWidgetBehavior.h"
#include "platform/graphics/Color.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Observation.h"

// The screen shared by the target, duo and tilt-shift features: a feature screen whose processor
// confines its effect to a dual mask. It adds three things over the canvas: the widget that draws
// the mask (QVDualMaskWidgetBehavior, in container 1, redrawn on every overlay pass), the gesture
// behaviour that turns pan, pinch and rotation into mask changes while the widget is on, and a
// one-finger tap that places the mask while it is off. It is the widget's state provider and the
// gestures' delegate, reading and writing the mask through the processor in content pixels.
//
// Every mask edit is one undo step: a whole run of overlapping gestures ("Change: %@" with the
// mask type's item title), a tap that places the mask, and Trash ("Delete %@"), which resets the
// whole input model. Trash always ends in the same state whatever order the reset visits the keys
// in: mask type None, every other value at its default, then the subclass's mask-type rules
// re-applied for None (subclasses' automatic switches to the constant mask are held back while the
// reset runs, so only the user's next change makes them).
//
// The feature model provides "Tools" (with "Tools.Widget" and the one-of-many "Tools.MaskType" of
// Radial, Linear and Mirror items whose values are QVDualMaskType) and the "Mask" category.
//
// Main thread only.
class QVDualMaskViewController : public QVFeatureViewController,
                                 public QVDualMaskInteractionDelegate,
                                 public QVTapGestureDelegate {
    PF_CLASS(QVDualMaskViewController, QVFeatureViewController)
public:
    static constexpr double kSpreadScaleFactor = 0.0065;
    static constexpr double kMinimalDiameter = 35;
    static constexpr double kInitialDiameterFactor = 2.0 / 3.0;
    static constexpr std::size_t kWidgetContainer = 1;

    explicit QVDualMaskViewController(std::shared_ptr<QVSession> session,
                                      std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    // The processor as a dual-mask processor; null before it exists.
    QVDualMaskFeatureProcessing* dualMaskProcessor() const;

    const std::shared_ptr<QVDualMaskInteractionBehavior>& widgetInteractionBehavior() const {
        return widgetInteractionBehavior_;
    }
    const std::shared_ptr<QVDualMaskWidgetBehavior>& widgetBehavior() const { return widgetBehavior_; }
    const std::shared_ptr<QVTapGestureBehavior>& positioningBehavior() const { return positioningBehavior_; }

    bool isWidgetHidden() const { return isWidgetHidden_; }
    bool isWidgetBeingInteracted() const { return isWidgetBeingInteracted_; }
    // A type is set and it is neither Constant nor None. Observable; follows the processor's type.
    bool hasWidgetForCurrentMaskType() const { return hasWidgetForCurrentMaskType_; }
    // Observable.
    bool isWidgetOn() const { return hasWidgetForCurrentMaskType_ && !isWidgetHidden_; }
    QVDualMaskStateBounds maskStateBounds() const;
    virtual QVDualMaskType defaultMaskType() const { return QVDualMaskType(QVDualMaskTypeRadial); }
    virtual bool shouldInitiallySetupDefaultMask() const { return false; }
    virtual bool shouldShowStateBarTrash() const { return hasWidgetForCurrentMaskType(); }
    std::optional<pf::Color> widgetCenterHandleFillColor() const;
    void setWidgetCenterHandleFillColor(const pf::Color& color);
    // True while Trash resets the input model: subclasses hold back their automatic mask switches.
    bool isResettingInputModel() const { return isResettingInputModel_; }

    // QVDualMaskStateProvider / QVDualMaskInteractionDelegate.
    QVDualMaskType maskType() const override;
    QVDualMaskState maskState() const override;
    void interactionBegan() override;
    void interactionChangedState(const QVDualMaskState& state, bool spreadChanged) override;
    void interactionEnded() override;
    // QVTapGestureDelegate: exactly one location (parameter assertion).
    void tapBehavior(QVTapGestureBehavior& behavior, const std::vector<pf::Point>& locations) override;

    // Screen hooks.
    void viewDidAppear(bool animated) override;
    std::shared_ptr<QVFeatureInteraction> defaultInteraction() const override;
    void mvViewDrawOverlayAboveContentWithTransform(MVView& view, const pf::AffineTransform& transform) override;
    void trashPressed() override;
    void undoState() override;

    // Item handlers, found by the item keys.
    void widgetSelected();
    void widgetDeselected();
    virtual void maskTypeItemSelected(const QVFeatureItemPtr& item);
    void maskTypeItemDeselected(const QVFeatureItemPtr& item);
    void maskTypeItemReset(const QVFeatureItemPtr& item);
    void maskTypeDeselected();

    // The steps, public for the subclasses and the tests.
    virtual void setupDefaultMask();
    void setupDefaultMaskWithoutUndoTransaction();
    void setInitialWidgetCenter();
    void setInitialWidgetDiameter();
    void showWidget();
    void hideWidget();
    void updateStateBarItems();
    void selectWidgetItemIfPossible();
    void selectWidgetItemIfPossibleAsync();
    bool shouldAllowPositionWithTap() const;
    pf::Point clampTapLocationToMaskStateBounds(pf::Point location) const;
    void widgetPositionedWithTapAtLocation(MVVector2 location);
    // The item of a mask type with a widget; none for Constant and None.
    QVFeatureItemPtr itemForMaskType(const QVDualMaskType& type) const;
    // "Change: %@" with the current type's item title; none without an item.
    std::optional<std::string> playbackDescriptionForCurrentMaskType() const;

    static void describe(pf::ClassDescription<QVDualMaskViewController>& d);

protected:
    void viewDidCreateFeatureViews() override;
    void setupImageProcessorObservers() override;
    void categorySelected(const QVFeatureItemCollectionPtr& category) override;
    // Re-applies the subclass's rules that follow the mask type (after Trash); nothing here.
    virtual void applyMaskTypeRules() {}
    // Runs `change` as a change of the observable "hasWidgetForCurrentMaskType" (and so of
    // "isWidgetOn" and "interaction").
    void updateHasWidgetForCurrentMaskType();
    void maskTypeChanged();
    // Keeps an observation of the processor for as long as the processor is the screen's.
    void keepProcessorObservation(pf::Observation observation);
    template <class T = QVDualMaskViewController>
    std::weak_ptr<T> weakSelf() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

private:
    void setup();
    void setupWidgetInteractionBehavior();
    void setupWidgetBehavior();
    void setupPositioningBehavior();
    void setupShowOriginalObservation();
    void setIsWidgetHidden(bool hidden);
    void updateWidgetItemSelectionIfNeeded();
    void updateProcessorState(const QVDualMaskState& state);
    void updateWidgetSpreadHandlesDirection();
    cv::Size2d contentSize() const;
    cv::Rect2d visibleContentRectOrWholeContent() const;

    std::shared_ptr<QVDualMaskInteractionBehavior> widgetInteractionBehavior_;
    std::shared_ptr<QVDualMaskWidgetBehavior> widgetBehavior_;
    std::shared_ptr<QVTapGestureBehavior> positioningBehavior_;
    bool isWidgetHidden_ = true;
    bool isWidgetBeingInteracted_ = false;
    bool hasWidgetForCurrentMaskType_ = false;
    bool isResettingInputModel_ = false;
    pf::Observation boundsObservation_;
    pf::Observation showOriginalObservation_;
    std::vector<pf::Observation> processorObservations_;
};
