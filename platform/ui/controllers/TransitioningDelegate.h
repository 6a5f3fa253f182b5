#pragma once

#include <memory>

namespace pf {

class AnimatedTransitioning;
class PresentationController;
class ViewController;

// Supplies a presented controller's transitions; an empty answer takes the toolkit's default.
class TransitioningDelegate {
public:
    virtual ~TransitioningDelegate() = default;
    // `source` is the controller on which presentViewController was called.
    virtual std::shared_ptr<AnimatedTransitioning> animationControllerForPresentedController(
        const std::shared_ptr<ViewController>& /*presented*/, const std::shared_ptr<ViewController>& /*presenting*/,
        const std::shared_ptr<ViewController>& /*source*/) {
        return nullptr;
    }
    virtual std::shared_ptr<AnimatedTransitioning> animationControllerForDismissedController(
        const std::shared_ptr<ViewController>& /*dismissed*/) {
        return nullptr;
    }
    // Asked only for the Custom presentation style.
    virtual std::shared_ptr<PresentationController> presentationControllerForPresentedViewController(
        const std::shared_ptr<ViewController>& /*presented*/, const std::shared_ptr<ViewController>& /*presenting*/,
        const std::shared_ptr<ViewController>& /*source*/) {
        return nullptr;
    }
};

}  // namespace pf
