#pragma once

#include <memory>
#include <vector>

class QVAnimatedTransition;
class QVTransitionAnimator;

// Lists the pieces a transition animator runs, in the order they are prepared, committed and
// cleaned up. Asked once per transition, after the incoming screen is laid out.
class QVAnimatorTransitionsProvider {
public:
    virtual ~QVAnimatorTransitionsProvider() = default;
    virtual std::vector<std::shared_ptr<QVAnimatedTransition>> transitionsForAnimator(
        QVTransitionAnimator& animator) = 0;
};
