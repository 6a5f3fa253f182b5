#pragma once

#include <memory>

#include "platform/runtime/Object.h"
#include "platform/ui/controllers/AnimatedTransitioning.h"

// The alert's transition. Presenting takes half a second: the card fades in over the whole time
// while, after a tenth of a second, it glides up without overshoot from one presented-view height
// below into its place (clipped by the presented view meanwhile). Dismissing takes no time.
class QVAlertViewTransitioning : public pf::Object, public pf::AnimatedTransitioning {
public:
    static constexpr double kPresentingDuration = 0.5;

    static std::shared_ptr<QVAlertViewTransitioning> make(bool presenting) {
        return std::make_shared<QVAlertViewTransitioning>(presenting);
    }
    explicit QVAlertViewTransitioning(bool presenting)
        : presenting_(presenting), duration_(presenting ? kPresentingDuration : 0) {}

    bool presenting() const { return presenting_; }
    double duration() const { return duration_; }

    double transitionDuration(const pf::TransitionContext*) const override { return duration_; }
    void animateTransition(const std::shared_ptr<pf::TransitionContext>& context) override;
    // The presented controller's view must have a QVAlertView as its first subview.
    void present(const std::shared_ptr<pf::TransitionContext>& context);
    void dismiss(const std::shared_ptr<pf::TransitionContext>& context);

private:
    bool presenting_;
    double duration_;
};
