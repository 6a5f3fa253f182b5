/*
 * Builds the views of a feature screen, wires them to it and places them by constraints. A typical
 * step makes a view, passes it to a setter that replaces the old one and adds the new one to a
 * container, and then adds constraints, which need both ends under a common ancestor. The
 * containers must exist before the first setter runs. The top bar and the toolbars come next,
 * since the canvas, the state and tutorial bars and the slider are pinned to them, and the
 * playback text is pinned to the canvas. Most placements give two layouts: bars above and below
 * the canvas, or to its left and right.
 */
#include "app/feature/screen/QVFeatureViews.h"

#include "MVEngine/view/MVView.h"
#include "app/feature/behaviors/QVViewContainerBehavior.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/tutorials/screens/QVTutorialModeBehavior.h"

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVKit/MVLogger.h"
#include "app/feature/behaviors/QVViewContainerBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/feature/views/QVSliderIndicatorView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/storage/playback/QVPlaybackDescriptionView.h"
#include "app/storage/projects/QVSession.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/views/Window.h"

namespace {

// Without this the view's autoresizing mask would be turned into constraints of its own, which
// would compete with the ones added by the build steps. A refusal is logged and the build goes on.
void featureScreenUsesConstraints(pf::View& view) {
    if (pf::Status s = view.setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Feature screen layout: %s", s.error().description().c_str());
}

constexpr double kStateBarHeight = QVFeatureViewController::kStateBarHeight;
constexpr double kStateBarGap = QVFeatureViewController::kStateBarGap;
constexpr double kPlaybackDescriptionTop = QVFeatureViewController::kPlaybackDescriptionTop;

const pf::Screen& featureScreenMetricsScreen(const pf::View& view) {
    return QVFeatureViews::metricsScreen(view);
}

}  // namespace

// --- Views.

const pf::Screen& QVFeatureViews::metricsScreen(const pf::View& view) {
    // A view that is not in a window yet, or whose window has no screen, is measured for the main
    // screen. The build steps read their sizes once and capture them as constants, so a later
    // change of window does not alter them.
    if (auto window = view.window(); window && window->screen()) return *window->screen();
    return *pf::Screen::mainScreen();
}

void QVFeatureViews::createContainers(std::size_t count) {
    // The count has to cover each container index that the setters pass, and the root view is
    // taken from the screen at this moment.
    containerBehavior_ = QVViewContainerBehavior::make(*screen_.view(), count);
}

void QVFeatureViews::addChildViewController(const std::shared_ptr<pf::ViewController>& child, std::size_t toContainer) {
    containerBehavior_->addChildViewController(screen_, child, toContainer);
}

void QVFeatureViews::addSubview(const std::shared_ptr<pf::View>& view, std::size_t toContainer) {
    containerBehavior_->addSubview(view, toContainer);
}

std::shared_ptr<QVTransparentView> QVFeatureViews::containerView(std::size_t index) const {
    return containerBehavior_->containerView(index);
}

void QVFeatureViews::buildTopBar() {
    auto bar = QVFeatureTopBarView::make(screen_.model()->localizedTitle());
    // A category without a colour leaves the bar with the one it was made with.
    if (auto color = qv_colorForCategory(screen_.model()->featureCategory())) bar->setColor(*color);
    // The setter puts the bar into its container, so it must run before the constraints that tie
    // the bar to the root view.
    setTopBar(bar);
    featureScreenUsesConstraints(*bar);
    const double height = qv_topBarHeight(featureScreenMetricsScreen(*screen_.view()));
    // The layout closures take the placed view as a raw pointer and so add no ownership of it;
    // they must not run once the view is gone. The root and the guide are captured as shared
    // pointers and stay alive with the closures. The other build steps follow the same pattern.
    pf::View* barView = bar.get();
    std::shared_ptr<pf::View> root = screen_.view();
    auto guide = screen_.topLayoutGuide();
    (void)qv_makeDefaultConstraints(
        *bar,
        [barView, root, guide, height](QVConstraintMaker& make) {
            // First layout: a strip across the full width, starting below the top layout guide so
            // that it stays clear of the area the guide covers.
            make.add(barView->topAnchor().constraintEqualTo(guide->bottomAnchor()));
            make.add(barView->centerXAnchor().constraintEqualTo(root->centerXAnchor()));
            make.add(barView->heightAnchor().constraintEqualToConstant(height));
            make.add(barView->widthAnchor().constraintEqualTo(root->widthAnchor()));
        },
        [barView, root, height](QVConstraintMaker& make) {
            // Second layout: the same measure becomes the width of a strip down the left edge. A
            // height of 44 gives a bar 44 high in the first layout and 44 wide in this one.
            make.add(barView->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(barView->centerYAnchor().constraintEqualTo(root->centerYAnchor()));
            make.add(barView->widthAnchor().constraintEqualToConstant(height));
            make.add(barView->heightAnchor().constraintEqualTo(root->heightAnchor()));
        });
}

void QVFeatureViews::buildToolbarsViewController() {
    setToolbarsViewController(QVToolbarsViewController::withFeature(screen_.model()));
    // The controller's view is fetched after the setter has made it a child of the screen, and it
    // is this view that the constraints place.
    std::shared_ptr<pf::View> toolbars = toolbarsViewController_->view();
    featureScreenUsesConstraints(*toolbars);
    const double extent = qv_toolbarsHeight(featureScreenMetricsScreen(*screen_.view()));
    pf::View* bars = toolbars.get();
    std::shared_ptr<pf::View> root = screen_.view();
    (void)qv_makeDefaultConstraints(
        *toolbars,
        [bars, root, extent](QVConstraintMaker& make) {
            // As with the top bar, extent is the thickness of the strip: its height along the
            // bottom edge here, its width along the right edge in the second layout.
            make.add(bars->centerXAnchor().constraintEqualTo(root->centerXAnchor()));
            make.add(bars->widthAnchor().constraintEqualTo(root->widthAnchor()));
            make.add(bars->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(bars->heightAnchor().constraintEqualToConstant(extent));
        },
        [bars, root, extent](QVConstraintMaker& make) {
            make.add(bars->centerYAnchor().constraintEqualTo(root->centerYAnchor()));
            make.add(bars->heightAnchor().constraintEqualTo(root->heightAnchor()));
            make.add(bars->rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(bars->widthAnchor().constraintEqualToConstant(extent));
        });
}

void QVFeatureViews::buildMVView() {
    // The zero frame is a placeholder, as the constraints below give the size. The setter also
    // sets up the context, the texture and the draw delegate, so the settings that follow act on a
    // view already in its container.
    setMvView(MVView::make(pf::Rect::zero()));
    // The canvas is opaque: without a background drawn under it, a photo with alpha would show its
    // premultiplied colour as if over black. It shows over the canvas colour, as on the main screen,
    // or over a checkerboard on screens whose results are meant to be transparent.
    mvView_->setContentTransparency(true);
    mvView_->setCheckerboardPattern(screen_.displaysTransparentContent());
    mvView_->setBackgroundColor(qv_mvViewBackgroundColor());
    mvView_->setNavigationDelegate(screen_.self<MVViewNavigationDelegate>());
    featureScreenUsesConstraints(*mvView_);
    pf::View* canvas = mvView_.get();
    // Both neighbours are read here, so buildTopBar and buildToolbarsViewController must have run;
    // the toolbars controller is dereferenced without a check.
    std::shared_ptr<pf::View> root = screen_.view(), top = topBar_, bars = toolbarsViewController_->view();
    (void)qv_makeDefaultConstraints(
        *mvView_,
        [canvas, root, top, bars](QVConstraintMaker& make) {
            // The canvas takes what the bars leave. In a root 800 high with a guide ending at 20,
            // a top bar of 44 and toolbars of 200, it runs from 64 to 600 and is 536 high.
            make.add(canvas->topAnchor().constraintEqualTo(top->bottomAnchor()));
            make.add(canvas->bottomAnchor().constraintEqualTo(bars->topAnchor()));
            make.add(canvas->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(canvas->rightAnchor().constraintEqualTo(root->rightAnchor()));
        },
        [canvas, root, top, bars](QVConstraintMaker& make) {
            // Here the canvas has the full height of the root and the bars limit its width
            // instead.
            make.add(canvas->topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(canvas->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(canvas->leftAnchor().constraintEqualTo(top->rightAnchor()));
            make.add(canvas->rightAnchor().constraintEqualTo(bars->leftAnchor()));
        });
}

void QVFeatureViews::buildStateBar() {
    auto bar = QVStateBarView::make(pf::Rect::zero(), screen_.model()->featureCategory(), 0);
    bar->setBackgroundColor(pf::Color::clear());
    setStateBar(bar);
    featureScreenUsesConstraints(*bar);
    pf::View* barView = bar.get();
    std::shared_ptr<pf::View> root = screen_.view(), top = topBar_, bars = toolbarsViewController_->view();
    (void)qv_makeDefaultConstraints(
        *bar,
        [barView, root, bars](QVConstraintMaker& make) {
            make.add(barView->widthAnchor().constraintEqualTo(root->widthAnchor()));
            make.add(barView->heightAnchor().constraintEqualToConstant(kStateBarHeight));
            // The offset is negative because y grows downwards: with toolbars starting at 600 and
            // a gap of 8, the bar ends at 592. As the canvas reaches down to the toolbars, the bar
            // lies over its lower edge.
            make.add(barView->bottomAnchor().constraintEqualTo(bars->topAnchor(), -kStateBarGap));
            make.add(barView->centerXAnchor().constraintEqualTo(root->centerXAnchor()));
        },
        [barView, root, top, bars](QVConstraintMaker& make) {
            // The gap is taken off at both ends, so a space of 600 between the bars with a gap of
            // 8 gives a bar 584 wide.
            make.add(barView->leftAnchor().constraintEqualTo(top->rightAnchor(), kStateBarGap));
            make.add(barView->rightAnchor().constraintEqualTo(bars->leftAnchor(), -kStateBarGap));
            make.add(barView->heightAnchor().constraintEqualToConstant(kStateBarHeight));
            make.add(barView->bottomAnchor().constraintEqualTo(root->bottomAnchor(), -kStateBarGap));
        });
}

// The counterpart of buildStateBar at the upper edge of the canvas. The tutorial mode may not
// exist yet at this point; setTutorialBar and createTutorialModeBehavior link the two in either
// order.
void QVFeatureViews::buildTutorialBar() {
    auto bar = QVStateBarView::make(pf::Rect::zero(), screen_.model()->featureCategory(), 1);
    bar->setBackgroundColor(pf::Color::clear());
    setTutorialBar(bar);
    featureScreenUsesConstraints(*bar);
    pf::View* barView = bar.get();
    std::shared_ptr<pf::View> root = screen_.view(), top = topBar_, bars = toolbarsViewController_->view();
    (void)qv_makeDefaultConstraints(
        *bar,
        [barView, root, top](QVConstraintMaker& make) {
            make.add(barView->widthAnchor().constraintEqualTo(root->widthAnchor()));
            make.add(barView->heightAnchor().constraintEqualToConstant(kStateBarHeight));
            // Positive here, unlike in the state bar, since the bar is pushed down from the edge
            // it hangs on.
            make.add(barView->topAnchor().constraintEqualTo(top->bottomAnchor(), kStateBarGap));
            make.add(barView->centerXAnchor().constraintEqualTo(root->centerXAnchor()));
        },
        [barView, root, top, bars](QVConstraintMaker& make) {
            make.add(barView->leftAnchor().constraintEqualTo(top->rightAnchor(), kStateBarGap));
            make.add(barView->rightAnchor().constraintEqualTo(bars->leftAnchor(), -kStateBarGap));
            make.add(barView->heightAnchor().constraintEqualToConstant(kStateBarHeight));
            make.add(barView->topAnchor().constraintEqualTo(root->topAnchor(), kStateBarGap));
        });
}

// The undo integration shows the description of each step it replays in this view.
void QVFeatureViews::buildPlaybackDescriptionView() {
    playbackDescriptionView_ = QVPlaybackDescriptionView::make(pf::Rect::zero());
    // Starts fully transparent, so the view takes part in the layout without being seen until
    // something raises its alpha.
    playbackDescriptionView_->setAlpha(0);
    addSubview(playbackDescriptionView_, QVFeatureViewController::kBarsContainer);
    featureScreenUsesConstraints(*playbackDescriptionView_);
    // One set of constraints serves both layouts, because the canvas it is tied to moves with
    // them. Only the position is fixed; no width or height is given here. The canvas must already
    // be in its container.
    if (pf::Status s = pf::LayoutConstraint::activate({
            playbackDescriptionView_->centerXAnchor().constraintEqualTo(mvView_->centerXAnchor()),
            playbackDescriptionView_->topAnchor().constraintEqualTo(mvView_->topAnchor(), kPlaybackDescriptionTop),
        });
        !s)
        MVLogError("Playback description layout: %s", s.error().description().c_str());
}

// The view has to be in its container before placeSliderIndicatorView ties it to the root view and
// the bars.
void QVFeatureViews::createSliderIndicatorView() {
    sliderIndicatorView_ = QVSliderIndicatorView::make();
    addSubview(sliderIndicatorView_, QVFeatureViewController::kBarsContainer);
    placeSliderIndicatorView();
}

void QVFeatureViews::placeSliderIndicatorView() {
    featureScreenUsesConstraints(*sliderIndicatorView_);
    const double height = qv_valueSliderHeight(featureScreenMetricsScreen(*screen_.view()));
    pf::View* slider = sliderIndicatorView_.get();
    std::shared_ptr<pf::View> root = screen_.view(), top = topBar_, bars = toolbarsViewController_->view();
    (void)qv_makeDefaultConstraints(
        *sliderIndicatorView_,
        [slider, root, top, height](QVConstraintMaker& make) {
            // Spans the full width directly under the top bar, over the upper edge of the canvas.
            make.add(slider->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(slider->rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(slider->topAnchor().constraintEqualTo(top->bottomAnchor()));
            make.add(slider->heightAnchor().constraintEqualToConstant(height));
        },
        [slider, root, top, bars, height](QVConstraintMaker& make) {
            // With the bars at the sides, the slider is held between them and moves up to the top
            // of the root; its height stays the same.
            make.add(slider->leftAnchor().constraintEqualTo(top->rightAnchor()));
            make.add(slider->rightAnchor().constraintEqualTo(bars->leftAnchor()));
            make.add(slider->topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(slider->heightAnchor().constraintEqualToConstant(height));
        });
}

// Passing null only takes the current canvas out of its container and clears the member. The draw
// delegate is set here, the navigation delegate in buildMVView.
void QVFeatureViews::setMvView(std::shared_ptr<MVView> view) {
    if (mvView_) mvView_->removeFromSuperview();
    mvView_ = std::move(view);
    if (!mvView_) return;
    mvView_->setBackgroundColor(qv_mvViewBackgroundColor());
    mvView_->setDrawDelegate(screen_.self<MVViewDrawDelegate>());
    // Left empty when the screen has no initial navigation state, so the canvas is set up without
    // one to restore.
    std::optional<MVViewNavigationState> state;
    if (screen_.initialNavigationState()) state = screen_.initialNavigationState()->mvViewState();
    // Takes whichever context is current during this call, so the caller must have made the right
    // one current. The setup comes before the view joins its container, so it is not shown without
    // its context and texture.
    mvView_->setupWithContext(MVGLContext::currentContext(), screen_.featureTextureTarget(), state);
    addSubview(mvView_, QVFeatureViewController::kCanvasContainer);
}

// The old bar leaves its superview before the pointer is overwritten; afterwards this object could
// no longer reach it. Null removes the bar without a successor.
void QVFeatureViews::setStateBar(std::shared_ptr<QVStateBarView> bar) {
    if (stateBar_) stateBar_->removeFromSuperview();
    stateBar_ = std::move(bar);
    if (!stateBar_) return;
    stateBar_->setDelegate(screen_.self<QVStateBarViewDelegate>());
    addSubview(stateBar_, QVFeatureViewController::kBarsContainer);
}

void QVFeatureViews::setTutorialBar(std::shared_ptr<QVStateBarView> bar) {
    if (tutorialBar_) tutorialBar_->removeFromSuperview();
    tutorialBar_ = std::move(bar);
    if (!tutorialBar_) return;
    // The tutorial mode drives this bar once it exists.
    tutorialBar_->setDelegate(tutorialModeBehavior_);
    if (tutorialModeBehavior_) tutorialModeBehavior_->setTutorialBar(tutorialBar_);
    addSubview(tutorialBar_, QVFeatureViewController::kBarsContainer);
}

void QVFeatureViews::createTutorialModeBehavior() {
    tutorialModeBehavior_ = QVTutorialModeBehavior::make(screen_.self<QVFeatureViewController>());
    // Covers the usual order, in which the bar was built first: the mode learns of the bar, and
    // the bar, if there is one, gets the mode as its delegate. A bar set later is linked by
    // setTutorialBar.
    tutorialModeBehavior_->setTutorialBar(tutorialBar_);
    if (tutorialBar_) tutorialBar_->setDelegate(tutorialModeBehavior_);
}

void QVFeatureViews::setTopBar(std::shared_ptr<QVFeatureTopBarView> bar) {
    if (topBar_) topBar_->removeFromSuperview();
    topBar_ = std::move(bar);
    if (!topBar_) return;
    topBar_->setDelegate(screen_.self<QVFeatureTopBarViewDelegate>());
    addSubview(topBar_, QVFeatureViewController::kTopBarContainer);
}

void QVFeatureViews::setToolbarsViewController(std::shared_ptr<QVToolbarsViewController> controller) {
    // The previous controller is removed as a child controller, not just its view, so that the
    // screen does not keep it among its children.
    if (toolbarsViewController_) qv_removeChildViewController(toolbarsViewController_);
    toolbarsViewController_ = std::move(controller);
    if (!toolbarsViewController_) return;
    toolbarsViewController_->setDelegate(screen_.self<QVToolbarsViewControllerDelegate>());
    addChildViewController(toolbarsViewController_, QVFeatureViewController::kToolbarsContainer);
}
