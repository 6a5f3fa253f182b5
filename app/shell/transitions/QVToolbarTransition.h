#pragma once

#include "app/shell/transitions/QVSnapshotCrossfadeTransition.h"

// The toolbars' piece: slides as the top bar's does, with a shorter last keyframe, then fades the
// whole cover out at the very end so that the incoming screen's real toolbar shows before the
// cover is taken away.
class QVToolbarTransition : public QVSnapshotCrossfadeTransition {
public:
    using QVSnapshotCrossfadeTransition::QVSnapshotCrossfadeTransition;

    void commitTransitionAnimation(QVTransitionAnimator& animator) override;
    pf::AffineTransform targetTransformWhenTransitionStarts() const override { return slideTransform(targetOffset()); }
    pf::AffineTransform sourceTransformWhenTransitionEnds() const override { return slideTransform(sourceOffset()); }
    virtual double targetOffset() const { return 10; }
    virtual double sourceOffset() const { return -20; }
};
