#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/AffineTransform.h"
#include "platform/runtime/Object.h"
#include "platform/ui/controllers/TransitionContext.h"

namespace pf {

// Lets others animate along with a running transition and hear of its end. Animations added
// before the transition's animator starts run in one view animation of the transition's duration
// beside it; those added later start at once for what is left of it.
class TransitionCoordinator : public Object {
public:
    using Block = std::function<void(TransitionContext& context)>;

    TransitionCoordinator(std::shared_ptr<TransitionContext> context, double duration);

    // False once the transition has ended (nothing is then run or kept).
    bool animateAlongsideTransition(Block animation, Block completion = {});

    const std::shared_ptr<TransitionContext>& context() const { return context_; }
    double transitionDuration() const { return duration_; }
    bool isAnimated() const { return context_->isAnimated(); }
    bool isInteractive() const { return context_->isInteractive(); }
    bool isCancelled() const { return context_->transitionWasCancelled(); }
    const std::shared_ptr<View>& containerView() const { return context_->containerView(); }
    std::shared_ptr<ViewController> viewControllerForKey(TransitionKey key) const {
        return context_->viewControllerForKey(key);
    }
    std::shared_ptr<View> viewForKey(TransitionKey key) const { return context_->viewForKey(key); }
    // The turn the change gives the window's content: a quarter turn when the window goes from
    // portrait to landscape or back (a device rotation), else the identity.
    const AffineTransform& targetTransform() const { return targetTransform_; }
    // For the machinery.
    void setTargetTransform(const AffineTransform& transform) { targetTransform_ = transform; }

    // For the machinery: runs the animations added so far, then those added later at once.
    void startAnimations();
    // For the machinery: calls the completions once.
    void transitionDidEnd();

private:
    void run(const std::vector<Block>& blocks, double duration);

    std::shared_ptr<TransitionContext> context_;
    double duration_;
    double startTime_ = 0;
    AffineTransform targetTransform_ = AffineTransform::identity();
    std::vector<Block> animations_, completions_;
    bool started_ = false, ended_ = false;
};

}  // namespace pf
