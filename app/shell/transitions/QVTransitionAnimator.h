#pragma once

#include <memory>

#include "platform/ui/controllers/AnimatedTransitioning.h"

namespace pf {
class TransitionContext;
}
class QVAnimatorTransitionsProvider;

// Runs one modal transition as a list of independent pieces: the incoming screen fades in from
// alpha 0 over the outgoing one while every piece the provider lists animates its part in the
// same animation. An animator lives for one transition; it holds the context from the start of
// the animation until the transition is reported complete.
class QVTransitionAnimator : public pf::AnimatedTransitioning,
                             public std::enable_shared_from_this<QVTransitionAnimator> {
public:
    static constexpr double kDefaultDuration = 0.25;

    // A null provider is a parameter assertion.
    explicit QVTransitionAnimator(std::shared_ptr<QVAnimatorTransitionsProvider> transitionsProvider);

    const std::shared_ptr<QVAnimatorTransitionsProvider>& transitionsProvider() const { return transitionsProvider_; }
    const std::shared_ptr<pf::TransitionContext>& transitionContext() const { return transitionContext_; }
    // No when presenting, yes when dismissing; the pieces turn their slides round by it.
    bool isReversed() const { return isReversed_; }
    void setIsReversed(bool reversed) { isReversed_ = reversed; }
    double duration() const { return duration_; }
    void setDuration(double duration) { duration_ = duration; }

    // pf::AnimatedTransitioning.
    double transitionDuration(const pf::TransitionContext* context) const override;
    void animateTransition(const std::shared_ptr<pf::TransitionContext>& context) override;
    // In a later turn, a frame's time after the screen shown again has drawn, and in order with
    // the releases of the screen that went (QVTurnByTurnRelease): taking a feature screen's views
    // out of the window takes their constraints out of the window's layout, which cost the frame
    // that brought the main screen back tens of milliseconds.
    void takeDownDismissedViews(std::function<void()> takeDown) override;

private:
    std::shared_ptr<QVAnimatorTransitionsProvider> transitionsProvider_;
    std::shared_ptr<pf::TransitionContext> transitionContext_;
    bool isReversed_ = false;
    double duration_ = kDefaultDuration;
};
