#pragma once

#include <memory>

#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/input/GestureRecognizer.h"

// The navigation controller of the photo drawer's stack of grids. It is always its own delegate:
// a delegate set from outside becomes the external delegate, which hears every delegate message.
// The swipe-back gesture is off on the root controller and during a push, on above the root once
// a push has finished, and never starts on a control.
class QVNavigationController : public pf::NavigationController,
                               public pf::NavigationControllerDelegate,
                               public pf::GestureRecognizerDelegate {
public:
    using pf::NavigationController::NavigationController;
    static std::shared_ptr<QVNavigationController> make(std::shared_ptr<pf::ViewController> root,
                                                        std::shared_ptr<pf::Toolbar> toolbar = nullptr);

    std::shared_ptr<pf::NavigationControllerDelegate> externalDelegate() const { return externalDelegate_.lock(); }
    void setExternalDelegate(const std::shared_ptr<pf::NavigationControllerDelegate>& delegate) {
        externalDelegate_ = delegate;
    }

    void viewDidLoad() override;
    void pushViewController(const std::shared_ptr<pf::ViewController>& controller, bool animated) override;
    void setDelegate(const std::shared_ptr<pf::NavigationControllerDelegate>& delegate) override;

    void willShowViewController(pf::NavigationController& navigationController, pf::ViewController& controller,
                                bool animated) override;
    void didShowViewController(pf::NavigationController& navigationController, pf::ViewController& controller,
                               bool animated) override;
    bool gestureRecognizerShouldBegin(pf::GestureRecognizer& recognizer) override;

private:
    std::weak_ptr<pf::NavigationControllerDelegate> externalDelegate_;
};
