/*
 * Puts a dimming view behind a presented alert, fades it along with the transition and sizes the
 * alert within the container. The dimming view is made once, added when presentation begins and
 * taken out when a dismissal completes or a presentation is cancelled. Container layout keeps both
 * views fitted in between.
 */
#include "app/controls/alerts/QVAlertViewPresentationController.h"

#include <cmath>

#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/ui/controllers/TransitionCoordinator.h"
#include "platform/ui/controllers/ViewController.h"

QVAlertViewPresentationController::QVAlertViewPresentationController(
    const std::shared_ptr<pf::ViewController>& presented, const std::shared_ptr<pf::ViewController>& presenting)
    : pf::PresentationController(presented, presenting) {
    dimmingView_ = pf::View::make(pf::Rect::zero());
    dimmingView_->setBackgroundColor(qv_dimmingViewBackgroundColor());
}

// Prefers the presenting controller's coordinator and then tries the presented one's. Null means
// there is nothing to animate with, and callers then set the final alpha at once.
std::shared_ptr<pf::TransitionCoordinator> QVAlertViewPresentationController::coordinator() const {
    if (auto presenting = presentingViewController())
        if (auto coordinator = presenting->transitionCoordinator()) return coordinator;
    auto presented = presentedViewController();
    return presented ? presented->transitionCoordinator() : nullptr;
}

void QVAlertViewPresentationController::presentationTransitionWillBegin() {
    const auto& container = containerView();
    if (!container) return;
    dimmingView_->setFrame(container->frame());
    dimmingView_->setAlpha(0);
    container->addSubview(dimmingView_);
    // Added after the dimming view so that the alert lies on top of it.
    if (auto presented = presentedView()) container->addSubview(presented);
    // The animation block captures this copy, which keeps the view alive without holding the
    // presentation controller.
    auto dimming = dimmingView_;
    if (auto c = coordinator())
        (void)c->animateAlongsideTransition([dimming](pf::TransitionContext&) { dimming->setAlpha(1); });
    else
        dimming->setAlpha(1);
}

void QVAlertViewPresentationController::presentationTransitionDidEnd(bool completed) {
    // A cancelled presentation gets no dismissal, so the dimming view is removed here.
    if (!completed) dimmingView_->removeFromSuperview();
}

void QVAlertViewPresentationController::dismissalTransitionWillBegin() {
    auto dimming = dimmingView_;
    if (auto c = coordinator())
        (void)c->animateAlongsideTransition([dimming](pf::TransitionContext&) { dimming->setAlpha(0); });
    else
        dimming->setAlpha(0);
}

void QVAlertViewPresentationController::dismissalTransitionDidEnd(bool completed) {
    // A cancelled dismissal leaves the alert on screen, so its dimming view stays too.
    if (completed) dimmingView_->removeFromSuperview();
}

// The frame starts at the container's origin, so when the height is reduced the uncovered strip is
// at the bottom.
pf::Rect QVAlertViewPresentationController::frameOfPresentedViewInContainerView() const {
    const auto& container = containerView();
    auto presented = presentedViewController();
    if (!container || !presented) return pf::Rect::null();
    const pf::Size size = sizeForChildContentContainer(*presented, container->bounds().size);
    return pf::Rect::make(0, 0, size.width, size.height);
}

pf::Size QVAlertViewPresentationController::sizeForChildContentContainer(const pf::ViewController&,
                                                                         pf::Size parentSize) const {
    pf::Size size = parentSize;
    qv_verticalRegular(
        traitCollection(),
        [&] {
            // Rounded down to keep the height in whole points.
            size = {parentSize.width, std::floor(parentSize.height * kRegularHeightFraction)};
        },
        [&] { size = parentSize; });
    return size;
}

// Fits both views again when the container changes size, as on rotation.
void QVAlertViewPresentationController::containerViewWillLayoutSubviews() {
    const auto& container = containerView();
    if (!container) return;
    dimmingView_->setFrame(container->bounds());
    if (auto presented = presentedView()) presented->setFrame(frameOfPresentedViewInContainerView());
}
