/*
 * Drives a touch view with synthesized touches and checks the events its delegate receives. The
 * view numbers a touch when it begins, looks that number up for later phases, and forgets it once
 * the touch ends or is cancelled. For each delivery it turns the coalesced and predicted touches
 * into events carrying the main touch's number, or uses the touch itself when nothing was
 * coalesced. The fixture puts the view in a visible window and records deliveries and property
 * updates separately, so tests can inspect both paths.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MVEngine/painting/touch/MVTouchEventView.h"
#include "MVKit/MVException.h"
#include "platform/ui/input/Event.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"

using painttest::reasonOf;

namespace {

struct Delivery {
    MVTouchEvents events, predicted;
    MVTouchEventSequenceState state;
};

class TouchViewRecorder : public MVTouchEventDelegate {
public:
    void receivedTouchEvents(const MVTouchEvents& events, const MVTouchEvents& predicted,
                             MVTouchEventSequenceState state) override {
        // Copies the lists, so a delivery can still be examined after later touches arrive.
        deliveries.push_back({events, predicted, state});
    }
    void receivedUpdatesOfTouchEvents(const MVTouchEvents& events) override { updates.push_back(events); }
    std::vector<Delivery> deliveries;
    std::vector<MVTouchEvents> updates;
};

// A platform that records coalesced and predicted touches: the touches given here, for every
// touch.
class RecordingPlatformView : public MVTouchEventView {
public:
    using MVTouchEventView::MVTouchEventView;
    // Both start empty, which makes the view fall back to the touch it was given. Once filled they
    // apply to any touch until cleared.
    pf::TouchList coalesced, predicted;

protected:
    pf::TouchList coalescedTouchesForTouch(const pf::Touch&, const pf::Event&) const override { return coalesced; }
    pf::TouchList predictedTouchesForTouch(const pf::Touch&, const pf::Event&) const override { return predicted; }
};

class MVTouchEventViewTests : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        // The frame's origin (10, 20) is the offset between window and view coordinates: a touch
        // at (50, 60) in the window is at (40, 40) in the view.
        view = std::make_shared<RecordingPlatformView>(pf::Rect::make(10, 20, 300, 400), recorder);
        window->addSubview(view);
    }
    void TearDown() override {
        view->removeFromSuperview();
        qvtest::UITest::TearDown();
    }
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<TouchViewRecorder> recorder = std::make_shared<TouchViewRecorder>();
    std::shared_ptr<RecordingPlatformView> view;
    // Declared after the window because members are initialized in declaration order and this one
    // takes the window.
    pf::TouchSynthesizer touches{window};
};

}  // namespace

TEST_F(MVTouchEventViewTests, SequencesAreNumberedAndReportedOneTouchACall) {
    // Both touches arrive in a single call, yet the delegate is called once for each.
    touches.touchesDown({{1, {50, 60}}, {2, {100, 120}}});
    ASSERT_EQ(recorder->deliveries.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& delivery = recorder->deliveries[i];
        EXPECT_EQ(delivery.state, MVTouchEventSequenceStateStart);
        // Nothing coalesced or predicted on this platform: the touch itself and no prediction.
        ASSERT_EQ(delivery.events.size(), 1u);
        EXPECT_TRUE(delivery.predicted.empty());
        // Numbers start at 0 and follow the order in which touches began.
        EXPECT_EQ(delivery.events[0]->sequenceID(), i);
    }
    EXPECT_EQ(recorder->deliveries[0].events[0]->viewLocation(), (pf::Point{40, 40}));
    EXPECT_EQ(recorder->deliveries[1].events[0]->viewLocation(), (pf::Point{90, 100}));
    EXPECT_EQ(recorder->deliveries[0].events[0]->view(), view);
    // Two numbers are used up, so the counter holds the next one to give out.
    EXPECT_EQ(view->sequenceID(), 2u);

    clock->advance(0.02);
    touches.touchMove(2, {110, 125});
    ASSERT_EQ(recorder->deliveries.size(), 3u);
    EXPECT_EQ(recorder->deliveries[2].state, MVTouchEventSequenceStateContinuation);
    EXPECT_EQ(recorder->deliveries[2].events[0]->sequenceID(), 1u);
    // The previous location is where this touch went down: (100, 120) less the view's origin.
    EXPECT_EQ(recorder->deliveries[2].events[0]->previousViewLocation(), (pf::Point{90, 100}));
    EXPECT_EQ(recorder->deliveries[2].events[0]->phase(), long(pf::TouchPhase::Moved));

    // The last delivery of a sequence still carries its identifier; then it is forgotten.
    touches.touchUp(1);
    EXPECT_EQ(recorder->deliveries.back().state, MVTouchEventSequenceStateEnd);
    EXPECT_EQ(recorder->deliveries.back().events[0]->sequenceID(), 0u);
    touches.cancel(2);
    EXPECT_EQ(recorder->deliveries.back().state, MVTouchEventSequenceStateCancellation);
    EXPECT_EQ(recorder->deliveries.back().events[0]->sequenceID(), 1u);
    // One touch ended and the other was cancelled; both ways out must drop the entry.
    EXPECT_EQ(view->numberOfTrackedTouches(), 0u);

    // Identifiers are not reused.
    clock->advance(1);
    touches.touchDown(3, {70, 70});
    // No touch is tracked at this point, but numbering goes on from 2 and does not restart at 0.
    EXPECT_EQ(recorder->deliveries.back().events[0]->sequenceID(), 2u);
    touches.touchUp(3);
}

TEST_F(MVTouchEventViewTests, CoalescedAndPredictedTouchesComeInTimestampOrderUnderTheMainTouch) {
    touches.touchDown(1, {50, 60});
    // Drops the start delivery, so index 0 below is the move.
    recorder->deliveries.clear();
    auto at = [&](double t, pf::Point p) { return std::make_shared<pf::Touch>(window, p, t, 1, 10, 2); };
    // Handed over out of order on purpose: 5.03, 5.01, 5.02 has to be delivered as 5.01, 5.02,
    // 5.03. The predicted pair is reversed as well and is sorted on its own.
    view->coalesced = {at(5.03, {53, 60}), at(5.01, {51, 60}), at(5.02, {52, 60})};
    view->predicted = {at(5.05, {55, 60}), at(5.04, {54, 60})};
    touches.touchMove(1, {53, 60});
    ASSERT_EQ(recorder->deliveries.size(), 1u);
    const auto& delivery = recorder->deliveries[0];
    // Three events for three coalesced touches: the main touch is not added as a fourth.
    ASSERT_EQ(delivery.events.size(), 3u);
    ASSERT_EQ(delivery.predicted.size(), 2u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(delivery.events[i]->timestamp(), 5.01 + 0.01 * double(i));
        EXPECT_EQ(delivery.events[i]->sequenceID(), 0u);
    }
    EXPECT_DOUBLE_EQ(delivery.predicted[0]->timestamp(), 5.04);
    EXPECT_EQ(delivery.predicted[1]->sequenceID(), 0u);
    // Without clearing, the lists would also be returned for the touch that is about to end.
    view->coalesced.clear();
    view->predicted.clear();
    touches.touchUp(1);
}

TEST_F(MVTouchEventViewTests, EstimatedUpdatesNeedACurrentSequence) {
    auto touch = touches.touchDown(1, {50, 60});
    // An update goes to the delegate's separate method and reuses the number given at the start.
    view->touchesEstimatedPropertiesUpdated({touch});
    ASSERT_EQ(recorder->updates.size(), 1u);
    ASSERT_EQ(recorder->updates[0].size(), 1u);
    EXPECT_EQ(recorder->updates[0][0]->sequenceID(), 0u);
    // Ending the touch removes its entry, so the same update that worked above now throws.
    touches.touchUp(1);
    EXPECT_CONTAINS(
        reasonOf<MVInternalInconsistencyException>([&] { view->touchesEstimatedPropertiesUpdated({touch}); }),
        "belonging to a currently occurring touch sequence should exist in the map table");
    // A beginning touch that already has an identifier is refused the same way.
    auto again = std::make_shared<pf::Touch>(window, pf::Point{50, 60}, 1.0, 1, 10, 2);
    // Called directly, without a platform event, so that the test controls how long the touch
    // lives.
    view->touchesBegan({again}, nullptr);
    EXPECT_CONTAINS(reasonOf<MVInternalInconsistencyException>([&] { view->touchesBegan({again}, nullptr); }),
                    "should not exist in the maptable");
    // The map holds its touches weakly: a touch that is gone leaves no entry.
    EXPECT_EQ(view->numberOfTrackedTouches(), 1u);
    // This was the last owner. The recorder still holds the delivered events, so the count can
    // drop to 0 only if those events do not keep the touch alive either.
    again.reset();
    EXPECT_EQ(view->numberOfTrackedTouches(), 0u);
    // A touch the view never saw begin is reported under identifier 0.
    auto stranger = std::make_shared<pf::Touch>(window, pf::Point{5, 5}, 2.0, 1, 10, 2);
    // A move is more lenient than an estimated update: an unknown touch is delivered and does not
    // throw.
    view->touchesMoved({stranger}, nullptr);
    EXPECT_EQ(recorder->deliveries.back().events[0]->sequenceID(), 0u);
}

TEST_F(MVTouchEventViewTests, EventsCarryTheTouchWithoutTheOptionalPropertiesTheStandInLacks) {
    touches.touchDown(1, {50, 60}, 12, 3);
    const auto event = recorder->deliveries.back().events[0];
    EXPECT_EQ(event->majorRadius(), 12);
    EXPECT_EQ(event->majorRadiusTolerance(), 3);
    EXPECT_EQ(event->tapCount(), 1u);
    EXPECT_EQ(event->type(), 0);
    // One check covers the five optionals, because a single one holding a value would make the
    // whole expression true. An optional holding 0 would fail as well, although the description
    // prints a missing value as 0.
    EXPECT_FALSE(event->force() || event->maximumPossibleForce() || event->azimuthAngle() || event->altitudeAngle() ||
                 event->estimationUpdateIndex());
    // A missing direction is given as NaN, which compares unequal even to itself, so isnan is
    // needed here.
    EXPECT_TRUE(std::isnan(event->azimuthUnitVector().x) && std::isnan(event->azimuthUnitVector().y));
    EXPECT_EQ(event->estimatedProperties(), 0);
    EXPECT_EQ(event->estimatedPropertiesExpectingUpdates(), 0);
    const std::string text = event->description();
    EXPECT_CONTAINS(text, "<MVTouchEvent: 0x");
    // The expected text stops before the view, whose printed form is not fixed; the rest is
    // matched separately below.
    EXPECT_CONTAINS(text, "sequence ID: 0, timestamp: 100, view: ");
    EXPECT_CONTAINS(text,
                    "view location: (40, 40), previous view location: (40, 40), phase: 0, tap count: 1, radius: "
                    "12, radius tolerance: 3, type: 0, force: 0, maximum possible force: 0, azimuth angle: 0, "
                    "azimuth unit vector: (nan, nan), altitude angle: 0, estimation update index: 0, estimated "
                    "properties: 0, estimated properties expecting updates: 0>");
    touches.touchUp(1);

    // A radius below its tolerance is taken as the tolerance; radii that are not numbers or are
    // negative as 0. Never an assertion.
    struct Case {
        double radius, tolerance, storedRadius, storedTolerance;
    };
    // The two values are repaired first and compared afterwards. Radius -3 with tolerance 2
    // becomes 0 and is then raised to 2; NaN with 4 likewise ends at 4. For radius 6 with a NaN
    // tolerance, the tolerance becomes 0 and the radius stays 6.
    const std::vector<Case> cases = {
        {2, 5, 5, 5}, {0, 1, 1, 1}, {-3, 2, 2, 2}, {std::nan(""), 4, 4, 4}, {6, std::nan(""), 6, 0}, {7, -1, 7, 0}};
    for (const auto& c : cases) {
        MVTouchEvent made(1, 0, nullptr, {}, {}, 0, 1, c.radius, c.tolerance, {});
        EXPECT_EQ(made.majorRadius(), c.storedRadius) << c.radius << " " << c.tolerance;
        EXPECT_EQ(made.majorRadiusTolerance(), c.storedTolerance) << c.radius << " " << c.tolerance;
    }
    // The same rule on the way through the view: radius 1 under tolerance 4 is reported as 4.
    touches.touchDown(2, {50, 60}, 1, 4);
    EXPECT_EQ(recorder->deliveries.back().events[0]->majorRadius(), 4);
    touches.touchUp(2);

    // A missing delegate is refused at construction, before any touch could be delivered.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(
                        [] { (void)MVTouchEventView::viewWithFrame(pf::Rect::make(0, 0, 1, 1), nullptr); }),
                    "Provided touch event delegate must not be nil");
}
