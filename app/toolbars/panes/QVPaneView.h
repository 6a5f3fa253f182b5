#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/foundation/views/QVViewUtilities.h"
#include "app/toolbars/panes/QVDraggableView.h"
#include "platform/ui/animation/DynamicAnimator.h"

namespace pf {
class LayoutConstraint;
}
class QVPaneBehavior;
class QVPaneView;

enum class QVPaneViewTopViewState : long {
    QVPaneViewTopViewStateUp = 0,    // out of the pane; the bottom view takes the touches
    QVPaneViewTopViewStateDown = 1,  // over the bottom view; the top view takes the touches
};

class QVPaneViewDelegate {
public:
    virtual ~QVPaneViewDelegate() = default;
    // Told of every change of state at once, before the change is animated.
    virtual void paneViewTopViewStateChanged(QVPaneView& pane) = 0;
};

// Two layers of the pane's size: the top view covers the bottom view (Down) or lies outside the
// clipped pane (Up) – above it in vertically regular traits, to its left in vertically compact
// ones, sliding along that axis only. The user drags and flicks the top view; the sign of the
// release velocity along the axis alone picks the state, and a physics animation carries the top
// view there. Owners slide it in code, in 0.2 s when animated.
//
// At rest the constraints of the state place the top view. While a finger or the animation moves
// it, its position along the axis is held by a constraint that follows it, so that a layout pass
// meanwhile (anything else in the window changing) keeps it where it was put instead of pulling
// it to the resting place.
class QVPaneView : public QVTransparentView, public QVDraggableViewDelegate, public pf::DynamicAnimatorDelegate {
public:
    using State = QVPaneViewTopViewState;
    static constexpr double kSlideDuration = 0.2;

    // A zero frame size is a programming error (the pane is usually made 1 × 1 and sized by
    // constraints).
    static std::shared_ptr<QVPaneView> make(const pf::Rect& frame);
    explicit QVPaneView(const pf::Rect& frame);

    const std::shared_ptr<QVTransparentView>& bottomView() const { return bottomView_; }
    const std::shared_ptr<QVDraggableView>& topView() const { return topView_; }
    const std::shared_ptr<pf::DynamicAnimator>& animator() const { return animator_; }
    const std::shared_ptr<QVPaneBehavior>& paneBehavior() const { return paneBehavior_; }
    State topViewState() const { return topViewState_; }
    std::shared_ptr<QVPaneViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVPaneViewDelegate>& delegate) { delegate_ = delegate; }

    // Nothing happens, and the completion is not called, when the top view is already there.
    void slideDownAnimated(bool animated, pf::View::Completion completion = {});
    void slideUpAnimated(bool animated, pf::View::Completion completion = {});
    // Always lays out and completes; the delegate hears only of a change.
    void slideToState(State state, bool animated, pf::View::Completion completion = {});

    void setTopViewState(State state);
    void updateUserInteractionForViews();
    void setViewsUserInteractionEnabled(bool enabled);

    pf::Point centerForTopViewWhenDown() const;
    pf::Point centerForTopViewWhenUp() const;
    pf::Point targetPoint() const;
    void animatePaneWithInitialVelocity(pf::Point velocity);

    void updateConstraints() override;
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;

    // QVDraggableViewDelegate.
    void draggableViewDidBeginDragging(QVDraggableView&) override;
    void draggableViewDidEndDraggingWithVelocity(QVDraggableView&, pf::Point velocity) override;
    pf::Point draggableViewAdjustCenter(QVDraggableView&, pf::Point proposed) override;
    void draggableViewDidChangeCenterTo(QVDraggableView&, pf::Point center) override;

    // pf::DynamicAnimatorDelegate.
    void dynamicAnimatorDidPause(pf::DynamicAnimator&) override;

private:
    void setup();
    void setupBottomView();
    void setupTopView();
    void setupAnimatorAndBehavior();
    void updateTopViewConstraints();
    bool verticallyCompact() const;
    void setTopViewMoving(bool moving);

    std::shared_ptr<QVTransparentView> bottomView_;
    std::shared_ptr<QVDraggableView> topView_;
    std::shared_ptr<pf::DynamicAnimator> animator_;
    std::shared_ptr<QVPaneBehavior> paneBehavior_;
    State topViewState_ = State::QVPaneViewTopViewStateUp;
    std::weak_ptr<QVPaneViewDelegate> delegate_;

    std::vector<std::shared_ptr<pf::LayoutConstraint>> topViewConstraints_;
    // The constraint that holds the top view where a finger or the animation put it.
    std::shared_ptr<pf::LayoutConstraint> movingConstraint_;
    bool topViewMoving_ = false;
};
