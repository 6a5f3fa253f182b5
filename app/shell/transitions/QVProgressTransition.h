#pragma once

#include <memory>

#include "app/shell/transitions/QVAnimatedTransition.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Rect.h"

class QVProgressAnimationView;

// Carries a progress bar that was running on the outgoing screen over the transition: a copy of
// the bar, where and as full as it was when the transition was built, fills up to the end and
// then fades out, above both screens.
class QVProgressTransition : public QVAnimatedTransition {
public:
    // `progressFrame` is in the outgoing screen's view coordinates.
    QVProgressTransition(const pf::Rect& progressFrame, double startingProgress, const pf::Color& progressColor);

    pf::Rect progressFrame() const { return progressFrame_; }
    double startingProgress() const { return startingProgress_; }
    pf::Color progressColor() const { return progressColor_; }
    // The copy of the bar, from prepare until clean-up.
    const std::shared_ptr<QVProgressAnimationView>& progressView() const { return progressView_; }

    // QVAnimatedTransition.
    void prepareTransitionAnimation(QVTransitionAnimator& animator) override;
    void commitTransitionAnimation(QVTransitionAnimator& animator) override;
    void cleanupTransitionAnimation(QVTransitionAnimator& animator) override;

private:
    pf::Rect progressFrame_;
    double startingProgress_;
    pf::Color progressColor_;
    std::shared_ptr<QVProgressAnimationView> progressView_;
};
