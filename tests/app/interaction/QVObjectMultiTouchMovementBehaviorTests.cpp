/*
 * Checks how finger movements become translation, rotation and scaling, first as pure geometry and
 * then through a canvas. The geometry tests feed hand-made touch data to the static functions and
 * compare the results with worked values and with an independent fit. The fixture tests send
 * synthetic touches, run a frame after a step so that it is handled, and compare the recorder's
 * log of delegate callbacks, whose order matters. Touches are given in view coordinates while
 * callbacks report content coordinates, so expected values go through contentPoint.
 */
#include "app/interaction/movement/QVObjectMultiTouchMovementBehavior.h"

#include <numbers>

#include "MVKit/MVException.h"
#include "MVEngine/view/MVViewNavigationView.h"
#include "tests/app/interaction/InteractionTestSupport.h"

namespace {
namespace multitouch_behavior_tests {

using namespace interactiontest;

// Builds touch data whose weights are each finger's share of the total movement. For (0,0) staying
// and (10,0) going to (0,10) the distances are 0 and 14.14, so the weights are 0 and 1. Both lists
// must have the same length, and at least one finger must move, since a total of 0 would turn the
// weights into NaN.
QVMultiTouchData dataOf(std::vector<pf::Point> previous, std::vector<pf::Point> current) {
    QVMultiTouchData data;
    data.previousLocations = previous;
    data.locations = current;
    double total = 0;
    for (std::size_t i = 0; i < previous.size(); ++i) {
        data.weights.push_back(std::hypot(current[i].x - previous[i].x, current[i].y - previous[i].y));
        total += data.weights.back();
    }
    for (double& w : data.weights) w /= total;
    return data;
}

// A quarter turn about one finger and a pinch about the centre, worked by hand, and pairs checked
// against OpenCV's fit of a similarity to the two point pairs: the map p ↦ A + z (p − A) + T carries each previous position onto the current one.
TEST(QVObjectMultiTouchGeometryTest, TheSimilarityOfTwoFingers) {
    struct Case {
        std::vector<pf::Point> previous, current;
        double angle, scale, diameter;
        pf::Point anchor, translation;
    };
    // In the first case the vector between the fingers goes from (10,0) to (0,10): a quarter turn
    // at equal length, anchored at the finger that stayed. In the second it grows from (10,0) to
    // (20,0), which is scale 2; both fingers move 5, so the anchor is the midpoint. The diameter
    // is 10 in both because it is measured between the previous positions.
    const std::vector<Case> cases = {
        {{{0, 0}, {10, 0}}, {{0, 0}, {0, 10}}, std::numbers::pi / 2, 1, 10, {0, 0}, {0, 0}},
        {{{-5, 0}, {5, 0}}, {{-10, 0}, {10, 0}}, 0, 2, 10, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        const auto data = dataOf(c.previous, c.current);
        pf::Point translation, anchor;
        double angle, scale, diameter;
        ASSERT_TRUE(QVObjectMultiTouchMovementBehavior::computeSimilarity(data, &translation, &angle, &scale, &anchor,
                                                                          &diameter));
        EXPECT_NEAR(angle, c.angle, 1e-12);
        EXPECT_NEAR(scale, c.scale, 1e-12);
        EXPECT_NEAR(diameter, c.diameter, 1e-12);
        EXPECT_NEAR(anchor.x, c.anchor.x, 1e-12);
        EXPECT_NEAR(anchor.y, c.anchor.y, 1e-12);
        EXPECT_NEAR(translation.x, c.translation.x, 1e-12);
        EXPECT_NEAR(translation.y, c.translation.y, 1e-12);
    }

    // In the last pair the vector goes from (60,0) to (0,30), a quarter turn at scale 0.5, so
    // turning and shrinking are checked together.
    const std::vector<std::pair<std::vector<pf::Point>, std::vector<pf::Point>>> pairs = {
        {{{100, 120}, {180, 160}}, {{110, 118}, {170, 190}}},
        {{{-40, 5}, {30, -60}}, {{-35, 20}, {60, -90}}},
        {{{200, 200}, {260, 200}}, {{200, 200}, {200, 230}}},  // one finger still
    };
    for (const auto& [previous, current] : pairs) {
        const auto data = dataOf(previous, current);
        pf::Point translation, anchor;
        double angle, scale, diameter;
        ASSERT_TRUE(QVObjectMultiTouchMovementBehavior::computeSimilarity(data, &translation, &angle, &scale, &anchor,
                                                                          &diameter));
        // Two point pairs give four equations for the four unknowns of a similarity, so the fit is
        // exact and the tolerances can be tight.
        const Similarity fitted = fittedSimilarity({{previous[0].x, previous[0].y}, {previous[1].x, previous[1].y}},
                                                   {{current[0].x, current[0].y}, {current[1].x, current[1].y}});
        EXPECT_NEAR(angle, fitted.angle, 1e-9);
        EXPECT_NEAR(scale, fitted.scale, 1e-9);
        // Both maps agree on any point.
        const double cs = std::cos(angle) * scale, sn = std::sin(angle) * scale;
        // The maps are compared by their effect on points, because the same map can be written
        // with different anchors and matching translations. The distant point magnifies a small
        // error in angle or scale.
        for (const pf::Point p : {pf::Point{0, 0}, pf::Point{500, -300}, previous[0]}) {
            // Multiplying by z written out in real numbers: cs and sn are its real and imaginary
            // parts, applied to the offset from the anchor before the translation is added.
            const pf::Point ours{anchor.x + cs * (p.x - anchor.x) - sn * (p.y - anchor.y) + translation.x,
                                 anchor.y + sn * (p.x - anchor.x) + cs * (p.y - anchor.y) + translation.y};
            const cv::Point2d theirs = fitted.apply({p.x, p.y});
            // Looser than the 1e-9 above, since an error in angle or scale is multiplied by a
            // distance of hundreds of units.
            EXPECT_NEAR(ours.x, theirs.x, 1e-6);
            EXPECT_NEAR(ours.y, theirs.y, 1e-6);
        }
        EXPECT_NEAR(diameter, std::hypot(previous[1].x - previous[0].x, previous[1].y - previous[0].y), 1e-12);
    }

    // Coinciding previous positions have no similarity.
    pf::Point t, an;
    // These stay uninitialised because the return value alone is checked. The fingers move 1 and
    // about 5.66, so the weights are finite and the refusal comes from the zero distance between
    // the previous positions.
    double r, s, d;
    EXPECT_FALSE(QVObjectMultiTouchMovementBehavior::computeSimilarity(dataOf({{5, 5}, {5, 5}}, {{6, 5}, {9, 9}}), &t,
                                                                       &r, &s, &an, &d));
}

// The weighted centroid is taken over the previous positions and leans towards the finger that
// moved less. In the first check the movements are 0 and 10, so the weights are 0 and 1, yet the
// result is the first finger.
TEST(QVObjectMultiTouchGeometryTest, Centroids) {
    // The finger that stayed is the weighted centroid; equal movements give the midpoint.
    EXPECT_EQ(QVObjectMultiTouchMovementBehavior::weightedCentroidForTouchData(dataOf({{0, 0}, {10, 0}}, {{0, 0}, {20, 0}})),
              (pf::Point{0, 0}));
    // Both fingers move 5, giving weights of 0.5. The result has y 0 and not 5, as it lies between
    // the previous positions.
    EXPECT_EQ(QVObjectMultiTouchMovementBehavior::weightedCentroidForTouchData(dataOf({{0, 0}, {10, 0}}, {{0, 5}, {10, 5}})),
              (pf::Point{5, 0}));
    EXPECT_EQ(QVObjectMultiTouchMovementBehavior::centroidOfPoints({{3, 4}}), (pf::Point{3, 4}));
    // The plain mean: (0 + 4 + 2) / 3 = 2 and (0 + 2 + 7) / 3 = 3.
    EXPECT_EQ(QVObjectMultiTouchMovementBehavior::centroidOfPoints({{0, 0}, {4, 2}, {2, 7}}), (pf::Point{2, 3}));
    // No points have no mean, so an empty list is refused instead of dividing by zero.
    EXPECT_THROW(QVObjectMultiTouchMovementBehavior::centroidOfPoints({}), MVInvalidArgumentException);
}

// Puts an active behaviour on the canvas before each test, with a recorder as its delegate and
// navigation switched off.
class QVObjectMultiTouchMovementBehaviorTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        // The base set-up has to come first because the behaviour is made for its canvas.
        behavior = QVObjectMultiTouchMovementBehavior::make(canvas);
        behavior->setDelegate(recorder);
        // The canvas does not navigate under the fingers, so content positions stay put.
        behavior->setDisableNavigationWhileActive(true);
        // Activation follows the configuration, so the interaction reaches the canvas with its
        // final navigation mode.
        activate(behavior);
        frame();
    }
    void TearDown() override {
        // Released in the reverse order of set-up: the switcher, then the behaviour, and the
        // canvas fixture last.
        switcher.reset();
        behavior.reset();
        CanvasTest::TearDown();
    }
    std::shared_ptr<QVObjectMultiTouchMovementBehavior> behavior;
};

TEST_F(QVObjectMultiTouchMovementBehaviorTest, TheInteractionTakesTheCanvasTouches) {
    auto interaction = behavior->interaction();
    EXPECT_EQ(interaction->navigationMode(), unsigned(MVViewNavigationModeNone));
    EXPECT_TRUE(interaction->gestureRecognizers().empty());
    // The cast selects the MVViewTouchDelegate base of the behaviour, so both sides of the
    // comparison point to the same subobject.
    EXPECT_EQ(interaction->touchDelegate().get(), static_cast<MVViewTouchDelegate*>(behavior.get()));
    EXPECT_TRUE(interaction->forwardsMVViewTouches());
    EXPECT_EQ(canvas->touchDelegate().get(), static_cast<MVViewTouchDelegate*>(behavior.get()));
    // Asking again returns the same object; a new navigation setting is what makes the property
    // change below.
    EXPECT_EQ(behavior->interaction(), interaction);
    // Declared before the observation and therefore destroyed after it, so the callback does not
    // write to a dead counter.
    int changes = 0;
    auto observation =
        behavior->observe("interaction", pf::ObservingOptions::None, [&](const pf::KeyValueChange&) { ++changes; });
    behavior->setDisableNavigationWhileActive(false);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(behavior->interaction()->navigationMode(), unsigned(MVViewNavigationModeTwoFingers));
    EXPECT_EQ(canvas->navigationMode(), unsigned(MVViewNavigationModeTwoFingers));  // re-applied by the screen
    behavior->setDisableNavigationWhileActive(true);
    EXPECT_EQ(behavior->interaction()->navigationMode(), unsigned(MVViewNavigationModeNone));
}

TEST_F(QVObjectMultiTouchMovementBehaviorTest, OneFingerTranslates) {
    const pf::Point from{100, 200}, to{130, 240};
    touches.touchDown(1, from);
    frame();
    EXPECT_TRUE(recorder->log.empty());  // nothing starts before the first movement
    touches.touchMove(1, to);
    frame();
    touches.touchUp(1);
    frame();
    EXPECT_EQ(recorder->log, (Log{"translationBegan", "translated", "translationEnded"}));
    const auto began = recorder->callsNamed("translationBegan")[0];
    const auto step = recorder->callsNamed("translated")[0];
    // A began event carries the place where the finger went down, not where the first movement
    // took it.
    EXPECT_NEAR(began.location.x, contentPoint(from).x, 1e-9);
    EXPECT_NEAR(began.location.y, contentPoint(from).y, 1e-9);
    // A translation is a difference of positions, so both ends are converted first and then
    // subtracted; converting (30, 40) as a position would add the canvas offset to it.
    EXPECT_NEAR(step.translation.x, contentPoint(to).x - contentPoint(from).x, 1e-9);
    EXPECT_NEAR(step.translation.y, contentPoint(to).y - contentPoint(from).y, 1e-9);
    EXPECT_EQ(behavior->activeGestures(), 0u);
}

TEST_F(QVObjectMultiTouchMovementBehaviorTest, TwoFingersTranslateRotateAndScaleThenLiftInTurn) {
    touches.touchesDown({{1, {100, 300}}, {2, {200, 300}}});
    frame();
    touches.touchesMove({{1, {100, 300}}, {2, {100, 400}}});  // finger 1 still: a quarter turn about it
    frame();
    // One movement event starts the three gestures and also reports their first step. The begans
    // come with translation first, the steps with translation last.
    EXPECT_EQ(recorder->log, (Log{"translationBegan", "rotationBegan", "scalingBegan", "rotated", "scaled",
                                  "translated"}));
    const auto rotated = recorder->callsNamed("rotated")[0];
    // The vector between the fingers goes from (100,0) to (0,100): a turn of pi/2 at an unchanged
    // length of 100, hence the scale of 1 below.
    EXPECT_NEAR(rotated.value, std::numbers::pi / 2, 1e-9);
    // The rotation is located at its anchor, the still finger at x 100, while the translation
    // further down is located at the midpoint.
    EXPECT_NEAR(rotated.location.x, contentPoint({100, 300}).x, 1e-9);
    EXPECT_NEAR(recorder->callsNamed("scaled")[0].value, 1, 1e-9);
    // The value of a rotation's began call is the start diameter in content units. Both fingers
    // have y 300, so the difference in x is the whole distance.
    EXPECT_NEAR(recorder->callsNamed("rotationBegan")[0].value, contentPoint({200, 300}).x - contentPoint({100, 300}).x,
                1e-9);
    // The translation is located at the centroid of the previous positions.
    EXPECT_NEAR(recorder->callsNamed("translated")[0].location.x, contentPoint({150, 300}).x, 1e-9);

    recorder->log.clear();
    // With one finger left there is no angle or distance to follow, so rotation and scaling end
    // while the translation runs on.
    touches.touchUp(2);
    frame();
    EXPECT_EQ(recorder->log, (Log{"rotationEnded", "scalingEnded"}));
    EXPECT_EQ(behavior->activeGestures(), unsigned(QVObjectMovementBehaviorGestureTranslation));
    recorder->log.clear();
    touches.touchMove(1, {110, 300});
    frame();
    EXPECT_EQ(recorder->log, (Log{"translated"}));  // no new began
    touches.touchUp(1);
    frame();
    // The log was not cleared after the move, so its step still stands before the end.
    EXPECT_EQ(recorder->log, (Log{"translated", "translationEnded"}));
}

TEST_F(QVObjectMultiTouchMovementBehaviorTest, OnlyTheAllowedGesturesAreReported) {
    behavior->setGestures(QVObjectMovementBehaviorGestureTranslation);
    touches.touchesDown({{1, {100, 300}}, {2, {200, 300}}});
    frame();
    // The vector between the fingers goes from (100,0) to (120,-10), which turns and stretches it.
    // Rotation and scaling would therefore have something to report if the mask let them.
    touches.touchesMove({{1, {110, 310}}, {2, {230, 300}}});
    frame();
    touches.touchesUp({1, 2});
    frame();
    EXPECT_EQ(recorder->log, (Log{"translationBegan", "translated", "translationEnded"}));
    // The start is the plain midpoint of 100 and 200. Finger 2 moves further, so a weighted
    // centroid would have been nearer to finger 1.
    EXPECT_NEAR(recorder->callsNamed("translationBegan")[0].location.x, contentPoint({150, 300}).x, 1e-9);
}

TEST_F(QVObjectMultiTouchMovementBehaviorTest, AThirdFingerStopsReportsUntilTwoRemain) {
    touches.touchesDown({{1, {100, 300}}, {2, {200, 300}}});
    frame();
    // An equal shift of both fingers is enough to start the three gestures, although angle and
    // scale stay the same.
    touches.touchesMove({{1, {105, 300}}, {2, {205, 300}}});
    frame();
    recorder->log.clear();
    touches.touchDown(3, {150, 450});
    frame();
    EXPECT_TRUE(behavior->tooManyTouches());
    // Movements made with three fingers down are dropped, including those of the two fingers that
    // started the gestures.
    touches.touchesMove({{1, {120, 300}}, {2, {220, 300}}, {3, {160, 460}}});
    frame();
    EXPECT_TRUE(recorder->log.empty());
    // The mask with translation, rotation and scaling all set; a third finger pauses the reports
    // without ending the gestures.
    EXPECT_EQ(behavior->activeGestures(), 7u);  // what was running stays running
    touches.touchUp(3);
    frame();
    EXPECT_FALSE(behavior->tooManyTouches());
    touches.touchesMove({{1, {125, 300}}, {2, {225, 300}}});
    frame();
    // Reporting resumes with steps and no new began, because the gestures were still marked as
    // running.
    EXPECT_EQ(recorder->log, (Log{"rotated", "scaled", "translated"}));
}

// Cancelled touches, and a stop of touch handling, end what is running; a two-finger event whose
// previous positions coincide or in which nothing moved reports no step (no NaN).
TEST_F(QVObjectMultiTouchMovementBehaviorTest, CancellationAndDegenerateEventsEndCleanly) {
    touches.touchesDown({{1, {100, 300}}, {2, {200, 300}}});
    frame();
    touches.touchesMove({{1, {105, 300}}, {2, {215, 310}}});
    frame();
    recorder->log.clear();
    touches.cancelAll();
    frame();
    EXPECT_EQ(recorder->log, (Log{"rotationEnded", "scalingEnded", "translationEnded"}));
    EXPECT_EQ(behavior->activeGestures(), 0u);

    recorder->log.clear();
    touches.touchDown(1, {100, 300});
    frame();
    touches.touchMove(1, {120, 300});
    frame();
    // Called directly while finger 1 is still down, so the end of the translation cannot come from
    // a lifted finger.
    behavior->mvViewStopTouchHandling(*canvas);
    EXPECT_EQ(recorder->log, (Log{"translationBegan", "translated", "translationEnded"}));
    EXPECT_EQ(behavior->activeGestures(), 0u);
    // Lifts the finger that is still down so that the next part starts with no touches.
    touches.touchUp(1);
    frame();

    recorder->log.clear();
    // The log holds names and calls holds their arguments; both are emptied because the checks
    // below read the arguments.
    recorder->calls.clear();
    touches.touchesDown({{1, {150, 300}}, {2, {150, 300}}});  // two fingers on one spot
    frame();
    // The previous positions coincide, so the vector between them has length zero and gives
    // neither an angle nor a ratio.
    touches.touchesMove({{1, {140, 300}}, {2, {170, 320}}});
    frame();
    // With a total movement of 0 the fingers have no shares of it, and dividing by that total
    // would give NaN.
    touches.touchesMove({{1, {140, 300}}, {2, {170, 320}}});  // nothing moved
    frame();
    for (const auto& call : recorder->calls) {
        EXPECT_FALSE(std::isnan(call.location.x) || std::isnan(call.location.y) || std::isnan(call.value) ||
                     std::isnan(call.translation.x))
            << call.name;
    }
    // Stricter than the loop above, which serves to name a call that carries NaN: not even a began
    // may be reported.
    EXPECT_TRUE(recorder->calls.empty());
    touches.touchesUp({1, 2});
    frame();
    // After the lift a callback is allowed, but its location has to be a number.
    for (const auto& call : recorder->calls) EXPECT_FALSE(std::isnan(call.location.x)) << call.name;
}

}  // namespace multitouch_behavior_tests
}  // namespace
