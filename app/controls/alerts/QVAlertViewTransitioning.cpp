/*
 * Runs the alert's appearance and disappearance as view animations. The flag given at construction
 * picks present() or dismiss() and also fixes the duration both use. Each path reports to the
 * transition context from an animation's completion block, which ends the transition.
 */
#include "app/controls/alerts/QVAlertViewTransitioning.h"

#include "MVKit/MVAssert.h"
#include "app/controls/alerts/QVAlertView.h"
#include "platform/ui/controllers/TransitionContext.h"

void QVAlertViewTransitioning::animateTransition(const std::shared_ptr<pf::TransitionContext>& context) {
    presenting_ ? present(context) : dismiss(context);
}

void QVAlertViewTransitioning::present(const std::shared_ptr<pf::TransitionContext>& context) {
    const double d = duration_;
    auto toController = context->viewControllerForKey(pf::TransitionKey::To);
    auto toView = context->viewForKey(pf::TransitionKey::To);
    std::shared_ptr<pf::View> viewToAnimate =
        toView && !toView->subviews().empty() ? toView->subviews().front() : nullptr;
    // The cast of a null pointer is null too, so a missing view or one without subviews raises the
    // same assertion as a first subview of another class.
    if (!std::dynamic_pointer_cast<QVAlertView>(viewToAnimate))
        MVRaiseAssertion("[viewToAnimate isKindOfClass:[QVAlertView class]]", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                         "QVAlertViewTransitioning is expected to animate only QVAlertViewControllers, which have a "
                         "QVAlertView as the only subview of their view.");

    // The card starts outside the presented view, so clipping hides it until it slides in. The
    // earlier setting is kept for the completion block to restore.
    const bool clipped = toView->clipsToBounds();
    toView->setClipsToBounds(true);
    const pf::Rect finalFrame = context->finalFrameForViewController(toController.get());
    toView->setFrame(finalFrame);
    viewToAnimate->setFrame(finalFrame);

    const double height = viewToAnimate->frame().height();
    pf::Point center = viewToAnimate->center();
    // Moves the card down by its own height before the animation. With a height of 600 and a
    // centre at y = 300 it starts at 900, and the animation takes the same 600 off again.
    viewToAnimate->setCenter({center.x, center.y + height});
    viewToAnimate->setAlpha(0);

    // With d = 0.5 the slide waits 0.1 s and runs 0.4 s, so it ends together with the 0.5 s fade
    // below. Only the slide completes the transition.
    pf::View::animateWithDuration(
        0.8 * d, 0.2 * d, 1.0, 0, pf::ViewAnimationOptionNone,
        [viewToAnimate, height] {
            const pf::Point c = viewToAnimate->center();
            viewToAnimate->setCenter({c.x, c.y - height});
        },
        [context, toView, clipped](bool finished) {
            context->completeTransition(finished);
            toView->setClipsToBounds(clipped);
        });
    pf::View::animateWithDuration(d, 0, pf::ViewAnimationOptionAllowUserInteraction,
                                  [viewToAnimate] { viewToAnimate->setAlpha(1); }, {});
}

void QVAlertViewTransitioning::dismiss(const std::shared_ptr<pf::TransitionContext>& context) {
    auto fromView = context->viewForKey(pf::TransitionKey::From);
    pf::View::animateWithDuration(
        duration_, 0, 1.0, 0, pf::ViewAnimationOptionNone,
        [fromView] {
            if (fromView) fromView->setAlpha(0);
        },
        [context](bool finished) { context->completeTransition(finished); });
}
