/*
 * Moves a progress bar and an optional dimming view, either directly or inside view animations.
 * The stored progress and the bar change together in the plain setProgress, which the animated
 * variant and the keyframes also go through. Starting runs two independent parts, the fade of the
 * dimming view and the intermediate curve; ending cancels both on the views. A flag blocks a
 * second curve while one runs, and a generation count ties each completion to the run it belongs
 * to.
 */
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"

#include <algorithm>

#include "MVKit/MVAssert.h"
#include "app/feature/views/QVProgressAnimationView.h"
#include "platform/foundation/Clock.h"

std::shared_ptr<QVProgressAnimationBehavior> QVProgressAnimationBehavior::make(
    std::shared_ptr<QVProgressAnimationView> progressView, std::shared_ptr<pf::View> dimmingView) {
    MVParameterAssert(progressView);
    auto behavior = std::make_shared<QVProgressAnimationBehavior>();
    behavior->progressView_ = std::move(progressView);
    behavior->dimmingView_ = std::move(dimmingView);
    // Both setters write to the views, so they run only after the views are stored.
    behavior->setProgress(0);
    behavior->setDimming(false);
    return behavior;
}

void QVProgressAnimationBehavior::showProgressAnimated(bool animated) {
    auto view = progressView_;
    // Without animation the same call runs with duration 0. The block holds the view itself, so it
    // does not depend on the behaviour staying alive.
    pf::View::animateWithDuration(animated ? progressVisibilityAnimationDuration() : 0, [view] { view->setAlpha(1); });
}

void QVProgressAnimationBehavior::hideProgressAnimated(bool animated) {
    auto view = progressView_;
    pf::View::animateWithDuration(animated ? progressVisibilityAnimationDuration() : 0, [view] { view->setAlpha(0); });
}

void QVProgressAnimationBehavior::setProgress(double progress) {
    progress_ = std::clamp(progress, 0.0, 1.0);
    progressView_->setProgress(progress_);
}

void QVProgressAnimationBehavior::setProgress(double progress, bool animated) {
    if (!animated) {
        setProgress(progress);
        return;
    }
    pf::View::animateWithDuration(kProgressAnimationDuration, [this, progress] { setProgress(progress); });
}

void QVProgressAnimationBehavior::setDimming(bool dimming) {
    dimming_ = dimming;
    // The flag is recorded even without a dimming view, so dimming() still answers with the last
    // value set.
    if (dimmingView_) dimmingView_->setAlpha(dimming ? kDimmedAlpha : 0);
}

void QVProgressAnimationBehavior::setDimming(bool dimming, bool animated) {
    if (!animated) {
        setDimming(dimming);
        return;
    }
    pf::View::animateWithDuration(fadingDuration_, [this, dimming] { setDimming(dimming); });
}

void QVProgressAnimationBehavior::startAnimation() {
    startFadingAnimation();
    startIntermediateAnimation();
}

void QVProgressAnimationBehavior::endAnimation() {
    progressView_->removeProgressAnimation();
    progressView_->stopSweep();
    // The removed animation's completion may come later; the next start must not wait for it.
    intermediateAnimationInProgress_ = false;
    progressView_->setProgress(0);
    if (dimmingView_) {
        // The fade is taken off the layer before the alpha is set, so that it cannot go on showing
        // over the new value.
        dimmingView_->layer()->removeAllAnimations();
        dimmingView_->setAlpha(0);
    }
}

double QVProgressAnimationBehavior::presentationProgress() const {
    // Asks the view, because progress_ holds the last value set and not the position on screen:
    // once the keyframe blocks have run it is 1, while the bar may still be moving.
    return progressView_->presentationProgress();
}

void QVProgressAnimationBehavior::startFadingAnimation() {
    if (!dimmingView_) return;
    std::weak_ptr<QVProgressAnimationBehavior> weak =
        std::static_pointer_cast<QVProgressAnimationBehavior>(shared_from_this());
    pf::View::animateWithDuration(
        fadingDuration_, fadingStartDelay_, pf::ViewAnimationOptionCurveEaseIn,
        [weak] {
            if (auto self = weak.lock()) self->setDimming(true);
        },
        nullptr);
}

bool QVProgressAnimationBehavior::isProgressAnimationVisible() const {
    if (!intermediateAnimationInProgress_) return false;
    // The start time lies ahead by the start delay. With the default 0.35, a start at 10.0 gives
    // 10.35: at 10.2 the difference is -0.15 and the answer is false, at 10.32 it is -0.03 and the
    // answer is true.
    return pf::Clock::shared()->now() - intermediateAnimationStartTime_ > -0.05;
}

void QVProgressAnimationBehavior::startIntermediateAnimation() {
    // Only the curve is guarded; a repeated startAnimation still runs the fade again.
    if (intermediateAnimationInProgress_) return;
    // Kept out of any surrounding animation, so the bar jumps back to 0 instead of sliding there.
    pf::View::performWithoutAnimation([this] { setProgress(0); });
    intermediateAnimationInProgress_ = true;
    intermediateAnimationStartTime_ = pf::Clock::shared()->now() + progressStartDelay_;
    const unsigned generation = ++intermediateGeneration_;
    std::weak_ptr<QVProgressAnimationBehavior> weak =
        std::static_pointer_cast<QVProgressAnimationBehavior>(shared_from_this());
    const double duration = progressCurveDuration();
    progressView_->startSweep(progressStartDelay_);
    pf::View::animateKeyframesWithDuration(
        duration, progressStartDelay_, pf::ViewKeyframeAnimationOptionCalculationModeCubic,
        [this, duration] {
            double previous = 0;
            for (const auto& [time, progress] : progressCurve()) {
                const double value = progress;
                // Start and length are fractions of the whole 16 seconds. The point at 1 second
                // follows the one at 0.5, so it starts at 0.5 / 16 = 0.03125 and lasts another
                // 0.03125.
                pf::View::addKeyframeWithRelativeStartTime(previous / duration, (time - previous) / duration,
                                                           [this, value] { setProgress(value); });
                previous = time;
            }
        },
        [weak, generation](bool) {
            auto self = weak.lock();
            // If run 1 is removed and run 2 has begun, the late completion of run 1 finds 2 here
            // and leaves the flag set.
            if (self && self->intermediateGeneration_ == generation) self->intermediateAnimationInProgress_ = false;
        });
}

const std::vector<std::pair<double, double>>& QVProgressAnimationBehavior::progressCurve() {
    // Times double from point to point while the remaining distance halves, until the last step
    // goes from 0.984375 to 1. Times must rise, since keyframe lengths are their differences, and
    // the last one is the duration of the whole animation.
    static const std::vector<std::pair<double, double>> curve = {{0.25, 0.5},  {0.5, 0.75},   {1, 0.875}, {2, 0.9375},
                                                                 {4, 0.96875}, {8, 0.984375}, {16, 1.0}};
    return curve;
}

double QVProgressAnimationBehavior::progressCurveDuration() {
    return progressCurve().back().first;
}
