/*
 * Runs feature transitions through the real animation code while keeping hold of the objects
 * involved. Loading the view builds and wires the subviews, and the first layout with a width adds
 * the pane. When a presentation or dismissal asks for an animator, the screen obtains the real
 * one, wraps its provider in a recorder and hands out a new animator over that recorder. Tests can
 * then read the chosen pieces and their start time, and the counters tell which editing calls have
 * reached the screen.
 */
#pragma once

// A stand-in for the main screen in the shell's tests: what the feature transitions and the
// feature presentation read from the main screen, and nothing more. A top bar, the toolbars with
// a visible content strip, a real canvas over the session's photo, the state bar, the progress
// overlay and the features pane, laid out as the main screen lays them out (in a compact height
// the top bar down the left side and the toolbars down the right). Its injection module is a
// flag the tests read.

#include <memory>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/view/MVView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/views/QVViewController.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuDataSource.h"
#include "app/shell/pane/QVMainMenuView.h"
#include "app/shell/screen/QVMainProgressOverlay.h"
#include "app/shell/screen/QVMainViewControllerEditing.h"
#include "app/shell/transitions/QVMainToFeatureTransitionsProvider.h"
#include "app/shell/transitions/QVTransitionAnimator.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "platform/foundation/Clock.h"

namespace qvtest {

// Keeps the pieces the real provider chooses, so a test can look at them while they run.
class RecordingTransitionsProvider : public QVAnimatorTransitionsProvider {
public:
    explicit RecordingTransitionsProvider(std::shared_ptr<QVMainToFeatureTransitionsProvider> real)
        : real(std::move(real)) {}
    std::vector<std::shared_ptr<QVAnimatedTransition>> transitionsForAnimator(QVTransitionAnimator& animator) override {
        // The recorder keeps the same objects it returns, so their state can be watched as the
        // animation runs. A further call replaces the earlier list, and the real provider must not
        // be null.
        pieces = real->transitionsForAnimator(animator);
        // Taken once the pieces are chosen and before the animator receives them. A test that
        // reads the same clock can work out the time elapsed: a start of 5.0 and a reading of 5.2
        // mean 0.2 seconds.
        startedAt = pf::Clock::shared()->now();
        return pieces;
    }
    std::shared_ptr<QVMainToFeatureTransitionsProvider> real;
    std::vector<std::shared_ptr<QVAnimatedTransition>> pieces;
    double startedAt = 0;
};

// An instance has to be owned by a shared_ptr before its view loads, because viewDidLoad() hands
// the screen out as a delegate through shared_from_this().
class QVMainScreenStandIn : public QVViewController, public QVMainViewControllerEditing {
public:
    // The bar sizes are heights in a tall layout and widths in a compact one.
    static constexpr double kTopBar = 44;
    static constexpr double kToolbars = 120;
    static constexpr double kPaneWidth = 220;

    void viewDidLoad() override {
        QVViewController::viewDidLoad();
        const auto& root = view();
        topBar = pf::View::make();
        topBar->setBackgroundColor(pf::Color{0.8, 0.1, 0.1, 1});
        toolbars = pf::View::make();
        toolbarContent = pf::View::make();
        toolbarContent->setBackgroundColor(pf::Color{0.1, 0.1, 0.8, 1});
        toolbars->addSubview(toolbarContent);
        // This frame lasts only until the first layout pass.
        canvas = MVView::make(pf::Rect::make(0, 0, 100, 100));
        canvas->setBackgroundColor(qv_mvViewBackgroundColor());
        auto self = std::static_pointer_cast<QVMainScreenStandIn>(shared_from_this());
        canvas->setDrawDelegate(std::static_pointer_cast<MVViewDrawDelegate>(self));
        canvas->setNavigationDelegate(std::static_pointer_cast<MVViewNavigationDelegate>(self));
        // The graphics context has to be current before the view loads, since it is picked up
        // here. Without a session the canvas gets no texture.
        if (session()) canvas->setupWithContext(MVGLContext::currentContext(), session()->mainScreenTexture());
        stateBar = QVStateBarView::make(pf::Rect::make(0, 0, 200, 44), QVCategory(QVCategoryMain), 0);
        stateBar->setDelegate(std::static_pointer_cast<QVStateBarViewDelegate>(self));
        // Touches pass through it, as through the main screen's z-layer containers.
        overlayContainer = QVTransparentView::make();
        // The order sets the stacking: the canvas lies at the bottom and the overlay container on
        // top.
        for (const std::shared_ptr<pf::View>& v :
             std::vector<std::shared_ptr<pf::View>>{canvas, stateBar, toolbars, topBar, overlayContainer})
            root->addSubview(v);
        // Made last, because it takes the views created above.
        overlay = QVMainProgressOverlay::createProgressAnimationBehavior(
            {root, overlayContainer, canvas, topBar, toolbars}, QVCategory(QVCategoryMain));
        updateStateBarOnSessionChanges();
    }
    void viewWillLayoutSubviews() override {
        QVViewController::viewWillLayoutSubviews();
        const pf::Rect b = view()->bounds();
        // The shape alone decides, and a square counts as tall.
        const bool compact = b.width() > b.height();
        topBar->setFrame(compact ? pf::Rect::make(0, 0, kTopBar, b.height())
                                 : pf::Rect::make(0, 0, b.width(), kTopBar));
        toolbars->setFrame(compact ? pf::Rect::make(b.width() - kToolbars, 0, kToolbars, b.height())
                                   : pf::Rect::make(0, b.height() - kToolbars, b.width(), kToolbars));
        toolbarContent->setFrame(compact ? pf::Rect::make(10, 20, 90, 300) : pf::Rect::make(20, 10, 300, 90));
        // The canvas takes what the bars leave. At 844 by 390 it starts at x = 44 and is 844 - 44
        // - 120 = 680 wide; at 390 by 844 it starts at y = 44 and is 680 high.
        canvas->setFrame(compact ? pf::Rect::make(kTopBar, 0, b.width() - kTopBar - kToolbars, b.height())
                                 : pf::Rect::make(0, kTopBar, b.width(), b.height() - kTopBar - kToolbars));
        const pf::Rect c = canvas->frame();
        // Sits along the bottom edge of the canvas, no wider than the canvas itself. For a canvas
        // at (44, 0) of 680 by 390 this gives (44, 346) and 200 by 44.
        stateBar->setFrame(pf::Rect::make(c.minX(), c.maxY() - 44, std::min(200.0, c.width()), 44));
        // The pane is made at its place: it settles its content for the frame it is made with.
        if (!pane && b.width() > 0) {
            // Made once, at the right edge below the top bar: a width of 390 puts it at x = 170.
            // Later layouts leave this frame alone. A pass with no width yet is skipped, as it
            // would place the pane at x = -220.
            pane = QVMainMenuView::make(pf::Rect::make(b.width() - kPaneWidth, kTopBar, kPaneWidth, 300));
            pane->containerView()->dataSource()->setScreenAvailability(&QVMainMenuDataSource::featureHasScreen);
            pane->setDelegate(std::static_pointer_cast<QVMainMenuViewDelegate>(
                std::static_pointer_cast<QVMainScreenStandIn>(shared_from_this())));
            // Goes in directly above the state bar, and so stays below the toolbars and the top
            // bar.
            view()->insertSubviewAbove(pane, stateBar.get());
            // The recognizers are added in the branch that runs once, so repeated layouts do not
            // pile up more of them.
            addSingleTapGestureRecognizer();
            addMenuScreenEdgeMenuGestureRecognizer();
        }
        if (pane) updateMenuGestureRecognizers(view()->traitCollection());
        overlayContainer->setFrame(b);
    }

    // The real animator's settings over the real provider, recorded.
    std::shared_ptr<pf::AnimatedTransitioning> animationControllerForPresentedController(
        const std::shared_ptr<pf::ViewController>& presented, const std::shared_ptr<pf::ViewController>& presenting,
        const std::shared_ptr<pf::ViewController>& source) override {
        return record(
            QVMainViewControllerTransition::animationControllerForPresentedController(presented, presenting, source));
    }
    std::shared_ptr<pf::AnimatedTransitioning> animationControllerForDismissedController(
        const std::shared_ptr<pf::ViewController>& dismissed) override {
        return record(QVMainViewControllerTransition::animationControllerForDismissedController(dismissed));
    }

    // QVMainViewControllerTransition.
    std::shared_ptr<pf::ViewController> transitionMainViewController() const override {
        // In a const method shared_from_this() yields a pointer to const, while the caller expects
        // a mutable controller, hence the second cast.
        return std::const_pointer_cast<QVMainScreenStandIn>(
            std::static_pointer_cast<const QVMainScreenStandIn>(shared_from_this()));
    }
    std::shared_ptr<QVMainMenuView> transitionMainMenuView() const override { return pane; }
    std::shared_ptr<QVProgressAnimationBehavior> transitionProgressAnimationBehavior() const override {
        // The overlay exists only after the view has loaded; before that the answer is null.
        return overlay ? overlay->progressAnimationBehavior() : nullptr;
    }
    std::shared_ptr<pf::View> transitionTopBar() const override { return topBar; }
    std::shared_ptr<pf::View> transitionVisibleToolbarContentView() const override { return toolbarContent; }

    // QVMainViewControllerEditing.
    std::shared_ptr<MVView> editingMVView() const override { return canvas; }
    std::shared_ptr<QVStateBarView> editingStateBar() const override { return stateBar; }
    void removeModulesFromInjector() override {
        // The flag holds the present state and the counters the history. A removal followed by an
        // addition leaves the flag true, as at the start, with both counters at 1.
        moduleInstalled = false;
        ++moduleRemovals;
    }
    void addModulesToInjector() override {
        moduleInstalled = true;
        ++moduleAdditions;
    }
    void updateMVViewWithMainScreenTexture() override {
        // Counted before the check, so a request is recorded even when there is no canvas or
        // session to update.
        ++canvasUpdates;
        if (canvas && session()) canvas->replaceContentWith(session()->mainScreenTexture());
    }

    // These views are null until the view loads, and the pane below is null until the first layout
    // with a width.
    std::shared_ptr<pf::View> topBar, toolbars, toolbarContent, overlayContainer;
    std::shared_ptr<MVView> canvas;
    std::shared_ptr<QVStateBarView> stateBar;
    std::shared_ptr<QVMainMenuView> pane;
    std::shared_ptr<QVMainProgressOverlay> overlay;
    // Grows in step with the providers: the same index in both lists belongs to the same request.
    std::vector<std::shared_ptr<QVTransitionAnimator>> realAnimators;
    std::vector<std::shared_ptr<RecordingTransitionsProvider>> providers;
    bool moduleInstalled = true;
    int moduleRemovals = 0, moduleAdditions = 0, canvasUpdates = 0;

private:
    std::shared_ptr<pf::AnimatedTransitioning> record(std::shared_ptr<pf::AnimatedTransitioning> answer) {
        auto real = std::dynamic_pointer_cast<QVTransitionAnimator>(answer);
        // A null answer or an animator of another type passes through unchanged and leaves no
        // entry in the lists.
        if (!real) return answer;
        realAnimators.push_back(real);
        // The real animator must hold a QVMainToFeatureTransitionsProvider. For another type the
        // cast gives null, which the recorder would dereference when asked for its pieces.
        auto provider = std::make_shared<RecordingTransitionsProvider>(
            std::dynamic_pointer_cast<QVMainToFeatureTransitionsProvider>(real->transitionsProvider()));
        providers.push_back(provider);
        // The new animator knows nothing of the real one's settings, so the duration and direction
        // are carried over by hand. A further setting that matters to the transition would have to
        // be copied here too.
        auto animator = std::make_shared<QVTransitionAnimator>(provider);
        animator->setDuration(real->duration());
        animator->setIsReversed(real->isReversed());
        return animator;
    }
};

}  // namespace qvtest
