/*
 * Puts gesture recognizers on a view in a key window, feeds them synthesized touches, and compares
 * two records: the states each recognizer's action reports and the touch phases the view's own
 * handlers receive. The fixture owns the window, the pad and the synthesizer, and the tests move
 * time by hand, so durations and velocities come out exact. A recognizer keeps its final state
 * after the last finger lifts until the loop runs, which is why the tests call runLoop() or
 * advance() between gestures. The recorded vectors grow across the phases of a test, so later size
 * checks count from the earlier ones unless the vector was cleared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/ui/input/Event.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/PinchGestureRecognizer.h"
#include "platform/ui/input/RotationGestureRecognizer.h"
#include "platform/ui/input/ScreenEdgePanGestureRecognizer.h"
#include "platform/ui/input/SwipeGestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
// Its own namespace: the helpers below have common names, and builds may merge sources.
namespace gesture_recognizer {

using pf::GestureRecognizer;
using pf::Point;
using pf::Rect;
using pf::TouchPhase;
using State = pf::GestureRecognizerState;
using States = std::vector<State>;
using Phases = std::vector<TouchPhase>;

// Records the phases its own touch handlers receive.
class Pad : public pf::View {
public:
    using View::View;
    // One entry per touch, not per call: two fingers landing in a single call add two Began
    // entries. Tests clear it before a gesture whose phases they compare in full.
    Phases phases;
    void touchesBegan(const pf::TouchList& t, pf::Event*) override {
        phases.insert(phases.end(), t.size(), TouchPhase::Began);
    }
    void touchesMoved(const pf::TouchList& t, pf::Event*) override {
        phases.insert(phases.end(), t.size(), TouchPhase::Moved);
    }
    void touchesEnded(const pf::TouchList& t, pf::Event*) override {
        phases.insert(phases.end(), t.size(), TouchPhase::Ended);
    }
    void touchesCancelled(const pf::TouchList& t, pf::Event*) override {
        phases.insert(phases.end(), t.size(), TouchPhase::Cancelled);
    }
};

// A delegate with answers set by the test.
class Referee : public pf::GestureRecognizerDelegate {
public:
    // The defaults let a recognizer receive touches and begin, but not run alongside another one.
    // A test flips just the answer it is about.
    bool begin = true, together = false, receive = true;
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
    // Gives the same answer for whatever pair is asked about. The tests set the delegate on one
    // recognizer of the pair, and its yes is enough for both to run.
    bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) override {
        return together;
    }
    bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, pf::Touch&) override { return receive; }
};

// Shared setup for the gesture tests. The pad sits at the origin of the window, so a point given
// to the synthesizer has the same coordinates in the pad.
class GestureTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        // The pinch, rotation and two-finger tests put a second finger on this same view, so it
        // has to accept more than one touch.
        pad->setMultipleTouchEnabled(true);
        window->addSubview(pad);
    }
    // Attaches the recognizer to the pad and records the states its actions see.
    template <class R>
    std::shared_ptr<R> attach(std::shared_ptr<R> r, States& seen) {
        // The vector is captured by reference and must outlive every action call. Tests that
        // declare a new vector on each pass of a loop therefore remove the recognizer from the pad
        // before the pass ends.
        r->addAction([&seen](GestureRecognizer& g) { seen.push_back(g.state()); });
        pad->addGestureRecognizer(r);
        return r;
    }
    // Moves a finger in steps of one frame (1/60 s) of the test clock, letting timers fire.
    void drag(int finger, Point from, Point to, int steps) {
        // Starts at 1, so `from` itself is not sent: the finger must already be down there. The
        // last step lands exactly on `to`. From (100, 100) to (100, 200) in 5 steps sends y = 120,
        // 140, 160, 180 and 200.
        for (int i = 1; i <= steps; ++i) {
            // Time moves before the touch does, so each move is 1/60 s later than the previous
            // event. The velocity checks depend on that spacing.
            advance(1.0 / 60);
            touches.touchMove(finger, from + (to - from) * (double(i) / steps));
        }
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<Pad> pad = std::make_shared<Pad>(Rect::make(0, 0, 375, 600));
    // Built from `window`, so it must stay declared after it: members are initialized in
    // declaration order.
    pf::TouchSynthesizer touches{window};
};

TEST_F(GestureTest, TapIsRecognizedOnLiftAndCancelsTheViewsTouch) {
    States taps;
    auto tap = attach(pf::TapGestureRecognizer::make(), taps);
    auto inner = std::make_shared<Pad>(Rect::make(50, 50, 100, 100));
    pad->addSubview(inner);

    // A tap on a subview reaches the recognizer of its superview first.
    touches.tap({100, 100});
    EXPECT_EQ(taps, States{State::Recognized});
    // Recognition takes the touch away from the view, which sees Cancelled in place of Ended.
    EXPECT_EQ(inner->phases, (Phases{TouchPhase::Began, TouchPhase::Cancelled}));
    // The inner view's origin is (50, 50), so the tap at (100, 100) is (50, 50) in its
    // coordinates.
    EXPECT_EQ(tap->locationInView(inner.get()), (Point{50, 50}));
    EXPECT_EQ(tap->state(), State::Ended);
    // The final state can be read until the loop runs; the reset to Possible happens there.
    runLoop();
    EXPECT_EQ(tap->state(), State::Possible);

    // Left to the view, the touch ends there after the recognition.
    inner->phases.clear();
    tap->setCancelsTouchesInView(false);
    touches.tap({100, 100});
    EXPECT_EQ(taps.size(), 2u);
    EXPECT_EQ(inner->phases, (Phases{TouchPhase::Began, TouchPhase::Ended}));
    tap->setCancelsTouchesInView(true);

    // A finger that slides fails the tap; the view receives the whole touch.
    advance(1);
    inner->phases.clear();
    touches.touchDown(1, {100, 100});
    // One point beyond the allowance is enough to fail the tap. The failure leaves the touch with
    // the view, so its phases finish with Ended.
    touches.touchMove(1, {100 + pf::TapGestureRecognizer::AllowableMovement + 1, 100});
    EXPECT_EQ(tap->state(), State::Failed);
    touches.touchUp(1);
    EXPECT_EQ(taps.size(), 2u);
    EXPECT_EQ(inner->phases, (Phases{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended}));
    runLoop();

    // Two fingers together: a two-finger tap, never a one-finger one.
    States pairs;
    auto twoFinger = pf::TapGestureRecognizer::make();
    twoFinger->setNumberOfTouchesRequired(2);
    attach(twoFinger, pairs);
    // Both fingers land in one event. The one-finger tap fails at once because of the extra
    // finger, without waiting for the lift.
    touches.touchesDown({{1, {200, 300}}, {2, {250, 300}}});
    EXPECT_EQ(tap->state(), State::Failed);
    touches.touchesUp({1, 2});
    EXPECT_EQ(pairs, States{State::Recognized});
    // Midway between the two fingers: (200 + 250) / 2 = 225.
    EXPECT_EQ(twoFinger->locationInView(nullptr), (Point{225, 300}));
    runLoop();
    // The reverse case: one finger is too few for the two-finger tap, while the one-finger tap
    // counts its third recognition.
    touches.tap({200, 300});
    EXPECT_EQ(twoFinger->state(), State::Failed);
    EXPECT_EQ(taps.size(), 3u);
}

TEST_F(GestureTest, SingleTapWaitsForTheDoubleTapToFail) {
    States singles, doubles;
    auto single = attach(pf::TapGestureRecognizer::make(), singles);
    auto twice = pf::TapGestureRecognizer::make();
    twice->setNumberOfTapsRequired(2);
    attach(twice, doubles);
    // The order matters: `single` is the one that waits and `twice` the one it waits for.
    single->requireGestureRecognizerToFail(twice);

    // One tap: the single tap holds back until no second tap can come.
    touches.tap({100, 100});
    EXPECT_TRUE(singles.empty());
    EXPECT_EQ(single->state(), State::Possible);
    EXPECT_EQ(pad->phases, Phases{TouchPhase::Began}) << "the end waits while a tap may still come";
    // The two advances bracket the wait for a second tap: after 0.3 s it is still open, after 0.4
    // s it has run out and the single tap is recognized.
    advance(0.3);
    EXPECT_TRUE(singles.empty());
    advance(0.1);
    EXPECT_EQ(singles, States{State::Recognized});
    EXPECT_TRUE(doubles.empty());
    EXPECT_EQ(twice->state(), State::Possible) << "reset once it had failed";
    // The withheld end reaches the view as Cancelled, because the single tap was recognized in the
    // meantime.
    EXPECT_EQ(pad->phases, (Phases{TouchPhase::Began, TouchPhase::Cancelled}));

    // Two taps in time: the double tap is recognized and the single tap fails.
    advance(1);
    pad->phases.clear();
    touches.tap({100, 100});
    // 0.2 s falls inside the wait measured above, and the second tap lands about 5 points from the
    // first, close enough to count as a pair.
    clock->advance(0.2);
    touches.tap({105, 102});
    EXPECT_EQ(doubles, States{State::Recognized});
    EXPECT_EQ(single->state(), State::Failed);
    // The first tap's end was still being withheld when the second began, so both touches are
    // cancelled together after two beginnings.
    EXPECT_EQ(pad->phases,
              (Phases{TouchPhase::Began, TouchPhase::Began, TouchPhase::Cancelled, TouchPhase::Cancelled}));
    advance(1);
    EXPECT_EQ(singles.size(), 1u) << "the single tap does not come later";
    EXPECT_EQ(single->state(), State::Possible);

    // A second tap too late is a single tap of its own.
    touches.tap({100, 100});
    // Half a second outlasts the wait, so each of these taps stands alone: one single tap from
    // before plus two makes three.
    advance(0.5);
    touches.tap({100, 100});
    advance(0.5);
    EXPECT_EQ(singles.size(), 3u);
    EXPECT_EQ(doubles.size(), 1u);
}

TEST_F(GestureTest, LongPressBeginsAfterItsDurationAndFailsWhenMovedOrLiftedEarly) {
    States presses;
    auto press = attach(pf::LongPressGestureRecognizer::make(), presses);
    touches.touchDown(1, {100, 100});
    // 0.4 s and then 0.51 s in total lie on either side of the default press duration.
    advance(0.4);
    EXPECT_TRUE(presses.empty());
    advance(0.11);
    EXPECT_EQ(presses, States{State::Began});
    // Sliding 50 points after the press has begun reports Changed. Movement fails a press only
    // before it begins, as the second case below shows with 12 points.
    touches.touchMove(1, {150, 100});
    touches.touchUp(1);
    EXPECT_EQ(presses, (States{State::Began, State::Changed, State::Ended}));
    EXPECT_EQ(pad->phases, (Phases{TouchPhase::Began, TouchPhase::Cancelled}));
    runLoop();

    struct Case {
        const char* what;
        Point moveTo;
        double heldFor;
    };
    for (const Case& c : {Case{"lifted early", {100, 100}, 0.3}, Case{"slid away", {100, 112}, 0.1}}) {
        touches.touchDown(1, {100, 100});
        touches.touchMove(1, c.moveTo);
        advance(c.heldFor);
        touches.touchUp(1);
        EXPECT_EQ(press->state(), State::Failed) << c.what;
        // Waits well past the press duration to show that no late timer revives the failed press.
        // The count stays at the three states of the first press.
        advance(1);
        EXPECT_EQ(presses.size(), 3u) << c.what;
    }

    // A quick press that goes on into a drag, recognized together with a pan.
    States pans;
    auto pan = attach(pf::PanGestureRecognizer::make(), pans);
    auto referee = std::make_shared<Referee>();
    referee->together = true;
    press->setDelegate(referee);
    press->setMinimumPressDuration(0.2);
    touches.touchDown(1, {100, 100});
    // Just over the 0.2 s duration, so the press has begun before the drag gives the pan any
    // movement.
    advance(0.21);
    drag(1, {100, 100}, {100, 200}, 5);
    touches.touchUp(1);
    // The second press adds seven states: Began, one Changed for each of the five drag steps, and
    // Ended.
    EXPECT_EQ(presses.size(), 3u + 7u);
    EXPECT_EQ(presses.back(), State::Ended);
    ASSERT_FALSE(pans.empty());
    EXPECT_EQ(pans.front(), State::Began);
    EXPECT_EQ(pans.back(), State::Ended);
    runLoop();

    // Without the delegate's leave, the press under way keeps the pan out.
    press->setDelegate({});
    pans.clear();
    touches.touchDown(1, {100, 100});
    advance(0.21);
    drag(1, {100, 100}, {100, 200}, 5);
    // The press began first and nobody allows the pair, so the pan fails when the drag would have
    // started it, and its action is not called.
    EXPECT_EQ(pan->state(), State::Failed);
    touches.touchUp(1);
    EXPECT_TRUE(pans.empty());
}

TEST_F(GestureTest, PanTranslationFollowsTheFingersAndCanBeConsumed) {
    States pans;
    auto pan = attach(pf::PanGestureRecognizer::make(), pans);
    auto zoomed = pf::View::make(Rect::make(0, 0, 100, 100));
    zoomed->setTransform(pf::AffineTransform::makeScale(2, 2));
    pad->addSubview(zoomed);

    touches.touchDown(1, {100, 100});
    // Five points are too few to begin a pan, but they are not lost: the translation below counts
    // them.
    drag(1, {100, 100}, {105, 100}, 1);
    EXPECT_EQ(pan->state(), State::Possible) << "within the hysteresis";
    drag(1, {105, 100}, {205, 100}, 10);
    // One state per step: Began on the first, Changed on the other nine.
    ASSERT_EQ(pans.size(), 10u);
    EXPECT_EQ(pans.front(), State::Began);
    EXPECT_EQ(pans.back(), State::Changed);
    // Measured from where the finger came down, not from where the pan began: 205 - 100 = 105.
    EXPECT_EQ(pan->translationInView(pad.get()), (Point{105, 0}));
    // Ten points a frame at sixty frames a second.
    EXPECT_NEAR(pan->velocityInView(pad.get()).x, 600, 1e-6);
    EXPECT_NEAR(pan->velocityInView(pad.get()).y, 0, 1e-9);
    EXPECT_NEAR(pan->velocityInView(zoomed.get()).x, 300, 1e-6) << "in the coordinates of a view scaled by two";

    // A handler consumes the translation step by step.
    pan->setTranslation({0, 0}, pad.get());
    drag(1, {205, 100}, {215, 120}, 1);
    EXPECT_EQ(pan->translationInView(pad.get()), (Point{10, 20}));
    EXPECT_EQ(pan->translationInView(zoomed.get()), (Point{5, 10}));
    // A translation is set in the coordinates of the view passed in: (1, 1) in a view scaled by
    // two is (2, 2) in the pad.
    pan->setTranslation({1, 1}, zoomed.get());
    EXPECT_EQ(pan->translationInView(pad.get()), (Point{2, 2}));

    // Held still before lifting: the pan ends without velocity.
    advance(0.2);
    touches.touchUp(1);
    EXPECT_EQ(pans.back(), State::Ended);
    EXPECT_EQ(pan->velocityInView(pad.get()), (Point{0, 0}));
    EXPECT_EQ(pad->phases.front(), TouchPhase::Began);
    EXPECT_EQ(pad->phases.back(), TouchPhase::Cancelled);
    runLoop();

    // Two fingers at least: one finger's drag waits, the second makes it begin, and fingers
    // coming down do not make the translation jump.
    pan->setMinimumNumberOfTouches(2);
    pans.clear();
    touches.touchDown(1, {100, 100});
    drag(1, {100, 100}, {150, 100}, 5);
    EXPECT_EQ(pan->state(), State::Possible);
    touches.touchDown(2, {150, 200});
    // The 50 points the first finger travelled alone count. The second finger moves the middle of
    // the touches from (150, 100) to (150, 150), and that shift is left out.
    EXPECT_EQ(pan->translationInView(nullptr), (Point{50, 0}));
    for (int i = 1; i <= 3; ++i) {
        advance(1.0 / 60);
        touches.touchesMove({{1, {150, 100 + 10.0 * i}}, {2, {150, 200 + 10.0 * i}}});
    }
    EXPECT_EQ(pans.front(), State::Began);
    EXPECT_EQ(pan->translationInView(nullptr), (Point{50, 30}));
    touches.touchUp(2);
    // Lifting the lower finger moves the middle of the touches from (150, 180) to (150, 130); the
    // translation ignores those 50 points.
    EXPECT_EQ(pan->translationInView(nullptr), (Point{50, 30})) << "nor do fingers lifting";
    EXPECT_EQ(pan->state(), State::Changed) << "a pan goes on with fewer fingers until the last lifts";
    touches.touchUp(1);
    EXPECT_EQ(pans.back(), State::Ended);
    runLoop();

    // More fingers than the maximum fail it.
    pan->setMinimumNumberOfTouches(1);
    pan->setMaximumNumberOfTouches(1);
    touches.touchesDown({{1, {100, 100}}, {2, {150, 100}}});
    EXPECT_EQ(pan->state(), State::Failed);
    touches.touchesUp({1, 2});
}

TEST_F(GestureTest, PinchAndPanAreRecognizedTogetherWhenTheDelegateAllows) {
    for (const bool together : {true, false}) {
        SCOPED_TRACE(together ? "together" : "alone");
        States pinches, pans;
        auto pinch = attach(pf::PinchGestureRecognizer::make(), pinches);
        auto pan = attach(pf::PanGestureRecognizer::make(), pans);
        auto referee = std::make_shared<Referee>();
        referee->together = together;
        pinch->setDelegate(referee);

        touches.touchesDown({{1, {100, 300}}, {2, {200, 300}}});
        // Spread by 10 points a frame while the pair drifts 3 points a frame to the right.
        for (int i = 1; i <= 10; ++i) {
            advance(1.0 / 60);
            // After ten frames the fingers are at x = 80 and x = 280. Their distance went from 100
            // to 200, so the scale is 2; their middle went from 150 to 180, so the pan's
            // translation is 30.
            touches.touchesMove({{1, {100 - 5.0 * i + 3 * i, 300}}, {2, {200 + 5.0 * i + 3 * i, 300}}});
        }
        EXPECT_EQ(pinches.front(), State::Began);
        EXPECT_DOUBLE_EQ(pinch->scale(), 2.0);
        // The scale grows by 10 / 100 = 0.1 a frame, at sixty frames a second.
        EXPECT_NEAR(pinch->velocity(), 0.1 * 60, 1e-9);
        EXPECT_EQ(pinch->locationInView(pad.get()), (Point{180, 300}));
        if (together) {
            EXPECT_EQ(pans.front(), State::Began);
            EXPECT_EQ(pan->translationInView(pad.get()), (Point{30, 0}));
        } else {
            EXPECT_EQ(pan->state(), State::Failed) << "the pinch began first";
            EXPECT_TRUE(pans.empty());
        }
        touches.touchesUp({1, 2});
        EXPECT_EQ(pinches.back(), State::Ended);
        if (together) {
            EXPECT_EQ(pans.back(), State::Ended);
        }
        runLoop();
        // Each pass attaches new recognizers and new vectors, so the old ones must leave the pad
        // or they would take part in the next pass.
        pad->removeGestureRecognizer(pinch.get());
        pad->removeGestureRecognizer(pan.get());
    }
}

TEST_F(GestureTest, RotationCountsThroughFullTurns) {
    States turns;
    auto rotation = attach(pf::RotationGestureRecognizer::make(), turns);
    const Point centre{200, 300};
    // The fingers sit at opposite ends of a 100-point line through the centre, so neither their
    // middle nor their distance changes: the movement is pure rotation.
    auto fingersAt = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        const Point arm{50 * std::cos(a), 50 * std::sin(a)};
        return std::vector<std::pair<int, Point>>{{1, centre - arm}, {2, centre + arm}};
    };
    touches.touchesDown(fingersAt(0));
    // 27 steps of 10 degrees make 270 degrees, or 1.5 pi. A bare angle between the fingers would
    // wrap to -90 degrees past the half turn, so the result shows that the steps are added up.
    for (int step = 1; step <= 27; ++step) {
        advance(1.0 / 60);
        touches.touchesMove(fingersAt(10.0 * step));
    }
    EXPECT_EQ(turns.front(), State::Began);
    EXPECT_NEAR(rotation->rotation(), 1.5 * std::numbers::pi, 1e-9);
    EXPECT_NEAR(rotation->velocity(), 10 * std::numbers::pi / 180 * 60, 1e-9);
    rotation->setRotation(0);
    // Turns back from 270 to 180 degrees in nine steps. Counted from the reset to 0, that is -90
    // degrees, or -0.5 pi.
    for (int step = 26; step >= 18; --step) {
        advance(1.0 / 60);
        touches.touchesMove(fingersAt(10.0 * step));
    }
    EXPECT_NEAR(rotation->rotation(), -0.5 * std::numbers::pi, 1e-9);
    // One finger lifting ends a rotation, whereas a pan goes on until its last finger lifts.
    touches.touchUp(2);
    EXPECT_EQ(turns.back(), State::Ended);
    touches.touchUp(1);
}

TEST_F(GestureTest, SwipesNeedDirectionDistanceAndSpeed) {
    struct Case {
        const char* what;
        unsigned directions;
        Point by;
        // Number of 1/60 s steps, which sets the speed: 80 points in 6 frames is 800 points a
        // second, in 60 frames only 80.
        int frames;
        bool recognized;
    };
    const Case cases[] = {
        {"right", pf::SwipeDirectionRight, {80, 10}, 6, true},
        {"the wrong way", pf::SwipeDirectionRight, {-80, 0}, 6, false},
        {"up, among several", pf::SwipeDirectionLeft | pf::SwipeDirectionUp, {0, -80}, 6, true},
        {"too slanted", pf::SwipeDirectionRight, {80, 60}, 6, false},
        {"too slow", pf::SwipeDirectionRight, {80, 0}, 60, false},
    };
    for (const Case& c : cases) {
        States seen;
        auto swipe = attach(pf::SwipeGestureRecognizer::make(c.directions), seen);
        touches.touchDown(1, {150, 300});
        drag(1, {150, 300}, Point{150, 300} + c.by, c.frames);
        touches.touchUp(1);
        EXPECT_EQ(swipe->state(), c.recognized ? State::Recognized : State::Failed) << c.what;
        EXPECT_EQ(seen.size(), c.recognized ? 1u : 0u) << c.what;
        runLoop();
        pad->removeGestureRecognizer(swipe.get());
    }
}

TEST_F(GestureTest, ScreenEdgePanStartsAtItsEdgeAndMovesAwayFromIt) {
    States seen;
    auto edge = attach(pf::ScreenEdgePanGestureRecognizer::make(pf::RectEdgeLeft), seen);
    touches.touchDown(1, {5, 300});
    // Four steps of 15 points to the right with a slight drift down, which still counts as moving
    // away from the left edge.
    drag(1, {5, 300}, {65, 305}, 4);
    EXPECT_EQ(seen.front(), State::Began);
    touches.touchUp(1);
    EXPECT_EQ(seen.back(), State::Ended);
    runLoop();

    struct Case {
        const char* what;
        Point from, to;
    };
    for (const Case& c :
         {Case{"away from the edge", {100, 300}, {160, 300}}, Case{"along the edge", {5, 300}, {8, 360}},
          Case{"towards the edge", {15, 300}, {-45, 300}}}) {
        // The first case starts 100 points from the edge, the second goes 60 points down for 3
        // across, and the third moves left and ends outside the pad at x = -45. The state is
        // checked before the finger lifts, so the movement alone has failed the pan.
        touches.touchDown(1, c.from);
        drag(1, c.from, c.to, 4);
        EXPECT_EQ(edge->state(), State::Failed) << c.what;
        touches.touchUp(1);
        runLoop();
    }
    EXPECT_EQ(seen.size(), 5u) << "began, changed three times, ended; nothing after";
}

TEST_F(GestureTest, DelegatesAndDisablingDecideWhatARecognizerSees) {
    States taps;
    auto tap = attach(pf::TapGestureRecognizer::make(), taps);
    auto referee = std::make_shared<Referee>();
    tap->setDelegate(referee);

    // Refusing the touch and refusing to begin leave different states: here the recognizer stays
    // Possible, while below it follows the tap and ends Failed. The view gets the whole touch
    // either way.
    referee->receive = false;
    touches.tap({100, 100});
    EXPECT_EQ(tap->state(), State::Possible) << "it never saw the touch";
    EXPECT_EQ(pad->phases, (Phases{TouchPhase::Began, TouchPhase::Ended}));
    referee->receive = true;
    referee->begin = false;
    pad->phases.clear();
    advance(1);
    touches.tap({100, 100});
    EXPECT_EQ(tap->state(), State::Failed);
    EXPECT_TRUE(taps.empty());
    EXPECT_EQ(pad->phases, (Phases{TouchPhase::Began, TouchPhase::Ended}));
    runLoop();
    pad->removeGestureRecognizer(tap.get());

    // Disabling a pan under way cancels it; it ignores the rest of its touches.
    States pans;
    auto pan = attach(pf::PanGestureRecognizer::make(), pans);
    touches.touchDown(1, {100, 100});
    drag(1, {100, 100}, {100, 150}, 3);
    // Each step is about 17 points, so the first one already begins the pan.
    ASSERT_EQ(pans, (States{State::Began, State::Changed, State::Changed}));
    // Disabling reports Cancelled through the action, which makes the fourth state.
    pan->setEnabled(false);
    EXPECT_EQ(pans.back(), State::Cancelled);
    pan->setEnabled(true);
    // Enabled again with the same finger still down: the 100 points that follow add no state,
    // since that touch is already lost to the pan.
    drag(1, {100, 150}, {100, 250}, 3);
    touches.touchUp(1);
    EXPECT_EQ(pans.size(), 4u);
    runLoop();
    EXPECT_EQ(pan->state(), State::Possible);
    touches.touchDown(1, {100, 100});
    drag(1, {100, 100}, {100, 150}, 3);
    // Four states so far plus Began and two Changed; the finger has not lifted yet.
    EXPECT_EQ(pans.size(), 7u) << "the next drag is recognized again";
    touches.touchUp(1);
}

TEST_F(GestureTest, DelayedBeginningsReachTheViewOnlyWhenTheRecognizerFails) {
    States pans;
    auto pan = attach(pf::PanGestureRecognizer::make(), pans);
    pan->setDelaysTouchesBegan(true);
    touches.touchDown(1, {100, 100});
    // Too short a move to begin the pan, so it stays undecided and the view is told nothing yet.
    touches.touchMove(1, {105, 100});
    EXPECT_TRUE(pad->phases.empty());
    touches.touchUp(1);
    EXPECT_EQ(pan->state(), State::Failed);
    // Once the pan fails, the withheld phases are delivered in their original order, none missing.
    EXPECT_EQ(pad->phases, (Phases{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended}));
    runLoop();

    pad->phases.clear();
    touches.touchDown(1, {100, 100});
    drag(1, {100, 100}, {100, 150}, 3);
    touches.touchUp(1);
    EXPECT_EQ(pans.back(), State::Ended);
    // The pan was recognized while the beginning was withheld, so that beginning is dropped. No
    // Cancelled follows either, as the view had no touch to cancel.
    EXPECT_TRUE(pad->phases.empty()) << "the view never knew of the drag";
}

}  // namespace gesture_recognizer
}  // namespace
