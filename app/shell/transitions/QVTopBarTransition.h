#pragma once

#include "app/shell/transitions/QVSnapshotCrossfadeTransition.h"

// The top bar's piece: the outgoing bar's picture slides away by sourceOffset while the incoming
// one slides in from targetOffset (up and down for a bar across the top, sideways for one at the
// side; the other way round when dismissing).
class QVTopBarTransition : public QVSnapshotCrossfadeTransition {
public:
    using QVSnapshotCrossfadeTransition::QVSnapshotCrossfadeTransition;

    void commitTransitionAnimation(QVTransitionAnimator& animator) override;
    pf::AffineTransform targetTransformWhenTransitionStarts() const override { return slideTransform(targetOffset()); }
    pf::AffineTransform sourceTransformWhenTransitionEnds() const override { return slideTransform(sourceOffset()); }
    virtual double targetOffset() const { return 10; }
    virtual double sourceOffset() const { return -20; }
};
