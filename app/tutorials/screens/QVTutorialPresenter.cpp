/*
 * Shows one tutorial screen at a time for a host and turns its close requests into a change of the
 * shared state followed by a dismissal. Presenting builds the screen, makes the presenter its
 * delegate and hands it to the navigation stack or to a modal presentation. Both close requests
 * meet in closeRequested, which records or clears tutorial mode while the screen is still known
 * and then takes it away. Host, delegate and screen are held weakly, so each is locked before use
 * and may be gone.
 */
#include "app/tutorials/screens/QVTutorialPresenter.h"

#include "MVKit/MVAssert.h"
#include "app/tutorials/state/QVTutorialState.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/NavigationController.h"

std::shared_ptr<QVTutorialPresenter> QVTutorialPresenter::make(const std::shared_ptr<pf::ViewController>& hostController,
                                                               std::shared_ptr<QVTutorialState> state) {
    return std::make_shared<QVTutorialPresenter>(hostController, std::move(state));
}

QVTutorialPresenter::QVTutorialPresenter(const std::shared_ptr<pf::ViewController>& hostController,
                                         std::shared_ptr<QVTutorialState> state)
    : host_(hostController), state_(std::move(state)) {
    MVParameterAssert(hostController != nullptr, "hostController");
    // Without a given or injected state the presenter makes a private one, so state_ is not null
    // after construction.
    if (!state_) {
        auto injector = pf::Injector::defaultInjector();
        if (injector) state_ = injector->get<QVTutorialState>();
    }
    if (!state_) state_ = std::make_shared<QVTutorialState>();
}

QVTutorialModelPtr QVTutorialPresenter::presentedTutorial() const {
    auto presented = presented_.lock();
    return presented ? presented->tutorial() : nullptr;
}

std::uint64_t QVTutorialPresenter::presentedSlideIndex() const {
    auto presented = presented_.lock();
    return presented ? presented->visibleSlideIndex() : 0;
}

void QVTutorialPresenter::presentTutorial(const QVTutorialModelPtr& tutorial, std::uint64_t startingSlide,
                                          bool tutorialMode, bool animated) {
    // Whether a tutorial is presented is read from the weak pointer, so a screen that has been
    // released no longer blocks a new one.
    if (isTutorialPresented() || !tutorial) return;
    auto controller = std::make_shared<QVTutorialViewController>(tutorial, tutorialMode);
    // The view is not loaded yet, so the screen only remembers this index, clamped to its slides,
    // and opens there once its pictures have arrived.
    controller->setVisibleSlideIndex(startingSlide);
    controller->setDelegate(shared_from_this());
    auto host = host_.lock();
    auto delegate = delegate_.lock();
    if (delegate) delegate->tutorialPresenterWillPresentTutorial(*this, *controller);
    presented_ = controller;
    // A host that went away shows nothing; the controller is released and the presenter is idle.
    if (!host) return;
    if (auto navigation = host->navigationController()) {
        navigation->pushViewController(controller, animated);
        // On the navigation road the did-present call follows the push directly, also when the
        // push is animated; the modal road below waits for the completion.
        if (delegate) delegate->tutorialPresenterDidPresentTutorial(*this, *controller);
        return;
    }
    std::weak_ptr<QVTutorialPresenter> weakSelf = shared_from_this();
    std::weak_ptr<QVTutorialViewController> weakController = controller;
    // The completion holds both objects weakly, so a pending presentation keeps neither the
    // presenter nor the screen alive, and nothing is reported if one of them has gone.
    host->presentViewController(controller, animated, [weakSelf, weakController] {
        auto strong = weakSelf.lock();
        auto shown = weakController.lock();
        if (!strong || !shown) return;
        if (auto delegate = strong->delegate()) delegate->tutorialPresenterDidPresentTutorial(*strong, *shown);
    });
}

void QVTutorialPresenter::tutorialViewControllerDismissAndActivateTutorialMode(QVTutorialViewController& controller,
                                                                               bool activate) {
    closeRequested(controller, activate);
}

void QVTutorialPresenter::tutorialViewControllerCloseAndContinueTutorialMode(QVTutorialViewController& controller,
                                                                             bool activate) {
    closeRequested(controller, activate);
}

void QVTutorialPresenter::closeRequested(QVTutorialViewController& controller, bool activate) {
    MVParameterAssert(&controller == presented_.lock().get(), "tutorialViewController == self.presentedTutorialViewController");
    // Without a delegate the dismissal is animated.
    bool animated = true;
    if (auto delegate = delegate_.lock()) animated = delegate->tutorialPresenterShouldAnimateDismissalOfTutorial(*this, controller);
    dismissPresentedTutorialAnimated(animated, activate);
}

void QVTutorialPresenter::dismissPresentedTutorialAnimated(bool animated, bool activateTutorialMode) {
    if (!isTutorialPresented()) return;
    // This must come before the dismissal, which resets presented_: afterwards the tutorial and
    // its visible slide could no longer be read.
    updateTutorialModeStateForCurrentlyPresentedTutorial(activateTutorialMode);
    dismissPresentedTutorialAnimated(animated);
}

void QVTutorialPresenter::updateTutorialModeStateForCurrentlyPresentedTutorial(bool activate) {
    auto presented = presented_.lock();
    if (!presented) return;
    if (activate) {
        state_->setActiveTutorial(presented->tutorial());
        state_->setCurrentSlideIndex(presented->visibleSlideIndex());
    } else {
        state_->setActiveTutorial(nullptr);
    }
}

void QVTutorialPresenter::dismissPresentedTutorialAnimated(bool animated) {
    auto controller = presented_.lock();
    if (!controller) return;
    auto delegate = delegate_.lock();
    if (delegate) delegate->tutorialPresenterWillDismissTutorial(*this, *controller);
    // Resetting before the screen leaves makes the presenter idle at once: a second close while
    // the animation runs returns early, and a new tutorial may be presented from the did-dismiss
    // callback.
    presented_.reset();
    auto host = host_.lock();
    if (!host) return;
    // Keeps itself alive until the dismissal has ended: its owner may drop it from a callback.
    auto self = shared_from_this();
    if (auto navigation = host->navigationController()) {
        navigation->popViewController(animated);
        if (delegate) delegate->tutorialPresenterDidDismissTutorial(*this, *controller);
        return;
    }
    // The block also holds the screen, so the delegate gets a living controller although
    // presented_ has let go of it. The delegate is asked for again here because it may have
    // changed during the animation.
    host->dismissViewController(animated, [self, controller] {
        if (auto delegate = self->delegate()) delegate->tutorialPresenterDidDismissTutorial(*self, *controller);
    });
}
