#pragma once

#include <functional>
#include <memory>

namespace pf {

class TransitionContext;

// An animator of transitions between controllers: it moves the context's views and calls the
// context's completeTransition when done.
class AnimatedTransitioning {
public:
    virtual ~AnimatedTransitioning() = default;
    virtual double transitionDuration(const TransitionContext* context) const = 0;
    virtual void animateTransition(const std::shared_ptr<TransitionContext>& context) = 0;
    // After the end has been reported; completed is false for a cancelled transition.
    virtual void animationEnded(bool /*completed*/) {}
    // At the end of a completed dismissal, the dismissed view hidden and the presenting view back
    // in its place: `takeDown` takes the dismissed view and the container out of the window. By
    // default at once; an animator may run it in a later turn, so that the frame that shows the
    // presenting screen again does not also pay for taking the other one down.
    virtual void takeDownDismissedViews(std::function<void()> takeDown) { takeDown(); }
};

}  // namespace pf
