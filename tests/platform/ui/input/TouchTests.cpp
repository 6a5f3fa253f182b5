/*
 * Puts numbered fingers down on a small window and checks which view gets them, in which phases
 * and at which points. The synthesizer drives the window, the window's views record each delivery,
 * and the tests read the records back. Time moves through the inherited clock, so a test picks the
 * timestamps and the gaps between taps. A finger's number can be used again once it has been
 * lifted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/input/Event.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::Point;
using pf::Rect;
using pf::Touch;
using pf::TouchList;
using pf::TouchPhase;
using pf::View;

// Records what reaches it; passes on nothing unless told to.
class RecordingView : public View {
public:
    // Points are copied at delivery because the touch object is shared and goes on changing: read
    // after the lift, it could no longer tell where it was when it began.
    struct Delivery {
        TouchPhase phase;
        TouchList touches;
        std::vector<Point> locations, previous;
        // Touches in the whole event, which can exceed `touches`: with two fingers down and one
        // moving, this is 2 while `touches` holds 1. A null event counts as 0.
        std::size_t eventTouches;
    };
    using View::View;
    bool forward = false;
    std::vector<Delivery> deliveries;

    // Positions are taken in this view's own coordinates, so one touch passed up the chain is
    // recorded with different numbers by each view.
    void record(TouchPhase phase, const TouchList& touches, pf::Event* event) {
        Delivery d{phase, touches, {}, {}, event ? event->allTouches().size() : 0};
        for (const auto& t : touches) {
            d.locations.push_back(t->locationInView(this));
            d.previous.push_back(t->previousLocationInView(this));
        }
        deliveries.push_back(d);
    }
    void touchesBegan(const TouchList& t, pf::Event* e) override {
        record(TouchPhase::Began, t, e);
        if (forward) View::touchesBegan(t, e);
    }
    void touchesMoved(const TouchList& t, pf::Event* e) override {
        record(TouchPhase::Moved, t, e);
        if (forward) View::touchesMoved(t, e);
    }
    void touchesEnded(const TouchList& t, pf::Event* e) override {
        record(TouchPhase::Ended, t, e);
        if (forward) View::touchesEnded(t, e);
    }
    void touchesCancelled(const TouchList& t, pf::Event* e) override {
        record(TouchPhase::Cancelled, t, e);
        if (forward) View::touchesCancelled(t, e);
    }
    std::vector<TouchPhase> phases() const {
        std::vector<TouchPhase> p;
        for (const auto& d : deliveries) p.push_back(d.phase);
        return p;
    }
};

class TouchTest : public qvtest::UITest {
protected:
    // Only `left` takes several touches; `right` keeps the default, and the multiple-touch test
    // depends on that difference. `inner` covers 20 to 70 both ways inside `left`, while x from
    // 150 to 200 belongs to neither side.
    void SetUp() override {
        window->makeKeyAndVisible();
        left->setMultipleTouchEnabled(true);
        window->addSubview(left);
        window->addSubview(right);
        left->addSubview(inner);
    }
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<RecordingView> left = std::make_shared<RecordingView>(Rect::make(0, 0, 150, 300));
    std::shared_ptr<RecordingView> right = std::make_shared<RecordingView>(Rect::make(200, 0, 150, 300));
    std::shared_ptr<RecordingView> inner = std::make_shared<RecordingView>(Rect::make(20, 20, 50, 50));
    // Must stay below `window`: members are initialised in the order they are declared, and this
    // one is built from it.
    pf::TouchSynthesizer touches{window};
};

TEST_F(TouchTest, ATouchStaysWithTheViewItBeganInThroughEveryPhase) {
    auto t = touches.touchDown(1, {230, 40}, 12, 3);
    EXPECT_EQ(t->view(), right);
    EXPECT_EQ(t->majorRadius(), 12);
    EXPECT_EQ(t->majorRadiusTolerance(), 3);
    EXPECT_EQ(t->timestamp(), 100);
    clock->advance(0.016);
    touches.touchMove(1, {240, 50});
    clock->advance(0.016);
    touches.touchMove(1, {20, 400});  // far outside the view: still its touch
    // Lifting at a new point adds no Moved: the Ended delivery itself carries the new location,
    // with the last move as its previous one.
    touches.touchUp(1, Point{25, 410});
    ASSERT_EQ(right->phases(),
              (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Moved, TouchPhase::Ended}));
    for (const auto& d : right->deliveries) EXPECT_EQ(d.touches.front(), t) << "the same touch object throughout";
    EXPECT_EQ(right->deliveries[1].locations[0], (Point{40, 50}));
    EXPECT_EQ(right->deliveries[1].previous[0], (Point{30, 40}));
    // `right` starts at x = 200, so 25 becomes -175 and the earlier 20 becomes -180. Points
    // outside the view are not clamped.
    EXPECT_EQ(right->deliveries[3].locations[0], (Point{-175, 410}));
    EXPECT_EQ(right->deliveries[3].previous[0], (Point{-180, 400}));
    EXPECT_NEAR(t->timestamp(), 100.032, 1e-9);
    EXPECT_TRUE(left->deliveries.empty());
}

TEST_F(TouchTest, UnhandledTouchesTravelUpTheResponderChain) {
    inner->forward = true;
    // The point lies in both views and the deepest one, `inner`, is hit. `left` hears of it only
    // because `inner` forwards; in `inner` the same point would be (10, 10).
    touches.tap({30, 30});
    EXPECT_EQ(inner->phases(), (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended}));
    EXPECT_EQ(left->phases(), (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended}));
    // The superview sees the touch in its own coordinates.
    EXPECT_EQ(left->deliveries[0].locations[0], (Point{30, 30}));
}

TEST_F(TouchTest, MultipleTouchAndExclusiveTouchDecideWhoGetsFurtherFingers) {
    // A view that takes several touches gets both fingers in one event.
    touches.touchesDown({{1, {100, 200}}, {2, {120, 220}}});
    ASSERT_EQ(left->deliveries.size(), 1u);
    EXPECT_EQ(left->deliveries[0].touches.size(), 2u);
    touches.touchMove(2, {125, 225});
    ASSERT_EQ(left->deliveries.size(), 2u);
    EXPECT_EQ(left->deliveries[1].touches.size(), 1u) << "only the finger that moved";
    EXPECT_EQ(left->deliveries[1].eventTouches, 2u) << "the event still holds both";
    touches.touchesUp({1, 2});

    // One that does not gets only the first.
    touches.touchDown(1, {250, 100});
    // The second finger is dropped for its whole life: neither its move nor its lift reaches
    // `right`, which ends with one Began and one Ended.
    touches.touchDown(2, {260, 120});
    touches.touchMove(2, {270, 130});
    EXPECT_EQ(right->deliveries.size(), 1u);
    touches.touchesUp({1, 2});
    EXPECT_EQ(right->phases(), (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended}));

    // While an exclusive-touch view is touched, no other view receives new touches.
    right->deliveries.clear();
    left->deliveries.clear();
    right->setExclusiveTouch(true);
    touches.touchDown(1, {250, 100});
    touches.touchDown(2, {100, 100});
    EXPECT_TRUE(left->deliveries.empty());
    touches.touchUp(1);
    touches.touchUp(2);
    // Finger 2 came down while `right` was held, so even its lift gave `left` nothing. The single
    // delivery counted next is therefore finger 3 coming down.
    touches.touchDown(3, {100, 100});
    EXPECT_EQ(left->deliveries.size(), 1u);
    touches.touchDown(4, {250, 100});
    EXPECT_TRUE(right->deliveries.size() == 2u) << "nor does it receive touches while others are down";
    // Finger 3 is still down in `left` and gets its Cancelled here.
    touches.cancelAll();
    EXPECT_EQ(left->phases().back(), TouchPhase::Cancelled);
}

TEST_F(TouchTest, TapCountsFollowTimeAndDistance) {
    // Down and up happen at the same clock time, so the gap between two taps is just what the test
    // advances. The count is read from the touch after its lift.
    auto tapCount = [&](Point p) {
        auto t = touches.touchDown(1, p);
        touches.touchUp(1);
        return t->tapCount();
    };
    EXPECT_EQ(tapCount({250, 100}), 1);
    clock->advance(0.2);
    // 0.2 s later and about 7 points away still continues the series. Below, 0.5 s or 100 points
    // each start again at 1.
    EXPECT_EQ(tapCount({255, 105}), 2);
    clock->advance(0.2);
    EXPECT_EQ(tapCount({250, 100}), 3);
    clock->advance(0.5);
    EXPECT_EQ(tapCount({250, 100}), 1) << "too late";
    clock->advance(0.1);
    EXPECT_EQ(tapCount({250, 200}), 1) << "too far";
}

TEST_F(TouchTest, HiddenAndNonInteractiveViewsLetTouchesFallBehind) {
    inner->setUserInteractionEnabled(false);
    touches.tap({30, 30});
    EXPECT_TRUE(inner->deliveries.empty());
    // The two deliveries are Began and Ended. `inner` does not forward here, so they come from hit
    // testing having passed it over.
    EXPECT_EQ(left->deliveries.size(), 2u);
    left->setHidden(true);
    auto t = touches.touchDown(1, {30, 30});
    // Hiding `left` takes its subview out of reach too, which leaves the window itself as the view
    // hit.
    EXPECT_EQ(t->view(), window);
    touches.touchUp(1);
}

}  // namespace
