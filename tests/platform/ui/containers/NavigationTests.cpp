/*
 * Drives navigation and page containers through synthesized touches and a hand-advanced clock,
 * then compares frames, stack contents and recorded callbacks with expected values. Two fixtures
 * each own a window and a touch source; one shows a navigation stack whose screens write
 * appearance callbacks to a shared log, the other a pager whose data source is also its delegate
 * and event recorder. Tests move a finger frame by frame, lift it, advance the clock past the
 * transition, and only then check where things came to rest. Setup ends with the first layout and
 * appearance done, so a test starts from a settled screen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/views/Application.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/Label.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/containers/NavigationItem.h"
#include "platform/ui/containers/PageViewController.h"
#include "platform/ui/input/ScreenEdgePanGestureRecognizer.h"
#include "platform/ui/containers/ScrollView.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
// Its own namespace: the helpers below have common names, and builds may merge sources.
namespace navigation {

using pf::Point;
using pf::Rect;
using pf::ViewController;
using Log = std::vector<std::string>;

// Each override appends the screen's name and the callback to a log held in common with the
// fixture. Because two screens write to one list, a test can compare the order of callbacks across
// screens, not just within one.
class Screen : public ViewController {
public:
    Screen(std::string name, std::shared_ptr<Log> log) : name_(std::move(name)), log_(std::move(log)) {
        // Reads the member, not the parameter: the parameter has the same text but was moved from
        // in the initializer list.
        setTitle(name_);
    }
    void viewWillAppear(bool) override { log_->push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { log_->push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { log_->push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { log_->push_back(name_ + ".didDisappear"); }
    void viewDidLoad() override { view()->setBackgroundColor(pf::Color::grey(0.9)); }

private:
    std::string name_;
    std::shared_ptr<Log> log_;
};

class NavigationTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        window->setRootViewController(nav);
        runLoop();
        // Showing the root has already produced appearance entries for home. Clearing them lets a
        // test's expected log start with its own first action.
        log->clear();
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        UITest::TearDown();
    }
    std::shared_ptr<Screen> screen(const std::string& name) { return std::make_shared<Screen>(name, log); }
    // Reads the presentation layer, which gives the position on screen while an animation runs.
    // The push test needs this to see values strictly between start and end halfway through.
    double xOf(const std::shared_ptr<ViewController>& c) {
        return c->view()->layer()->presentationLayer()->frame().minX();
    }
    // A finger from the left edge to `x`, over frames, lifting there after `hold` seconds.
    void edgeDrag(double x, int steps, double hold = 0) {
        // Touches down 4 points from the left edge, then moves in equal steps, one per frame. For
        // example edgeDrag(150, 10) moves 146 / 10 = 14.6 points a frame and its tenth step lands
        // exactly on 150.
        touches.touchDown(1, {4, 300});
        for (int k = 1; k <= steps; ++k) {
            advance(1.0 / 60);
            touches.touchMove(1, {4 + (x - 4) * k / steps, 300});
        }
        // After the pause the finger reports the same place again, so its latest movement is zero
        // points over the whole hold. That makes the lift a slow one, decided by position and not
        // by speed.
        if (hold > 0) {
            advance(hold);
            touches.touchMove(1, {x, 300});
        }
        advance(1.0 / 60);
        touches.touchUp(1);
    }

    // Declaration order matters here, since members are initialized from top to bottom: screen()
    // copies log, nav is made from home, and touches takes window. Moving one above what it uses
    // would read a member that is not yet constructed.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<Screen> home = screen("home");
    std::shared_ptr<pf::NavigationController> nav = pf::NavigationController::make(home);
    std::shared_ptr<pf::Window> window = pf::Window::make();
    pf::TouchSynthesizer touches{window};
};

TEST_F(NavigationTest, PushSlidesTheNewScreenInAndTheBackButtonPopsIt) {
    // The bar takes 44 points and the content the other 623, which together fill a height of 667.
    EXPECT_EQ(home->view()->frame(), Rect::make(0, 44, 375, 623)) << "under the bar";
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "home");
    EXPECT_EQ(nav->navigationBar()->backButton(), nullptr) << "nothing to go back to";
    EXPECT_EQ(home->navigationController(), nav);

    auto detail = screen("detail");
    nav->pushViewController(detail, true);
    EXPECT_TRUE(pf::Application::shared().isIgnoringInteractionEvents());
    // Before the animation the incoming screen is told first; at the end the outgoing one is told
    // first. The full log below fixes both halves of that order.
    EXPECT_EQ(*log, (Log{"detail.willAppear", "home.willDisappear"}));
    advance(pf::NavigationController::TransitionDuration / 2);
    EXPECT_GT(xOf(detail), 0);
    EXPECT_LT(xOf(detail), 375);
    // The covered screen moves left too, but by a smaller distance: halfway it must lie between 0
    // and -375 times the parallax share.
    EXPECT_LT(xOf(home), 0);
    EXPECT_GT(xOf(home), -375 * pf::NavigationController::ParallaxShare);
    // With the half already spent this makes one and a half durations, well past the end, so the
    // closing callbacks have run and touches are accepted again before the back button is tapped.
    advance(pf::NavigationController::TransitionDuration);
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
    EXPECT_EQ(*log, (Log{"detail.willAppear", "home.willDisappear", "home.didDisappear", "detail.didAppear"}));
    EXPECT_EQ(nav->topViewController(), detail);
    // Home stays on the stack although its view has left the hierarchy; the pop further down has
    // to put that view back with its old frame.
    EXPECT_EQ(home->view()->superview(), nullptr);
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "detail");
    auto back = nav->navigationBar()->backButton();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->currentTitle(), std::optional<std::string>("\u2039 home"));
    // A controller that is already on the stack cannot be pushed a second time.
    EXPECT_THROW(nav->pushViewController(detail, false), std::invalid_argument);

    log->clear();
    // The button's bounds are converted out of its own coordinates because the synthesizer works
    // on the window, not on the bar.
    const Rect b = back->convertRectToView(back->bounds(), nullptr);
    touches.tap({b.midX(), b.midY()});
    advance(pf::NavigationController::TransitionDuration + 0.05);
    EXPECT_EQ(*log, (Log{"home.willAppear", "detail.willDisappear", "detail.didDisappear", "home.didAppear"}));
    EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{home}));
    EXPECT_EQ(detail->parentViewController(), nullptr);
    EXPECT_EQ(home->view()->frame(), Rect::make(0, 44, 375, 623));
}

TEST_F(NavigationTest, AnInteractivePopFollowsTheFingerAndFinishesOrGoesBack) {
    auto detail = screen("detail");
    nav->pushViewController(detail, false);
    runLoop();
    log->clear();

    // Half-way and slowly: it goes back.
    edgeDrag(150, 10, 0.5);
    // The finger stopped 146 points from where it started, short of half of 375 (187.5), and with
    // no speed left. The lift therefore starts the way back, and the transition is still running
    // until that animation ends.
    EXPECT_TRUE(nav->isTransitioning());
    EXPECT_EQ(*log, (Log{"home.willAppear", "detail.willDisappear"}));
    advance(pf::NavigationController::TransitionDuration + 0.05);
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_EQ(nav->topViewController(), detail);
    EXPECT_EQ(detail->view()->frame().minX(), 0);
    EXPECT_EQ(home->view()->superview(), nullptr);
    // A cancelled pop still closes what it opened. Home was told it will appear, so it gets a full
    // disappearance; detail was told it will disappear, so it gets a full appearance and ends as
    // Appeared.
    EXPECT_EQ(*log, (Log{"home.willAppear", "detail.willDisappear", "home.willDisappear", "home.didDisappear",
                         "detail.willAppear", "detail.didAppear"}));
    EXPECT_EQ(detail->appearance(), ViewController::Appearance::Appeared);

    // Mid-way the screen is under the finger.
    log->clear();
    touches.touchDown(1, {4, 300});
    for (int k = 1; k <= 10; ++k) {
        advance(1.0 / 60);
        touches.touchMove(1, {4 + 25.0 * k, 300});
    }
    // Compared with the recognizer's own translation, not with the finger's x: the finger went
    // down at 4, so the two differ. The screen's edge must match that translation with no lag or
    // easing.
    EXPECT_NEAR(detail->view()->frame().minX(),
                nav->interactivePopGestureRecognizer()->translationInView(nav->view().get()).x, 1e-9);
    EXPECT_GT(detail->view()->frame().minX(), 150);
    EXPECT_GT(home->view()->frame().minX(), -375 * pf::NavigationController::ParallaxShare);
    advance(1.0 / 60);
    // Here the finger is past half-way and still moving forward at 25 points a frame, 1500 a
    // second, so position and speed both call for the pop to finish.
    touches.touchUp(1);
    advance(pf::NavigationController::TransitionDuration + 0.05);
    EXPECT_EQ(nav->topViewController(), home);
    EXPECT_EQ(detail->parentViewController(), nullptr);
    EXPECT_EQ(*log, (Log{"home.willAppear", "detail.willDisappear", "detail.didDisappear", "home.didAppear"}));
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "home");

    // The root cannot be popped.
    edgeDrag(300, 5);
    advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_FALSE(nav->isTransitioning());
}

// A content view that writes down the phases of its touches.
class Pad : public pf::View {
public:
    using View::View;
    // Moves are not recorded, so after a finished touch the last entry is either Ended or
    // Cancelled, which is what tells whether a recognizer took the touch away.
    std::vector<pf::TouchPhase> phases;
    void touchesBegan(const pf::TouchList&, pf::Event*) override { phases.push_back(pf::TouchPhase::Began); }
    void touchesEnded(const pf::TouchList&, pf::Event*) override { phases.push_back(pf::TouchPhase::Ended); }
    void touchesCancelled(const pf::TouchList&, pf::Event*) override { phases.push_back(pf::TouchPhase::Cancelled); }
};

// With only the root on the stack the edge pan does not begin, so the content keeps its touches.
TEST_F(NavigationTest, TheEdgePanLeavesTheContentItsTouchesWhenThereIsNothingToPop) {
    // The pad fills home's bounds, so a touch starting 4 points from the edge lands on it and
    // competes with the edge pan.
    auto pad = std::make_shared<Pad>(home->view()->bounds());
    home->view()->addSubview(pad);
    edgeDrag(200, 10);
    advance(0.1);
    ASSERT_FALSE(pad->phases.empty());
    EXPECT_EQ(pad->phases.back(), pf::TouchPhase::Ended) << "the content's touch was not cancelled";
    EXPECT_FALSE(nav->isTransitioning());
}

// Past half-way, a quick flick back towards the edge takes the screen back.
TEST_F(NavigationTest, AFlickBackTowardsTheEdgeCancelsAnInteractivePop) {
    auto detail = screen("detail");
    nav->pushViewController(detail, false);
    runLoop();
    touches.touchDown(1, {4, 300});
    for (int k = 1; k <= 20; ++k) {
        advance(1.0 / 60);
        touches.touchMove(1, {4 + 16.8 * k, 300});  // slowly to 340
    }
    for (int k = 1; k <= 4; ++k) {
        advance(1.0 / 60);
        touches.touchMove(1, {340 - 35.0 * k, 300});  // quickly back to 200, still past half-way
    }
    // These two conditions make the case meaningful. The finger is at 200, beyond the half of
    // 187.5, so position alone would finish the pop; only the backward speed, 35 points a frame or
    // 2100 a second, can keep the screen.
    ASSERT_GT(detail->view()->frame().minX(), 375 / 2.0);
    ASSERT_LT(nav->interactivePopGestureRecognizer()->velocityInView(nav->view().get()).x,
              -pf::NavigationController::PopVelocity);
    touches.touchUp(1);
    advance(pf::NavigationController::TransitionDuration + 0.05);
    EXPECT_EQ(nav->topViewController(), detail);
    EXPECT_EQ(detail->parentViewController(), nav);
}

// At the lift the finger's latest movement decides, not an average across a turn: a flick back
// near 1,000 points a second keeps the screen although the finger came forward faster just before,
// and a flick forward pops it although the finger had been going back.
TEST_F(NavigationTest, TheMovementAfterATurnDecidesAFlick) {
    struct Leg {
        double speed;  // points per second, positive away from the edge
        int frames;
    };
    struct Case {
        const char* what;
        std::vector<Leg> legs;
        bool popped;
    };
    // Worked through the first case: 10 frames at 30 points go from 4 to 304, then 4 frames of
    // about 16.7 back end near 237, past half-way. Averaged over the whole drag the speed is
    // +1000, while the last leg runs at -1000, so averaging would pop the screen. The third goes
    // 4, 254, 44 and ends near 111, short of half-way.
    const std::vector<Case> cases{
        {"back over 4 frames, past half-way", {{1800, 10}, {-1000, 4}}, false},
        {"back over 8 frames, past half-way", {{1800, 11}, {-1000, 8}}, false},
        {"forward over 4 frames, short of half-way", {{600, 25}, {-1800, 7}, {1000, 4}}, true},
        {"forward over 8 frames, short of half-way", {{600, 25}, {-1800, 7}, {1000, 8}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto detail = screen("detail");
        nav->pushViewController(detail, false);
        runLoop();
        double x = 4;
        touches.touchDown(1, {x, 300});
        for (const Leg& leg : c.legs) {
            for (int k = 0; k < leg.frames; ++k) {
                advance(1.0 / 60);
                x += leg.speed / 60;
                touches.touchMove(1, {x, 300});
            }
        }
        ASSERT_TRUE(nav->isTransitioning());
        const double half = nav->view()->bounds().width() / 2;
        // Guards the table itself: the screen must rest on the side that position alone would
        // decide the other way. A new case that fails here would not show that speed decides.
        ASSERT_EQ(detail->view()->frame().minX() > half, !c.popped) << "the flick ends on the other side";
        // The velocity must match the last leg to within one point a second, which rules out
        // samples from before the turn leaking into it.
        EXPECT_NEAR(nav->interactivePopGestureRecognizer()->velocityInView(nav->view().get()).x, c.legs.back().speed,
                    1);
        touches.touchUp(1);
        advance(pf::NavigationController::TransitionDuration + 0.05);
        EXPECT_FALSE(nav->isTransitioning());
        if (c.popped) {
            EXPECT_EQ(nav->topViewController(), home);
            EXPECT_EQ(detail->parentViewController(), nullptr);
        } else {
            EXPECT_EQ(nav->topViewController(), detail);
            EXPECT_EQ(detail->view()->frame().minX(), 0);
            // The cases share one stack, so a kept screen is popped by hand. Each pass must start
            // with home alone, and the assertion below stops the loop if it does not.
            nav->popViewController(false);
            runLoop();
        }
        ASSERT_EQ(nav->viewControllers().size(), 1u);
    }
}

// Replacing the stack lets go of the old top when it is not in the new one.
TEST_F(NavigationTest, ReplacingTheStackLetsGoOfTheOldTop) {
    auto detail = screen("detail");
    nav->pushViewController(detail, false);
    runLoop();
    // The second pass builds on the first: "other" replaces detail at once, then becomes the old
    // top that "next" replaces with animation. Home is in both lists and must stay a child
    // throughout.
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        auto next = screen(animated ? "next" : "other");
        auto old = nav->topViewController();
        nav->setViewControllers({home, next}, animated);
        advance(pf::NavigationController::TransitionDuration + 0.05);
        EXPECT_EQ(nav->topViewController(), next);
        EXPECT_EQ(old->parentViewController(), nullptr);
        EXPECT_EQ(old->view()->superview(), nullptr);
        EXPECT_EQ(nav->childViewControllers(), (std::vector<std::shared_ptr<ViewController>>{home, next}));
    }
}

// A toolbar of the owner's own class.
class DarkToolbar : public pf::Toolbar {
public:
    DarkToolbar() { setBarTintColor(pf::Color::rgba(0.1, 0.1, 0.2)); }
};

TEST_F(NavigationTest, ACustomToolbarShowsTheTopScreensItemsAndBarItemsAct) {
    auto toolbar = std::make_shared<DarkToolbar>();
    auto root = screen("root");
    int shares = 0, edits = 0;
    // The actions capture the counters by reference, so the items must not be triggered after this
    // test's locals are gone.
    auto share = pf::BarButtonItem::withTitle("Share", pf::BarButtonItemStyle::Plain, [&](auto&) { ++shares; });
    root->setToolbarItems({pf::BarButtonItem::flexibleSpace(), share});
    root->navigationItem()->setRightBarButtonItem(
        pf::BarButtonItem::withTitle("Edit", pf::BarButtonItemStyle::Done, [&](auto&) { ++edits; }));
    auto custom = pf::NavigationController::make(root, toolbar);
    custom->setToolbarHidden(false);
    window->setRootViewController(custom);
    window->layoutIfNeeded();
    EXPECT_EQ(custom->toolbar(), toolbar);
    // The toolbar's 44 points sit at the bottom of the 667, starting at 623. The screen between
    // the bars keeps 667 - 44 - 44 = 579.
    EXPECT_EQ(toolbar->frame(), Rect::make(0, 623, 375, 44));
    EXPECT_EQ(root->view()->frame(), Rect::make(0, 44, 375, 579)) << "between the bars";
    auto shareView = share->view();
    ASSERT_EQ(shareView->superview(), toolbar);
    // The flexible space comes first and takes up the spare width, which pushes Share against the
    // right margin.
    EXPECT_NEAR(shareView->frame().maxX(), 375 - pf::Toolbar::Margin, 1e-9);
    touches.tap(shareView->convertPointToView({5, 5}, nullptr));
    auto edit = root->navigationItem()->rightBarButtonItem()->view();
    touches.tap(edit->convertPointToView({5, 5}, nullptr));
    EXPECT_EQ(shares, 1);
    EXPECT_EQ(edits, 1);
    EXPECT_NEAR(edit->convertRectToView(edit->bounds(), nullptr).maxX(), 375 - pf::NavigationBar::Margin, 1e-9);

    // The next screen brings its own items; a left item replaces the back button.
    auto next = screen("next");
    next->navigationItem()->setLeftBarButtonItem(
        pf::BarButtonItem::withTitle("Close", pf::BarButtonItemStyle::Plain, {}));
    custom->pushViewController(next, false);
    // Next has no toolbar items of its own yet, so the toolbar empties instead of keeping the
    // root's.
    EXPECT_TRUE(toolbar->items().empty());
    EXPECT_EQ(share->view()->superview(), nullptr);
    EXPECT_EQ(custom->navigationBar()->backButton(), nullptr);
    // Items, and the title below, are changed while the screen is already on top, and the bars
    // must follow without another push. The same Share item can be handed from one screen to the
    // other.
    next->setToolbarItems({share});
    EXPECT_EQ(share->view()->superview(), toolbar);
    next->setTitle("Renamed");
    EXPECT_EQ(custom->navigationBar()->titleLabel()->text(), "Renamed");
    // Takes the custom controller out of the window before the counters its actions refer to go
    // out of scope.
    window->setRootViewController(nav);
}

// Pages ----------------------------------------------------------------------------------------------

class Pages : public pf::PageViewControllerDataSource, public pf::PageViewControllerDelegate {
public:
    std::shared_ptr<ViewController> viewControllerBefore(pf::PageViewController&, ViewController& c) override {
        // An unknown controller gives -1 and the first page 0; both fail the test for a positive
        // index and yield null, meaning there is no page before.
        const long i = indexOf(c);
        return i > 0 ? pages[std::size_t(i - 1)] : nullptr;
    }
    std::shared_ptr<ViewController> viewControllerAfter(pf::PageViewController&, ViewController& c) override {
        const long i = indexOf(c);
        // The check for a non-negative index is needed because -1 + 1 would name page 0 for an
        // unknown controller. With four pages, index 3 gives 4 < 4, which is false, so nothing
        // follows the last.
        return i >= 0 && std::size_t(i + 1) < pages.size() ? pages[std::size_t(i + 1)] : nullptr;
    }
    void willTransitionTo(pf::PageViewController&, const std::vector<std::shared_ptr<ViewController>>& p) override {
        events.push_back("will " + std::to_string(indexOf(*p.front())));
    }
    void didFinishAnimating(pf::PageViewController&, bool finished,
                            const std::vector<std::shared_ptr<ViewController>>& previous, bool completed) override {
        // The two flags are written separately since they differ: a drag that returns to its page
        // ends as "finished from 1 back".
        events.push_back(std::string(finished ? "finished" : "unfinished") + " from " +
                         std::to_string(indexOf(*previous.front())) + (completed ? " completed" : " back"));
    }
    // Pages are matched by address, so the events can name them by position.
    long indexOf(const ViewController& c) const {
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i].get() == &c) return long(i);
        return -1;
    }
    std::vector<std::shared_ptr<ViewController>> pages;
    std::vector<std::string> events;
};

// Passes every scroll-view message on to the pager after noting the scroll fraction, as an owner
// that takes the scroll view's delegate over does.
class FractionTap : public pf::ScrollViewDelegate {
public:
    // Has to be set before this object becomes the delegate, because each message is forwarded
    // through it without a null check.
    std::shared_ptr<pf::ScrollViewDelegate> original;
    std::vector<double> fractions;
    void scrollViewDidScroll(pf::ScrollView& s) override {
        // The pager handles the scroll first, so the fraction noted includes any offset it changes
        // in response.
        original->scrollViewDidScroll(s);
        // The current page rests one slot in, hence the minus one. With a width of 385, offset 385
        // gives 0, 770 gives 1 for the next page and 0 gives -1 for the previous one.
        fractions.push_back(s.contentOffset().x / s.bounds().width() - 1);
    }
    void scrollViewWillBeginDragging(pf::ScrollView& s) override { original->scrollViewWillBeginDragging(s); }
    void scrollViewWillEndDragging(pf::ScrollView& s, Point v, Point& t) override {
        original->scrollViewWillEndDragging(s, v, t);
    }
    void scrollViewDidEndDragging(pf::ScrollView& s, bool d) override { original->scrollViewDidEndDragging(s, d); }
    void scrollViewDidEndDecelerating(pf::ScrollView& s) override { original->scrollViewDidEndDecelerating(s); }
    void scrollViewDidEndScrollingAnimation(pf::ScrollView& s) override {
        original->scrollViewDidEndScrollingAnimation(s);
    }
};

class PageTest : public qvtest::UITest {
protected:
    void SetUp() override {
        for (int i = 0; i < 4; ++i) {
            auto page = ViewController::make();
            page->view()->setBackgroundColor(pf::Color::fromHSB(i / 4.0, 0.5, 0.9));
            pages->pages.push_back(page);
        }
        pager->setDataSource(pages);
        pager->setDelegate(pages);
        pager->setViewControllers({pages->pages[0]}, pf::PageViewControllerNavigationDirection::Forward, false);
        window->makeKeyAndVisible();
        window->setRootViewController(pager);
        window->layoutIfNeeded();
        // The pager's own delegate is read before it is replaced. In the other order the tap would
        // hold itself as the original and forward to itself without end.
        tap->original = pager->scrollView()->delegate();
        pager->scrollView()->setDelegate(tap);
        runLoop();
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        UITest::TearDown();
    }
    // Moves in equal steps, one a frame, then waits two seconds for the page to settle. From 300
    // to 100 in 8 steps is 25 points a frame, or 1500 a second.
    void swipe(double fromX, double toX, int steps) {
        touches.touchDown(1, {fromX, 300});
        for (int k = 1; k <= steps; ++k) {
            advance(1.0 / 60);
            touches.touchMove(1, {fromX + (toX - fromX) * k / steps, 300});
        }
        advance(1.0 / 60);
        touches.touchUp(1);
        advance(2);
    }
    double fraction() const {
        const auto& s = *pager->scrollView();
        return s.contentOffset().x / s.bounds().width() - 1;
    }

    std::shared_ptr<Pages> pages = std::make_shared<Pages>();
    std::shared_ptr<pf::PageViewController> pager = pf::PageViewController::make(
        pf::PageViewControllerTransitionStyle::Scroll, pf::PageViewControllerNavigationOrientation::Horizontal, 10);
    std::shared_ptr<FractionTap> tap = std::make_shared<FractionTap>();
    std::shared_ptr<pf::Window> window = pf::Window::make();
    pf::TouchSynthesizer touches{window};
};

TEST_F(PageTest, ASwipeTurnsThePageWhileTheFractionRunsFromZeroTowardsOne) {
    // The stride is the 375-point page plus the spacing of 10 given to the pager.
    EXPECT_EQ(pager->pageStride(), 385);
    EXPECT_EQ(fraction(), 0);
    EXPECT_EQ(pager->scrollView(), pager->view()->subviews().front());
    EXPECT_EQ(pages->pages[0]->view()->frame().minX(), 385);

    swipe(300, 100, 8);
    EXPECT_EQ(pager->viewControllers().front(), pages->pages[1]);
    EXPECT_EQ(pages->events, (std::vector<std::string>{"will 1", "finished from 0 completed"}));
    ASSERT_FALSE(tap->fractions.empty());
    const double most = *std::max_element(tap->fractions.begin(), tap->fractions.end());
    EXPECT_GT(most, 0.4);
    EXPECT_LE(most, 1.0 + 1e-9);
    EXPECT_TRUE(std::all_of(tap->fractions.begin(), tap->fractions.end(), [](double f) { return f > -1e-9; }))
        << "towards the next page the fraction never goes below 0";
    // The new page was reached at a fraction near 1, yet the last value is 0: the pager moves it
    // back to the resting slot, so the next swipe again has room on both sides.
    EXPECT_EQ(tap->fractions.back(), 0) << "back to rest on the new page";
    EXPECT_EQ(fraction(), 0);

    // A short slow drag towards the previous page goes back.
    pages->events.clear();
    tap->fractions.clear();
    touches.touchDown(1, {100, 300});
    for (int k = 1; k <= 10; ++k) {
        advance(1.0 / 60);
        touches.touchMove(1, {100 + 6.0 * k, 300});
    }
    // Pausing and then repeating the position removes the speed. The 60 points dragged are about
    // 0.16 of the stride, so the page goes back.
    advance(0.5);
    touches.touchMove(1, {160, 300});
    advance(1.0 / 60);
    touches.touchUp(1);
    advance(2);
    EXPECT_EQ(pager->viewControllers().front(), pages->pages[1]);
    // The delegate hears of the attempt towards page 0 even though it fails, and the closing event
    // says so.
    EXPECT_EQ(pages->events, (std::vector<std::string>{"will 0", "finished from 1 back"}));
    EXPECT_LT(*std::min_element(tap->fractions.begin(), tap->fractions.end()), 0);
    EXPECT_EQ(fraction(), 0);
}

// A slow short drag let go with a little speed left stays on its page; a flick turns it.
TEST_F(PageTest, OnlyAFlickTurnsAPageThatWasDraggedLessThanHalfWay) {
    touches.touchDown(1, {200, 300});
    for (int k = 1; k <= 40; ++k) {
        advance(1.0 / 60);
        touches.touchMove(1, {200 - 1.0 * k, 300});  // 60 points a second
    }
    advance(1.0 / 60);
    touches.touchUp(1);
    advance(2);
    EXPECT_EQ(pager->viewControllers().front(), pages->pages[0]);
    EXPECT_EQ(fraction(), 0);

    // This covers 48 points against 40 in the drag above, both near a tenth of the stride, so it
    // is the speed and not the distance that turns the page.
    touches.touchDown(1, {200, 300});
    for (int k = 1; k <= 4; ++k) {
        advance(1.0 / 60);
        touches.touchMove(1, {200 - 12.0 * k, 300});  // 720 points a second
    }
    touches.touchUp(1);
    advance(2);
    EXPECT_EQ(pager->viewControllers().front(), pages->pages[1]);
}

TEST_F(PageTest, NothingLiesBeforeTheFirstPageAndMovesInCodeAreNotReported) {
    swipe(100, 300, 8);
    EXPECT_EQ(pager->viewControllers().front(), pages->pages[0]);
    EXPECT_TRUE(pages->events.empty());
    EXPECT_EQ(fraction(), 0);

    bool done = false;
    // Jumps from page 0 to page 3 without passing through 1 and 2. The completion handler reports
    // the end, while the delegate's event list stays empty.
    pager->setViewControllers({pages->pages[3]}, pf::PageViewControllerNavigationDirection::Forward, true,
                              [&](bool finished) { done = finished; });
    EXPECT_EQ(fraction(), 1) << "the new page slides in from the next slot";
    advance(pf::ScrollView::AnimationDuration + 0.05);
    EXPECT_TRUE(done);
    EXPECT_EQ(pager->viewControllers().front(), pages->pages[3]);
    EXPECT_EQ(fraction(), 0);
    EXPECT_TRUE(pages->events.empty());
    // Page 0 is neither shown nor next to page 3, so it stops being a child.
    EXPECT_EQ(pages->pages[0]->parentViewController(), nullptr) << "pages out of reach are let go";

    // The last page has nothing after it.
    swipe(300, 100, 8);
    EXPECT_EQ(pager->viewControllers().front(), pages->pages[3]);
    EXPECT_THROW(pager->setViewControllers({}, pf::PageViewControllerNavigationDirection::Forward, false),
                 std::invalid_argument);
}

}  // namespace navigation
}  // namespace
