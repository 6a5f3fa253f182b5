#pragma once

class QVTransitionAnimator;

// One piece of a screen transition, in charge of one part of the screen (a bar, the progress
// bar). The animator calls each piece once per stage: prepare before the animation starts (the
// incoming screen's view is in place and laid out), commit inside the animation block (set the
// final values, directly or through keyframes), clean up in the animation's completion before the
// transition is reported complete.
class QVAnimatedTransition {
public:
    virtual ~QVAnimatedTransition() = default;
    virtual void prepareTransitionAnimation(QVTransitionAnimator& animator) = 0;
    virtual void commitTransitionAnimation(QVTransitionAnimator& animator) = 0;
    virtual void cleanupTransitionAnimation(QVTransitionAnimator& animator) = 0;
};
