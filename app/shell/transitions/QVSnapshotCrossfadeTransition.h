#pragma once

#include <functional>
#include <memory>

#include "app/shell/transitions/QVAnimatedTransition.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Rect.h"

namespace pf {
class View;
}

// Cross-fades a still picture of a bar on the outgoing screen into one of the same bar on the
// incoming screen. Both pictures sit in a clipping cover over the incoming bar's rectangle, so
// the incoming screen's live bar, fading in underneath, never shows through a moving picture. The
// source picture dims and moves to its end transform (overshooting it), while the target picture
// fades in moving from its start transform to rest.
//
// Subclasses give the transforms; the base keeps both at the identity.
class QVSnapshotCrossfadeTransition : public QVAnimatedTransition {
public:
    // Both pictures are framed in the coordinates of their own screen's view. A null source, then
    // a null target, is a parameter assertion.
    QVSnapshotCrossfadeTransition(std::shared_ptr<pf::View> sourceSnapshot, std::shared_ptr<pf::View> targetSnapshot);

    const std::shared_ptr<pf::View>& sourceSnapshot() const { return sourceSnapshot_; }
    const std::shared_ptr<pf::View>& targetSnapshot() const { return targetSnapshot_; }
    const std::shared_ptr<pf::View>& clippingBackground() const { return clippingBackground_; }
    const std::shared_ptr<pf::View>& targetFadingView() const { return targetFadingView_; }
    // In the transition container's coordinates, from prepare on.
    pf::Rect sourceFrame() const { return sourceFrame_; }
    pf::Rect targetFrame() const { return targetFrame_; }
    bool isReversed() const { return isReversed_; }
    // A bar taller than wide: one standing at the side of the screen.
    bool isRotated() const { return isRotated_; }

    // QVAnimatedTransition.
    void prepareTransitionAnimation(QVTransitionAnimator& animator) override;
    void commitTransitionAnimation(QVTransitionAnimator& animator) override;
    void cleanupTransitionAnimation(QVTransitionAnimator& animator) override;

    virtual pf::AffineTransform sourceTransformWhenTransitionEnds() const { return pf::AffineTransform::identity(); }
    virtual pf::AffineTransform targetTransformWhenTransitionStarts() const { return pf::AffineTransform::identity(); }
    // From the start transform at 0 to the identity at 1.
    virtual pf::AffineTransform targetTransformForProgress(double progress) const;
    // From the identity at 0 to the end transform at 1; beyond 1 it goes on the same way.
    virtual pf::AffineTransform sourceTransformForProgress(double progress) const;

protected:
    // The three keyframes of the cross-fade, the last one `lastKeyframeLength` long; `more` adds
    // keyframes of the subclass inside the same animation.
    void commitCrossfadeKeyframes(QVTransitionAnimator& animator, double lastKeyframeLength,
                                  const std::function<void()>& more = {});
    // A slide by `offset` points across the bar: sideways for a bar at the side, up or down
    // otherwise, the other way round when the transition is reversed.
    pf::AffineTransform slideTransform(double offset) const;

private:
    std::shared_ptr<pf::View> sourceSnapshot_;
    std::shared_ptr<pf::View> targetSnapshot_;
    std::shared_ptr<pf::View> clippingBackground_;
    std::shared_ptr<pf::View> targetFadingView_;
    pf::Rect sourceFrame_;
    pf::Rect targetFrame_;
    bool isReversed_ = false;
    bool isRotated_ = false;
};
