/*
 * Chooses which pieces animate between the main screen and a feature screen, and hands each one
 * its starting material. Both bars are built from a pair of snapshots ordered from the outgoing
 * screen to the incoming one, while the progress piece is built from the outgoing screen's visible
 * progress bar alone. The animator's reversed flag decides which screen is the outgoing one. A
 * piece whose material is missing is left out and the others still run.
 */
#include "app/shell/transitions/QVMainToFeatureTransitionsProvider.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/feature/views/QVProgressAnimationView.h"
#include "app/shell/transitions/QVMainViewControllerTransition.h"
#include "app/shell/transitions/QVProgressTransition.h"
#include "app/shell/transitions/QVToolbarTransition.h"
#include "app/shell/transitions/QVTopBarTransition.h"
#include "app/shell/transitions/QVTransitionAnimator.h"

namespace {

// The two pictures of one bar, source (outgoing screen) first; none when either is missing.
std::optional<std::pair<std::shared_ptr<pf::View>, std::shared_ptr<pf::View>>> qvTransitionSnapshotPair(
    pf::Result<std::shared_ptr<pf::View>> main, pf::Result<std::shared_ptr<pf::View>> feature, bool reversed,
    const char* bar) {
    if (!main || !feature) {
        // When both snapshots failed, the main screen's error is the one logged.
        const pf::Error& error = !main ? main.error() : feature.error();
        MVLogInfo("The %s takes no part in the transition: %s", bar, error.debugDescription().c_str());
        return std::nullopt;
    }
    // A snapshot can succeed and still hold no view; the bar is then left out without a log line.
    if (!*main || !*feature) return std::nullopt;
    // Reversed means going back from the feature to the main screen, so the feature's picture
    // comes first.
    if (reversed) return std::make_pair(*feature, *main);
    return std::make_pair(*main, *feature);
}

}  // namespace

QVMainToFeatureTransitionsProvider::QVMainToFeatureTransitionsProvider(
    std::shared_ptr<QVMainViewControllerTransition> mainViewController,
    std::shared_ptr<QVFeatureViewController> featureViewController) {
    MVParameterAssert(mainViewController);
    MVParameterAssert(featureViewController);
    mainViewController_ = std::move(mainViewController);
    featureViewController_ = std::move(featureViewController);
}

std::vector<std::shared_ptr<QVAnimatedTransition>> QVMainToFeatureTransitionsProvider::transitionsForAnimator(
    QVTransitionAnimator& animator) {
    // The order here is the order in which the animator runs the pieces: top bar, toolbar,
    // progress. The list may be shorter, or empty.
    std::vector<std::shared_ptr<QVAnimatedTransition>> pieces;
    if (auto topBar = topBarTransitionForAnimator(animator)) pieces.push_back(topBar);
    if (auto toolbar = toolbarTransitionForAnimator(animator)) pieces.push_back(toolbar);
    if (auto progress = progressTransitionForAnimator(animator)) pieces.push_back(progress);
    return pieces;
}

std::shared_ptr<QVTopBarTransition> QVMainToFeatureTransitionsProvider::topBarTransitionForAnimator(
    QVTransitionAnimator& animator) const {
    // The snapshots are requested in the same order, main then feature, in both directions; only
    // the pairing depends on the reversed flag.
    auto pair = qvTransitionSnapshotPair(mainViewController_->topBarSnapshotForTransitionAnimation(),
                                         featureViewController_->topBarSnapshotForTransitionAnimation(),
                                         animator.isReversed(), "top bar");
    if (!pair) return nullptr;
    return std::make_shared<QVTopBarTransition>(pair->first, pair->second);
}

std::shared_ptr<QVToolbarTransition> QVMainToFeatureTransitionsProvider::toolbarTransitionForAnimator(
    QVTransitionAnimator& animator) const {
    // The feature screen can opt out of the toolbar animation, and this is asked first so that no
    // snapshots are taken for nothing.
    if (!featureViewController_->shouldAnimateToolbarTransition()) return nullptr;
    auto pair = qvTransitionSnapshotPair(mainViewController_->toolbarSnapshotForTransitionAnimation(),
                                         featureViewController_->toolbarSnapshotForTransitionAnimation(),
                                         animator.isReversed(), "toolbar");
    if (!pair) return nullptr;
    return std::make_shared<QVToolbarTransition>(pair->first, pair->second);
}

std::shared_ptr<QVProgressTransition> QVMainToFeatureTransitionsProvider::progressTransitionForAnimator(
    QVTransitionAnimator& animator) const {
    std::shared_ptr<QVProgressAnimationBehavior> behavior;
    std::shared_ptr<pf::View> sourceView;
    // Both the behavior and the view must come from the same, outgoing screen, because the bar's
    // frame is measured in that view below.
    if (animator.isReversed()) {
        behavior = featureViewController_->progressAnimationBehavior();
        sourceView = featureViewController_->viewIfLoaded();
    } else {
        behavior = mainViewController_->transitionProgressAnimationBehavior();
        if (auto main = mainViewController_->transitionMainViewController()) sourceView = main->viewIfLoaded();
    }
    // A bar that is not showing has nothing to carry over, so no piece is made.
    if (!behavior || !behavior->isProgressAnimationVisible()) return nullptr;
    const std::shared_ptr<QVProgressAnimationView>& bar = behavior->progressView();
    if (!bar) return nullptr;
    // The bar's bounds are in its own coordinates. Converted to the outgoing screen's view they
    // give the place where the bar is seen, and the piece receives that frame with the current
    // progress and color instead of the bar itself.
    const pf::Rect frame = bar->convertRectToView(bar->bounds(), sourceView.get());
    return std::make_shared<QVProgressTransition>(frame, behavior->presentationProgress(), bar->progressColor());
}
