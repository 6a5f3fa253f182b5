/*
 * Drives a drawer through synthesized touches, direct calls and stepped time, and checks where its
 * body rests, what it reports and what it draws. The body is a draggable view as large as the
 * drawer; it slides along one axis between an opened centre and a closed one that leaves only the
 * handle strip inside. A recorder set as delegate logs the callbacks, and the fixture's host, drag
 * and settle build the window, move a finger and let the release animation run. Handle metrics
 * depend on the screen height, so the fixture fixes the device profile before a drawer is made.
 */
#include "app/library/drawer/QVDrawerView.h"
#include "app/toolbars/panes/QVPaneBehavior.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/library/drawer/QVDrawerHandleView.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/animation/DynamicAnimator.h"
#include "platform/ui/animation/DynamicItemBehavior.h"
#include "platform/ui/animation/SnapBehavior.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace drawer_view_tests {

using pf::Point;
using pf::Rect;

// Logs each callback and, for the two end callbacks, samples the drawer at that moment. This lets
// a test check what already held when the callback came, which reading the drawer afterwards could
// not show.
class DrawerRecorder : public QVDrawerViewDelegate {
public:
    void drawerViewOpenPercentageChanged(QVDrawerView&, double percentage) override {
        percentages.push_back(percentage);
    }
    void drawerViewStateChanged(QVDrawerView& drawer) override { states.push_back(drawer.state()); }
    void drawerViewHandleTapped(QVDrawerView&) override { ++taps; }
    void drawerViewDidBeginPanning(QVDrawerView&) override { ++begins; }
    void drawerViewDidEndPanning(QVDrawerView& drawer) override {
        ++ends;
        stateAtEnd = drawer.state();
        // The animator may be null, hence the check before its behaviours are read.
        animatingAtEnd = drawer.animator() && !drawer.animator()->behaviors().empty();
    }
    void drawerViewDidEndPanningAnimation(QVDrawerView& drawer) override {
        ++animationEnds;
        centerAtAnimationEnd = drawer.draggableView()->center();
    }
    std::vector<double> percentages;
    std::vector<QVDrawerViewState> states;
    int taps = 0, begins = 0, ends = 0, animationEnds = 0;
    QVDrawerViewState stateAtEnd = QVDrawerViewStateClosed;
    bool animatingAtEnd = false;
    Point centerAtAnimationEnd;
};

class DrawerViewTest : public qvtest::UITest {
protected:
    // The profile is saved before it is changed, so TearDown can restore it. A height of 667 gives
    // the 22-point strip that the expected values below are built on.
    void SetUp() override {
        saved = *pf::DeviceProfile::current();
        useScreenHeight(667);
    }
    // The profile goes back only after the base class has torn down its own state.
    void TearDown() override {
        qvtest::UITest::TearDown();
        pf::DeviceProfile::setCurrent(saved);
    }
    // Changes only the screen size and keeps the rest of the current profile. The width follows
    // from the height: 667 × 0.5625 is 375.19, rounded to 375.
    static void useScreenHeight(double height) {
        pf::DeviceProfile p = *pf::DeviceProfile::current();
        p.screenSize = {std::round(height * 0.5625), height};
        pf::DeviceProfile::setCurrent(p);
    }
    // A drawer over a whole window, laid out, with a recorder as delegate.
    void host(QVDrawerViewLayout layout = QVDrawerViewLayoutBottom) {
        // Each call replaces window, root, drawer and synthesizer, while the recorder stays and
        // keeps what it has logged.
        window = pf::Window::make();
        window->makeKeyAndVisible();
        root = pf::View::make();
        root->setBackgroundColor(pf::Color::rgba(0.9, 0.9, 0.9));
        window->setRootView(root);
        root->layoutIfNeeded();
        drawer = QVDrawerView::make(root->bounds());
        drawer->setDrawerColor(pf::Color::rgba(0.2, 0.2, 0.3));
        drawer->setDrawerBackgroundColor(pf::Color::rgba(0.1, 0.3, 0.6));
        drawer->setHandleColor(pf::Color::rgba(1, 1, 1));
        drawer->setLayout(layout);
        drawer->setDelegate(recorder);
        root->addSubview(drawer);
        drawer->layoutIfNeeded();
        touches = std::make_unique<pf::TouchSynthesizer>(window);
    }
    // A finger along a straight line in `steps` moves, one per 60th of a second.
    void drag(Point from, Point to, int steps = 10, bool lift = true) {
        // Time passes before each move, and that gives the release its velocity. A drag by 200
        // points in ten steps moves 20 points per 60th of a second, or 1200 points a second. With
        // lift false the finger stays down, so the caller can cancel the touch.
        touches->touchDown(1, from);
        for (int i = 1; i <= steps; ++i) {
            advance(1.0 / 60);
            touches->touchMove(1, from + (to - from) * (double(i) / steps));
        }
        if (lift) touches->touchUp(1);
        drawer->layoutIfNeeded();
    }
    // A point on the handle strip, in window coordinates.
    Point onHandle() const {
        // Converted from the handle's own bounds, so the point is right wherever the body is at
        // the moment; ask again after each movement.
        auto handle = drawer->handleView();
        return handle->convertPointToView({handle->bounds().midX(), handle->bounds().midY()}, nullptr);
    }
    // Steps frame by frame, so the animation runs as it would on screen: the default 3 seconds are
    // 180 steps.
    void settle(double seconds = 3) {
        for (int i = 0; i < int(seconds * 60); ++i) advance(1.0 / 60);
        drawer->layoutIfNeeded();
    }

    pf::DeviceProfile saved;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<pf::View> root;
    std::shared_ptr<QVDrawerView> drawer;
    std::shared_ptr<DrawerRecorder> recorder = std::make_shared<DrawerRecorder>();
    std::unique_ptr<pf::TouchSynthesizer> touches;
};

// A closed centre is the opened one moved by the body's length less the strip. For the bottom
// layout that is 250 + 500 - 22 = 728, for the top 250 - 500 + 22 = -228, for the left 150 - 300 +
// 22 = -128 and for the right 150 + 300 - 22 = 428.
TEST_F(DrawerViewTest, EachLayoutDocksTheBodyWithOnlyTheHandleStripInside) {
    struct Case {
        QVDrawerViewLayout layout;
        Point closed;
        Rect handle, content;
        Point closing;
        Rect visibleStrip;  // the part of the drawer's bounds the closed body covers
    };
    // Bounds 300 × 500 at the origin, handle strip 22 deep (667-point screen).
    const Case cases[] = {
        {QVDrawerViewLayoutBottom,
         {150, 728},
         Rect::make(0, 0, 300, 22),
         Rect::make(0, 22, 300, 478),
         {0, 1},
         Rect::make(0, 478, 300, 22)},
        {QVDrawerViewLayoutTop,
         {150, -228},
         Rect::make(0, 478, 300, 22),
         Rect::make(0, 0, 300, 478),
         {0, -1},
         Rect::make(0, 0, 300, 22)},
        {QVDrawerViewLayoutLeft,
         {-128, 250},
         Rect::make(278, 0, 22, 500),
         Rect::make(0, 0, 278, 500),
         {-1, 0},
         Rect::make(0, 0, 22, 500)},
        {QVDrawerViewLayoutRight,
         {428, 250},
         Rect::make(0, 0, 22, 500),
         Rect::make(22, 0, 278, 500),
         {1, 0},
         Rect::make(278, 0, 22, 500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        auto d = QVDrawerView::make(Rect::make(0, 0, 300, 500));
        d->setLayout(c.layout);
        d->layoutIfNeeded();
        EXPECT_EQ(d->centerForDraggableViewInClosedState(), c.closed);
        EXPECT_EQ(d->centerForDraggableViewInOpenedState(), (Point{150, 250}));
        EXPECT_EQ(d->handleFrameInDraggableView(), c.handle);
        EXPECT_EQ(d->contentFrameInDraggableView(), c.content);
        EXPECT_EQ(d->closingDirection(), c.closing);
        EXPECT_EQ(d->draggableView()->center(), c.closed);
        EXPECT_EQ(d->draggableView()->bounds().size, (pf::Size{300, 500}));
        EXPECT_EQ(d->handleView()->frame(), c.handle);
        EXPECT_EQ(d->contentView()->frame(), c.content);
        // Only the handle strip lies inside the bounds.
        const Rect inside = d->convertRectFromView(d->handleView()->bounds(), d->handleView().get());
        EXPECT_EQ(inside, c.visibleStrip);
        const Rect body = d->draggableView()->frame();
        // Compares areas. In the bottom layout the closed body spans 478 to 978, of which 478 to
        // 500 lies in the bounds: 300 × 22 = 6600, the same as the strip.
        EXPECT_DOUBLE_EQ(body.intersection(d->bounds()).size.width * body.intersection(d->bounds()).size.height,
                         c.visibleStrip.width() * c.visibleStrip.height());
        const pf::Size intrinsic = d->intrinsicContentSize();
        // Only the depth of the strip is intrinsic; the length along the docked edge is left to
        // the owner's layout.
        if (d->isVerticalLayout()) {
            EXPECT_EQ(intrinsic.width, pf::NoIntrinsicMetric);
            EXPECT_EQ(intrinsic.height, 22);
        } else {
            EXPECT_EQ(intrinsic.width, 22);
            EXPECT_EQ(intrinsic.height, pf::NoIntrinsicMetric);
        }
        // Content insets shrink the content area on their sides, negative ones enlarge it.
        d->setContentInsets({5, -4, 10, 6});
        d->layoutIfNeeded();
        // The insets run top, left, bottom, right. For the bottom layout the content {0, 22, 300,
        // 478} becomes {-4, 27, 298, 463}: the width loses -4 + 6 = 2, the height 5 + 10 = 15.
        EXPECT_EQ(d->contentView()->frame(), Rect::make(c.content.minX() - 4, c.content.minY() + 5,
                                                        c.content.width() - 2, c.content.height() - 15));
    }
}

TEST_F(DrawerViewTest, TheReleaseVelocityAloneChoosesTheStateInEveryLayout) {
    struct Case {
        QVDrawerViewLayout layout;
        Point velocity;
        QVDrawerViewState state;
    };
    // Only the velocity's part along the track counts, and it has to point against the closing
    // direction to open. {-900, 1} in the bottom layout therefore closes despite its large
    // sideways part, and a release at rest closes too.
    const Case cases[] = {
        {QVDrawerViewLayoutBottom, {0, -300}, QVDrawerViewStateOpened},
        {QVDrawerViewLayoutBottom, {0, 300}, QVDrawerViewStateClosed},
        {QVDrawerViewLayoutBottom, {0, 0}, QVDrawerViewStateClosed},
        {QVDrawerViewLayoutBottom, {-900, 1}, QVDrawerViewStateClosed},
        {QVDrawerViewLayoutTop, {0, 300}, QVDrawerViewStateOpened},
        {QVDrawerViewLayoutTop, {0, -300}, QVDrawerViewStateClosed},
        {QVDrawerViewLayoutLeft, {300, 0}, QVDrawerViewStateOpened},
        {QVDrawerViewLayoutLeft, {-300, 0}, QVDrawerViewStateClosed},
        {QVDrawerViewLayoutRight, {-300, 0}, QVDrawerViewStateOpened},
        {QVDrawerViewLayoutRight, {300, 0}, QVDrawerViewStateClosed},
        {QVDrawerViewLayoutRight, {0, 0}, QVDrawerViewStateClosed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << " " << c.velocity.x << "," << c.velocity.y);
        auto d = QVDrawerView::make(Rect::make(0, 0, 300, 500));
        auto host = pf::View::make(Rect::make(0, 0, 300, 500));
        host->addSubview(d);
        d->setLayout(c.layout);
        d->layoutIfNeeded();
        // Halfway, so that the distance dragged could not be what decides.
        d->draggableView()->setCenter(
            (d->centerForDraggableViewInClosedState() + d->centerForDraggableViewInOpenedState()) * 0.5);
        // Calls the end-of-drag handler directly, which gives exact velocities that a synthesized
        // finger would only approximate.
        d->draggableViewDidEndDraggingWithVelocity(*d->draggableView(), c.velocity);
        EXPECT_EQ(d->state(), c.state);
        EXPECT_EQ(d->behavior()->snapBehavior()->snapPoint(), d->targetPoint());
        // The behaviour receives the velocity as it was released, sideways part included; keeping
        // to the track is not done by trimming it here.
        EXPECT_EQ(d->behavior()->itemBehavior()->linearVelocityForItem(*d->draggableView()), c.velocity);
        for (int i = 0; i < 3 * 60; ++i) advance(1.0 / 60);
        EXPECT_EQ(d->draggableView()->center(), d->targetPoint());
        EXPECT_TRUE(d->animator()->behaviors().empty()) << "the flick ends at its resting centre";
    }
}

// On this 375 × 667 root the centre travels from y 978.5 when closed to 333.5 when opened, a track
// of 645 points.
TEST_F(DrawerViewTest, AFlickOfTheHandleOpensAndClosesAlongTheTrackOnly) {
    host();
    const Point closed = drawer->centerForDraggableViewInClosedState();
    const Point opened = drawer->centerForDraggableViewInOpenedState();
    EXPECT_EQ(drawer->openPercentage(), 0);
    ASSERT_NE(drawer->animator(), nullptr);

    // Up and sideways: the body follows the finger upward only.
    const Point start = onHandle();
    drag(start, start + Point{80, -200});
    EXPECT_EQ(recorder->begins, 1);
    EXPECT_EQ(recorder->ends, 1);
    EXPECT_EQ(recorder->stateAtEnd, QVDrawerViewStateOpened);
    EXPECT_TRUE(recorder->animatingAtEnd) << "the flick is under way when the end is reported";
    EXPECT_EQ(recorder->states, std::vector<QVDrawerViewState>{QVDrawerViewStateOpened});
    // The finger went 80 points sideways, yet x has not moved at all.
    EXPECT_DOUBLE_EQ(drawer->draggableView()->center().x, closed.x);
    // Asks for 150 of the 200 points, so the check does not hang on how much of the drag passed
    // before the pan was recognized.
    EXPECT_LT(drawer->draggableView()->center().y, closed.y - 150);
    ASSERT_FALSE(recorder->percentages.empty());
    settle();
    EXPECT_EQ(drawer->draggableView()->center(), opened);
    EXPECT_EQ(recorder->animationEnds, 1);
    EXPECT_EQ(recorder->centerAtAnimationEnd, opened);
    EXPECT_DOUBLE_EQ(drawer->openPercentage(), 1);
    // Holds for the whole flick as well as the drag, so a delegate may use the percentage directly
    // as a fraction.
    for (double p : recorder->percentages) {
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 1);
    }
    EXPECT_DOUBLE_EQ(recorder->percentages.back(), 1);

    // Dragging on past the opened centre does not move it; the flick ends where it started.
    const Point handleNow = onHandle();
    drag(handleNow, handleNow + Point{0, -150});
    EXPECT_EQ(drawer->draggableView()->center(), opened);
    settle();
    EXPECT_EQ(drawer->draggableView()->center(), opened);
    EXPECT_TRUE(drawer->isOpen());

    // A flick down closes, however short.
    const Point top = onHandle();
    // 40 points in four steps are 10 per frame, 600 points a second downward. That is about 6
    // percent of the track, so distance could not have decided it.
    drag(top, top + Point{0, 40}, 4);
    // The state changes at the release, before the body has reached its closed centre.
    EXPECT_FALSE(drawer->isOpen());
    settle();
    EXPECT_EQ(drawer->draggableView()->center(), closed);
    EXPECT_EQ(drawer->openPercentage(), 0);
    EXPECT_EQ(recorder->states.back(), QVDrawerViewStateClosed);
}

TEST_F(DrawerViewTest, AFingerOnTheMovingBodyStopsTheFlickAndACancelledDragReportsNoEnd) {
    host();
    const Point start = onHandle();
    drag(start, start + Point{0, -150});
    // One frame after the release the body is still on its way, which the next assertion makes
    // sure of before the body is caught.
    advance(1.0 / 60);
    ASSERT_FALSE(drawer->animator()->behaviors().empty());
    // The first drag has already reported its end, so the count is compared with this value and
    // not with zero.
    const int ends = recorder->ends;

    // Catch the body in flight, drag a little, and have the system cancel the touch.
    const Point caught = onHandle();
    drag(caught, caught + Point{0, 30}, 5, false);
    EXPECT_TRUE(drawer->animator()->behaviors().empty()) << "the finger stops the animation";
    const Point held = drawer->draggableView()->center();
    touches->cancel(1);
    settle(1);
    EXPECT_EQ(recorder->ends, ends) << "no end for a cancelled pan";
    // A cancelled pan starts no new flick: the body stays between the resting centres, where the
    // finger held it.
    EXPECT_EQ(drawer->draggableView()->center(), held);
}

TEST_F(DrawerViewTest, OpenPercentageFollowsTheBodyAndStaysWithinTheTrack) {
    host();
    const Point closed = drawer->centerForDraggableViewInClosedState();
    const Point opened = drawer->centerForDraggableViewInOpenedState();
    struct Case {
        Point proposed, expected;
        double percentage;
    };
    const Case cases[] = {
        {closed, closed, 0},
        {opened, opened, 1},
        {(closed + opened) * 0.5, (closed + opened) * 0.5, 0.5},
        {opened + Point{0, -400}, opened, 1},
        {closed + Point{0, 400}, closed, 0},
        {(closed + opened) * 0.5 + Point{120, 0}, (closed + opened) * 0.5, 0.5},
    };
    // Setting the centre is enough to run the limits and the report; no gesture is involved.
    // Halfway lies at y 656, or 322.5 of 645 points from closed, which gives 0.5. A centre beyond
    // either end is brought back to that end, and the 120 points sideways are dropped.
    for (const Case& c : cases) {
        drawer->draggableView()->setCenter(c.proposed);
        EXPECT_EQ(drawer->draggableView()->center(), c.expected);
        EXPECT_EQ(drawer->draggableViewCenter(), c.expected);
        EXPECT_DOUBLE_EQ(drawer->openPercentage(), c.percentage);
        EXPECT_DOUBLE_EQ(recorder->percentages.back(), c.percentage);
    }
}

TEST_F(DrawerViewTest, SlidingInCodeMovesToTheStateAndCallsTheCompletion) {
    host();
    int completions = 0;
    bool finished = false;
    // Without animation the completion has already run, with true, when the call returns.
    drawer->openViewAnimated(false, [&](bool f) {
        ++completions;
        finished = f;
    });
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(finished);
    EXPECT_EQ(drawer->draggableView()->center(), drawer->centerForDraggableViewInOpenedState());
    EXPECT_EQ(recorder->states.size(), 1u);

    // Again while open: still slides and completes, but no state change is reported.
    drawer->draggableView()->setCenter(drawer->centerForDraggableViewInOpenedState() + Point{0, 100});
    drawer->openViewAnimated(true, [&](bool f) {
        ++completions;
        finished = f;
    });
    EXPECT_EQ(completions, 1) << "the animated completion waits for the slide";
    // The two steps add up to 0.25 seconds, by which the slide must have ended. The body starts
    // 100 points off its centre, so there is a real distance to cover while the state is opened
    // throughout.
    advance(0.1);
    advance(0.15);
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(finished);
    EXPECT_EQ(recorder->states.size(), 1u);
    EXPECT_EQ(drawer->draggableView()->center(), drawer->centerForDraggableViewInOpenedState());

    // An empty completion is allowed.
    drawer->closeViewAnimated(true, {});
    advance(0.25);
    EXPECT_EQ(recorder->states.back(), QVDrawerViewStateClosed);
    EXPECT_EQ(drawer->draggableView()->center(), drawer->centerForDraggableViewInClosedState());
}

// The resting centre depends on bounds, layout and state, so it has to be worked out again when
// one of them changes. The state itself survives a resize.
TEST_F(DrawerViewTest, ResizingAndRelayingOutPutTheBodyAtTheRestingCentre) {
    host();
    drawer->openViewAnimated(false, {});
    drawer->setFrame(Rect::make(0, 0, 320, 400));
    drawer->layoutIfNeeded();
    EXPECT_TRUE(drawer->isOpen());
    EXPECT_EQ(drawer->draggableView()->frame(), Rect::make(0, 0, 320, 400));

    drawer->closeViewAnimated(false, {});
    drawer->setLayout(QVDrawerViewLayoutRight);
    drawer->layoutIfNeeded();
    // In the right layout the body is centred at 160 when opened and moves out by 320 less the
    // 22-point strip, to 458. The strip is then the body's left edge over its full height of 400.
    EXPECT_EQ(drawer->draggableView()->center(), (Point{320 + 160 - 22, 200}));
    EXPECT_EQ(drawer->handleView()->frame(), Rect::make(0, 0, 22, 400));
}

TEST_F(DrawerViewTest, TheHandleTapsAndRecognizersAndALentHandleComesBack) {
    host();
    const Point before = drawer->draggableView()->center();
    touches->tap(onHandle());
    // Gives the tap time to be recognized and any movement time to show, as a tap is reported to
    // the delegate and does not itself open the drawer.
    advance(0.5);
    EXPECT_EQ(recorder->taps, 1);
    EXPECT_EQ(drawer->draggableView()->center(), before);
    EXPECT_FALSE(drawer->isOpen());

    // Switched off, neither the tap nor a pan of the handle does anything.
    drawer->setInternalRecognizersEnabled(false);
    for (const auto& r : drawer->handleView()->gestureRecognizers()) EXPECT_FALSE(r->isEnabled());
    touches->tap(onHandle());
    advance(0.5);
    const Point start = onHandle();
    drag(start, start + Point{0, -200});
    settle(1);
    EXPECT_EQ(recorder->taps, 1);
    EXPECT_EQ(recorder->begins, 0);
    EXPECT_EQ(drawer->draggableView()->center(), before);

    // An owner's own recognizer on another view drives the drawer through didPan.
    drawer->setInternalRecognizersEnabled(true);
    auto strip = pf::View::make(Rect::make(0, 0, root->bounds().width(), 80));
    root->addSubview(strip);
    auto ownPan = pf::PanGestureRecognizer::make();
    // The action holds the drawer weakly, so the recognizer on another view does not keep it
    // alive.
    std::weak_ptr<QVDrawerView> weakDrawer = drawer;
    ownPan->addAction([weakDrawer](pf::GestureRecognizer& r) {
        if (auto d = weakDrawer.lock()) d->didPan(r);
    });
    strip->addGestureRecognizer(ownPan);
    // 50 points up in ten steps are 300 points a second, enough to open although the finger never
    // touches the drawer's handle.
    drag({100, 60}, {100, 10});
    EXPECT_EQ(recorder->begins, 1);
    EXPECT_TRUE(drawer->isOpen());
    settle();
    EXPECT_EQ(drawer->draggableView()->center(), drawer->centerForDraggableViewInOpenedState());
    strip->removeFromSuperview();

    // Lent to another view, the handle stays where the body's strip is; taken away, it returns.
    auto layer6 = pf::View::make(root->bounds());
    root->addSubview(layer6);
    // Adding the handle to another view takes it out of the body. The layout below then has to
    // express the same strip in the new parent's coordinates.
    layer6->addSubview(drawer->handleView());
    drawer->layoutIfNeeded();
    EXPECT_EQ(drawer->handleView()->superview(), layer6);
    EXPECT_EQ(drawer->handleView()->frame(),
              drawer->draggableView()->convertRectToView(drawer->handleFrameInDraggableView(), layer6.get()));
    drawer->handleView()->removeFromSuperview();
    // The handle is back in the body at once, but its frame is only put right by the next layout
    // pass.
    EXPECT_EQ(drawer->handleView()->superview(), drawer->draggableView());
    drawer->layoutIfNeeded();
    EXPECT_EQ(drawer->handleView()->frame(), drawer->handleFrameInDraggableView());
    // Back under the content view.
    const auto& bodySubviews = drawer->draggableView()->subviews();
    // Subviews are ordered from back to front, so the handle at index 0 lies behind the content.
    ASSERT_EQ(bodySubviews.size(), 2u);
    EXPECT_EQ(bodySubviews[0], drawer->handleView());
    EXPECT_EQ(bodySubviews[1], drawer->contentView());
}

TEST_F(DrawerViewTest, TheContentTakesTouchesOnlyWhenOpenAndEmptyPartsPassThrough) {
    host();
    // The point {60, 60} in the button is {80, 80} in the content. Closed, the content starts at
    // the lower edge, 667, so the point lies at y 747; opened, it starts at 22 and the point lies
    // at 102.
    auto button = pf::View::make(Rect::make(20, 20, 100, 100));
    drawer->contentView()->addSubview(button);
    drawer->layoutIfNeeded();
    // Closed, the content lies beyond the bottom edge: a point there reaches nothing.
    const Point beyond = drawer->convertPointFromView({60, 60}, button.get());
    EXPECT_GT(beyond.y, drawer->bounds().maxY());
    EXPECT_EQ(drawer->hitTest(beyond, nullptr), nullptr);
    // Above the strip, the drawer lets touches through to what lies behind.
    EXPECT_FALSE(drawer->pointInside({100, 100}, nullptr));
    // The point is well above the closed strip, which begins at y 645, so the touch goes to the
    // root view behind.
    EXPECT_EQ(window->hitTest({100, 100}, nullptr), root);

    drawer->openViewAnimated(false, {});
    drawer->layoutIfNeeded();
    const Point onButton = drawer->convertPointFromView({60, 60}, button.get());
    EXPECT_EQ(drawer->hitTest(onButton, nullptr), button);
    EXPECT_TRUE(drawer->pointInside(onButton, nullptr));

    // Content pushed beyond the bounds by negative insets still takes touches there when open.
    drawer->setContentInsets({0, 0, -60, 0});
    drawer->layoutIfNeeded();
    // The bottom inset of -60 takes the content down to y 727. A point 30 below the bounds, at
    // 697, still hits it, while one 90 below, at 757, reaches nothing.
    const Point below{30, drawer->bounds().maxY() + 30};
    EXPECT_EQ(drawer->hitTest(below, nullptr), drawer->contentView());
    EXPECT_EQ(drawer->hitTest({30, drawer->bounds().maxY() + 90}, nullptr), nullptr);
}

// The metrics are read from the current device profile at the time of the call, so each case
// changes the screen height first.
TEST_F(DrawerViewTest, HandleMetricsPillAndTouchInsetsFollowTheScreen) {
    struct Case {
        double screenHeight, strip;
        pf::Size pill;
    };
    for (const Case& c : {Case{480, 14, {25, 3}}, Case{568, 14, {25, 3}}, Case{667, 22, {29, 4}},
                          Case{736, 23, {33, 4}}, Case{1366, 23, {33, 4}}}) {
        SCOPED_TRACE(c.screenHeight);
        useScreenHeight(c.screenHeight);
        EXPECT_DOUBLE_EQ(QVDrawerView::handleHeight(), c.strip);
        EXPECT_EQ(QVDrawerHandleView::handleSize(), c.pill);
    }
    useScreenHeight(736);
    auto handle = QVDrawerHandleView::make(Rect::make(0, 0, 200, 23));
    // The 33 × 4 pill is centred in the 200 × 23 handle, at x 83.5 and y 9.5. Once the handle is
    // taller than wide, the pill's sides are swapped.
    EXPECT_EQ(handle->pillRect(), Rect::make(100 - 16.5, 11.5 - 2, 33, 4));
    handle->setFrame(Rect::make(0, 0, 23, 200));
    EXPECT_EQ(handle->pillRect(), Rect::make(11.5 - 2, 100 - 16.5, 4, 33)) << "upright in a tall handle";

    // Negative insets on one side reach beyond it, and only there.
    handle->setFrame(Rect::make(0, 0, 200, 23));
    EXPECT_FALSE(handle->pointInside({100, -10}, nullptr));
    // The top inset of -24 moves the upper limit from 0 to -24, so -23.5 is inside and -24.5 is
    // not. The point at -10 was outside before.
    handle->setTouchInsets({-24, 0, 0, 0});
    EXPECT_TRUE(handle->pointInside({100, -23.5}, nullptr));
    EXPECT_FALSE(handle->pointInside({100, -24.5}, nullptr));
    EXPECT_FALSE(handle->pointInside({-1, 10}, nullptr));
    EXPECT_FALSE(handle->pointInside({201, 10}, nullptr));
    EXPECT_FALSE(handle->pointInside({100, 24}, nullptr));
    EXPECT_TRUE(handle->pointInside({100, 10}, nullptr));
}

// Compares single pixels with the colours set in host, so it finds a part that is misplaced or
// missing as well as one drawn in the wrong colour.
TEST_F(DrawerViewTest, ScreenshotsShowTheBodyAndPillInBothLayoutVariants) {
    for (QVDrawerViewLayout layout : {QVDrawerViewLayoutBottom, QVDrawerViewLayoutRight}) {
        SCOPED_TRACE(layout);
        host(layout);
        drawer->openViewAnimated(false, {});
        // Set after opening, so the body stands halfway and both the drawer and the root behind it
        // are in the picture.
        drawer->draggableView()->setCenter(
            (drawer->centerForDraggableViewInClosedState() + drawer->centerForDraggableViewInOpenedState()) * 0.5);
        drawer->layoutIfNeeded();
        auto shot = window->renderImage();
        ASSERT_TRUE(shot.ok());
        qvtest::saveScreenshot((*shot)->mat(), layout == QVDrawerViewLayoutBottom ? "drawer-view-bottom-half-open"
                                                                                  : "drawer-view-right-half-open");
        // Pixels per point, taken from the picture's real width, so that the sample points can be
        // given in window points.
        const double scale = (*shot)->mat().cols / root->bounds().width();
        auto at = [&](Point p) { return qvtest::pixel(**shot, int(p.x * scale), int(p.y * scale)); };
        const Rect pill = drawer->handleView()->convertRectToView(drawer->handleView()->pillRect(), nullptr);
        const Rect strip = drawer->handleView()->convertRectToView(drawer->handleView()->bounds(), nullptr);
        const Rect body = drawer->draggableView()
                              ->convertRectToView(drawer->contentFrameInDraggableView(), nullptr)
                              .intersection(root->bounds());
        // White pill, the strip's colour beside it, the body's colour in the content, the root's
        // colour where the drawer is not (the content's visible part only: half of it is off screen).
        EXPECT_LE(qvtest::channelDistance(at({pill.midX(), pill.midY()}), cv::Vec4b(255, 255, 255, 255)), 8);
        const Point besidePill = layout == QVDrawerViewLayoutBottom ? Point{strip.minX() + 5, strip.midY()}
                                                                    : Point{strip.midX(), strip.minY() + 5};
        EXPECT_LE(qvtest::channelDistance(at(besidePill), cv::Vec4b(51, 51, 77, 255)), 3);
        EXPECT_LE(qvtest::channelDistance(at({body.midX(), body.midY()}), cv::Vec4b(26, 77, 153, 255)), 3);
        // Half open, the bottom drawer's body begins at y 322.5 and the right one's at x 176.5, so
        // both points show the bare root.
        const Point outside = layout == QVDrawerViewLayoutBottom ? Point{10, 10} : Point{10, 300};
        EXPECT_LE(qvtest::channelDistance(at(outside), cv::Vec4b(230, 230, 230, 255)), 3);
    }
}

}  // namespace drawer_view_tests
}  // namespace
