/*
 * Plays a running progress bar out inside the transition container. Prepare builds a fresh bar
 * from the stored frame, fill and colour, commit animates that same bar to full and then to clear,
 * and clean-up takes it out again.
 */
#include "app/shell/transitions/QVProgressTransition.h"

#include "MVKit/MVAssert.h"
#include "app/feature/views/QVProgressAnimationView.h"
#include "app/shell/transitions/QVTransitionAnimator.h"
#include "platform/ui/controllers/TransitionContext.h"

QVProgressTransition::QVProgressTransition(const pf::Rect& progressFrame, double startingProgress,
                                           const pf::Color& progressColor)
    : progressFrame_(progressFrame), startingProgress_(startingProgress), progressColor_(progressColor) {}

void QVProgressTransition::prepareTransitionAnimation(QVTransitionAnimator& animator) {
    const std::shared_ptr<pf::TransitionContext>& context = animator.transitionContext();
    MVAssert(context != nullptr, "A transition piece is prepared while its transition runs");
    const std::shared_ptr<pf::View>& container = context->containerView();
    const std::shared_ptr<pf::View> fromView = context->viewForKey(pf::TransitionKey::From);
    // The stored frame belongs to the outgoing view, while the bar is added to the container.
    // Without an outgoing view the frame is used unconverted.
    const pf::Rect frame = fromView ? fromView->convertRectToView(progressFrame_, container.get()) : progressFrame_;
    progressView_ = QVProgressAnimationView::make(frame);
    container->addSubview(progressView_);
    progressView_->setProgress(startingProgress_);
    progressView_->setProgressColor(progressColor_);
}

void QVProgressTransition::commitTransitionAnimation(QVTransitionAnimator& animator) {
    const std::shared_ptr<QVProgressAnimationView> bar = progressView_;
    // Times are fractions of the duration: over 0.3 s the bar fills for 0.225 s and fades for the
    // last 0.075 s.
    pf::View::animateKeyframesWithDuration(animator.duration(), 0, pf::ViewKeyframeAnimationOptionNone, [bar] {
        pf::View::addKeyframeWithRelativeStartTime(0, 0.75, [bar] { bar->setProgress(1); });
        pf::View::addKeyframeWithRelativeStartTime(0.75, 0.25, [bar] { bar->setAlpha(0); });
    });
}

void QVProgressTransition::cleanupTransitionAnimation(QVTransitionAnimator&) {
    // Null when prepare has not run.
    if (progressView_) progressView_->removeFromSuperview();
}
