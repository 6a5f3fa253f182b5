#pragma once

#include <memory>
#include <optional>

#include "app/feature/collections/QVCategory.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "platform/foundation/Result.h"

namespace pf {
class View;
}
class QVProgressAnimationBehavior;
class QVProgressAnimationView;
class QVViewContainerBehavior;

// The part of a feature screen that serves screen transitions: the progress bar and dimming view
// shown while the screen works (and continued by the transition when it leaves), snapshots of its
// top bar and toolbars, and whether its toolbars take part in the transition. The feature screen
// derives from it and answers the hooks below from its own views.
class QVFeatureViewControllerTransition {
public:
    virtual ~QVFeatureViewControllerTransition() = default;

    const std::shared_ptr<QVProgressAnimationBehavior>& progressAnimationBehavior() const {
        return progressAnimationBehavior_;
    }
    const std::shared_ptr<QVProgressAnimationView>& progressView() const { return progressView_; }
    void setProgressView(std::shared_ptr<QVProgressAnimationView> view) { progressView_ = std::move(view); }
    const std::shared_ptr<pf::View>& dimmingView() const { return dimmingView_; }
    void setDimmingView(std::shared_ptr<pf::View> view) { dimmingView_ = std::move(view); }

    // Builds the dimming view over the canvas and the progress bar in the category's colour, both
    // in container 2, and the behaviour that drives them (dimming and progress start 0.5 s after
    // the animation is started). The canvas must exist (it raises an internal inconsistency
    // otherwise). Called once, in the screen's build order.
    void createProgressAnimationBehavior();
    // Still pictures of the top bar and of the visible toolbar's content, each framed where the
    // view shows in the screen's view. A view that cannot be drawn gives the platform's error.
    pf::Result<std::shared_ptr<pf::View>> topBarSnapshotForTransitionAnimation() const;
    pf::Result<std::shared_ptr<pf::View>> toolbarSnapshotForTransitionAnimation() const;
    // No while a category shown as a drawer is selected; yes otherwise, also without a selection.
    bool shouldAnimateToolbarTransition() const;

protected:
    void setProgressAnimationBehavior(std::shared_ptr<QVProgressAnimationBehavior> behavior) {
        progressAnimationBehavior_ = std::move(behavior);
    }

    // What the screen provides.
    virtual std::shared_ptr<pf::View> transitionScreenView() const = 0;
    virtual std::shared_ptr<pf::View> transitionCanvasView() const = 0;
    virtual std::shared_ptr<QVViewContainerBehavior> transitionContainerBehavior() const = 0;
    virtual std::shared_ptr<pf::View> transitionTopBar() const = 0;
    // The whole bottom bar area, and the content view of the toolbar visible in it now.
    virtual std::shared_ptr<pf::View> transitionToolbarsView() const = 0;
    virtual std::shared_ptr<pf::View> transitionVisibleToolbarContentView() const = 0;
    virtual std::optional<QVCategory> transitionFeatureCategory() const = 0;
    virtual QVFeatureItemCollectionPtr transitionSelectedCategory() const = 0;

private:
    std::shared_ptr<QVProgressAnimationBehavior> progressAnimationBehavior_;
    std::shared_ptr<QVProgressAnimationView> progressView_;
    std::shared_ptr<pf::View> dimmingView_;
};
