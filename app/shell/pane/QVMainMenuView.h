#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/foundation/views/QVViewUtilities.h"
#include "app/shell/pane/QVMainMenuContainerView.h"

namespace pf {
class DynamicAnimator;
class GestureRecognizer;
class PanGestureRecognizer;
}  // namespace pf
class QVMainMenuView;
class QVPaneBehavior;

enum QVMainMenuViewState : unsigned {
    QVMainMenuViewStateWide = 0,
    QVMainMenuViewStateNarrow = 1,
    QVMainMenuViewStateClosed = 2,
};

enum QVMainMenuOpenDirection : unsigned {
    QVMainMenuOpenDirectionFromRight = 0,
    QVMainMenuOpenDirectionFromLeft = 1,
};

class QVMainMenuViewDelegate {
public:
    virtual ~QVMainMenuViewDelegate() = default;
    virtual void mainMenu(QVMainMenuView& menu, QVFeatureType featurePressed) = 0;
};

// The features pane: docked at the right edge (the left one in a vertically compact layout), it
// moves its content, the container, sideways between three resting places: Wide (all of it
// shows), Narrow (a strip of icons at the edge) and Closed (off the edge). A pan drags it, with a
// rubber band past Wide and a short hold at the narrow width; the release picks the state by the
// direction of the finger and the width showing, and a physics snap settles it. Code opens and
// closes it in qv_mainMenuAnimationDuration. It remembers the state it was closed from, for
// toggling back, and keeps a stack of states saved while other screens cover it. Every change of
// state posts one visibility event for the main menu. Touches that hit no content pass through.
// Main thread only.
class QVMainMenuView : public QVTransparentView, public QVMainMenuContainerViewDelegate {
public:
    using Completion = std::function<void(bool finished)>;

    static constexpr double kNarrowCatchDistance = 15;
    static constexpr double kRubberBandStiffness = 0.02;

    static std::shared_ptr<QVMainMenuView> make(const pf::Rect& frame = pf::Rect::zero(),
                                                std::optional<pf::Bundle> bundle = std::nullopt);
    explicit QVMainMenuView(const pf::Rect& frame = pf::Rect::zero());
    ~QVMainMenuView() override;

    QVMainMenuViewState state() const { return state_; }
    // Records the state and posts its visibility event; moves nothing (callers animate). The
    // current state again changes nothing.
    void setState(QVMainMenuViewState state);
    QVMainMenuViewState lastOpenState() const { return lastOpenState_; }
    const std::vector<QVMainMenuViewState>& stateStack() const { return stateStack_; }
    QVMainMenuOpenDirection openDirection() const { return openDirection_; }
    double directionFactor() const { return openDirection_ == QVMainMenuOpenDirectionFromRight ? 1.0 : -1.0; }
    bool currentlyPanning() const { return currentlyPanning_; }

    const std::shared_ptr<QVMainMenuContainerView>& containerView() const { return containerView_; }
    const std::shared_ptr<pf::DynamicAnimator>& animator() const { return animator_; }
    const std::shared_ptr<QVPaneBehavior>& behavior() const { return behavior_; }
    const std::shared_ptr<pf::PanGestureRecognizer>& panGestureRecognizer() const { return panGestureRecognizer_; }

    std::shared_ptr<QVMainMenuViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVMainMenuViewDelegate>& delegate) { delegate_ = delegate; }

    // Closed goes back to the last open state, any other state closes.
    void toggleStateWithCompletion(Completion completion = {});
    void closeMenuWithCompletion(Completion completion = {});
    // Saves the current state for restoreLastState, then closes.
    void closeMenuAndSaveStateWithCompletion(Completion completion = {});
    // Back to the last saved state, which leaves the stack; nothing when none is saved.
    void restoreLastState();
    // Cuts off a fling or drag; the next layout puts the container at the current state's place.
    void stopAnimations();
    void animatePaneWithCompletion(Completion completion);
    // The physics settle towards the current state's place, starting at the release velocity.
    void animatePaneWithInitialVelocity(pf::Point velocity);

    // Every callback of any pan recognizer that drives the pane (the main screen adds its edge and
    // top-bar pans with this as action).
    void didPan(pf::GestureRecognizer& recognizer);

    pf::Point targetPoint() const { return targetPointForState(state_); }
    pf::Point targetPointForState(QVMainMenuViewState state) const;
    double narrowStateWidth() const;
    double currentWidth() const;

    void mainMenuContainer(QVMainMenuContainerView& container, QVFeatureType featurePressed) override;

    void layoutSubviews() override;
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;
    void willMoveToSuperview(pf::View* superview) override;
    void didMoveToSuperview() override;

private:
    void setup(std::optional<pf::Bundle> bundle);
    void createMenuContainerView(std::optional<pf::Bundle> bundle);
    void createPanGestureRecognizer();
    void updateOpenDirection();
    bool snapToNarrowWidthWithGestureRecognizer(pf::PanGestureRecognizer& recognizer);
    pf::Point dampCenterWithTranslation(double tx) const;

    QVMainMenuViewState state_ = QVMainMenuViewStateWide;
    QVMainMenuViewState lastOpenState_ = QVMainMenuViewStateWide;
    std::vector<QVMainMenuViewState> stateStack_;
    QVMainMenuOpenDirection openDirection_ = QVMainMenuOpenDirectionFromRight;
    bool currentlyPanning_ = false;
    std::shared_ptr<QVMainMenuContainerView> containerView_;
    std::shared_ptr<pf::DynamicAnimator> animator_;
    std::shared_ptr<QVPaneBehavior> behavior_;
    std::shared_ptr<pf::PanGestureRecognizer> panGestureRecognizer_;
    std::weak_ptr<QVMainMenuViewDelegate> delegate_;
};
