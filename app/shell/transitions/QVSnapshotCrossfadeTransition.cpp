/*
 * Cross-fades two bar pictures inside one clipping cover laid over the incoming bar's place.
 * Prepare reads the frames and the direction from the running transition, then nests the views:
 * the cover holds the source picture and, above it, a fading view that holds the target picture.
 * Commit moves the pictures through transforms that subclasses can supply and raises the fading
 * view's alpha, so prepare has to come first. Clean-up removes the cover with its contents.
 */
#include "app/shell/transitions/QVSnapshotCrossfadeTransition.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/shell/transitions/QVTransitionAnimator.h"
#include "platform/ui/controllers/TransitionContext.h"
#include "platform/ui/views/View.h"

namespace {

// Component by component over the six affine components: from + (to - from) * progress.
pf::AffineTransform qvCrossfadeInterpolate(const pf::AffineTransform& from, const pf::AffineTransform& to,
                                           double progress) {
    // Progress is not clamped, so a value above 1 runs on past the end transform.
    return {from.a + (to.a - from.a) * progress,    from.b + (to.b - from.b) * progress,
            from.c + (to.c - from.c) * progress,    from.d + (to.d - from.d) * progress,
            from.tx + (to.tx - from.tx) * progress, from.ty + (to.ty - from.ty) * progress};
}

}  // namespace

QVSnapshotCrossfadeTransition::QVSnapshotCrossfadeTransition(std::shared_ptr<pf::View> sourceSnapshot,
                                                             std::shared_ptr<pf::View> targetSnapshot) {
    // Both are checked before the moves below, which leave the parameters empty.
    MVParameterAssert(sourceSnapshot);
    MVParameterAssert(targetSnapshot);
    sourceSnapshot_ = std::move(sourceSnapshot);
    targetSnapshot_ = std::move(targetSnapshot);
}

pf::AffineTransform QVSnapshotCrossfadeTransition::targetTransformForProgress(double progress) const {
    return qvCrossfadeInterpolate(targetTransformWhenTransitionStarts(), pf::AffineTransform::identity(), progress);
}

pf::AffineTransform QVSnapshotCrossfadeTransition::sourceTransformForProgress(double progress) const {
    // With an end slide of -20, progress 0.2 gives -4, 1 gives -20 and 1.4 gives -28.
    return qvCrossfadeInterpolate(pf::AffineTransform::identity(), sourceTransformWhenTransitionEnds(), progress);
}

pf::AffineTransform QVSnapshotCrossfadeTransition::slideTransform(double offset) const {
    // An offset of -20 stays -20 going forward and becomes 20 when reversed. Both flags come from
    // prepare, so a slide asked for earlier uses their false defaults.
    const double o = isReversed_ ? -offset : offset;
    return isRotated_ ? pf::AffineTransform::makeTranslation(o, 0) : pf::AffineTransform::makeTranslation(0, o);
}

void QVSnapshotCrossfadeTransition::prepareTransitionAnimation(QVTransitionAnimator& animator) {
    const std::shared_ptr<pf::TransitionContext>& context = animator.transitionContext();
    MVAssert(context != nullptr, "A transition piece is prepared while its transition runs");
    const std::shared_ptr<pf::View>& container = context->containerView();
    const std::shared_ptr<pf::View> fromView = context->viewForKey(pf::TransitionKey::From);
    const std::shared_ptr<pf::View> toView = context->viewForKey(pf::TransitionKey::To);

    // Each picture is framed in its own screen's view, so both frames are brought into the
    // container's coordinates. If the context has no such view, the frame is taken as it stands.
    sourceFrame_ =
        fromView ? fromView->convertRectToView(sourceSnapshot_->frame(), container.get()) : sourceSnapshot_->frame();
    targetFrame_ =
        toView ? toView->convertRectToView(targetSnapshot_->frame(), container.get()) : targetSnapshot_->frame();
    // Set before the first transforms are asked for below, because slideTransform reads both
    // flags. A square bar counts as not rotated.
    isReversed_ = animator.isReversed();
    isRotated_ = targetFrame_.size.height > targetFrame_.size.width;

    clippingBackground_ = pf::View::make(targetFrame_);
    clippingBackground_->setBackgroundColor(qv_backgroundColor());
    clippingBackground_->setClipsToBounds(true);
    container->addSubview(clippingBackground_);

    // The frame is set under the identity and the starting transform goes on afterwards: a view's
    // frame reflects its transform, so a leftover slide would misplace the picture.
    sourceSnapshot_->setTransform(pf::AffineTransform::identity());
    sourceSnapshot_->setFrame(container->convertRectToView(sourceFrame_, clippingBackground_.get()));
    sourceSnapshot_->setTransform(sourceTransformForProgress(0));
    clippingBackground_->addSubview(sourceSnapshot_);

    // The background colour sits on the fading view, so raising its alpha also covers the source
    // picture behind the target.
    targetFadingView_ = pf::View::make(clippingBackground_->bounds());
    targetFadingView_->setAlpha(0);
    targetFadingView_->setBackgroundColor(qv_backgroundColor());
    clippingBackground_->addSubview(targetFadingView_);

    targetSnapshot_->setTransform(pf::AffineTransform::identity());
    targetSnapshot_->setFrame(container->convertRectToView(targetFrame_, targetFadingView_.get()));
    targetSnapshot_->setTransform(targetTransformForProgress(0));
    targetFadingView_->addSubview(targetSnapshot_);
}

void QVSnapshotCrossfadeTransition::commitCrossfadeKeyframes(QVTransitionAnimator& animator, double lastKeyframeLength,
                                                             const std::function<void()>& more) {
    pf::View::animateKeyframesWithDuration(animator.duration(), 0, pf::ViewKeyframeAnimationOptionCalculationModeCubic,
                                           [&] {
                                               pf::View::addKeyframeWithRelativeStartTime(0, 0.2, [&] {
                                                   sourceSnapshot_->setAlpha(0.4);
                                                   sourceSnapshot_->setTransform(sourceTransformForProgress(0.2));
                                                   // Holds the target at its start for the first fifth,
                                                   // so that its slide begins together with its fade at
                                                   // 0.2.
                                                   targetSnapshot_->setTransform(targetTransformForProgress(0));
                                               });
                                               pf::View::addKeyframeWithRelativeStartTime(0.2, 0.6, [&] {
                                                   sourceSnapshot_->setTransform(sourceTransformForProgress(1));
                                                   targetFadingView_->setAlpha(0.8);
                                                   // A start slide of 10 is down to 2 here, leaving the
                                                   // rest for the last keyframe.
                                                   targetSnapshot_->setTransform(targetTransformForProgress(0.8));
                                               });
                                               // The source overshoots its end while the target settles over it.
                                               pf::View::addKeyframeWithRelativeStartTime(0.8, lastKeyframeLength, [&] {
                                                   sourceSnapshot_->setTransform(sourceTransformForProgress(1.4));
                                                   targetFadingView_->setAlpha(1);
                                                   targetSnapshot_->setTransform(targetTransformForProgress(1));
                                               });
                                               // Added inside the same block, so the subclass's
                                               // relative times count against the same duration.
                                               if (more) more();
                                           });
}

void QVSnapshotCrossfadeTransition::commitTransitionAnimation(QVTransitionAnimator& animator) {
    commitCrossfadeKeyframes(animator, 0.2);
}

void QVSnapshotCrossfadeTransition::cleanupTransitionAnimation(QVTransitionAnimator&) {
    // Both pictures sit inside the cover, so removing it takes them off the screen too.
    if (clippingBackground_) clippingBackground_->removeFromSuperview();
}
