#include "app/shell/transitions/QVToolbarTransition.h"

#include "platform/ui/views/View.h"

void QVToolbarTransition::commitTransitionAnimation(QVTransitionAnimator& animator) {
    commitCrossfadeKeyframes(animator, 0.1, [this] {
        // Given 0.1 from 0.95, past the end of the animation: the toolkit ends a keyframe with the
        // animation, so the cover is gone at the end rather than half faded.
        pf::View::addKeyframeWithRelativeStartTime(0.95, 0.1, [this] { clippingBackground()->setAlpha(0); });
    });
}
