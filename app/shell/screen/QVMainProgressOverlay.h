#pragma once

#include <memory>
#include <optional>

#include "app/feature/collections/QVCategory.h"

namespace pf {
class View;
}
class QVProgressAnimationBehavior;
class QVProgressAnimationView;

// The main screen's overlay for work that takes time (a photo loading into a session, a feature
// screen opening): a view over the canvas that darkens, and a thin progress bar under the top bar
// (along the top edge between the top bar and the toolbars in a vertically compact layout), both
// driven by one progress animation behaviour. Dimming starts at once and takes
// qv_mainMenuAnimationDuration; the bar starts running only after kProgressStartDelay, so that
// work finishing sooner shows no bar. Made once by the main screen while it builds its views.
class QVMainProgressOverlay {
public:
    static constexpr double kProgressStartDelay = 0.5;
    static constexpr double kProgressViewHeight = 5;

    // The views of the main screen the overlay is placed among.
    struct Views {
        std::shared_ptr<pf::View> mainView;   // the screen's root view
        std::shared_ptr<pf::View> container;  // the z-layer container above the features pane's
        std::shared_ptr<pf::View> mvView;     // the canvas, which must exist already
        std::shared_ptr<pf::View> topBarView;
        std::shared_ptr<pf::View> toolbarsView;  // the toolbars controller's view
    };

    // Places the dimming view (edges on the canvas) and the progress bar (coloured for the
    // category) in the container and makes the behaviour. Without a canvas view: the assertion
    // "Initialize MVView before calling this method." (internal inconsistency).
    static std::shared_ptr<QVMainProgressOverlay> createProgressAnimationBehavior(
        const Views& views, std::optional<QVCategory> featureCategory);

    const std::shared_ptr<pf::View>& dimmingView() const { return dimmingView_; }
    const std::shared_ptr<QVProgressAnimationView>& progressView() const { return progressView_; }
    const std::shared_ptr<QVProgressAnimationBehavior>& progressAnimationBehavior() const {
        return progressAnimationBehavior_;
    }

private:
    std::shared_ptr<pf::View> dimmingView_;
    std::shared_ptr<QVProgressAnimationView> progressView_;
    std::shared_ptr<QVProgressAnimationBehavior> progressAnimationBehavior_;
};
