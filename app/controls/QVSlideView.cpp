/*
 * Shows two views in two clipping containers that meet at a movable boundary, and moves that
 * boundary from code or from a horizontal pan. Setters only record state and request layout; the
 * frames are worked out in a single place, the layout pass, from the recorded progress and
 * transition. A pan feeds its movement into the progress step by step, and its release either
 * stops there or hands over to a spring animation that sets the final progress. The delegate hears
 * of the end of the drag before it hears of the end of the animation.
 */
#include "app/controls/QVSlideView.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/views/QVViewUtilities.h"

// Construction takes two steps because the set-up calls shared_from_this(), which works only once
// a shared_ptr owns the view.
std::shared_ptr<QVSlideView> QVSlideView::make(const pf::Rect& frame) {
    auto view = std::make_shared<QVSlideView>(frame);
    view->setUp();
    return view;
}

QVSlideView::QVSlideView(const pf::Rect& frame) : pf::View(frame) {}

void QVSlideView::setUp() {
    outgoingClipView_ = pf::View::make(pf::Rect::zero());
    outgoingClipView_->setClipsToBounds(true);
    incomingClipView_ = pf::View::make(pf::Rect::zero());
    incomingClipView_->setClipsToBounds(true);
    addSubview(outgoingClipView_);
    addSubview(incomingClipView_);
    updateProgress();

    // The view owns the recognizer, so a strong capture in its handler would form a cycle and keep
    // both alive.
    std::weak_ptr<QVSlideView> weak = std::static_pointer_cast<QVSlideView>(shared_from_this());
    panGestureRecognizer_ = pf::PanGestureRecognizer::make([weak](pf::GestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->didPan(static_cast<pf::PanGestureRecognizer&>(recognizer));
    });
    panGestureRecognizer_->setDelegate(std::static_pointer_cast<QVSlideView>(shared_from_this()));
    panGestureRecognizer_->setEnabled(false);
    addGestureRecognizer(panGestureRecognizer_);

    // These run last: setPanEnabled() dereferences the recognizer, and it turns on what was kept
    // disabled while being attached.
    setTransition(QVSlideViewTransitionCurtain);
    setPanEnabled(true);
    setSwipeEnabled(true);
}

void QVSlideView::setOutgoingView(std::shared_ptr<pf::View> view) {
    // The old view is detached only while it still sits in this clip view; one that has since been
    // moved to another parent is left alone.
    if (outgoingView_ && outgoingView_ != view && outgoingView_->superview() == outgoingClipView_)
        outgoingView_->removeFromSuperview();
    outgoingView_ = std::move(view);
    setupTransition();
}

void QVSlideView::setIncomingView(std::shared_ptr<pf::View> view) {
    if (incomingView_ && incomingView_ != view && incomingView_->superview() == incomingClipView_)
        incomingView_->removeFromSuperview();
    incomingView_ = std::move(view);
    setupTransition();
}

void QVSlideView::setTransition(unsigned transition) {
    transition_ = transition;
    setupTransition();
}

void QVSlideView::setProgress(double progress) {
    progress_ = std::clamp(progress, 0.0, 1.0);
    updateProgress();
}

void QVSlideView::setPanEnabled(bool enabled) {
    panEnabled_ = enabled;
    panGestureRecognizer_->setEnabled(enabled);
}

void QVSlideView::setupTransition() {
    // The incoming view first, then the outgoing one: each moves into its clip view, where the
    // layout places it for the transition.
    if (incomingView_) incomingClipView_->addSubview(incomingView_);
    if (outgoingView_) outgoingClipView_->addSubview(outgoingView_);
    updateProgress();
}

void QVSlideView::updateProgress() {
    layoutProgress_ = progress_;
    setNeedsLayout();
}

void QVSlideView::layoutSubviews() {
    const pf::Rect b = bounds();
    const double width = b.width(), height = b.height();
    // At width 400 and progress 0.25 the boundary is 300: the outgoing clip covers 0 to 300, the
    // incoming one 300 to 400.
    const double boundary = (1 - layoutProgress_) * width;
    outgoingClipView_->setFrame(pf::Rect::make(0, 0, boundary, height));
    incomingClipView_->setFrame(pf::Rect::make(boundary, 0, width - boundary, height));
    // In the clip views' coordinates. The curtain keeps both views where the slide view is; the
    // slide hangs the incoming view from the boundary and the outgoing view's right edge on it.
    const bool slide = transition_ == QVSlideViewTransitionSlide;
    const bool curtain = transition_ == QVSlideViewTransitionCurtain;
    // With the boundary at 300, the curtain's offset of -300 cancels the clip view's own origin,
    // so the content stays put while the clip edge moves. Any other transition value leaves both
    // content frames untouched.
    if (incomingView_ && (slide || curtain))
        incomingView_->setFrame(pf::Rect::make(curtain ? -boundary : 0, 0, width, height));
    // For the slide at width 400 and boundary 300 this gives x = -100, which puts the right edge
    // at 300.
    if (outgoingView_ && (slide || curtain))
        outgoingView_->setFrame(pf::Rect::make(curtain ? 0 : boundary - width, 0, width, height));
}

std::vector<std::shared_ptr<pf::Layer>> QVSlideView::animatingLayers() const {
    std::vector<std::shared_ptr<pf::Layer>> layers;
    qv_inOrderTraverseEveryLayer(*layer(), [&layers](pf::Layer& l) {
        if (!l.animationKeys().empty()) layers.push_back(std::static_pointer_cast<pf::Layer>(l.shared_from_this()));
    });
    return layers;
}

bool QVSlideView::gestureRecognizerShouldBegin(pf::GestureRecognizer& recognizer) {
    auto* pan = dynamic_cast<pf::PanGestureRecognizer*>(&recognizer);
    if (!pan) return true;
    const pf::Point t = pan->translationInView(this);
    // The comparison is strict, so an exactly diagonal movement does not start the pan.
    return std::abs(t.x) > std::abs(t.y);
}

void QVSlideView::didPan(pf::PanGestureRecognizer& recognizer) {
    const auto state = recognizer.state();
    auto delegate = delegate_.lock();
    if (state == pf::GestureRecognizerState::Began && delegate) delegate->slideViewDidBeginSlide(*this);
    const pf::Point translation = recognizer.translationInView(this);
    // Resetting makes each callback deliver only the movement since the previous one; otherwise
    // earlier movement would be added again. As the progress is clamped at every step, reversing
    // after overshooting an end moves the boundary at once.
    recognizer.setTranslation({0, 0}, this);
    const double width = bounds().width();
    // Dragging 40 points left at width 400 adds 0.1. A view without width has no scale to convert
    // by, so its progress stays.
    if (width > 0) setProgress(progress_ - translation.x / width);
    if (state == pf::GestureRecognizerState::Ended) {
        if (delegate) delegate->slideViewDidEndSlide(*this);
        didEndPanWithVelocity(recognizer.velocityInView(this));
    }
}

double QVSlideView::springVelocityForPanVelocity(double velocity) const {
    const double incomingWidth = incomingClipView_->frame().width();
    // Rightward motion closes the incoming part, leftward the rest. At width 400 with 100 showing,
    // 600 points per second gives 6 to the right and 2 to the left.
    const double distance = velocity > 0 ? incomingWidth : bounds().width() - incomingWidth;
    // Released exactly at the end it swings to: nothing to travel, so the spring starts at rest.
    if (!(distance > 0)) return 0;
    return std::abs(velocity) / distance;
}

void QVSlideView::didEndPanWithVelocity(pf::Point velocity) {
    // Without swiping the boundary stays where it was released, and the delegate gets the
    // animation-end call immediately.
    if (!swipeEnabled_) {
        didEndPanAnimation();
        return;
    }
    // Direction alone decides, not the distance covered; a release at rest counts as leftward.
    const double target = velocity.x > 0 ? 0 : 1;
    std::weak_ptr<QVSlideView> weak = std::static_pointer_cast<QVSlideView>(shared_from_this());
    pf::View::animateWithDuration(
        kReleaseAnimationDuration, 0, 1.0, springVelocityForPanVelocity(velocity.x),
        pf::ViewAnimationOptionAllowUserInteraction,
        [weak, target] {
            if (auto self = weak.lock()) {
                self->setProgress(target);
                // Laying out inside the block is what animates the frames, since setting the
                // progress merely requests a later layout.
                self->layoutIfNeeded();
            }
        },
        [weak](bool) {
            if (auto self = weak.lock()) self->didEndPanAnimation();
        });
}

void QVSlideView::didEndPanAnimation() {
    if (auto delegate = delegate_.lock()) delegate->slideViewDidEndSlideAnimation(*this);
}
