#pragma once

#include <memory>

#include "platform/ui/controllers/PresentationController.h"
#include "platform/ui/views/View.h"

namespace pf {
class TransitionCoordinator;
}

// Presents an alert over a dimmed screen: the dimming view fades in with the transition and
// leaves with the dismissal. The presented view spans the container's width and, in vertically
// regular environments, only the top 85 % of its height (rounded down), so that a card centred in
// it sits above the middle of the screen.
class QVAlertViewPresentationController : public pf::PresentationController {
public:
    static constexpr double kRegularHeightFraction = 0.85;

    QVAlertViewPresentationController(const std::shared_ptr<pf::ViewController>& presented,
                                      const std::shared_ptr<pf::ViewController>& presenting);

    const std::shared_ptr<pf::View>& dimmingView() const { return dimmingView_; }

    void presentationTransitionWillBegin() override;
    void presentationTransitionDidEnd(bool completed) override;
    void dismissalTransitionWillBegin() override;
    void dismissalTransitionDidEnd(bool completed) override;
    pf::Rect frameOfPresentedViewInContainerView() const override;
    pf::Size sizeForChildContentContainer(const pf::ViewController& child, pf::Size parentSize) const override;
    void containerViewWillLayoutSubviews() override;

private:
    std::shared_ptr<pf::TransitionCoordinator> coordinator() const;

    std::shared_ptr<pf::View> dimmingView_;
};
