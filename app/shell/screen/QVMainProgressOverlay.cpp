/*
 * Builds the main screen's dimming view and progress bar in one container and hands both to a
 * single animation behaviour. The factory checks its views, places the dimming view over the
 * canvas, then the bar, and sets the timing last. The finished overlay owns all three parts.
 */
#include "app/shell/screen/QVMainProgressOverlay.h"

#include "MVKit/MVAssert.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/views/QVProgressAnimationView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVView.h"

std::shared_ptr<QVMainProgressOverlay> QVMainProgressOverlay::createProgressAnimationBehavior(
    const Views& views, std::optional<QVCategory> featureCategory) {
    MVAssert(views.mvView, "Initialize MVView before calling this method.");
    MVParameterAssert(views.mainView && views.container && views.topBarView && views.toolbarsView);
    auto overlay = std::make_shared<QVMainProgressOverlay>();

    overlay->dimmingView_ = pf::View::make();
    overlay->dimmingView_->setBackgroundColor(qv_backgroundColor());
    views.container->addSubview(overlay->dimmingView_);
    // The closures capture raw pointers, so they do not own the views they tie together.
    pf::View* dimming = overlay->dimmingView_.get();
    pf::View* canvas = views.mvView.get();
    auto dimmingEdges = [dimming, canvas](QVConstraintMaker& make) {
        make.add(dimming->leftAnchor().constraintEqualTo(canvas->leftAnchor()));
        make.add(dimming->rightAnchor().constraintEqualTo(canvas->rightAnchor()));
        make.add(dimming->topAnchor().constraintEqualTo(canvas->topAnchor()));
        make.add(dimming->bottomAnchor().constraintEqualTo(canvas->bottomAnchor()));
    };
    // One closure serves both layouts, because the dimming view covers the canvas in either.
    static_cast<void>(qv_makeDefaultConstraints(*dimming, dimmingEdges, dimmingEdges));

    overlay->progressView_ = QVProgressAnimationView::make();
    // Without a colour for the category the bar keeps the one it was made with.
    if (auto color = qv_colorForCategory(featureCategory)) overlay->progressView_->setProgressColor(*color);
    // Added after the dimming view, so the bar lies above it and is not darkened.
    views.container->addSubview(overlay->progressView_);
    pf::View* bar = overlay->progressView_.get();
    pf::View* main = views.mainView.get();
    pf::View* topBar = views.topBarView.get();
    pf::View* toolbars = views.toolbarsView.get();
    static_cast<void>(qv_makeDefaultConstraints(
        *bar,
        [bar, main, topBar](QVConstraintMaker& make) {
            make.add(bar->leftAnchor().constraintEqualTo(main->leftAnchor()));
            make.add(bar->rightAnchor().constraintEqualTo(main->rightAnchor()));
            make.add(bar->topAnchor().constraintEqualTo(topBar->bottomAnchor()));
            make.add(bar->heightAnchor().constraintEqualToConstant(kProgressViewHeight));
        },
        [bar, main, topBar, toolbars](QVConstraintMaker& make) {
            // In the compact layout the bar fills the gap between the two side views: with the top
            // bar ending at x = 60 and the toolbars starting at x = 600, it is 540 wide.
            make.add(bar->leftAnchor().constraintEqualTo(topBar->rightAnchor()));
            make.add(bar->rightAnchor().constraintEqualTo(toolbars->leftAnchor()));
            make.add(bar->topAnchor().constraintEqualTo(main->topAnchor()));
            make.add(bar->heightAnchor().constraintEqualToConstant(kProgressViewHeight));
        }));

    overlay->progressAnimationBehavior_ =
        QVProgressAnimationBehavior::make(overlay->progressView_, overlay->dimmingView_);
    overlay->progressAnimationBehavior_->setProgressStartDelay(kProgressStartDelay);
    // Dimming has no delay of its own, so only the bar waits: work of 0.3 seconds darkens the
    // canvas but ends before the bar's 0.5 seconds are up.
    overlay->progressAnimationBehavior_->setFadingStartDelay(0);
    overlay->progressAnimationBehavior_->setFadingDuration(qv_mainMenuAnimationDuration());
    return overlay;
}
