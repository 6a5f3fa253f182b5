/*
 * Slides a top view over a bottom view, along the vertical axis or, when vertically compact, along
 * the horizontal one. At rest an edge constraint chosen by the state holds the top view; while it
 * moves, a constraint on its centre follows it instead. A slide by program sets the state and
 * animates the layout that results. A drag moves the centre, sets the state at its release and
 * leaves the rest to the animator, whose pause brings the edge constraint back.
 */
#include "app/toolbars/panes/QVPaneView.h"

#include <algorithm>

#include "MVKit/MVAssert.h"
#include "app/toolbars/panes/QVPaneBehavior.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace {

void logPaneLayoutFailure(const pf::Status& status, const char* what) {
    if (!status) MVLogError("Pane layout (%s): %s", what, status.error().description().c_str());
}

}  // namespace

QVPaneView::QVPaneView(const pf::Rect& frame) : QVTransparentView(frame) {}

std::shared_ptr<QVPaneView> QVPaneView::make(const pf::Rect& frame) {
    // Only a size with both sides zero is refused.
    if (frame.size == pf::Size{0, 0})
        MVRaiseParameterAssertion("!__CGSizeEqualToSize(frame.size, CGSizeZero)", __PRETTY_FUNCTION__, "QVPaneView",
                                  __LINE__, "Given frame size cannot be zero");
    auto pane = std::make_shared<QVPaneView>(frame);
    // Runs after construction because it uses shared_from_this, which needs the pane to be owned
    // already.
    pane->setup();
    return pane;
}

void QVPaneView::setup() {
    setClipsToBounds(true);
    // The order counts: the top view is inserted above the bottom view, and the behaviour is made
    // for the top view.
    setupBottomView();
    setupTopView();
    setupAnimatorAndBehavior();
    updateUserInteractionForViews();
}

void QVPaneView::setupBottomView() {
    bottomView_ = QVTransparentView::make(pf::Rect::zero());
    addSubview(bottomView_);
    logPaneLayoutFailure(bottomView_->setTranslatesAutoresizingMaskIntoConstraints(false), "bottom view");
    logPaneLayoutFailure(pf::LayoutConstraint::activate({
                             bottomView_->topAnchor().constraintEqualTo(topAnchor()),
                             bottomView_->leftAnchor().constraintEqualTo(leftAnchor()),
                             bottomView_->bottomAnchor().constraintEqualTo(bottomAnchor()),
                             bottomView_->rightAnchor().constraintEqualTo(rightAnchor()),
                         }),
                         "bottom view");
}

void QVPaneView::setupTopView() {
    topView_ = QVDraggableView::make(pf::Rect::zero());
    insertSubviewAbove(topView_, bottomView_.get());
    topView_->setBackgroundColor(pf::Color::grey(0.5));
    topView_->setDelegate(std::static_pointer_cast<QVPaneView>(shared_from_this()));
    logPaneLayoutFailure(topView_->setTranslatesAutoresizingMaskIntoConstraints(false), "top view");
    updateTopViewConstraints();
}

void QVPaneView::setupAnimatorAndBehavior() {
    auto self = std::static_pointer_cast<QVPaneView>(shared_from_this());
    animator_ = pf::DynamicAnimator::make(self);
    animator_->setDelegate(self);
    paneBehavior_ = QVPaneBehavior::make(topView_);
}

bool QVPaneView::verticallyCompact() const {
    bool compact = false;
    qv_verticalRegular(traitCollection(), nullptr, [&] { compact = true; });
    return compact;
}

void QVPaneView::updateConstraints() {
    updateTopViewConstraints();
    QVTransparentView::updateConstraints();
}

void QVPaneView::updateTopViewConstraints() {
    // The old set goes first, since edge constraints for two states, or an edge and a moving
    // centre, would contradict each other.
    pf::LayoutConstraint::deactivate(topViewConstraints_);
    topViewConstraints_.clear();
    movingConstraint_.reset();
    pf::View& top = *topView_;
    topViewConstraints_ = {top.widthAnchor().constraintEqualTo(widthAnchor()),
                           top.heightAnchor().constraintEqualTo(heightAnchor())};
    // Up puts the top view's far edge on the pane's near edge. In a pane 300 points high, its
    // bottom then lies at 0 and its centre at -150; when down, its bottom lies at 300 and its
    // centre at 150.
    const bool up = topViewState_ == State::QVPaneViewTopViewStateUp;
    if (!verticallyCompact()) {
        topViewConstraints_.push_back(top.centerXAnchor().constraintEqualTo(centerXAnchor()));
        // Starts from the view's present centre, so that changing from the edge constraint to this
        // one does not make it jump.
        if (topViewMoving_)
            movingConstraint_ = top.centerYAnchor().constraintEqualTo(topAnchor(), top.center().y);
        else
            topViewConstraints_.push_back(top.bottomAnchor().constraintEqualTo(up ? topAnchor() : bottomAnchor()));
    } else {
        topViewConstraints_.push_back(top.centerYAnchor().constraintEqualTo(centerYAnchor()));
        if (topViewMoving_)
            movingConstraint_ = top.centerXAnchor().constraintEqualTo(leftAnchor(), top.center().x);
        else
            topViewConstraints_.push_back(top.rightAnchor().constraintEqualTo(up ? leftAnchor() : rightAnchor()));
    }
    if (movingConstraint_) topViewConstraints_.push_back(movingConstraint_);
    logPaneLayoutFailure(pf::LayoutConstraint::activate(topViewConstraints_), "top view");
}

void QVPaneView::setTopViewMoving(bool moving) {
    if (moving == topViewMoving_) return;
    topViewMoving_ = moving;
    setNeedsUpdateConstraints();
}

void QVPaneView::traitCollectionDidChange(const pf::TraitCollection& previous) {
    QVTransparentView::traitCollectionDidChange(previous);
    // A flick under way runs on the old axis: the top view goes to its state's place on the new one.
    animator_->removeAllBehaviors();
    setTopViewMoving(false);
    setNeedsUpdateConstraints();
}

void QVPaneView::slideDownAnimated(bool animated, pf::View::Completion completion) {
    // In a pane that is already down the completion is dropped, not called, so a caller must not
    // depend on it. The same holds for slideUpAnimated.
    if (topViewState_ != State::QVPaneViewTopViewStateDown)
        slideToState(State::QVPaneViewTopViewStateDown, animated, std::move(completion));
}

void QVPaneView::slideUpAnimated(bool animated, pf::View::Completion completion) {
    if (topViewState_ != State::QVPaneViewTopViewStateUp)
        slideToState(State::QVPaneViewTopViewStateUp, animated, std::move(completion));
}

void QVPaneView::slideToState(State state, bool animated, pf::View::Completion completion) {
    // Ends a flick or drag first, so that the constraints are rebuilt for the resting place and no
    // physics pulls against the slide.
    animator_->removeAllBehaviors();
    setTopViewMoving(false);
    setTopViewState(state);
    if (animated) {
        std::weak_ptr<QVPaneView> weak = std::static_pointer_cast<QVPaneView>(shared_from_this());
        pf::View::animateWithDuration(
            kSlideDuration,
            [weak] {
                // setTopViewState has only marked constraints and layout as outdated; doing the
                // layout inside the block is what makes the movement animate.
                if (auto pane = weak.lock()) pane->layoutIfNeeded();
            },
            [completion](bool finished) {
                if (completion) completion(finished);
            });
    } else {
        layoutIfNeeded();
        if (completion) completion(true);
    }
}

void QVPaneView::setTopViewState(State state) {
    // A drag switches off touches in both views. When it ends in the state it began in, this
    // refresh is what switches the right one back on.
    if (state == topViewState_) {
        updateUserInteractionForViews();
        return;
    }
    topViewState_ = state;
    setNeedsUpdateConstraints();
    setNeedsLayout();
    updateUserInteractionForViews();
    // Told last, when the state and the touch settings are already in place, so the delegate can
    // read topViewState. The movement itself has yet to come.
    if (auto delegate = delegate_.lock()) delegate->paneViewTopViewStateChanged(*this);
}

void QVPaneView::updateUserInteractionForViews() {
    const bool down = topViewState_ == State::QVPaneViewTopViewStateDown;
    // Just one view takes touches at rest: the top one when it is down, covering the other, and
    // the bottom one when it is up.
    topView_->setUserInteractionEnabled(down);
    bottomView_->setUserInteractionEnabled(!down);
}

void QVPaneView::setViewsUserInteractionEnabled(bool enabled) {
    topView_->setUserInteractionEnabled(enabled);
    bottomView_->setUserInteractionEnabled(enabled);
}

pf::Point QVPaneView::centerForTopViewWhenDown() const {
    const pf::Size s = bounds().size;
    return {s.width / 2, s.height / 2};
}

pf::Point QVPaneView::centerForTopViewWhenUp() const {
    const pf::Size s = bounds().size;
    // For a pane of 400 by 300, up is {-200, 150} when vertically compact and {200, -150}
    // otherwise; down is {200, 150} in both cases.
    if (verticallyCompact()) return {-s.width / 2, s.height / 2};
    return {s.width / 2, -s.height / 2};
}

pf::Point QVPaneView::targetPoint() const {
    return topViewState_ == State::QVPaneViewTopViewStateUp ? centerForTopViewWhenUp() : centerForTopViewWhenDown();
}

void QVPaneView::animatePaneWithInitialVelocity(pf::Point velocity) {
    // The target is read from the state, so the state must be set before this method is called.
    paneBehavior_->setTargetPoint(targetPoint());
    paneBehavior_->setVelocity(velocity);
    animator_->addBehavior(paneBehavior_);
}

void QVPaneView::draggableViewDidBeginDragging(QVDraggableView&) {
    setViewsUserInteractionEnabled(false);
    animator_->removeAllBehaviors();
    setTopViewMoving(true);
}

pf::Point QVPaneView::draggableViewAdjustCenter(QVDraggableView&, pf::Point proposed) {
    const pf::Point up = centerForTopViewWhenUp(), down = centerForTopViewWhenDown();
    // Across the slide axis both ends are equal, which pins the view to its track. In a regular
    // pane of 400 by 300, x stays 200 and a proposed y of 180 becomes 150. The min and max are
    // needed because std::clamp requires its lower bound first.
    return {std::clamp(proposed.x, std::min(up.x, down.x), std::max(up.x, down.x)),
            std::clamp(proposed.y, std::min(up.y, down.y), std::max(up.y, down.y))};
}

void QVPaneView::draggableViewDidChangeCenterTo(QVDraggableView&, pf::Point center) {
    // There is no moving constraint at rest, nor between the start of a drag and the next
    // constraint pass. That pass reads the centre itself, so the moves skipped here are not lost.
    if (!movingConstraint_) return;
    logPaneLayoutFailure(movingConstraint_->setConstant(verticallyCompact() ? center.x : center.y), "moving top view");
}

void QVPaneView::draggableViewDidEndDraggingWithVelocity(QVDraggableView&, pf::Point velocity) {
    // Only the sign along the slide axis decides; a release at rest goes down.
    if (verticallyCompact()) {
        setTopViewState(velocity.x >= 0 ? State::QVPaneViewTopViewStateDown : State::QVPaneViewTopViewStateUp);
        // The velocity across the track is dropped, since the view cannot move that way. The state
        // set just before gives the flick its target.
        animatePaneWithInitialVelocity({velocity.x, 0});
    } else {
        setTopViewState(velocity.y >= 0 ? State::QVPaneViewTopViewStateDown : State::QVPaneViewTopViewStateUp);
        animatePaneWithInitialVelocity({0, velocity.y});
    }
}

void QVPaneView::dynamicAnimatorDidPause(pf::DynamicAnimator&) {
    // The flick has come to rest, so the edge constraint takes over again. Unlike a fixed centre,
    // it keeps the top view in place when the pane changes size.
    setTopViewMoving(false);
    setNeedsUpdateConstraints();
}
