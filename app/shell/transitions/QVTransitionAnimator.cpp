/*
 * Drives a modal transition in three phases shared with the provider's pieces: prepare before the
 * animation, commit inside it and cleanup once it ends. animateTransition stores the context
 * first, because the pieces are handed this animator and can read the context from it. The stored
 * context is dropped only after completion has been reported.
 */
#include "app/shell/transitions/QVTransitionAnimator.h"

#include <vector>

#include "MVKit/MVAssert.h"
#include "app/shell/transitions/QVAnimatedTransition.h"
#include "app/foundation/utilities/QVTurnByTurnRelease.h"
#include "app/shell/transitions/QVAnimatorTransitionsProvider.h"
#include "platform/ui/controllers/TransitionContext.h"
#include "platform/ui/views/View.h"

QVTransitionAnimator::QVTransitionAnimator(std::shared_ptr<QVAnimatorTransitionsProvider> transitionsProvider) {
    MVParameterAssert(transitionsProvider);
    transitionsProvider_ = std::move(transitionsProvider);
}

double QVTransitionAnimator::transitionDuration(const pf::TransitionContext*) const {
    return duration_;
}

void QVTransitionAnimator::animateTransition(const std::shared_ptr<pf::TransitionContext>& context) {
    transitionContext_ = context;
    const std::shared_ptr<pf::ViewController> incoming = context->viewControllerForKey(pf::TransitionKey::To);
    std::shared_ptr<pf::View> incomingView = context->viewForKey(pf::TransitionKey::To);
    // When the context gives no view for the key, the incoming controller's own view stands in.
    if (!incomingView && incoming) incomingView = incoming->view();
    const std::shared_ptr<pf::View>& container = context->containerView();
    if (incomingView) {
        container->addSubview(incomingView);
        const pf::Rect finalFrame = context->finalFrameForViewController(incoming.get());
        // A null final frame leaves the view with the frame it already has.
        if (!finalFrame.isNull()) incomingView->setFrame(finalFrame);
        incomingView->setAlpha(0);
    }
    // The incoming screen's bars take their final frames before any piece snapshots them.
    container->layoutIfNeeded();

    std::vector<std::shared_ptr<QVAnimatedTransition>> pieces = transitionsProvider_->transitionsForAnimator(*this);
    // Every piece is prepared before the first one is committed, and the same list serves all
    // three phases.
    for (const auto& piece : pieces) piece->prepareTransitionAnimation(*this);

    // The completion block holds this pointer, so the animator stays alive until the animation has
    // ended, even if its other owners let go.
    auto self = shared_from_this();
    pf::View::animateWithDuration(
        transitionDuration(context.get()),
        [&] {
            if (incomingView) incomingView->setAlpha(1);
            for (const auto& piece : pieces) piece->commitTransitionAnimation(*this);
        },
        [self, pieces](bool) {
            for (const auto& piece : pieces) piece->cleanupTransitionAnimation(*self);
            // A cancelled transition is reported with false, a finished one with true.
            if (const std::shared_ptr<pf::TransitionContext> ending = self->transitionContext_)
                ending->completeTransition(!ending->transitionWasCancelled());
            self->transitionContext_.reset();
        });
}

void QVTransitionAnimator::takeDownDismissedViews(std::function<void()> takeDown) {
    QVTurnByTurnRelease::afterReleases(std::move(takeDown));
}
