#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Result.h"
#include "platform/ui/controllers/TransitioningDelegate.h"

namespace pf {
class View;
}
class QVFeatureViewController;
class QVMainMenuView;
class QVProgressAnimationBehavior;

// The main screen's side of opening and closing feature screens: it presents a feature screen
// full-screen over itself with the cross-fading, sliding-bar transition and takes it away again
// the same way reversed, answers the toolkit's transitioning-delegate questions with that
// transition, and gives still pictures of its own bars to it. The main screen derives from it and
// answers the hooks from its views; the feature screen's side is QVFeatureViewControllerTransition.
//
// Main thread only.
class QVMainViewControllerTransition : public pf::TransitioningDelegate {
public:
    static constexpr double kFeatureTransitionDuration = 0.3;

    // Opens the feature screen (made already, with its delegate set): interaction is ignored
    // application-wide, the progress overlay starts and the features pane closes. While the pane
    // closes the screen builds its views, lays them out and starts its first picture's long work
    // on the GPU queue; on the main-queue turn after both the pane has closed and that work is
    // done the screen is presented full-screen with the transition. When the presentation ends,
    // the overlay stops and interaction resumes; the completion hears whether the feature screen
    // is now up.
    //
    // A request while interaction is already ignored (a presentation running) is dropped: nothing
    // changes, and the completion hears no at once. The completion is called exactly once on every
    // path, and interaction is never left ignored, also when the presentation cannot run or is
    // cancelled, so the caller can always put back what it took away for the feature screen.
    void presentFeatureViewController(const std::shared_ptr<QVFeatureViewController>& featureViewController,
                                      std::function<void(bool presented)> completion = {});
    // Closes the presented feature screen with the reversed transition; when it has gone, the
    // features pane goes back to the state it was closed from. The completion follows.
    void dismissFeatureViewController(const std::shared_ptr<QVFeatureViewController>& featureViewController,
                                      std::function<void()> completion = {});

    // pf::TransitioningDelegate: the transition runs only between this screen and a feature screen
    // (presented from this screen); anything else takes the toolkit's default.
    std::shared_ptr<pf::AnimatedTransitioning> animationControllerForPresentedController(
        const std::shared_ptr<pf::ViewController>& presented, const std::shared_ptr<pf::ViewController>& presenting,
        const std::shared_ptr<pf::ViewController>& source) override;
    std::shared_ptr<pf::AnimatedTransitioning> animationControllerForDismissedController(
        const std::shared_ptr<pf::ViewController>& dismissed) override;

    // Still pictures of the top bar and of the visible toolbar's content, each framed where the
    // view shows in the main screen's view. A view that cannot be drawn gives the platform's error.
    pf::Result<std::shared_ptr<pf::View>> topBarSnapshotForTransitionAnimation() const;
    pf::Result<std::shared_ptr<pf::View>> toolbarSnapshotForTransitionAnimation() const;

    // What the main screen provides: itself, its features pane (none: no pane to close), its
    // progress overlay's behaviour (none: no overlay), its top bar and the content view of the
    // toolbar visible now.
    virtual std::shared_ptr<pf::ViewController> transitionMainViewController() const = 0;
    virtual std::shared_ptr<QVMainMenuView> transitionMainMenuView() const = 0;
    virtual std::shared_ptr<QVProgressAnimationBehavior> transitionProgressAnimationBehavior() const = 0;
    virtual std::shared_ptr<pf::View> transitionTopBar() const = 0;
    virtual std::shared_ptr<pf::View> transitionVisibleToolbarContentView() const = 0;
};
