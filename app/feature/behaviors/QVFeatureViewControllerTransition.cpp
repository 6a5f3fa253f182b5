/*
 * Builds the progress bar and dimming view of a feature screen, and takes the snapshots its
 * transitions use. All views come from the screen through the transition hooks, so the canvas,
 * containers, top bar and toolbars must exist before the build method runs. The finished views are
 * stored for the screen and also handed to the behaviour that animates them.
 */
#include "app/feature/behaviors/QVFeatureViewControllerTransition.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/behaviors/QVViewContainerBehavior.h"
#include "app/feature/views/QVProgressAnimationView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace {

// Both the dimming view and the bar go into this container.
constexpr std::size_t kTransitionBarsContainer = 2;
constexpr double kTransitionProgressBarHeight = 5;
// In seconds.
constexpr double kTransitionStartDelay = 0.5;

// Constraints alone should place the view, so the automatic translation of its frame is switched
// off. A failure is logged and the build goes on.
void useTransitionConstraintLayout(pf::View& view) {
    if (pf::Status s = view.setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Progress views layout: %s", s.error().description().c_str());
}

}  // namespace

void QVFeatureViewControllerTransition::createProgressAnimationBehavior() {
    const std::shared_ptr<pf::View> canvas = transitionCanvasView();
    // Checked before anything is added, so a missing canvas leaves no half-built views behind.
    if (!canvas)
        MVRaiseAssertion("self.mvView", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                         "Initialize MVView before calling this method.");
    const std::shared_ptr<QVViewContainerBehavior> containers = transitionContainerBehavior();
    MVAssert(containers != nullptr, "The screen's containers must exist before its progress views");

    auto dimming = pf::View::make(pf::Rect::zero());
    dimming->setBackgroundColor(qv_backgroundColor());
    // The view joins the hierarchy before its constraints are activated, because constraints
    // between two views need a common ancestor.
    containers->addSubview(dimming, kTransitionBarsContainer);
    useTransitionConstraintLayout(*dimming);
    // Pinning all four edges makes the dimming follow the canvas when it moves or changes size,
    // which is why a zero starting frame is enough.
    if (pf::Status s = pf::LayoutConstraint::activate({
            dimming->topAnchor().constraintEqualTo(canvas->topAnchor()),
            dimming->leftAnchor().constraintEqualTo(canvas->leftAnchor()),
            dimming->bottomAnchor().constraintEqualTo(canvas->bottomAnchor()),
            dimming->rightAnchor().constraintEqualTo(canvas->rightAnchor()),
        });
        !s)
        MVLogError("Dimming view layout: %s", s.error().description().c_str());
    setDimmingView(dimming);

    auto bar = QVProgressAnimationView::make(pf::Rect::zero());
    containers->addSubview(bar, kTransitionBarsContainer);
    // Without a category the bar keeps its own colour rather than turning invisible.
    if (auto color = qv_colorForCategory(transitionFeatureCategory())) bar->setProgressColor(*color);
    useTransitionConstraintLayout(*bar);
    setProgressView(bar);

    // These three are asked for only now, but the constraints below hold on to their anchors, so
    // the screen must have built them already.
    const std::shared_ptr<pf::View> screen = transitionScreenView();
    const std::shared_ptr<pf::View> topBar = transitionTopBar();
    const std::shared_ptr<pf::View> toolbars = transitionToolbarsView();
    MVAssert(screen && topBar && toolbars, "The progress bar is placed by the screen's view, top bar and toolbars");
    // The blocks get the bar as a raw pointer and so do not own the view they lay out; the other
    // views are captured as shared pointers.
    pf::View* barView = bar.get();
    (void)qv_makeDefaultConstraints(
        *bar,
        [barView, screen, topBar](QVConstraintMaker& make) {
            // Default layout: a strip across the full width of the screen, directly below the top
            // bar.
            make.add(barView->leftAnchor().constraintEqualTo(screen->leftAnchor()));
            make.add(barView->rightAnchor().constraintEqualTo(screen->rightAnchor()));
            make.add(barView->topAnchor().constraintEqualTo(topBar->bottomAnchor()));
            make.add(barView->heightAnchor().constraintEqualToConstant(kTransitionProgressBarHeight));
        },
        [barView, screen, topBar, toolbars](QVConstraintMaker& make) {
            // Alternative layout for a top bar on the left and toolbars on the right: the strip
            // fills the gap between them at the screen's top edge. If the top bar ends at 60 and
            // the toolbars begin at 700, the bar runs from 60 to 700 and is 640 wide.
            make.add(barView->leftAnchor().constraintEqualTo(topBar->rightAnchor()));
            make.add(barView->rightAnchor().constraintEqualTo(toolbars->leftAnchor()));
            make.add(barView->topAnchor().constraintEqualTo(screen->topAnchor()));
            make.add(barView->heightAnchor().constraintEqualToConstant(kTransitionProgressBarHeight));
        });

    auto behavior = QVProgressAnimationBehavior::make(bar, dimming);
    // Both delays share one constant so that dimming and progress begin together; change them as a
    // pair.
    behavior->setFadingStartDelay(kTransitionStartDelay);
    behavior->setProgressStartDelay(kTransitionStartDelay);
    setProgressAnimationBehavior(std::move(behavior));
}

pf::Result<std::shared_ptr<pf::View>> QVFeatureViewControllerTransition::topBarSnapshotForTransitionAnimation() const {
    const std::shared_ptr<pf::View> topBar = transitionTopBar();
    MVAssert(topBar != nullptr, "A snapshot of the top bar needs the top bar");
    const std::shared_ptr<pf::View> screen = transitionScreenView();
    // The screen's view serves as the reference for the snapshot's frame, and a failed snapshot is
    // returned to the caller as it is.
    return qv_snapshotFramedInView(*topBar, screen.get());
}

pf::Result<std::shared_ptr<pf::View>> QVFeatureViewControllerTransition::toolbarSnapshotForTransitionAnimation() const {
    // Takes the content of the toolbar visible at this moment, not the whole bottom area, so the
    // result depends on when it is called.
    const std::shared_ptr<pf::View> content = transitionVisibleToolbarContentView();
    MVAssert(content != nullptr, "A snapshot of the toolbars needs their visible content view");
    const std::shared_ptr<pf::View> screen = transitionScreenView();
    return qv_snapshotFramedInView(*content, screen.get());
}

bool QVFeatureViewControllerTransition::shouldAnimateToolbarTransition() const {
    const QVFeatureItemCollectionPtr category = transitionSelectedCategory();
    // The null test comes first and protects the appearance lookup. No category gives true, a
    // drawer category false, and a category of another appearance true.
    return !category || category->appearance().value() != QVFeatureItemCollectionAppearanceDrawer;
}
