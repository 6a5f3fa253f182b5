/*
 * Runs the shared cross-fade with its last keyframe ending at 1.
 */
#include "app/shell/transitions/QVTopBarTransition.h"

void QVTopBarTransition::commitTransitionAnimation(QVTransitionAnimator& animator) {
    commitCrossfadeKeyframes(animator, 0.2);
}
