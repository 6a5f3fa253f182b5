/*
 * Checks how movement calls become transformation steps: a call gives each provided object a
 * transformed copy, tagged Began, Active or Ended by the movements still running. The first tests
 * call the behaviour directly, the next drags with synthetic touches on a bare canvas, and the
 * last walks through a feature screen. TransformationRecorder receives the copies and shares one
 * ObjectList with the behaviour. With writesBack set, a copy replaces its source in that list and
 * the next step starts from it; otherwise the steps keep starting from the same objects.
 */
#include "app/interaction/transformation/QVObjectTransformationBehavior.h"

#include <algorithm>

#include "MVKit/MVException.h"
#include "app/interaction/events/QVObjectRotationEvent.h"
#include "app/interaction/events/QVObjectScalingEvent.h"
#include "app/interaction/events/QVObjectTranslationEvent.h"
#include "app/interaction/movement/QVObjectMovementBehavior.h"
#include "app/features/tone/QVClarityViewController.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "tests/app/interaction/InteractionTestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"

namespace {
namespace transformation_behavior_tests {

using namespace interactiontest;

// The transformed copies with their input data; when it writes back, it puts each copy in the place
// of its source object, as the interaction facade does.
struct TransformationRecorder : QVObjectTransformationBehaviorDelegate {
    struct Step {
        std::shared_ptr<pf::Object> copy;
        std::shared_ptr<QVObjectTransformationInputData> data;
    };
    void transformedObject(const std::shared_ptr<pf::Object>& copy,
                           const std::shared_ptr<QVObjectTransformationInputData>& data) override {
        // The step is recorded before the write-back check, so the log is complete in both modes.
        steps.push_back({copy, data});
        if (!writesBack || !objects) return;
        auto& list = objects->list;
        // The source is found by pointer and replaced in place, so the order and size of the list
        // stay the same. A source that is no longer in the list changes nothing.
        std::replace(list.begin(), list.end(), data->originalObject(), copy);
    }
    // "<phase> <event class> <event state>" per step, phases B, A, E and states b, a, e.
    Log phases() const {
        Log out;
        for (const auto& s : steps) {
            // Whatever is neither a translation nor a rotation is logged as scaling.
            const char* kind = std::dynamic_pointer_cast<QVObjectTranslationEvent>(s.data->event())  ? "translation"
                               : std::dynamic_pointer_cast<QVObjectRotationEvent>(s.data->event()) ? "rotation"
                                                                                                     : "scaling";
            // Both literals are indexed by the numeric state, which must be 0 to 2. "A rotation b"
            // is thus an Active step that carries the Began event of a rotation. The first letter
            // is made a std::string because adding a char to a literal would offset the pointer
            // instead of joining text.
            out.push_back(std::string(1, "BAE"[s.data->state().value()]) + " " + kind + " " +
                          "bae"[s.data->event()->state().value()]);
        }
        return out;
    }
    std::vector<Step> steps;
    std::shared_ptr<ObjectList> objects;
    bool writesBack = false;
};

// The corners run round the square starting at (x, y), so v0 is the point passed in.
std::shared_ptr<MovableQuad> squareAt(double x, double y, double side) {
    return std::make_shared<MovableQuad>(MVQuadCorners{pf::Point{x, y}, pf::Point{x + side, y},
                                                       pf::Point{x + side, y + side}, pf::Point{x, y + side}});
}

class QVObjectTransformationBehaviorTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        // The behaviour is built on the canvas, so the base set-up has to run first; TearDown goes
        // the other way round and drops the behaviour before the base cleans up.
        behavior = QVObjectTransformationBehavior::make(canvas);
        behavior->setDelegate(delegate);
        behavior->setObjectsProvider(objects);
        // Recorder and behaviour get the same list, so a copy written back is what the behaviour
        // reads at its next step.
        delegate->objects = objects;
    }
    void TearDown() override {
        behavior.reset();
        CanvasTest::TearDown();
    }
    std::shared_ptr<QVObjectTransformationBehavior> behavior;
    std::shared_ptr<TransformationRecorder> delegate = std::make_shared<TransformationRecorder>();
    // The behaviour does not keep its provider alive, so the fixture has to hold the list for the
    // whole test.
    std::shared_ptr<ObjectList> objects = std::make_shared<ObjectList>();
};

TEST_F(QVObjectTransformationBehaviorTest, EveryObjectGetsACopyWithTheSharedEventAndKeepsItself) {
    auto first = squareAt(10, 10, 20), second = squareAt(100, 50, 40);
    const auto firstCorners = first->corners(), secondCorners = second->corners();
    objects->list = {first, second};
    // The cast picks the delegate base of the behaviour, whose address can differ from that of the
    // whole object.
    EXPECT_EQ(behavior->movementBehavior()->delegate().get(), static_cast<QVObjectMovementDelegate*>(behavior.get()));
    EXPECT_TRUE(behavior->movementBehavior()->disableNavigationWhileActive());
    EXPECT_EQ(behavior->interaction(), behavior->movementBehavior()->interaction());

    behavior->objectTranslationBeganAtLocation({15, 15});
    // The first argument is the movement, the second the new location: (15, 15) + (5, -2) = (20,
    // 13).
    behavior->objectTranslated({5, -2}, {20, 13});
    behavior->objectTranslationEndedAtLocation({20, 13});
    EXPECT_EQ(delegate->phases(), (Log{"B translation b", "B translation b", "A translation a", "A translation a",
                                       "E translation e", "E translation e"}));
    // Three calls for two objects give six steps, grouped by call, so each pair holds the first
    // and second object of one call.
    for (std::size_t i = 0; i < delegate->steps.size(); i += 2) {
        const auto& a = delegate->steps[i];
        const auto& b = delegate->steps[i + 1];
        EXPECT_EQ(a.data->event(), b.data->event()) << "one event per call";
        EXPECT_EQ(a.data->originalObject(), first);
        EXPECT_EQ(b.data->originalObject(), second);
        EXPECT_NE(a.copy, first);
    }
    EXPECT_EQ(first->corners(), firstCorners) << "no object is changed";
    EXPECT_EQ(second->corners(), secondCorners);
    // Without write-back each step starts again from the untransformed objects.
    auto moved = std::dynamic_pointer_cast<MovableQuad>(delegate->steps[3].copy);
    ASSERT_TRUE(moved);
    // Step 3 is the Active step of the second object: its corner (100, 50) goes to (105, 48).
    EXPECT_EQ(moved->v0(), (secondCorners[0] + pf::Point{5, -2}));
    EXPECT_EQ(behavior->currentMovements(), 0u);
}

// The phase follows the running movements: overlapping gestures report their own began and ended
// calls as Active steps; a gesture that began with nothing selected never gives an object a Began
// or Ended phase; a provider that has gone yields nothing.
TEST_F(QVObjectTransformationBehaviorTest, PhasesFollowTheRunningMovements) {
    objects->list = {squareAt(10, 10, 20)};
    behavior->objectScalingBeganAtLocation({20, 20}, 30);
    EXPECT_EQ(behavior->currentMovements(), unsigned(QVObjectMovementBehaviorGestureScaling));
    // The scaling is already running, so the start of the rotation counts as Active.
    behavior->objectRotationBeganAtLocation({20, 20}, 30);
    behavior->objectScaled(1.1, {20, 20});
    behavior->objectRotated(0.1, {20, 20});
    // The scaling still runs, so the end of the rotation is Active too; only the end of the last
    // movement gives the Ended phase.
    behavior->objectRotationEndedAtLocation({20, 20});
    behavior->objectScalingEndedAtLocation({20, 20});
    EXPECT_EQ(delegate->phases(), (Log{"B scaling b", "A rotation b", "A scaling a", "A rotation a", "A rotation e",
                                       "E scaling e"}));

    // A pan joined by a pinch, the pan ending first.
    delegate->steps.clear();
    behavior->objectTranslationBeganAtLocation({0, 0});
    behavior->objectScalingBeganAtLocation({0, 0}, 0);
    // Having started first does not matter: the pan opened the sequence, but the pinch outlasts it
    // and so closes it.
    behavior->objectTranslationEndedAtLocation({0, 0});
    behavior->objectScalingEndedAtLocation({0, 0});
    EXPECT_EQ(delegate->phases(), (Log{"B translation b", "A scaling b", "A translation e", "E scaling e"}));

    // Began with nothing selected: an object selected meanwhile gets Active steps only.
    delegate->steps.clear();
    objects->list.clear();
    behavior->objectTranslationBeganAtLocation({0, 0});
    // With no object to transform, the gesture is not counted as running. Its later end therefore
    // has no movement to finish and comes out as Active.
    EXPECT_EQ(behavior->currentMovements(), 0u);
    objects->list = {squareAt(10, 10, 20)};
    behavior->objectTranslated({1, 1}, {1, 1});
    behavior->objectTranslationEndedAtLocation({1, 1});
    EXPECT_EQ(delegate->phases(), (Log{"A translation a", "A translation e"}));

    delegate->steps.clear();
    // The new list has no other owner and is destroyed at the end of this statement, which leaves
    // the behaviour with an expired provider.
    behavior->setObjectsProvider(std::make_shared<ObjectList>());
    behavior->objectTranslationBeganAtLocation({0, 0});
    EXPECT_TRUE(delegate->steps.empty()) << "the provider has gone";
    EXPECT_EQ(behavior->currentMovements(), 0u);

    EXPECT_THROW(QVObjectTransformationBehavior::make(nullptr), MVInvalidArgumentException);
}

// Cancelling leaves a gesture that transforms nothing alone, and ends one that does with its
// ordinary Ended step.
TEST_F(QVObjectTransformationBehaviorTest, CancellingEndsOnlyTransformingGestures) {
    activate(behavior);
    EXPECT_EQ(canvas->navigationMode(), 4u) << "no canvas navigation while objects move";
    // The recognizer is watched directly because, with an empty list, no step would show whether
    // the gesture is still going.
    auto pan = behavior->movementBehavior()->panRecognizer();
    touches.touchDown(1, {100, 300});
    // Four moves of 8 carry the finger 32 to the right, enough for the pan to be recognized, as
    // the assertion below confirms.
    for (int i = 1; i <= 4; ++i) {
        frame();
        touches.touchMove(1, {100 + 8.0 * i, 300});
    }
    ASSERT_EQ(pan->state(), pf::GestureRecognizerState::Changed);
    behavior->cancelActiveTransformations();
    EXPECT_EQ(pan->state(), pf::GestureRecognizerState::Changed) << "nothing was transforming";
    touches.touchUp(1);
    frame();
    EXPECT_TRUE(delegate->steps.empty());

    objects->list = {squareAt(100, 100, 50)};
    touches.touchDown(1, {100, 300});
    for (int i = 1; i <= 4; ++i) {
        frame();
        touches.touchMove(1, {100 + 8.0 * i, 300});
    }
    // The same drag now counts as a translation, since an object was there when it began.
    ASSERT_EQ(behavior->currentMovements(), unsigned(QVObjectMovementBehaviorGestureTranslation));
    behavior->cancelActiveTransformations();
    EXPECT_EQ(behavior->currentMovements(), 0u);
    // The log must not be empty here, because calling back() on an empty one is undefined.
    ASSERT_FALSE(delegate->steps.empty());
    EXPECT_EQ(delegate->phases().back(), "E translation e");
    // The finger is still down after the cancel, so lifting it must not produce a further step.
    touches.touchUp(1);
    frame();
    EXPECT_EQ(delegate->phases().back(), "E translation e") << "nothing after the end";

    // A screen that lets the canvas navigate again has the switch apply it at once.
    behavior->movementBehavior()->setDisableNavigationWhileActive(false);
    EXPECT_EQ(canvas->navigationMode(), 3u);
    EXPECT_EQ(behavior->interaction(), behavior->movementBehavior()->interaction());
}

// The road a user walks: on a feature screen whose interaction switch installs the behaviour, a
// drag and then a pinch with a rotation move an object that answers the movement calls; its final
// corners are its first corners mapped by the similarity OpenCV fits to the fingers' positions.
class QVObjectTransformationScreenTest : public qvtest::FeatureScreenTest<QVClarityViewController> {
protected:
    void open() {
        window = pf::Window::make(pf::Screen::mainScreen());
        screen = std::make_shared<QVClarityViewController>(session);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        frame();
    }
    void frame() { advance(1.0 / 60); }
    // Maps a window point to content by its relative place in the canvas. With a visible rectangle
    // 1000 wide from x = 0 and a canvas 250 wide, canvas x = 50 gives 200. The canvas must be laid
    // out, as its size is the divisor, and the result holds only for the navigation state at the
    // time of the call.
    pf::Point content(pf::Point windowPoint) const {
        const auto& canvas = *screen->mvView();
        const pf::Point inCanvas = canvas.convertPointFromView(windowPoint, nullptr);
        const cv::Rect2d visible = canvas.visibleContentRect();
        return {visible.x + inCanvas.x * visible.width / canvas.bounds().size.width,
                visible.y + inCanvas.y * visible.height / canvas.bounds().size.height};
    }
    static std::vector<cv::Point2d> cv2(const std::vector<pf::Point>& points) {
        std::vector<cv::Point2d> out;
        for (auto p : points) out.push_back({p.x, p.y});
        return out;
    }
    // Corners are compared by index, so the mapping must also keep their order. The tolerance is
    // one content unit per coordinate.
    void expectMapped(const MVQuadCorners& before, const MVQuad& after, const Similarity& s) {
        for (std::size_t k = 0; k < 4; ++k) {
            const cv::Point2d expected = s.apply({before[k].x, before[k].y});
            EXPECT_NEAR(after.corners()[k].x, expected.x, 1.0) << k;
            EXPECT_NEAR(after.corners()[k].y, expected.y, 1.0) << k;
        }
    }
};

TEST_F(QVObjectTransformationScreenTest, FingersMoveAnObjectOnAFeatureScreenBySimilarity) {
    open();
    auto recorder = std::make_shared<MovementRecorder>();
    recorder->observeBus();
    auto behavior = QVObjectTransformationBehavior::make(screen->mvView());
    auto delegate = std::make_shared<TransformationRecorder>();
    auto objects = std::make_shared<ObjectList>();
    delegate->objects = objects;
    // Each step then starts from the previous copy, so the small movements of the single steps add
    // up to the whole gesture.
    delegate->writesBack = true;
    behavior->setDelegate(delegate);
    behavior->setObjectsProvider(objects);
    screen->interactionBehavior()->setActiveBehavior(behavior);
    EXPECT_EQ(screen->mvView()->navigationMode(), 4u);
    for (const auto& r : behavior->movementBehavior()->gestureRecognizers()) EXPECT_TRUE(r->isEnabled());

    const pf::Rect canvasInWindow = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
    const pf::Point middle{canvasInWindow.midX(), canvasInWindow.midY()};
    const pf::Point quadCentre = content(middle);
    // The square's centre lies at (-5, 5) from the middle, so scaling or turning about the
    // square's own centre would give other corners than doing so about the fingers' midpoint.
    auto quad = squareAt(quadCentre.x - 30, quadCentre.y - 20, 50);
    objects->list = {quad};
    const cv::Rect2d visibleBefore = screen->mvView()->visibleContentRect();
    pf::TouchSynthesizer touches(window);

    // The drag.
    const pf::Point from = middle, to = middle + pf::Point{-40, 25};
    touches.touchDown(1, from);
    // The last of the fifteen moves has the factor 1 and lands exactly on the target; the frame
    // after the loop lets it take effect before the finger lifts.
    for (int i = 1; i <= 15; ++i) {
        frame();
        touches.touchMove(1, from + (to - from) * (i / 15.0));
    }
    frame();
    touches.touchUp(1);
    frame();
    // The front of the list is now the last copy, while quad still has its first corners to
    // compare with.
    auto afterDrag = std::dynamic_pointer_cast<MovableQuad>(objects->list.front());
    ASSERT_TRUE(afterDrag);
    Similarity drag;
    drag.translation = {content(to).x - content(from).x, content(to).y - content(from).y};
    expectMapped(quad->corners(), *afterDrag, drag);
    EXPECT_EQ(delegate->phases().front(), "B translation b");
    EXPECT_EQ(delegate->phases().back(), "E translation e");

    // Pinch and rotation about the fingers' fixed midpoint.
    delegate->steps.clear();
    const pf::Point a0 = middle + pf::Point{-45, 10}, b0 = middle + pf::Point{45, -10};
    const pf::Point centre = (a0 + b0) * 0.5;
    // Places a finger at fraction f of the gesture by scaling and turning its offset from the
    // midpoint. At f = 0.5 the scale is 1.225 and the angle -0.35; at f = 1 they are 1.45 and
    // -0.7.
    auto place = [&](pf::Point p, double f) {
        const double s = 1 + 0.45 * f, angle = -0.7 * f;
        const pf::Point d = p - centre;
        return centre + pf::Point{s * (std::cos(angle) * d.x - std::sin(angle) * d.y),
                                  s * (std::sin(angle) * d.x + std::cos(angle) * d.y)};
    };
    touches.touchesDown({{1, a0}, {2, b0}});
    for (int i = 1; i <= 30; ++i) {
        frame();
        touches.touchesMove({{1, place(a0, i / 30.0)}, {2, place(b0, i / 30.0)}});
    }
    frame();
    touches.touchesUp({1, 2});
    frame();
    // Two pairs of points are enough to fix a similarity. Converting them after the gesture is
    // valid because the visible rectangle has not changed, which is checked below.
    const Similarity fingers = fittedSimilarity(cv2({content(a0), content(b0)}),
                                                cv2({content(place(a0, 1)), content(place(b0, 1))}));
    EXPECT_NEAR(fingers.scale, 1.45, 1e-6);
    EXPECT_NEAR(fingers.angle, -0.7, 1e-6);
    auto afterPinch = std::dynamic_pointer_cast<MovableQuad>(objects->list.front());
    ASSERT_TRUE(afterPinch);
    expectMapped(afterDrag->corners(), *afterPinch, fingers);
    // Only the phase is compared, so the test does not depend on whether the scaling or the
    // rotation ends last.
    EXPECT_EQ(delegate->phases().back().substr(0, 1), "E");
    EXPECT_EQ(behavior->currentMovements(), 0u);

    EXPECT_EQ(screen->mvView()->visibleContentRect(), visibleBefore) << "the canvas did not navigate";
    const Log& bus = recorder->log;
    // The counts cover the drag and the pinch together, so each of these kinds may begin and end
    // just once in the whole test.
    for (const char* kind : {"4", "5", "6"}) {
        EXPECT_EQ(std::count(bus.begin(), bus.end(), std::string("bus began ") + kind), 1) << kind;
        EXPECT_EQ(std::count(bus.begin(), bus.end(), std::string("bus ended ") + kind), 1) << kind;
    }
    // The behaviour is taken off the screen while it, its delegate and its list are still alive.
    screen->interactionBehavior()->setActiveBehavior(nullptr);
}

}  // namespace transformation_behavior_tests
}  // namespace
