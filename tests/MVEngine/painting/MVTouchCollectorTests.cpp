/*
 * Drives a touch collector with synthesized fingers on a real canvas and checks the strokes it
 * reports. A touch goes from the synthesizer through the window to the canvas, which forwards it
 * to the collector; the collector filters it and tells the recorder, which writes one line of text
 * per report. A timer lets a resting finger add points too, and the tests make pauses by advancing
 * the test clock. During a long stroke the collector also switches the canvas's navigation off,
 * and the saved mode has to return when the stroke ends.
 */
#include "MVEngine/painting/MVTouchCollector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/painting/MVPainterPoint.h"
#include "MVEngine/painting/MVTouchCollectorDistanceFilter.h"
#include "MVEngine/painting/MVTouchCollectorOrFilter.h"
#include "MVEngine/painting/MVTouchCollectorTimeIntervalFilter.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVKit/MVException.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/input/Event.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

// Writes down what the collector reports, one line per report, with the point's screen position.
struct Recorder : MVTouchCollectorDelegate {
    void mvTouchCollectorStartedStrokeAt(MVTouchCollector&, const std::shared_ptr<MVPainterPoint>& p) override {
        add("started", p);
    }
    void mvTouchCollectorCollectedStrokeTouch(MVTouchCollector&, const std::shared_ptr<MVPainterPoint>& p) override {
        add("stroke", p);
    }
    void mvTouchCollectorCollectedTimerTouch(MVTouchCollector&, const std::shared_ptr<MVPainterPoint>& p) override {
        add("timer", p);
    }
    void mvTouchCollectorFinishedStroke(MVTouchCollector&, bool cancelled) override {
        events.push_back(cancelled ? "cancelled" : "finished");
    }
    void add(const char* what, const std::shared_ptr<MVPainterPoint>& p) {
        char text[96];
        // The %g format drops trailing zeros and keeps six significant digits, so 112 and 101.5
        // are written as 112,101.5, the form used in the expected lists.
        std::snprintf(text, sizeof text, "%s %g,%g", what, p->screenPosition().x, p->screenPosition().y);
        events.emplace_back(text);
        // Reports with a point add to both lists, so an index means the same report in each as
        // long as both are cleared together. The end of a stroke adds text alone.
        points.push_back(p);
    }
    std::vector<std::string> events;
    std::vector<std::shared_ptr<MVPainterPoint>> points;
};

// A canvas over a whole window of 375 × 667 points at two pixels a point, on the test clock, in the
// two-finger navigation mode with its touches forwarded to a collector.
class MVTouchCollectorTest : public qvtest::UITest {
protected:
    void SetUp() override {
        // The animation state lives outside the fixture, so it is reset here and again in TearDown
        // to keep one test's animations out of the next.
        MVAnimation::reset();
        auto group = pf::Compositor::sharegroup();
        ASSERT_TRUE(group.ok());
        context = MVGLContext::make(*group);
        MVGLContext::setCurrentContext(context);
        window->makeKeyAndVisible();
        canvas = MVView::make(window->bounds());
        window->addSubview(canvas);
        canvas->setupWithContext(context, MVMMTexture::makeWithImage(cv::Mat(300, 400, CV_8UC4, cv::Scalar::all(255))));
        advance(1.0 / 60);
        collector->setDelegate(recorder);
        canvas->setTouchDelegate(collector);
        // Two-finger navigation leaves a single finger free to paint. In the full mode one finger
        // navigates, and a stroke under way is cancelled.
        canvas->setNavigationMode(MVViewNavigationModeTwoFingers);
        canvas->setForwardTouchesToDelegate(true);
    }
    void TearDown() override {
        // The fixture lets go of the canvas while the context is still current; the current
        // context is cleared last.
        canvas->removeFromSuperview();
        canvas.reset();
        qvtest::UITest::TearDown();
        MVAnimation::reset();
        MVGLContext::setCurrentContext(nullptr);
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<MVView> canvas;
    std::shared_ptr<MVTouchCollector> collector = std::make_shared<MVTouchCollector>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    // Members are built in the order they are declared, so the window has to stay above the
    // synthesizer that is given it.
    pf::TouchSynthesizer touches{window};
    using Events = std::vector<std::string>;
};

TEST_F(MVTouchCollectorTest, PointsCarryTheTouchInScreenAndContentCoordinatesAtTheMediaTime) {
    auto touch = touches.touchDown(1, {100, 200}, 12, 3);
    // The assertion stops the test here if no point came, because the next line reads the first
    // entry.
    ASSERT_EQ(recorder->points.size(), 1u);
    const auto& p = *recorder->points[0];
    EXPECT_EQ(p.screenPosition(), (pf::Point{100, 200}));
    // The content shown by the whole view, mapped linearly onto its bounds.
    const cv::Rect2d visible = canvas->visibleContentRect();
    // The canvas covers the window from its corner, so the touch position is also the position in
    // the view: x lies 100 / 375, about 0.267, of the way across the visible content.
    EXPECT_NEAR(p.contentPosition().x, visible.x + 100.0 / 375 * visible.width, 1e-6);
    EXPECT_NEAR(p.contentPosition().y, visible.y + 200.0 / 667 * visible.height, 1e-6);
    EXPECT_DOUBLE_EQ(p.zoomScale(), canvas->zoomScale());
    EXPECT_EQ(p.touchRadius(), 12);
    EXPECT_EQ(p.touchRadiusTolerance(), 3);
    // The clock has not moved since the touch, so the times can be compared exactly.
    EXPECT_EQ(p.timestamp(), now());
    EXPECT_EQ(p.distanceFromStart(), 0);
    // The lists hold shared pointers, so this compares identity: copies with equal values would
    // not pass.
    EXPECT_EQ(collector->strokeTouchPoints(), recorder->points) << "the delegate gets the collector's own points";
    EXPECT_EQ(collector->paintingTouch(), touch);
    EXPECT_EQ(collector->paintingView(), canvas);
    EXPECT_TRUE(collector->timer());
    touches.touchUp(1);
}

TEST_F(MVTouchCollectorTest, SecondPointWaitsForAClearMovementOrAPauseAndLaterOnesForTheStrokeFilter) {
    touches.touchDown(1, {100, 100});
    // The second point of a stroke has to pass two tests: more than 10 points of travel or more
    // than 0.3 s since the first, and also the stroke filter, which by default wants more than 1
    // point.
    advance(0.1);
    touches.touchMove(1, {108, 100});  // 8 points within 0.2 s: a wobble
    advance(0.05);
    // Only 0.15 s have passed, so the pause does not help; the 11 points of travel let this one
    // through.
    touches.touchMove(1, {111, 100});  // 11 points from the first
    advance(0.05);
    touches.touchMove(1, {112, 100});  // exactly 1 point from the last accepted
    // From the last accepted point at 111,100 this is 1 across and 1.5 down, about 1.8 points, and
    // passes. The move before it was exactly 1, and the comparison is strict.
    touches.touchMove(1, {112, 101.5});
    touches.touchUp(1);
    EXPECT_EQ(recorder->events, (Events{"started 100,100", "stroke 111,100", "stroke 112,101.5", "finished"}));
    EXPECT_FALSE(collector->paintingTouch());
    EXPECT_FALSE(collector->paintingView());
    EXPECT_FALSE(collector->timer());

    // A pause lets a small second movement through, if it moved more than the stroke filter's point.
    recorder->events.clear();
    touches.touchDown(1, {100, 100});
    advance(0.2);
    touches.touchMove(1, {102, 100});  // 2 points within 0.3 s
    // This brings the time since the first point to 0.31 s, so the pause part passes and the
    // stroke filter alone decides between the two moves below: 1 point is refused, 2 are accepted.
    advance(0.11);
    touches.touchMove(1, {101, 100});  // after the pause, but only 1 point away
    touches.touchMove(1, {102, 100});
    touches.touchUp(1);
    EXPECT_EQ(recorder->events, (Events{"started 100,100", "stroke 102,100", "finished"}));
    // These are the start and 102,100; the three points of the stroke before are gone.
    EXPECT_EQ(collector->strokeTouchPoints().size(), 2u) << "the list belongs to the last stroke";
}

TEST_F(MVTouchCollectorTest, OnlyALoneFingerStartsAStrokeAndOthersNeverInterruptIt) {
    touches.touchesDown({{1, {100, 100}}, {2, {200, 200}}});
    // Both fingers travel 50 points, far more than the filters ask for, so the silence comes from
    // their landing together and not from a refused movement.
    touches.touchesMove({{1, {150, 100}}, {2, {250, 200}}});
    touches.touchesUp({1, 2});
    EXPECT_TRUE(recorder->events.empty()) << "two fingers landing together";
    canvas->simulateTouchesOfPhase(pf::TouchPhase::Began);
    EXPECT_TRUE(recorder->events.empty()) << "an event without touches";

    // Without navigation gestures nothing takes the touches away from the canvas.
    canvas->setNavigationMode(MVViewNavigationModeNone);
    touches.touchDown(1, {100, 100});
    touches.touchMove(1, {120, 100});
    // This finger lands during the stroke and travels 60 points, enough to be accepted had it
    // counted. None of its positions is reported, and lifting it does not finish the first
    // finger's stroke.
    touches.touchDown(2, {200, 300});
    touches.touchMove(2, {260, 300});
    touches.touchUp(2);
    touches.touchMove(1, {130, 100});
    touches.touchUp(1);
    EXPECT_EQ(recorder->events, (Events{"started 100,100", "stroke 120,100", "stroke 130,100", "finished"}));
}

TEST_F(MVTouchCollectorTest, TimerTouchesComeOnlyFromAStationaryTouchThroughTheFilters) {
    auto touch = touches.touchDown(1, {100, 100});
    touches.touchMove(1, {120, 100});
    // Two input frames have to end before the touch counts as resting: this one contains the
    // movement, and the one after it contains none.
    touches.endInputFrame();
    advance(0.05);
    touches.endInputFrame();  // a frame of input without motion: the finger rests
    ASSERT_EQ(touch->phase(), pf::TouchPhase::Stationary);
    advance(0.5);
    EXPECT_EQ(recorder->events, (Events{"started 100,100", "stroke 120,100"}))
        << "the default filter measures distance only: a resting finger adds nothing";
    touches.touchUp(1);

    // The airbrush's filter lets time through: a little over every 0.05 s while the finger rests,
    // the first of them once the second point's pause of 0.3 s is over.
    recorder->events.clear();
    // Both lists are emptied here, unlike in the other tests, because the checks below read events
    // and points by the same index.
    recorder->points.clear();
    collector->setFilter(MVTouchCollectorOrFilter::filterWithFilters(
        {MVTouchCollectorTimeIntervalFilter::filterWithMinimalTimeInterval(0.05),
         MVTouchCollectorDistanceFilter::filterWithMinimalScreenDistance(5)}));
    touch = touches.touchDown(1, {100, 100});
    advance(0.01);
    EXPECT_EQ(recorder->events.size(), 1u) << "the touch is in its Began phase, not resting";
    touches.endInputFrame();
    touches.endInputFrame();
    ASSERT_EQ(touch->phase(), pf::TouchPhase::Stationary);
    // These ticks add 0.6 s. The first timer point is due just after 0.3 s and the others about
    // 0.06 s apart, which gives more than the 4 points asked for below.
    for (int tick = 0; tick < 60; ++tick) advance(0.01);
    touches.touchUp(1);
    const std::size_t count = recorder->points.size();
    // Another 0.1 s is twice the filter's minimum, long enough for a timer still running to add a
    // point.
    for (int tick = 0; tick < 10; ++tick) advance(0.01);
    EXPECT_EQ(recorder->points.size(), count) << "the timer ended with the stroke";
    EXPECT_EQ(recorder->events.back(), "finished");
    // Without this the reads at index 1 could run past the end, and the loop could pass without
    // comparing anything.
    ASSERT_GE(count, 4u);
    EXPECT_EQ(recorder->events[1], "timer 100,100");
    EXPECT_GT(recorder->points[1]->timestamp() - recorder->points[0]->timestamp(), 0.3);
    // The clock moves in ticks of 0.01 s, so a point can come up to one tick late; the extra
    // 0.0001 leaves room for rounding.
    EXPECT_LT(recorder->points[1]->timestamp() - recorder->points[0]->timestamp(), 0.3 + 0.0101);
    // The line for the finished stroke stands at index count in the events, so the loop ends just
    // before it.
    for (std::size_t i = 2; i < count; ++i) {
        EXPECT_EQ(recorder->events[i], "timer 100,100");
        // The gap is taken from the previous timer point, not from the start: each accepted timer
        // touch becomes the one the next is measured against.
        const double gap = recorder->points[i]->timestamp() - recorder->points[i - 1]->timestamp();
        EXPECT_GT(gap, 0.05);
        EXPECT_LT(gap, 0.05 + 0.0101);
    }
}

TEST_F(MVTouchCollectorTest, NavigationIsSwitchedOffFarFromTheStartAndRestoredAtTheEnd) {
    touches.touchDown(1, {100, 100});
    // At 25 points from the start the movement is accepted, but it is still too short to switch
    // navigation off.
    touches.touchMove(1, {125, 100});
    EXPECT_EQ(canvas->navigationMode(), MVViewNavigationModeTwoFingers);
    // 30.5 points from the start but only 0.5 from the last accepted point: rejected, yet far enough.
    touches.touchMove(1, {125, 100});
    // This is 5.5 points from the last accepted 125,100 and passes. The next two moves are 0.4 and
    // 0.8 points from it, below the filter's minimum of 1.
    touches.touchMove(1, {130.5, 100});
    touches.touchMove(1, {130.5, 100.4});
    EXPECT_EQ(recorder->events.back(), "stroke 130.5,100");
    touches.touchMove(1, {130.5, 100.8});
    EXPECT_EQ(recorder->events.back(), "stroke 130.5,100") << "0.8 points from the last accepted one";
    // The filter measures from the last accepted point, the switch from the start of the stroke,
    // so a finger creeping along in refused steps can still be far enough out.
    EXPECT_EQ(canvas->navigationMode(), MVViewNavigationModeNone);
    EXPECT_TRUE(collector->forcedNavigationMode());
    EXPECT_EQ(collector->previousNavigationMode(), MVViewNavigationModeTwoFingers);
    touches.touchUp(1);
    EXPECT_EQ(canvas->navigationMode(), MVViewNavigationModeTwoFingers);
    EXPECT_FALSE(collector->forcedNavigationMode());
    // The saved mode goes back to none together with the flag, so nothing from this stroke is left
    // for a later one to restore.
    EXPECT_EQ(collector->previousNavigationMode(), MVViewNavigationModeNone);

    // A cancelled stroke restores it too.
    touches.touchDown(1, {100, 100});
    // A single move of 40 points passes the second-point filter and is also far enough to switch
    // navigation off.
    touches.touchMove(1, {100, 140});
    EXPECT_EQ(canvas->navigationMode(), MVViewNavigationModeNone);
    touches.cancel(1);
    EXPECT_EQ(recorder->events.back(), "cancelled");
    EXPECT_EQ(canvas->navigationMode(), MVViewNavigationModeTwoFingers);

    // Not when someone else changed the mode during the stroke: that choice stands.
    touches.touchDown(1, {100, 100});
    touches.touchMove(1, {100, 140});
    canvas->setNavigationMode(MVViewNavigationModeTwoFingers);
    // The outside changes end on the mode the stroke itself had forced, so lifting the finger
    // still brings the saved mode back.
    canvas->setNavigationMode(MVViewNavigationModeNone);
    touches.touchUp(1);
    EXPECT_EQ(canvas->navigationMode(), MVViewNavigationModeTwoFingers) << "back to the saved mode";
    touches.touchDown(1, {100, 100});
    touches.touchMove(1, {100, 140});
    // This time the mode is already two fingers when the finger lifts. The flag and the saved mode
    // must be cleared all the same, or the next stroke would start with old state.
    canvas->setNavigationMode(MVViewNavigationModeTwoFingers);
    touches.touchUp(1);
    EXPECT_EQ(canvas->navigationMode(), MVViewNavigationModeTwoFingers);
    EXPECT_FALSE(collector->forcedNavigationMode());
    EXPECT_EQ(collector->previousNavigationMode(), MVViewNavigationModeNone);
    // ... and the next stroke switches navigation off again.
    touches.touchDown(1, {100, 100});
    touches.touchMove(1, {100, 140});
    EXPECT_EQ(canvas->navigationMode(), MVViewNavigationModeNone);
    touches.touchUp(1);
    EXPECT_EQ(canvas->navigationMode(), MVViewNavigationModeTwoFingers);
}

TEST_F(MVTouchCollectorTest, CancellingEndsTheStrokeOnceAndTheFingerStaysIgnored) {
    collector->cancelActiveStroke();
    EXPECT_TRUE(recorder->events.empty()) << "nothing to cancel while idle";

    touches.touchDown(1, {100, 100});
    collector->cancelActiveStroke();
    // The timer goes at the moment of cancelling, although the finger is still down.
    EXPECT_FALSE(collector->timer());
    // In a live stroke 50 points would be accepted. Here neither the move nor the lift is
    // reported, so a cancelled stroke does not get a second ending.
    touches.touchMove(1, {150, 100});
    touches.touchUp(1);
    EXPECT_EQ(recorder->events, (Events{"started 100,100", "cancelled"})) << "the finger that stayed down is ignored";

    // The canvas stops forwarding (navigation by one finger again) or asks to stop: cancelled.
    recorder->events.clear();
    touches.touchDown(1, {100, 100});
    // The report arrives during the mode change itself, before the finger lifts.
    canvas->setNavigationMode(MVViewNavigationModeFull);
    EXPECT_EQ(recorder->events, (Events{"started 100,100", "cancelled"}));
    touches.touchUp(1);
    // The two-finger mode has to be back before the next touch, because the canvas does not
    // forward a single finger in the full mode.
    canvas->setNavigationMode(MVViewNavigationModeTwoFingers);
    recorder->events.clear();
    touches.touchDown(1, {100, 100});
    // Called directly, as the canvas would, to show that this request alone ends the stroke, with
    // no change of mode.
    collector->mvViewStopTouchHandling(*canvas);
    EXPECT_EQ(recorder->events, (Events{"started 100,100", "cancelled"}));
    touches.touchUp(1);

    // Without a delegate the reports are dropped, and the collector works on.
    collector->setDelegate(nullptr);
    touches.touchDown(1, {100, 100});
    touches.touchMove(1, {150, 100});
    // The recorder hears nothing now, so the collector's own list has to show that the start and
    // the move were both kept.
    EXPECT_EQ(collector->strokeTouchPoints().size(), 2u);
    touches.touchUp(1);
    EXPECT_FALSE(collector->paintingTouch());
}

TEST_F(MVTouchCollectorTest, NoFilterMeansTheDefaultAndTheFirstMovementFilterFollowsTheStrokeFilter) {
    auto strict = MVTouchCollectorDistanceFilter::filterWithMinimalScreenDistance(50);
    collector->setFilter(strict);
    EXPECT_EQ(collector->filter(), strict);
    touches.touchDown(1, {100, 100});
    touches.touchMove(1, {140, 100});  // passes the 10-point part, not the stroke filter
    // This is 51 points from the start, just over the strict filter's 50; the 40 points before
    // passed the first-movement part only.
    touches.touchMove(1, {151, 100});
    touches.touchUp(1);
    EXPECT_EQ(recorder->events, (Events{"started 100,100", "stroke 151,100", "finished"}));

    collector->setFilter(nullptr);
    // Setting null puts the default filter back instead of leaving none. The cast gives access to
    // its type and minimum, and the assertion below guards the reads.
    auto filter = std::dynamic_pointer_cast<MVTouchCollectorDistanceFilter>(collector->filter());
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->type(), MVTouchCollectorDistanceTypeScreen);
    EXPECT_EQ(filter->minimalDistance(), 1.0);
    recorder->events.clear();
    touches.touchDown(1, {100, 100});
    // The 11 points pass both parts again, and the 1.5 points after them pass the default minimum
    // of 1. The strict filter would have refused both, so this also shows that the first-movement
    // rule was rebuilt.
    touches.touchMove(1, {111, 100});
    touches.touchMove(1, {112.5, 100});
    touches.touchUp(1);
    EXPECT_EQ(recorder->events, (Events{"started 100,100", "stroke 111,100", "stroke 112.5,100", "finished"}));
}

TEST_F(MVTouchCollectorTest, ACollectorDroppedDuringAStrokeTakesItsTimerWithIt) {
    touches.touchDown(1, {100, 100});
    // A weak pointer watches the timer without keeping it alive, which would spoil the test.
    std::weak_ptr<pf::Timer> timer = collector->timer();
    ASSERT_FALSE(timer.expired());
    // The canvas is cut off first and then the fixture lets go, so neither of them holds the
    // collector when the clock moves on.
    canvas->setTouchDelegate(nullptr);
    collector.reset();
    advance(0.05);
    // Either result will do: the timer is gone, or something else still holds it but it can no
    // longer fire.
    EXPECT_TRUE(timer.expired() || !timer.lock()->isValid());
    // The lift reaches a canvas without a touch delegate and must pass without trouble.
    touches.touchUp(1);
}

}  // namespace
