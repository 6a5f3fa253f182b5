#include "app/interaction/movement/QVObjectMovementBehavior.h"

#include <cmath>
#include <numbers>

#include "MVEngine/view/MVViewNavigationView.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/PinchGestureRecognizer.h"
#include "platform/ui/input/RotationGestureRecognizer.h"
#include "tests/app/interaction/InteractionTestSupport.h"

namespace {
namespace movement_behavior_tests {

using namespace interactiontest;

class QVObjectMovementBehaviorTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        behavior = QVObjectMovementBehavior::make(canvas);
        behavior->setDelegate(recorder);
    }
    void TearDown() override {
        behavior.reset();
        CanvasTest::TearDown();
    }
    std::shared_ptr<QVObjectMovementBehavior> behavior;
};

// Locations and translations are content pixels at any zoom and pan: the began location is where
// the finger came down, the steps add up to the finger's way, and the end is where it lifted.
TEST_F(QVObjectMovementBehaviorTest, DragsReportContentPixelsAtEveryZoomAndPan) {
    activate(behavior);
    struct Setting {
        const char* name;
        std::optional<cv::Rect2d> zoomTo;
    };
    const Setting settings[] = {{"fit", std::nullopt}, {"zoomed", cv::Rect2d(100, 80, 40, 30)},
                                {"zoomed and panned", cv::Rect2d(250, 190, 120, 90)}};
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.name);
        if (setting.zoomTo) canvas->navigationView()->zoomToRect(*setting.zoomTo, false);
        frame();
        recorder->calls.clear();
        recorder->log.clear();
        const pf::Point from{120, 300}, to{230, 251};
        const pf::Point contentFrom = contentPoint(from), contentTo = contentPoint(to);
        drag(from, to);
        EXPECT_EQ(recorder->runs(), (Log{"bus began 4", "translationBegan", "translated*", "translationEnded",
                                         "bus ended 4"}));
        const auto began = recorder->callsNamed("translationBegan");
        const auto ended = recorder->callsNamed("translationEnded");
        ASSERT_EQ(began.size(), 1u);
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_NEAR(began[0].location.x, contentFrom.x, 1e-6);
        EXPECT_NEAR(began[0].location.y, contentFrom.y, 1e-6);
        EXPECT_NEAR(ended[0].location.x, contentTo.x, 1e-6);
        EXPECT_NEAR(ended[0].location.y, contentTo.y, 1e-6);
        pf::Point sum{0, 0};
        const auto steps = recorder->callsNamed("translated");
        for (const auto& step : steps) sum = sum + step.translation;
        EXPECT_NEAR(sum.x, contentTo.x - contentFrom.x, 1e-6);
        EXPECT_NEAR(sum.y, contentTo.y - contentFrom.y, 1e-6);
        // Each step is an increment: the last location minus the one before is the last step.
        ASSERT_GE(steps.size(), 3u);
        const auto& a = steps[steps.size() - 3];
        const auto& b = steps[steps.size() - 2];
        EXPECT_NEAR(b.location.x - a.location.x, b.translation.x, 1e-6);
        EXPECT_NEAR(b.location.y - a.location.y, b.translation.y, 1e-6);
        EXPECT_TRUE(std::isnan(behavior->panStartingLocation().x)) << "no pan under way";
    }
}

// The call sequences of a gesture's ways to end, as the delegate and the bus see them.
TEST_F(QVObjectMovementBehaviorTest, EdgeCasesGiveTheirCallSequences) {
    struct Case {
        const char* name;
        bool active;
        std::function<void()> script;
        Log expected;
    };
    const Case cases[] = {
        {"a drag", true, [&] { drag({100, 300}, {150, 320}); },
         {"bus began 4", "translationBegan", "translated*", "translationEnded", "bus ended 4"}},
        {"a touch that fails before the hysteresis", true,
         [&] {
             touches.touchDown(1, {100, 300});
             frame();
             touches.touchMove(1, {103, 301});
             frame();
             touches.touchUp(1);
             frame();
         },
         {}},
        {"a drag cancelled by the system", true,
         [&] {
             touches.touchDown(1, {100, 300});
             for (int i = 1; i <= 6; ++i) {
                 frame();
                 touches.touchMove(1, {100 + 8.0 * i, 300});
             }
             recorder->log.push_back("|");
             touches.cancel(1);
             frame();
         },
         {"bus began 4", "translationBegan", "translated*", "|", "translationEnded", "bus ended 4"}},
        {"a drag cancelled from the began call", true,
         [&] {
             recorder->onCall = [&](const MovementRecorder::Call& call) {
                 if (call.name == "translationBegan") behavior->cancelActiveGestures();
             };
             drag({100, 300}, {180, 300});
             recorder->onCall = nullptr;
         },
         {"bus began 4", "translationBegan", "translationEnded", "bus ended 4"}},
        {"a drag while the interaction is not active", false, [&] { drag({100, 300}, {180, 300}); }, {}},
        {"a pinch", true,
         [&] {
             touches.touchesDown({{1, {150, 330}}, {2, {220, 330}}});
             for (int i = 1; i <= 10; ++i) {
                 frame();
                 touches.touchesMove({{1, {150 - 4.0 * i, 330}}, {2, {220 + 4.0 * i, 330}}});
             }
             frame();
             touches.touchesUp({1, 2});
             frame();
         },
         {"bus began 6", "scalingBegan", "scaled*", "scalingEnded", "bus ended 6"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->log.clear();
        if (c.active)
            activate(behavior);
        else
            activate(nullptr);
        c.script();
        EXPECT_EQ(recorder->runs(), c.expected);
    }
}

// Pinch and rotation together, over many frames: the product of the scale steps and the sum of the
// angle steps are the scale and angle of the similarity OpenCV fits to the fingers' first and last
// positions, and the began diameter is the fingers' first distance.
TEST_F(QVObjectMovementBehaviorTest, PinchAndRotationStepsComposeToTheFingersSimilarity) {
    // Mode 4: the canvas does not zoom and pan along with the fingers.
    behavior->setDisableNavigationWhileActive(true);
    activate(behavior);
    canvas->navigationView()->zoomToRect({60, 40, 200, 150}, false);
    frame();
    const pf::Point a0{140, 310}, b0{250, 372};
    const pf::Point centre = (a0 + b0) * 0.5;
    const double finalScale = 1.7, finalAngle = 0.9;
    const pf::Point finalShift{18, -25};
    auto place = [&](pf::Point p, double f) {
        const double s = 1 + (finalScale - 1) * f, angle = finalAngle * f;
        const pf::Point d = p - centre;
        return centre + finalShift * f +
               pf::Point{s * (std::cos(angle) * d.x - std::sin(angle) * d.y),
                         s * (std::sin(angle) * d.x + std::cos(angle) * d.y)};
    };
    touches.touchesDown({{1, a0}, {2, b0}});
    const int frames = 45;
    for (int i = 1; i <= frames; ++i) {
        frame();
        touches.touchesMove({{1, place(a0, double(i) / frames)}, {2, place(b0, double(i) / frames)}});
    }
    frame();
    const pf::Point a1 = place(a0, 1), b1 = place(b0, 1);
    const pf::Point ca0 = contentPoint(a0), cb0 = contentPoint(b0), ca1 = contentPoint(a1), cb1 = contentPoint(b1);
    touches.touchesUp({1, 2});
    frame();

    double scale = 1, angle = 0;
    for (const auto& c : recorder->callsNamed("scaled")) scale *= c.value;
    for (const auto& c : recorder->callsNamed("rotated")) angle += c.value;
    const Similarity fitted = fittedSimilarity({{ca0.x, ca0.y}, {cb0.x, cb0.y}}, {{ca1.x, ca1.y}, {cb1.x, cb1.y}});
    EXPECT_NEAR(fitted.scale, finalScale, 1e-6) << "the reference sees the scripted similarity";
    EXPECT_NEAR(scale, fitted.scale, 1e-6);
    EXPECT_NEAR(angle, fitted.angle, 1e-6);

    const auto scalingBegan = recorder->callsNamed("scalingBegan");
    const auto rotationBegan = recorder->callsNamed("rotationBegan");
    ASSERT_EQ(scalingBegan.size(), 1u);
    ASSERT_EQ(rotationBegan.size(), 1u);
    EXPECT_EQ(recorder->callsNamed("scalingEnded").size(), 1u);
    EXPECT_EQ(recorder->callsNamed("rotationEnded").size(), 1u);
    EXPECT_TRUE(recorder->callsNamed("translated").empty()) << "the pan takes one finger only";
    // At recognition the fingers have moved a little; the diameter is their distance then, in
    // content pixels, so between the first distance and the last.
    const double first = pf::distance(ca0, cb0), last = pf::distance(ca1, cb1);
    EXPECT_GT(scalingBegan[0].value, first * 0.99);
    EXPECT_LT(scalingBegan[0].value, first + (last - first) * 0.5);
    // Every step's anchor is the fingers' centroid in content pixels.
    const auto lastScaled = recorder->callsNamed("scaled").back();
    const pf::Point centroid = (ca1 + cb1) * 0.5;
    EXPECT_NEAR(lastScaled.location.x, centroid.x, 1e-6);
    EXPECT_NEAR(lastScaled.location.y, centroid.y, 1e-6);
    EXPECT_EQ(recorder->log.front().rfind("bus began", 0), 0u);
}

// The diameter is the distance of exactly two touches; one or three give 0.
TEST_F(QVObjectMovementBehaviorTest, DiameterNeedsExactlyTwoTouches) {
    auto probe = pf::PanGestureRecognizer::make();
    std::vector<std::pair<std::size_t, double>> seen;
    probe->addAction([&](pf::GestureRecognizer& r) {
        if (r.state() == pf::GestureRecognizerState::Began) seen.push_back({r.numberOfTouches(), behavior->diameterOfGesture(r)});
    });
    // The behaviour's own recognizers stay disabled, so the probe alone sees the fingers.
    canvas->setNavigationMode(MVViewNavigationModeNone);
    canvas->addGestureRecognizer(probe);
    const std::vector<pf::Point> fingers{{100, 300}, {160, 380}, {220, 300}};
    for (std::size_t count = 1; count <= 3; ++count) {
        std::vector<std::pair<int, pf::Point>> down;
        for (std::size_t i = 0; i < count; ++i) down.push_back({int(i + 1), fingers[i]});
        touches.touchesDown(down);
        for (int step = 1; step <= 4; ++step) {
            frame();
            std::vector<std::pair<int, pf::Point>> moved;
            for (std::size_t i = 0; i < count; ++i) moved.push_back({int(i + 1), fingers[i] + pf::Point{0, 6.0 * step}});
            touches.touchesMove(moved);
        }
        std::vector<int> up;
        for (std::size_t i = 0; i < count; ++i) up.push_back(int(i + 1));
        touches.touchesUp(up);
        frame();
    }
    canvas->removeGestureRecognizer(probe.get());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::pair<std::size_t, double>{1, 0}));
    EXPECT_EQ(seen[1].first, 2u);
    EXPECT_NEAR(seen[1].second, pf::distance(contentPoint(fingers[0]), contentPoint(fingers[1])), 1e-6);
    EXPECT_EQ(seen[2], (std::pair<std::size_t, double>{3, 0}));
}

// The surface other screens configure: the gesture mask, the pan's touch limit, the navigation
// mode of the interaction and its observers, cancelling while inactive, and leaving the canvas.
TEST_F(QVObjectMovementBehaviorTest, MaskNavigationModeAndLifetime) {
    auto none = QVObjectMovementBehavior::make(canvas, 0);
    EXPECT_TRUE(none->gestureRecognizers().empty());
    EXPECT_FALSE(none->panRecognizer() || none->pinchRecognizer() || none->rotationRecognizer());
    EXPECT_EQ(none->interaction()->navigationMode(), 3u);
    none->setDisableNavigationWhileActive(true);
    EXPECT_EQ(none->interaction()->navigationMode(), 4u);

    auto pinchOnly = QVObjectMovementBehavior::make(canvas, QVObjectMovementBehaviorGestureScaling);
    ASSERT_EQ(pinchOnly->gestureRecognizers().size(), 1u);
    EXPECT_EQ(pinchOnly->gestureRecognizers()[0], pinchOnly->pinchRecognizer());

    ASSERT_EQ(behavior->gestureRecognizers().size(), 3u);
    EXPECT_EQ(behavior->gestureRecognizers()[0], behavior->panRecognizer());
    EXPECT_EQ(behavior->gestureRecognizers()[1], behavior->pinchRecognizer());
    EXPECT_EQ(behavior->gestureRecognizers()[2], behavior->rotationRecognizer());
    EXPECT_EQ(behavior->panRecognizer()->maximumNumberOfTouches(), 1u);
    for (const auto& r : behavior->gestureRecognizers()) EXPECT_FALSE(r->isEnabled()) << "until activated";

    // Cancelling while inactive leaves the recognizers disabled.
    behavior->cancelActiveGestures();
    for (const auto& r : behavior->gestureRecognizers()) EXPECT_FALSE(r->isEnabled());

    // Active in mode 3; the flag changed while active is applied through the observed interaction.
    activate(behavior);
    EXPECT_EQ(canvas->navigationMode(), 3u);
    for (const auto& r : behavior->gestureRecognizers()) EXPECT_TRUE(r->isEnabled());
    behavior->setDisableNavigationWhileActive(true);
    EXPECT_EQ(canvas->navigationMode(), 4u);
    for (const auto& r : behavior->gestureRecognizers()) EXPECT_TRUE(r->isEnabled());

    // A screen may let the pan take two fingers.
    behavior->panRecognizer()->setMaximumNumberOfTouches(2);
    touches.touchesDown({{1, {100, 300}}, {2, {140, 300}}});
    for (int i = 1; i <= 5; ++i) {
        frame();
        touches.touchesMove({{1, {100 + 6.0 * i, 300}}, {2, {140 + 6.0 * i, 300}}});
    }
    touches.touchesUp({1, 2});
    frame();
    EXPECT_FALSE(recorder->callsNamed("translated").empty());

    // Gone mid-gesture: the recognizers leave the canvas and nothing calls into the behaviour.
    recorder->log.clear();
    std::weak_ptr<pf::GestureRecognizer> pan = behavior->panRecognizer();
    touches.touchDown(1, {100, 300});
    for (int i = 1; i <= 4; ++i) {
        frame();
        touches.touchMove(1, {100 + 8.0 * i, 300});
    }
    ASSERT_FALSE(recorder->log.empty());
    recorder->log.clear();
    activate(nullptr);
    switcher.reset();
    behavior.reset();
    EXPECT_TRUE(pan.expired()) << "the canvas keeps no recognizer of the behaviour";
    touches.touchMove(1, {150, 300});
    frame();
    touches.touchUp(1);
    frame();
    EXPECT_EQ(recorder->log, (Log{"translationEnded", "bus ended 4"})) << "resigning ended the drag";
}

}  // namespace movement_behavior_tests
}  // namespace
