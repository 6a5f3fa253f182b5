/*
 * Keeps the swipe-back gesture in step with the navigation stack and relays delegate messages. The
 * controller installs itself as the toolkit's delegate when its view loads, so the toolkit's show
 * callbacks arrive here first and are then passed to the weakly held external delegate. A push
 * switches the gesture off and the callback for a finished transition decides whether it comes
 * back on, while the gesture's own begin check looks at the stack and the touched view.
 */
#include "app/library/drawer/QVNavigationController.h"

#include "platform/ui/input/ScreenEdgePanGestureRecognizer.h"
#include "platform/ui/widgets/Control.h"

std::shared_ptr<QVNavigationController> QVNavigationController::make(std::shared_ptr<pf::ViewController> root,
                                                                     std::shared_ptr<pf::Toolbar> toolbar) {
    return std::make_shared<QVNavigationController>(std::move(root), std::move(toolbar));
}

void QVNavigationController::viewDidLoad() {
    pf::NavigationController::viewDidLoad();
    // shared_from_this needs an owning shared_ptr, so this wiring could not be done in a
    // constructor.
    auto self = std::static_pointer_cast<QVNavigationController>(shared_from_this());
    if (const auto& recognizer = interactivePopGestureRecognizer()) {
        recognizer->setDelegate(std::weak_ptr<pf::GestureRecognizerDelegate>(self));
        // Only a push finishing above the root turns the gesture on.
        recognizer->setEnabled(viewControllers().size() > 1);
    }
    setDelegate(self);
}

void QVNavigationController::pushViewController(const std::shared_ptr<pf::ViewController>& controller, bool animated) {
    if (const auto& recognizer = interactivePopGestureRecognizer()) recognizer->setEnabled(false);
    pf::NavigationController::pushViewController(controller, animated);
}

void QVNavigationController::setDelegate(const std::shared_ptr<pf::NavigationControllerDelegate>& delegate) {
    // The cast picks out this object's delegate base, so the addresses compare correctly under
    // multiple inheritance. Only the controller itself reaches the toolkit's setter; passing null
    // just clears the external delegate and leaves the gesture handling connected.
    if (delegate.get() == static_cast<pf::NavigationControllerDelegate*>(this)) {
        pf::NavigationController::setDelegate(delegate);
        return;
    }
    externalDelegate_ = delegate;
}

void QVNavigationController::willShowViewController(pf::NavigationController& navigationController,
                                                    pf::ViewController& controller, bool animated) {
    if (auto external = externalDelegate_.lock())
        external->willShowViewController(navigationController, controller, animated);
}

void QVNavigationController::didShowViewController(pf::NavigationController& navigationController,
                                                   pf::ViewController& controller, bool animated) {
    if (const auto& recognizer = interactivePopGestureRecognizer()) {
        // Returning to the first controller turns the gesture off; showing the second of two turns
        // it on.
        const bool root = !viewControllers().empty() && viewControllers().front().get() == &controller;
        recognizer->setEnabled(!root);
    }
    if (auto external = externalDelegate_.lock())
        external->didShowViewController(navigationController, controller, animated);
}

bool QVNavigationController::gestureRecognizerShouldBegin(pf::GestureRecognizer& recognizer) {
    // The toolkit's own condition for an interactive pop stays: something to pop, nothing moving.
    if (isTransitioning() || viewControllers().size() < 2) return false;
    auto view = recognizer.view();
    if (!view) return true;
    const pf::Point location = recognizer.locationInView(view.get());
    auto hit = view->hitTest(location, nullptr);
    // A touch that hits nothing gives a null cast as well, so the gesture may begin there.
    return !std::dynamic_pointer_cast<pf::Control>(hit);
}
