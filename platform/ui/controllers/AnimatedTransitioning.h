#pragma once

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
};

}  // namespace pf
