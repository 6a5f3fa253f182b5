/*
 * Drives view controllers through their life cycle, containment, modal presentation, alerts, split
 * columns, size changes and layout guides. Most controllers are recorders that write into one log
 * shared with the fixture, so a test can compare the exact order of calls across several
 * controllers. Custom transitions are assembled from a delegate that hands out an animator and a
 * presentation controller, and both keep what they saw for later checks. Time moves when a test
 * calls advance, and completions are checked after advance or runLoop. After each test the fixture
 * checks that user interaction is no longer held back, because that state belongs to the shared
 * application.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Screen.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/AnimatedTransitioning.h"
#include "platform/ui/controllers/PresentationController.h"
#include "platform/ui/controllers/SplitViewController.h"
#include "platform/ui/controllers/TransitionContext.h"
#include "platform/ui/controllers/TransitionCoordinator.h"
#include "platform/ui/controllers/TransitioningDelegate.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/layout/LayoutGuide.h"
#include "platform/ui/views/Application.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
// Its own namespace: the helpers below have common names, and builds may merge sources.
namespace view_controller {

using pf::Rect;
using pf::TransitionKey;
using pf::View;
using pf::ViewController;

using Log = std::vector<std::string>;

// Writes every call of the life cycle into a shared log, prefixed with its name.
class Recorder : public ViewController {
public:
    // The log is shared, not owned by one recorder: entries of several controllers land in a
    // single sequence, and the name in front tells them apart.
    Recorder(std::string name, std::shared_ptr<Log> log) : name_(std::move(name)), log_(std::move(log)) {}
    void loadView() override {
        // The note comes before the base call, so that anything logged while the view is being
        // made would follow it.
        note("loadView");
        ViewController::loadView();
    }
    void viewDidLoad() override { note("viewDidLoad"); }
    // The animated flag is written down here and nowhere else; the other appearance calls log the
    // same text whether animated or not.
    void viewWillAppear(bool animated) override { note(animated ? "willAppear(animated)" : "willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    void viewWillLayoutSubviews() override { note("willLayout"); }
    void viewDidLayoutSubviews() override { note("didLayout"); }
    void willMoveToParentViewController(ViewController* parent) override {
        note(parent ? "willMoveTo(parent)" : "willMoveTo(null)");
    }
    void didMoveToParentViewController(ViewController* parent) override {
        note(parent ? "didMoveTo(parent)" : "didMoveTo(null)");
    }

private:
    void note(const std::string& what) {
        // With quietLayout on, entries containing "Layout" are dropped, that is willLayout and
        // didLayout. The search is case-sensitive, and no other note contains that word.
        if (!quietLayout || what.find("Layout") == std::string::npos) log_->push_back(name_ + "." + what);
    }

public:
    // On by default, as layout passes would otherwise put extra entries between the calls that
    // most tests compare. A test about layout switches it off on its own recorder.
    bool quietLayout = true;

private:
    std::string name_;
    std::shared_ptr<Log> log_;
};

// Logs layout passes of the view between the controller's calls.
class LayoutView : public View {
public:
    explicit LayoutView(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    // Logs without calling the base, so a pass adds exactly one entry for the view between
    // willLayout and didLayout.
    void layoutSubviews() override { log_->push_back("view.layoutSubviews"); }

private:
    std::shared_ptr<Log> log_;
};

class ViewControllerTest : public qvtest::UITest {
protected:
    // The root loads and appears here, and the log is cleared afterwards. Tests therefore start
    // with an empty log and a root that has already appeared, which is why their expected lists
    // begin with what they do themselves.
    void SetUp() override {
        window->makeKeyAndVisible();
        window->setRootViewController(root);
        runLoop();
        log->clear();
    }
    // The root leaves the window while the test surroundings still exist. The last check looks at
    // the shared application: a hold on interaction left behind would outlive this test and
    // swallow the touches of later ones.
    void TearDown() override {
        window->setRootViewController(nullptr);
        UITest::TearDown();
        EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents()) << "a test left interaction off";
    }
    std::shared_ptr<Recorder> recorder(const std::string& name) { return std::make_shared<Recorder>(name, log); }
    bool ignoring() const { return pf::Application::shared().isIgnoringInteractionEvents(); }

    // Declared before root, because members are initialised in this order and root's initialiser
    // calls recorder(), which copies this pointer. Below root it would not yet be constructed at
    // that moment.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<Recorder> root = recorder("root");
};

TEST_F(ViewControllerTest, TheViewLoadsOnceOnFirstUseAndLayoutIsReportedAroundTheViewsOwn) {
    auto controller = recorder("c");
    EXPECT_FALSE(controller->isViewLoaded());
    auto view = controller->view();
    // The second request adds nothing to the log, so the view was kept and not loaded again.
    controller->view();
    EXPECT_EQ(*log, (Log{"c.loadView", "c.viewDidLoad"}));
    EXPECT_EQ(view->nextResponder(), controller) << "the controller follows its view in the responder chain";

    log->clear();
    controller->quietLayout = false;
    auto custom = std::make_shared<LayoutView>(log);
    // Handing over a finished view replaces the loaded one without another loadView or
    // viewDidLoad; the log checked below has layout entries alone.
    controller->setView(custom);
    custom->setNeedsLayout();
    custom->layoutIfNeeded();
    EXPECT_EQ(*log, (Log{"c.willLayout", "view.layoutSubviews", "c.didLayout"}));
    // The local pointer keeps the replaced view alive, so its link to the controller can still be
    // examined.
    EXPECT_EQ(view->nextResponder(), nullptr) << "the old view no longer leads to the controller";
}

TEST_F(ViewControllerTest, TheRootOfAVisibleWindowAppearsAndDisappearsWhenReplaced) {
    auto first = recorder("first");
    auto second = recorder("second");
    window->setRootViewController(first);
    // The order is the point: the old root hears willDisappear before the new view is even loaded,
    // and has disappeared in full before the new one is told it will appear.
    EXPECT_EQ(*log, (Log{"root.willDisappear", "first.loadView", "first.viewDidLoad", "root.didDisappear",
                         "first.willAppear", "first.didAppear"}));
    EXPECT_EQ(window->rootView(), first->view());
    log->clear();
    window->setRootViewController(second);
    EXPECT_EQ(*log, (Log{"first.willDisappear", "second.loadView", "second.viewDidLoad", "first.didDisappear",
                         "second.willAppear", "second.didAppear"}));
    EXPECT_EQ(first->view()->window(), nullptr);

    // A window that is not yet visible lets its root appear when it is shown.
    auto hidden = pf::Window::make();
    auto third = recorder("third");
    hidden->setRootViewController(third);
    log->clear();
    hidden->makeKeyAndVisible();
    // No loading appears after the clear, so setRootViewController had already loaded the view.
    // Only the appearance waited for the window.
    EXPECT_EQ(*log, (Log{"third.willAppear", "third.didAppear"}));
    // The extra window lets go of its controller, and the fixture's window becomes key again after
    // the other one took that over.
    hidden->setRootViewController(nullptr);
    window->makeKeyAndVisible();
}

TEST_F(ViewControllerTest, ChildrenMoveInAndOutAndAppearWithTheirViews) {
    auto child = recorder("child");
    // Moving in takes three steps, and each leaves its own entries: addChildViewController sends
    // willMove, adding the view makes the child load and appear, and didMove is up to the caller,
    // who sends it once the view is in place.
    root->addChildViewController(child);
    root->view()->addSubview(child->view());
    child->didMoveToParentViewController(root.get());
    EXPECT_EQ(*log, (Log{"child.willMoveTo(parent)", "child.loadView", "child.viewDidLoad", "child.willAppear",
                         "child.didAppear", "child.didMoveTo(parent)"}));
    EXPECT_EQ(child->parentViewController(), root);
    ASSERT_EQ(root->childViewControllers().size(), 1u);

    // The parent's own appearances reach the child.
    log->clear();
    // Beginning and ending a transition by hand on the parent is passed on to the child, the
    // parent being told first in each half.
    root->beginAppearanceTransition(false, true);
    root->endAppearanceTransition();
    EXPECT_EQ(*log, (Log{"root.willDisappear", "child.willDisappear", "root.didDisappear", "child.didDisappear"}));
    // Brings both back to appeared. Otherwise removing the child below would have no disappearance
    // to report.
    root->beginAppearanceTransition(true, false);
    root->endAppearanceTransition();

    log->clear();
    // Moving out mirrors moving in: here the caller sends willMove with null, and
    // removeFromParentViewController sends the final didMove.
    child->willMoveToParentViewController(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParentViewController();
    EXPECT_EQ(*log,
              (Log{"child.willMoveTo(null)", "child.willDisappear", "child.didDisappear", "child.didMoveTo(null)"}));
    EXPECT_TRUE(root->childViewControllers().empty());
    EXPECT_EQ(child->parentViewController(), nullptr);

    // A controller can be neither its own child nor the parent of one of its ancestors. Both would
    // make a walk up or down the tree endless.
    EXPECT_THROW(child->addChildViewController(child), std::invalid_argument);
    root->addChildViewController(child);
    EXPECT_THROW(child->addChildViewController(root), std::invalid_argument) << "no cycles";
    child->removeFromParentViewController();
}

TEST_F(ViewControllerTest, AModalPresentationRunsItsTransitionAndHandsInteractionBack) {
    auto modal = recorder("modal");
    int presented = 0, dismissed = 0;
    // The call returns with the transition just begun: the links between the two controllers are
    // set, both have heard their "will" calls, and the "did" calls and the completion are still to
    // come.
    root->presentViewController(modal, true, [&] { ++presented; });
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root);
    EXPECT_TRUE(modal->isBeingPresented());
    EXPECT_TRUE(ignoring()) << "touches wait while the transition runs";
    EXPECT_NE(root->transitionCoordinator(), nullptr);
    EXPECT_EQ(*log, (Log{"modal.loadView", "modal.viewDidLoad", "modal.willAppear(animated)", "root.willDisappear"}));

    // The presented view rises from the bottom edge.
    advance(0.15);
    const double height = window->bounds().height();
    // The presentation layer gives the position on screen. The view's upper edge is between 0, its
    // place when shown, and the window's height, where it starts.
    const double y = modal->view()->layer()->presentationLayer()->frame().minY();
    EXPECT_GT(y, 0);
    EXPECT_LT(y, height);
    EXPECT_EQ(presented, 0);
    advance(0.2);
    EXPECT_EQ(presented, 1);
    EXPECT_FALSE(ignoring());
    EXPECT_FALSE(modal->isBeingPresented());
    EXPECT_EQ(root->transitionCoordinator(), nullptr);
    EXPECT_EQ(modal->view()->frame(), window->bounds());
    EXPECT_EQ(root->view()->window(), nullptr) << "a full-screen presentation takes the covered view away";
    EXPECT_EQ(*log, (Log{"modal.loadView", "modal.viewDidLoad", "modal.willAppear(animated)", "root.willDisappear",
                         "modal.didAppear", "root.didDisappear"}));

    log->clear();
    // The presented controller is asked to dismiss itself here; in other tests the presenting one
    // is asked. Either way the presented one goes.
    modal->dismissViewController(true, [&] { ++dismissed; });
    EXPECT_TRUE(modal->isBeingDismissed());
    EXPECT_TRUE(ignoring());
    advance(0.15);
    const double leaving = modal->view()->layer()->presentationLayer()->frame().minY();
    EXPECT_GT(leaving, 0);
    EXPECT_LT(leaving, height);
    // The frame already holds the final place, one window height down, while the layer checked
    // above is still on its way. If the container's layout reset the frame to its bounds, the view
    // would jump back up.
    EXPECT_EQ(modal->view()->frame().minY(), height) << "the container's layout leaves a leaving view alone";
    advance(0.2);
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(ignoring());
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->presentingViewController(), nullptr);
    EXPECT_EQ(modal->view()->window(), nullptr);
    EXPECT_EQ(root->view()->superview(), window) << "the covered view is back where it was";
    // One subview is left, the root's view. The container that held the presented view during the
    // presentation must not stay behind, as it would lie over the root and catch its touches.
    EXPECT_EQ(window->subviews().size(), 1u) << "the container went with the presented view";
    EXPECT_EQ(*log, (Log{"modal.willDisappear", "root.willAppear(animated)", "modal.didDisappear", "root.didAppear"}));
}

TEST_F(ViewControllerTest, RequestsThatCannotRunChangeNothingButStillComplete) {
    auto first = recorder("first");
    auto second = recorder("second");
    int completions = 0;
    auto count = [&] { ++completions; };

    root->presentViewController(first, false, count);
    // Even without animation the first request is still in progress when the second arrives, so
    // the second is turned down. Its completion runs all the same, and the count reaches 2 after
    // one successful presentation.
    root->presentViewController(second, false, count);  // in a transition
    runLoop();
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(root->presentedViewController(), first);
    root->presentViewController(second, false, count);  // presents another one already
    runLoop();
    EXPECT_EQ(completions, 3);
    // A refused request leaves no half-made link: the controller has no presenter and can be used
    // again below.
    EXPECT_EQ(second->presentingViewController(), nullptr);

    auto offscreen = recorder("offscreen");
    offscreen->presentViewController(second, false, count);  // its view is in no window
    runLoop();
    EXPECT_EQ(completions, 4);
    EXPECT_EQ(offscreen->presentedViewController(), nullptr);

    offscreen->dismissViewController(false, count);  // nothing to dismiss
    runLoop();
    EXPECT_EQ(completions, 5);
    // A null controller is a mistake of the caller and throws, unlike the requests above, which
    // are legal but cannot run at this moment.
    EXPECT_THROW(root->presentViewController(nullptr, false), std::invalid_argument);

    root->dismissViewController(false, count);
    runLoop();
    EXPECT_EQ(completions, 6);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ViewControllerTest, DismissingTakesTheControllersPresentedAboveAlong) {
    auto a = recorder("a");
    auto b = recorder("b");
    root->presentViewController(a, false);
    runLoop();
    // Builds a chain in which root presents a and a presents b. Each step waits for the loop,
    // since a request made during a transition would be refused.
    a->presentViewController(b, false);
    runLoop();
    ASSERT_EQ(a->presentedViewController(), b);
    log->clear();
    bool done = false;
    // One request to the bottom of the chain removes both controllers above it, and its completion
    // runs when both views are out of the window.
    root->dismissViewController(false, [&] { done = true; });
    runLoop();
    EXPECT_TRUE(done);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(b->view()->window(), nullptr);
    EXPECT_EQ(a->view()->window(), nullptr);
    EXPECT_EQ(root->view()->window(), window);
    EXPECT_EQ(window->subviews().size(), 1u);
    // The topmost controller gets its disappearance too, not just the one that root presented
    // directly.
    EXPECT_EQ(b->appearance(), ViewController::Appearance::Disappeared);
    EXPECT_EQ(root->appearance(), ViewController::Appearance::Appeared);
}

// A custom presentation: a half-height sheet over a dimming view that fades with the transition.
class SheetPresentation : public pf::PresentationController {
public:
    using PresentationController::PresentationController;
    // The dimming view goes into the container before the animator adds the presented view, so it
    // lies beneath it. It starts at alpha 0 and reaches 1 in the coordinator's block, which gives
    // it the transition's own duration. The coordinator must exist by now, as it is used without a
    // check, and the blocks capture this, so the presentation has to live until the transition
    // ends; SheetDelegate keeps it.
    void presentationTransitionWillBegin() override {
        events.push_back("willBegin");
        dimming = View::make(containerView()->bounds());
        dimming->setAlpha(0);
        containerView()->addSubview(dimming);
        presentedViewController()->transitionCoordinator()->animateAlongsideTransition(
            [this](pf::TransitionContext&) { dimming->setAlpha(1); },
            [this](pf::TransitionContext& c) { events.push_back(c.transitionWasCancelled() ? "cancelled" : "along"); });
    }
    // The dimming view was added by this class, so after a cancelled presentation this class takes
    // it away again. After a completed one it stays for as long as the sheet is shown.
    void presentationTransitionDidEnd(bool completed) override {
        events.push_back(completed ? "didEnd(yes)" : "didEnd(no)");
        if (!completed) dimming->removeFromSuperview();
    }
    // The lower half of the container: in a window of 375 by 667 that is x 0, y 333.5, width 375,
    // height 333.5.
    Rect frameOfPresentedViewInContainerView() const override {
        const Rect b = containerView()->bounds();
        return Rect::make(0, b.height() / 2, b.width(), b.height() / 2);
    }
    std::vector<std::string> events;
    std::shared_ptr<View> dimming;
};

// Fades the presented view in over a second, or, when told to stall, never reports an end.
class FadeAnimator : public pf::AnimatedTransitioning {
public:
    // Stall runs the animation but keeps quiet about its end, and Throw fails before anything is
    // touched.
    enum class Mode { Normal, Stall, Throw };
    explicit FadeAnimator(Mode mode) : mode(mode) {}
    // Must agree with the time animateTransition gives its animation, since the time allowed for a
    // transition is counted from this value.
    double transitionDuration(const pf::TransitionContext*) const override { return 1.0; }
    // Puts the view that is to be shown at its final frame and fades it in, the same in both
    // directions: when presenting, To is the presented controller, when dismissing, the presenting
    // one. The animation block refers to the local view by reference and so has to run before the
    // method returns, while the completion copies the context and keeps it alive.
    void animateTransition(const std::shared_ptr<pf::TransitionContext>& context) override {
        if (mode == Mode::Throw) throw std::runtime_error("animator failure");
        seen = context;
        if (beforeAnimating) beforeAnimating();
        auto to = context->viewForKey(TransitionKey::To);
        to->setFrame(context->finalFrameForViewController(context->viewControllerForKey(TransitionKey::To).get()));
        to->setAlpha(0);
        context->containerView()->addSubview(to);
        View::animateWithDuration(
            1.0, [&] { to->setAlpha(1); },
            [this, context](bool) {
                // The transition ends when the context is told so, not when the animation stops.
                // Leaving this call out is all that makes a transition stall.
                if (mode == Mode::Normal) context->completeTransition(true);
            });
    }
    void animationEnded(bool completed) override { ended.push_back(completed); }
    Mode mode;
    // Work the animator does before its animations start (a large photo loading, say).
    std::function<void()> beforeAnimating;
    // The context of the latest transition, kept after its end so that a test can inspect it or
    // report completion too late.
    std::shared_ptr<pf::TransitionContext> seen;
    // One entry for each call of animationEnded, so a transition ended twice would show as two.
    std::vector<bool> ended;
};

class SheetDelegate : public pf::TransitioningDelegate {
public:
    // The same animator object is handed out for each presentation, which lets a test set it up
    // beforehand and read it afterwards. No animator is offered for a dismissal, so that falls to
    // the default one.
    explicit SheetDelegate(FadeAnimator::Mode mode) : animator(std::make_shared<FadeAnimator>(mode)) {}
    std::shared_ptr<pf::AnimatedTransitioning> animationControllerForPresentedController(
        const std::shared_ptr<ViewController>&, const std::shared_ptr<ViewController>&,
        const std::shared_ptr<ViewController>&) override {
        return animator;
    }
    std::shared_ptr<pf::PresentationController> presentationControllerForPresentedViewController(
        const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting,
        const std::shared_ptr<ViewController>&) override {
        // Kept so that a test can read its events and its container. A new presentation replaces
        // it.
        presentation = std::make_shared<SheetPresentation>(presented, presenting);
        return presentation;
    }
    std::shared_ptr<FadeAnimator> animator;
    std::shared_ptr<SheetPresentation> presentation;
};

TEST_F(ViewControllerTest, ACustomTransitionRunsFromStartToEnd) {
    auto delegate = std::make_shared<SheetDelegate>(FadeAnimator::Mode::Normal);
    auto sheet = recorder("sheet");
    sheet->setModalPresentationStyle(pf::ModalPresentationStyle::Custom);
    sheet->setTransitioningDelegate(delegate);
    bool done = false;
    root->presentViewController(sheet, true, [&] { done = true; });

    // The animator has stored its context by the time presentViewController returns, so it can be
    // examined before the first frame.
    auto& context = *delegate->animator->seen;
    ASSERT_NE(delegate->presentation, nullptr);
    EXPECT_EQ(sheet->presentationController(), delegate->presentation);
    EXPECT_EQ(context.containerView(), delegate->presentation->containerView());
    EXPECT_EQ(context.containerView()->superview(), window);
    EXPECT_EQ(context.viewControllerForKey(TransitionKey::From), root);
    EXPECT_EQ(context.viewControllerForKey(TransitionKey::To), sheet);
    EXPECT_EQ(context.viewForKey(TransitionKey::From), nullptr) << "a custom presentation leaves the covered view";
    // The frame comes from SheetPresentation: half of 667 is 333.5, as offset and as height.
    EXPECT_EQ(context.finalFrameForViewController(sheet.get()), Rect::make(0, 333.5, 375, 333.5));
    EXPECT_TRUE(context.isAnimated());

    advance(0.5);
    const double dimmed = delegate->presentation->dimming->layer()->presentationLayer()->opacity();
    // Half of the one second has passed. The limits are wide, 0.2 to 0.8, so the check does not
    // depend on the exact timing curve.
    EXPECT_GT(dimmed, 0.2);
    EXPECT_LT(dimmed, 0.8) << "the dimming fades along with the transition";
    EXPECT_TRUE(ignoring());
    advance(0.6);
    EXPECT_TRUE(done);
    EXPECT_FALSE(ignoring());
    // The order matters: the presentation controller hears the end before the blocks that were
    // registered with the coordinator.
    EXPECT_EQ(delegate->presentation->events, (std::vector<std::string>{"willBegin", "didEnd(yes)", "along"}));
    EXPECT_EQ(delegate->animator->ended, std::vector<bool>{true});
    EXPECT_EQ(root->view()->window(), window) << "the covered view stays";
    EXPECT_EQ(sheet->view()->frame(), Rect::make(0, 333.5, 375, 333.5));
    // The root's view was not covered completely and stayed in the window, so the root did not
    // have to disappear.
    EXPECT_EQ(root->appearance(), ViewController::Appearance::Appeared);

    // Dismissing with the default animator slides the sheet down and takes the container away.
    root->dismissViewController(true);
    // The delegate gives no animator for dismissals, so the default duration applies, which 0.4
    // seconds covers; FadeAnimator would have needed a full second.
    advance(0.4);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(delegate->presentation->containerView()->superview(), nullptr);
}

// Fades as FadeAnimator does, in both directions, and keeps a dismissal's take-down for the test
// to run.
class LaterTakeDownAnimator : public FadeAnimator {
public:
    LaterTakeDownAnimator() : FadeAnimator(Mode::Normal) {}
    // Stores the closure instead of running it, so the dismissed view and its container stay in
    // the window until a test calls held. A later dismissal overwrites what is stored here.
    void takeDownDismissedViews(std::function<void()> takeDown) override { held = std::move(takeDown); }
    std::function<void()> held;
};

class FullScreenDelegate : public pf::TransitioningDelegate {
public:
    std::shared_ptr<pf::AnimatedTransitioning> animationControllerForPresentedController(
        const std::shared_ptr<ViewController>&, const std::shared_ptr<ViewController>&,
        const std::shared_ptr<ViewController>&) override {
        return animator;
    }
    std::shared_ptr<pf::AnimatedTransitioning> animationControllerForDismissedController(
        const std::shared_ptr<ViewController>&) override {
        return animator;
    }
    // Serves both directions, so its context is that of whichever transition ran last, a
    // presentation or a dismissal.
    std::shared_ptr<LaterTakeDownAnimator> animator = std::make_shared<LaterTakeDownAnimator>();
};

TEST_F(ViewControllerTest, ADismissalShowsThePresentingScreenAtOnceAndTakesTheOtherDownWhenTheAnimatorSays) {
    auto delegate = std::make_shared<FullScreenDelegate>();
    auto screen = recorder("screen");
    screen->setModalPresentationStyle(pf::ModalPresentationStyle::FullScreen);
    screen->setTransitioningDelegate(delegate);
    root->presentViewController(screen, true);
    advance(1.1);
    ASSERT_EQ(root->presentedViewController(), screen);
    ASSERT_EQ(root->view()->window(), nullptr) << "a full-screen presentation takes the covered view away";

    bool done = false;
    root->dismissViewController(true, [&] { done = true; });
    // Read after the dismissal began, so it belongs to the dismissal's context. The pointer is
    // kept to look at the container after it has left the window.
    const auto container = delegate->animator->seen->containerView();
    advance(1.1);
    EXPECT_TRUE(done);
    EXPECT_FALSE(ignoring());
    // The dismissal counts as finished although the view has not been taken down: links,
    // appearance states and the completion do not wait for it.
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(screen->appearance(), ViewController::Appearance::Disappeared);
    EXPECT_EQ(root->appearance(), ViewController::Appearance::Appeared);
    // The presenting screen is home and shows; the dismissed one is still in the window, hidden,
    // until its take-down runs.
    EXPECT_EQ(root->view()->superview(), window);
    EXPECT_FALSE(root->view()->isHidden());
    ASSERT_TRUE(delegate->animator->held);
    EXPECT_EQ(screen->view()->window(), window);
    EXPECT_TRUE(screen->view()->isHidden());
    // Hiding the container as well matters for touches. It still lies over the root's view and
    // would otherwise be found first by the hit test below.
    EXPECT_TRUE(container->isHidden());
    EXPECT_EQ(window->hitTest(pf::Point{window->bounds().midX(), window->bounds().midY()}, nullptr).get(), root->view().get())
        << "touches reach the screen shown again";

    // The exchange empties held before the closure runs, so the next check of held can find only
    // what a new dismissal has stored.
    std::exchange(delegate->animator->held, nullptr)();
    EXPECT_EQ(screen->view()->superview(), nullptr);
    EXPECT_EQ(container->superview(), nullptr);
    EXPECT_FALSE(screen->view()->isHidden()) << "the view is as it was before it was presented";
    EXPECT_EQ(root->view()->superview(), window);

    // Presented again, it shows; a take-down still held from an older dismissal leaves it there.
    root->presentViewController(screen, true);
    advance(1.1);
    root->dismissViewController(true);
    advance(1.1);
    // Taken out but not yet run, which leaves a take-down from the finished dismissal pending
    // while the same screen is presented again.
    auto olderTakeDown = std::exchange(delegate->animator->held, nullptr);
    ASSERT_TRUE(olderTakeDown);
    root->presentViewController(screen, true);
    advance(1.1);
    ASSERT_EQ(root->presentedViewController(), screen);
    // The late closure finds the screen in use by a newer presentation and must not remove or hide
    // it.
    olderTakeDown();
    EXPECT_EQ(screen->view()->window(), window);
    EXPECT_FALSE(screen->view()->isHidden());
    root->dismissViewController(true);
    advance(1.1);
    // The newest dismissal has its own take-down, and this one does remove the view.
    std::exchange(delegate->animator->held, nullptr)();
    EXPECT_EQ(screen->view()->window(), nullptr);
}

TEST_F(ViewControllerTest, InteractionComesBackWhenATransitionNeverCompletes) {
    auto delegate = std::make_shared<SheetDelegate>(FadeAnimator::Mode::Stall);
    auto sheet = recorder("sheet");
    sheet->setModalPresentationStyle(pf::ModalPresentationStyle::Custom);
    sheet->setTransitioningDelegate(delegate);
    int completions = 0;
    root->presentViewController(sheet, true, [&] { ++completions; });

    // Touches are ignored meanwhile: a button under a finger is not pressed.
    auto button = pf::Button::make(pf::ButtonType::Custom, Rect::make(0, 0, 100, 100));
    int taps = 0;
    button->addAction([&](pf::Control&, pf::Event*) { ++taps; }, pf::ControlEventTouchUpInside);
    // The button sits in the top left corner of the root's view, outside the lower half that the
    // sheet takes up, so its taps depend on interaction being allowed and not on the sheet's
    // place.
    root->view()->addSubview(button);
    pf::TouchSynthesizer touches(window);
    // Frames go on, one at a time, past the duration and most of the grace.
    const int graceFrames = int(pf::TransitionContext::CompletionGrace * 60);
    // The duration of one second is 60 frames, and the loop stops 10 frames before duration and
    // grace are used up. Time goes in single frames because the limit counts frames shown; one
    // large step would count as a stall instead.
    for (int i = 0; i < 60 + graceFrames - 10; ++i) advance(1.0 / 60);
    touches.tap({50, 50});
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(ignoring());

    // Twenty more frames cross the limit by about ten. The transition is now ended from outside,
    // although the animator has not reported anything.
    for (int i = 0; i < 20; ++i) advance(1.0 / 60);
    EXPECT_FALSE(ignoring()) << "the late transition was given up";
    // The completion runs for a presentation that was given up as well, so a caller waiting for it
    // is not left hanging.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr) << "given up means cancelled";
    EXPECT_EQ(sheet->presentingViewController(), nullptr);
    EXPECT_EQ(sheet->view()->window(), nullptr);
    // The presentation controller and the coordinator's block both learn that it failed, in the
    // same order as for a success.
    EXPECT_EQ(delegate->presentation->events, (std::vector<std::string>{"willBegin", "didEnd(no)", "cancelled"}));
    EXPECT_EQ(delegate->animator->ended, std::vector<bool>{false});
    EXPECT_EQ(sheet->appearance(), ViewController::Appearance::Disappeared);
    // The same tap that was swallowed before now reaches the button, which shows that the root's
    // view is uncovered and receives touches again.
    touches.tap({50, 50});
    EXPECT_EQ(taps, 1);

    // A late report of completion changes nothing.
    delegate->animator->seen->completeTransition(true);
    // The context was settled when the transition was given up, so reporting success later neither
    // brings the sheet back nor runs the completion a second time.
    EXPECT_EQ(root->presentedViewController(), nullptr);
    runLoop();
    EXPECT_EQ(completions, 1);
}

// The main thread stalls for longer than the transition's time (a large photo loads before the
// animation starts): the time a transition is given runs in frames shown, so it completes.
TEST_F(ViewControllerTest, AStallOfTheMainThreadDoesNotCancelAHealthyTransition) {
    auto delegate = std::make_shared<SheetDelegate>(FadeAnimator::Mode::Normal);
    // The clock jumps inside the animator, before its animation starts, by more than duration and
    // grace together: 1.0 + grace + 0.5. A limit measured on the clock would have expired before
    // the first frame.
    delegate->animator->beforeAnimating = [&] { clock->advance(1.0 + pf::TransitionContext::CompletionGrace + 0.5); };
    auto sheet = recorder("sheet");
    sheet->setModalPresentationStyle(pf::ModalPresentationStyle::Custom);
    sheet->setTransitioningDelegate(delegate);
    int completions = 0;
    root->presentViewController(sheet, true, [&] { ++completions; });
    // Seventy frames are about 1.17 seconds, enough for the one-second fade, which starts after
    // the jump.
    for (int i = 0; i < 70; ++i) advance(1.0 / 60);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(root->presentedViewController(), sheet) << "the presentation completed";
    EXPECT_EQ(delegate->animator->ended, std::vector<bool>{true});
    EXPECT_FALSE(ignoring());
}

TEST_F(ViewControllerTest, InteractionComesBackAtOnceWhenTheAnimatorFails) {
    auto delegate = std::make_shared<SheetDelegate>(FadeAnimator::Mode::Throw);
    auto sheet = recorder("sheet");
    sheet->setModalPresentationStyle(pf::ModalPresentationStyle::Custom);
    sheet->setTransitioningDelegate(delegate);
    bool done = false;
    // The animator's exception reaches the caller of presentViewController. By then the
    // presentation has been undone and interaction handed back, as the next lines check before the
    // loop has run at all.
    EXPECT_THROW(root->presentViewController(sheet, true, [&] { done = true; }), std::runtime_error);
    EXPECT_FALSE(ignoring());
    EXPECT_EQ(root->presentedViewController(), nullptr);
    runLoop();
    // The completion runs even though the call threw, but it is checked after a turn of the loop.
    EXPECT_TRUE(done);
    // The controller can be presented normally afterwards.
    sheet->setTransitioningDelegate(nullptr);
    sheet->setModalPresentationStyle(pf::ModalPresentationStyle::FullScreen);
    root->presentViewController(sheet, false);
    runLoop();
    EXPECT_EQ(root->presentedViewController(), sheet);
    root->dismissViewController(false);
    runLoop();
}

TEST_F(ViewControllerTest, TheApplicationsOwnIgnoringNestsAndAnExtraEndIsAnError) {
    auto& app = pf::Application::shared();
    app.beginIgnoringInteractionEvents();
    {
        // Holds on interaction are counted: one from begin, a second from this scope. The end call
        // inside the block brings the count to 1, so events are still ignored, and leaving the
        // block brings it to 0.
        auto scope = app.ignoreInteractionEvents();
        app.endIgnoringInteractionEvents();
        EXPECT_TRUE(app.isIgnoringInteractionEvents());
    }
    EXPECT_FALSE(app.isIgnoringInteractionEvents());
    // With the count at 0 a further end throws rather than going negative, which would cancel out
    // somebody's next begin.
    EXPECT_THROW(app.endIgnoringInteractionEvents(), std::logic_error);
}

// Alerts --------------------------------------------------------------------------------------------

class AlertTest : public ViewControllerTest {
protected:
    // Taps the middle of an action's button, converted to window coordinates because touches are
    // given in those. The assertion returns from this helper alone, so after a missing button the
    // calling test goes on without the tap.
    void tapButton(const pf::AlertController& alert, const pf::AlertAction& action) {
        auto button = alert.buttonForAction(action);
        ASSERT_NE(button, nullptr);
        const Rect r = button->convertRectToView(button->bounds(), nullptr);
        touches.tap({r.midX(), r.midY()});
    }
    // Built after the base class's members, so the window it takes already exists.
    pf::TouchSynthesizer touches{window};
};

TEST_F(AlertTest, AButtonDismissesTheAlertAndThenRunsItsHandler) {
    auto alert = pf::AlertController::make("Delete?", "This cannot be undone.", pf::AlertControllerStyle::Alert);
    std::vector<std::string> events;
    auto cancel =
        pf::AlertAction::make("Cancel", pf::AlertActionStyle::Cancel, [&](auto&) { events.push_back("cancel"); });
    // The handler records whether the alert was still presented when it ran, and the expected
    // "delete" proves that the dismissal came first.
    auto erase = pf::AlertAction::make("Delete", pf::AlertActionStyle::Destructive, [&](auto&) {
        events.push_back(root->presentedViewController() ? "delete while shown" : "delete");
    });
    // Delete is added before cancel, yet cancel is expected on the left: the place follows from
    // the style, not from the order of adding.
    alert->addAction(erase);
    alert->addAction(cancel);
    // An alert takes one cancel action at most; the second is refused when added, long before
    // anything is shown.
    EXPECT_THROW(alert->addAction(pf::AlertAction::make("No", pf::AlertActionStyle::Cancel)), std::invalid_argument);

    root->presentViewController(alert, true);
    advance(0.3);
    EXPECT_EQ(root->view()->window(), window) << "an alert leaves the screen under it";
    EXPECT_TRUE(touches.window());
    // Two buttons side by side, cancel on the left, centred on the screen under the card.
    auto cancelButton = alert->buttonForAction(*cancel), eraseButton = alert->buttonForAction(*erase);
    const Rect c = cancelButton->convertRectToView(cancelButton->bounds(), nullptr);
    const Rect e = eraseButton->convertRectToView(eraseButton->bounds(), nullptr);
    EXPECT_LT(c.minX(), e.minX());
    EXPECT_EQ(c.minY(), e.minY());
    // The card's middle is half of the width of 375.
    EXPECT_NEAR(alert->cardView()->convertRectToView(alert->cardView()->bounds(), nullptr).midX(), 187.5, 1e-9);

    tapButton(*alert, *erase);
    tapButton(*alert, *cancel);  // the alert is on its way out: one action only
    advance(0.3);
    // The second tap hit a button that was still on screen, but the first had already settled the
    // alert, so a single handler ran.
    EXPECT_EQ(events, std::vector<std::string>{"delete"});
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(alert->view()->window(), nullptr);
}

TEST_F(AlertTest, DisabledActionsTakeNoTouchesAndSheetsKeepCancelApartAtTheBottom) {
    auto sheet = pf::AlertController::make(std::nullopt, std::nullopt, pf::AlertControllerStyle::ActionSheet);
    int runs = 0;
    // The handlers add 1 and 10, so the sum tells which of them ran and how often.
    auto one = pf::AlertAction::make("One", pf::AlertActionStyle::Default, [&](auto&) { ++runs; });
    auto cancel = pf::AlertAction::make("Cancel", pf::AlertActionStyle::Cancel);
    auto two = pf::AlertAction::make("Two", pf::AlertActionStyle::Default, [&](auto&) { runs += 10; });
    sheet->addAction(one);
    sheet->addAction(cancel);
    sheet->addAction(two);
    // Disabled after it was added and before the sheet is shown, so the state has to be read from
    // the action when it matters, not copied on adding.
    one->setEnabled(false);
    root->presentViewController(sheet, true);
    advance(0.3);

    const Rect c =
        sheet->buttonForAction(*cancel)->convertRectToView(sheet->buttonForAction(*cancel)->bounds(), nullptr);
    const Rect t = sheet->buttonForAction(*two)->convertRectToView(sheet->buttonForAction(*two)->bounds(), nullptr);
    const Rect o = sheet->buttonForAction(*one)->convertRectToView(sheet->buttonForAction(*one)->bounds(), nullptr);
    EXPECT_EQ(c.maxY(), window->bounds().height() - pf::AlertController::SheetMargin);
    // Cancel was added between the two others but is moved to the bottom, with one margin under it
    // and one above. The remaining two touch each other in the order they were added.
    EXPECT_EQ(t.maxY(), c.minY() - pf::AlertController::SheetMargin) << "cancel sits apart below the others";
    EXPECT_EQ(o.maxY(), t.minY()) << "the others keep their order";
    EXPECT_EQ(c.width(), 375 - 2 * pf::AlertController::SheetMargin);

    tapButton(*sheet, *one);
    advance(0.3);
    EXPECT_EQ(runs, 0);
    // Tapping a disabled button runs no handler and leaves the sheet open.
    EXPECT_EQ(root->presentedViewController(), sheet);
    // Enabling works on a sheet that is already on screen: the same button now takes the tap.
    one->setEnabled(true);
    tapButton(*sheet, *one);
    advance(0.3);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// A split container shows its two columns side by side on a regular-width pad and only the
// secondary on a compact phone; showDetailViewController swaps the secondary, which appears while
// the one it replaces disappears and leaves.
TEST_F(ViewControllerTest, ASplitShowsTwoColumnsWhereWideAndTheDetailAloneWhereCompact) {
    // The pad profile is set on the window before the split becomes its root, so the first layout
    // already has regular width.
    pf::DeviceProfile pad;
    pad.idiom = pf::UserInterfaceIdiom::Pad;
    pad.screenSize = {768, 1024};
    pad.horizontalSizeClass = pf::UserInterfaceSizeClass::Regular;
    window->setScreen(pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(pad)));
    auto split = pf::SplitViewController::make();
    auto list = recorder("list"), first = recorder("first"), second = recorder("second");
    split->setViewControllers({list, first});
    window->setRootViewController(split);
    runLoop();
    window->layoutIfNeeded();
    EXPECT_FALSE(split->isCollapsed());
    EXPECT_EQ(list->view()->frame(), Rect::make(0, 0, 320, 1024));
    // The secondary takes what the primary leaves: 768 - 320 = 448.
    EXPECT_EQ(first->view()->frame(), Rect::make(320, 0, 448, 1024));
    EXPECT_EQ(first->appearance(), ViewController::Appearance::Appeared);
    EXPECT_EQ(first->parentViewController(), split);

    log->clear();
    // Swapping the detail keeps the primary in place. The old detail must lose its parent, its
    // superview and its appearance, or it would go on living under the new one.
    split->showDetailViewController(second);
    runLoop();
    window->layoutIfNeeded();
    EXPECT_EQ(split->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{list, second}));
    EXPECT_EQ(second->view()->frame(), Rect::make(320, 0, 448, 1024));
    EXPECT_EQ(first->parentViewController(), nullptr);
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_EQ(first->appearance(), ViewController::Appearance::Disappeared);
    EXPECT_EQ(second->appearance(), ViewController::Appearance::Appeared);
    // These look for the entries wherever they are, so the order of the two controllers' calls is
    // left open here.
    EXPECT_NE(std::find(log->begin(), log->end(), "first.didDisappear"), log->end());
    EXPECT_NE(std::find(log->begin(), log->end(), "second.didAppear"), log->end());

    // On a phone the split collapses: the detail covers the list.
    window->setScreen(pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(pf::DeviceProfile::phoneDefault())));
    window->layoutIfNeeded();
    EXPECT_TRUE(split->isCollapsed());
    EXPECT_EQ(second->view()->frame(), Rect::make(0, 0, 375, 667));
    // The list is hidden, not removed, so it remains one of the split's two controllers while the
    // detail has the whole 375 by 667.
    EXPECT_TRUE(list->view()->isHidden());
    // A width that is not a number is ignored and the old 320 stays; taking it over would spoil
    // each frame computed from it.
    split->setPreferredPrimaryColumnWidth(std::nan(""));
    EXPECT_EQ(split->preferredPrimaryColumnWidth(), 320);
    EXPECT_THROW(split->setViewControllers({}), std::invalid_argument);
    // The list is the primary already, and one controller cannot fill both columns.
    EXPECT_THROW(split->showDetailViewController(list), std::invalid_argument);
}

// A controller that notes the size and trait changes it hears.
class SizeListener : public ViewController {
public:
    explicit SizeListener(std::shared_ptr<Log> log, std::string name) : log_(std::move(log)), name_(std::move(name)) {}
    // Logs the announcement, then registers blocks that log again during and after the change. The
    // window is looked up now and captured, so the block can report its width at the time it runs:
    // the new width there shows that the window had already changed. Without a window it would log
    // -1.
    void viewWillTransitionToSize(pf::Size size,
                                  const std::shared_ptr<pf::TransitionCoordinator>& coordinator) override {
        log_->push_back(name_ + ".willTransitionToSize " + std::to_string(int(size.width)) + "x" +
                        std::to_string(int(size.height)));
        auto window = view()->window();
        coordinator->animateAlongsideTransition(
            [this, window](pf::TransitionContext&) {
                log_->push_back(name_ + ".alongside at " + std::to_string(int(window ? window->bounds().width() : -1)));
            },
            [this](pf::TransitionContext&) { log_->push_back(name_ + ".completion"); });
        // The base is called after the entry is written, so this controller's line comes before
        // whatever the base passes on.
        ViewController::viewWillTransitionToSize(size, coordinator);
    }
    void willTransitionToTraitCollection(const pf::TraitCollection& traits,
                                         const std::shared_ptr<pf::TransitionCoordinator>& coordinator) override {
        // Only the vertical size class is written down, the one that differs between the two
        // profiles used with this class.
        log_->push_back(name_ + std::string(".willTransitionToTraits ") +
                        (traits.verticalSizeClass == pf::UserInterfaceSizeClass::Compact ? "compact" : "regular"));
        ViewController::willTransitionToTraitCollection(traits, coordinator);
    }
    // Receives the traits that were left, not the new ones, so turning to landscape logs
    // "regular".
    void traitCollectionDidChange(const pf::TraitCollection& previous) override {
        log_->push_back(name_ + std::string(".traitsDidChange from ") +
                        (previous.verticalSizeClass == pf::UserInterfaceSizeClass::Compact ? "compact" : "regular"));
        ViewController::traitCollectionDidChange(previous);
    }

private:
    std::shared_ptr<Log> log_;
    std::string name_;
};

// Turning the phone: the root controller and its child hear the new size and traits before the
// window changes, animate alongside it, hear its end, and then hear the traits they left.
TEST_F(ViewControllerTest, ASizeChangeIsAnnouncedWithACoordinatorAndTraitCallbacks) {
    auto parent = std::make_shared<SizeListener>(log, "parent");
    auto child = std::make_shared<SizeListener>(log, "child");
    parent->addChildViewController(child);
    parent->view()->addSubview(child->view());
    child->didMoveToParentViewController(parent.get());
    window->setRootViewController(parent);
    runLoop();
    log->clear();
    // Starts from the default profile and changes only the size and the vertical size class, so
    // one change of screen brings both a size and a trait announcement.
    pf::DeviceProfile landscape;
    landscape.screenSize = {667, 375};
    landscape.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
    window->setScreen(pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(landscape)));
    // Each stage reaches the parent before the child. The alongside blocks log 667, the new width,
    // and the completions come last, after traitsDidChange.
    EXPECT_EQ(*log,
              (Log{"parent.willTransitionToSize 667x375", "child.willTransitionToSize 667x375",
                   "parent.willTransitionToTraits compact", "child.willTransitionToTraits compact",
                   "parent.traitsDidChange from regular", "child.traitsDidChange from regular",
                   "parent.alongside at 667", "child.alongside at 667", "parent.completion", "child.completion"}));
    log->clear();
    // The screen and its profile are new objects with equal contents, so the comparison goes by
    // the values and not by identity.
    window->setScreen(pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(landscape)));
    EXPECT_TRUE(log->empty()) << "the same screen: nothing to tell";
}

// A container whose bars cover its view by the given lengths, as a navigation bar and a toolbar
// laid over the content would.
class BarredContainer : public ViewController {
public:
    double barsCoveringTop() const override { return top; }
    double barsCoveringBottom() const override { return bottom; }
    // Open to change from a test. Setting them does not lay anything out again, so the view has to
    // be marked with setNeedsLayout afterwards.
    double top = 64, bottom = 30;
};

TEST_F(ViewControllerTest, LayoutGuidesKeepConstrainedContentClearOfTheBarsAboveAndBelow) {
    auto container = std::make_shared<BarredContainer>();
    window->setRootViewController(container);
    auto child = recorder("child");
    container->addChildViewController(child);
    container->view()->addSubview(child->view());
    // The child fills the container, so both bars cover it by their full lengths.
    child->view()->setFrame(container->view()->bounds());
    child->didMoveToParentViewController(container.get());
    const double height = container->view()->bounds().height();

    auto content = View::make();
    child->view()->addSubview(content);
    ASSERT_TRUE(content->setTranslatesAutoresizingMaskIntoConstraints(false));
    // The content hangs from the guides' inner edges, 10 points away from each. Nothing gives its
    // height directly, so it changes whenever a guide does.
    ASSERT_TRUE(pf::LayoutConstraint::activate({
        content->topAnchor().constraintEqualTo(child->topLayoutGuide()->bottomAnchor(), 10),
        content->bottomAnchor().constraintEqualTo(child->bottomLayoutGuide()->topAnchor(), -10),
        content->leadingAnchor().constraintEqualTo(child->view()->leadingAnchor()),
        content->widthAnchor().constraintEqualToConstant(100),
    }));
    window->layoutIfNeeded();
    EXPECT_EQ(container->topLayoutGuideLength(), 64);
    EXPECT_EQ(child->topLayoutGuideLength(), 64) << "the child's view lies under the parent's bars";
    EXPECT_EQ(child->bottomLayoutGuideLength(), 30);
    // The top is 64 + 10 = 74, and both gaps together take the final 20. In a window 667 high that
    // leaves 553.
    EXPECT_EQ(content->frame(), Rect::make(0, 74, 100, height - 64 - 30 - 20));

    // A child placed below part of the bar is covered only by the rest; the guides follow its
    // frame and the parent's bars alike.
    child->view()->setFrame(Rect::make(0, 20, container->view()->bounds().width(), height - 20));
    window->layoutIfNeeded();
    // The bar is 64 high and the child starts 20 below its top, so 44 points of the child are
    // covered. The guide's length is measured in the child's own view.
    EXPECT_EQ(child->topLayoutGuideLength(), 44);
    EXPECT_EQ(content->frame(), Rect::make(0, 54, 100, height - 20 - 44 - 30 - 20));
    container->top = 0;
    container->bottom = 0;
    // Changing the lengths tells nobody, so the container's layout is asked for by hand; the
    // guides pick up the new values in that pass.
    container->view()->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(child->topLayoutGuideLength(), 0);
    EXPECT_EQ(child->bottomLayoutGuideLength(), 0);
    EXPECT_EQ(content->frame(), Rect::make(0, 10, 100, height - 20 - 20));

    // A guide held past its view loses the view and its constraints, and no longer leads anywhere.
    std::shared_ptr<pf::LayoutGuide> kept = child->topLayoutGuide();
    child->willMoveToParentViewController(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParentViewController();
    // With the child out of the tree, dropping its view and then the local content lets go of the
    // references the test holds through them, while the guide alone is kept. It must not keep a
    // pointer to a view that is gone.
    child->setView(nullptr);
    content.reset();
    runLoop();
    EXPECT_EQ(kept->owningItem(), nullptr);
    EXPECT_TRUE(kept->constraints().empty());
    // Puts the fixture's root back in place of the container before the test ends.
    window->setRootViewController(root);
}

TEST_F(ViewControllerTest, ANavigationControllersBarsCoverItsOwnViewButNotTheScreenBelowThem) {
    auto top = recorder("top");
    auto navigation = pf::NavigationController::make(top);
    window->setRootViewController(navigation);
    navigation->setToolbarHidden(false);
    window->layoutIfNeeded();
    // The bars lie inside the navigation controller's own view, so its guides have their heights,
    // the toolbar's included once it is no longer hidden.
    EXPECT_EQ(navigation->topLayoutGuideLength(), pf::NavigationBar::Height);
    EXPECT_EQ(navigation->bottomLayoutGuideLength(), pf::Toolbar::DefaultHeight);
    // The top screen lies between the bars.
    EXPECT_EQ(top->topLayoutGuide()->layoutFrame().height(), 0);
    // The guide has no height and lies on the view's lower edge, so constraints to it work like
    // constraints to the edge itself.
    EXPECT_EQ(top->bottomLayoutGuide()->layoutFrame(),
              Rect::make(0, top->view()->bounds().height(), top->view()->bounds().width(), 0));
    window->setRootViewController(root);
}

}  // namespace view_controller
}  // namespace
