#pragma once

#include <cstdint>
#include <memory>

#include "app/tutorials/screens/QVTutorialViewController.h"

namespace pf {
class ViewController;
}
class QVTutorialPresenter;
class QVTutorialState;

// Hears a presenter's tutorial come and go; every method is optional.
class QVTutorialPresenterDelegate {
public:
    virtual ~QVTutorialPresenterDelegate() = default;
    virtual void tutorialPresenterWillPresentTutorial(QVTutorialPresenter&, QVTutorialViewController&) {}
    virtual void tutorialPresenterDidPresentTutorial(QVTutorialPresenter&, QVTutorialViewController&) {}
    virtual void tutorialPresenterWillDismissTutorial(QVTutorialPresenter&, QVTutorialViewController&) {}
    virtual void tutorialPresenterDidDismissTutorial(QVTutorialPresenter&, QVTutorialViewController&) {}
    virtual bool tutorialPresenterShouldAnimateDismissalOfTutorial(QVTutorialPresenter&, QVTutorialViewController&) {
        return true;
    }
};

// Puts one tutorial on screen for a host screen and takes it away: pushed onto the host's
// navigation stack when it has one, else presented modally from the host. The presenter is the
// tutorial screen's delegate; when the screen asks to close, the presenter records tutorial mode in
// the shared tutorial state (the tutorial first, then its visible slide) or clears it, and then
// dismisses the screen. It never owns the screen: when the screen goes by any other road (its back
// button), the presenter is idle again without callbacks. Main thread only.
class QVTutorialPresenter : public QVTutorialViewControllerDelegate,
                            public std::enable_shared_from_this<QVTutorialPresenter> {
public:
    // A missing host is a parameter assertion on "hostController". The state comes from the default
    // injector when not given.
    static std::shared_ptr<QVTutorialPresenter> make(const std::shared_ptr<pf::ViewController>& hostController,
                                                     std::shared_ptr<QVTutorialState> state = nullptr);
    QVTutorialPresenter(const std::shared_ptr<pf::ViewController>& hostController, std::shared_ptr<QVTutorialState> state);

    std::shared_ptr<pf::ViewController> hostController() const { return host_.lock(); }
    std::shared_ptr<QVTutorialPresenterDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVTutorialPresenterDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<QVTutorialState>& tutorialModeState() const { return state_; }
    std::shared_ptr<QVTutorialViewController> presentedTutorialViewController() const { return presented_.lock(); }
    QVTutorialModelPtr presentedTutorial() const;
    std::uint64_t presentedSlideIndex() const;
    bool isTutorialPresented() const { return presentedTutorial() != nullptr; }

    // Ignored while a tutorial is presented.
    void presentTutorial(const QVTutorialModelPtr& tutorial, std::uint64_t startingSlide, bool tutorialMode,
                         bool animated);
    // Ignored while none is presented.
    void dismissPresentedTutorialAnimated(bool animated, bool activateTutorialMode);

    // QVTutorialViewControllerDelegate: a request from another screen than the presented one is a
    // parameter assertion.
    void tutorialViewControllerDismissAndActivateTutorialMode(QVTutorialViewController& controller, bool activate) override;
    void tutorialViewControllerCloseAndContinueTutorialMode(QVTutorialViewController& controller, bool activate) override;

private:
    void closeRequested(QVTutorialViewController& controller, bool activate);
    void updateTutorialModeStateForCurrentlyPresentedTutorial(bool activate);
    void dismissPresentedTutorialAnimated(bool animated);

    std::weak_ptr<pf::ViewController> host_;
    std::weak_ptr<QVTutorialPresenterDelegate> delegate_;
    std::weak_ptr<QVTutorialViewController> presented_;
    std::shared_ptr<QVTutorialState> state_;
};
