#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/runtime/ClassDescription.h"

namespace pf {
class View;
}
class QVProgressAnimationView;

// Drives a progress bar and an optional dimming view over the canvas. Intermediate progress, for
// work of unknown length, runs after a delay along a fixed curve handed to the animation system in
// one keyframe animation, so it moves while the main thread is busy, and the bar's sweep runs
// along it from the same moment until the animation ends, so that something moves on every frame
// after the curve has flattened; determinate progress is set by the caller as it advances. Main
// thread only.
class QVProgressAnimationBehavior : public pf::Object {
    PF_CLASS(QVProgressAnimationBehavior, pf::Object)
public:
    static constexpr double kDimmedAlpha = 0.7;
    static constexpr double kProgressAnimationDuration = 0.25;

    // Raises (invalid argument) without a progress view. Sets the bar to 0 and the dimming view's
    // alpha to 0.
    static std::shared_ptr<QVProgressAnimationBehavior> make(std::shared_ptr<QVProgressAnimationView> progressView,
                                                             std::shared_ptr<pf::View> dimmingView);

    const std::shared_ptr<QVProgressAnimationView>& progressView() const { return progressView_; }
    const std::shared_ptr<pf::View>& dimmingView() const { return dimmingView_; }

    // The bar view's alpha to 1 or 0, over progressVisibilityAnimationDuration when animated.
    void showProgressAnimated(bool animated);
    void hideProgressAnimated(bool animated);

    double progress() const { return progress_; }
    // Clamped into 0…1; also sets the bar's progress.
    void setProgress(double progress);
    void setProgress(double progress, bool animated);

    bool dimming() const { return dimming_; }
    void setDimming(bool dimming);
    void setDimming(bool dimming, bool animated);

    // Dims (after fadingStartDelay) and starts the intermediate progress unless it already runs.
    void startAnimation();
    // Empties the bar, stops its sweep and removes the dimming at once; the stored progress and
    // dimming stay.
    void endAnimation();

    double presentationProgress() const;
    void startFadingAnimation();
    static double progressVisibilityAnimationDuration() { return 0.25; }
    // From 0.05 seconds before the intermediate progress starts to move until it completes.
    bool isProgressAnimationVisible() const;
    void startIntermediateAnimation();
    // (elapsed seconds after the start delay, progress), in order.
    static const std::vector<std::pair<double, double>>& progressCurve();
    static double progressCurveDuration();

    double fadingDuration() const { return fadingDuration_; }
    void setFadingDuration(double duration) { fadingDuration_ = duration; }
    double progressStartDelay() const { return progressStartDelay_; }
    void setProgressStartDelay(double delay) { progressStartDelay_ = delay; }
    double fadingStartDelay() const { return fadingStartDelay_; }
    void setFadingStartDelay(double delay) { fadingStartDelay_ = delay; }
    // On the shared clock.
    double intermediateAnimationStartTime() const { return intermediateAnimationStartTime_; }
    bool isIntermediateAnimationInProgress() const { return intermediateAnimationInProgress_; }

private:
    std::shared_ptr<QVProgressAnimationView> progressView_;
    std::shared_ptr<pf::View> dimmingView_;
    double progress_ = 0;
    bool dimming_ = false;
    double fadingDuration_ = 0.25;
    double progressStartDelay_ = 0.35;
    double fadingStartDelay_ = 0;
    double intermediateAnimationStartTime_ = 0;
    bool intermediateAnimationInProgress_ = false;
    // Counts intermediate animations, so that the completion of one that endAnimation removed
    // cannot end the next one.
    unsigned intermediateGeneration_ = 0;
};
