/*
 * Drives the gesture behaviour directly with began, moved and ended calls and checks what it
 * reports. The behaviour reads the mask's type and state from its delegate and hands changed
 * states back, so the stored state is both the input of the next call and the result under test.
 * Locations and distances are in photo pixels, not points. A gesture must begin before it moves or
 * ends, and overlapping gestures share one run with a single "began" and a single "ended".
 */
#include "app/features/tone/dualmask/QVDualMaskInteractionBehavior.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVException.h"
#include "app/interaction/movement/QVObjectMovementBehavior.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/views/Window.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace QVDualMaskInteractionBehaviorTest_ {

// Applies every state it is given, as the feature screen does, and records the calls.
class Delegate : public QVDualMaskInteractionDelegate {
public:
    QVDualMaskType maskType() const override { return type; }
    QVDualMaskState maskState() const override { return state; }
    void interactionBegan() override { calls.push_back("began"); }
    void interactionChangedState(const QVDualMaskState& s, bool spread) override {
        state = s;
        calls.push_back(spread ? "spread" : "state");
    }
    void interactionEnded() override { calls.push_back("ended"); }

    QVDualMaskType type{QVDualMaskTypeRadial};
    // The fields are centre, diameter, spread and angle. Diameter 200 gives the radius of 100 that
    // the field cases rely on.
    QVDualMaskState state{{300, 400}, 200, 0, 0};
    std::vector<std::string> calls;
};

// A canvas 320 points wide at two pixels a point showing 640 × 960 pixels: zoom 1.
class QVDualMaskInteractionBehaviorTest : public qvtest::UITest {
protected:
    void SetUp() override {
        MVAnimation::reset();
        auto group = pf::Compositor::sharegroup();
        ASSERT_TRUE(group.ok());
        context = MVGLContext::make(*group);
        MVGLContext::setCurrentContext(context);
        window->makeKeyAndVisible();
        canvas = MVView::make(pf::Rect::make(0, 0, 320, 480));
        window->addSubview(canvas);
        canvas->setupWithContext(context, MVMMTexture::makeWithImage(proctest::photoLikeImage({640, 960}, 5)));
        advance(1.0 / 60);
        behavior = QVDualMaskInteractionBehavior::make(canvas);
        delegate = std::make_shared<Delegate>();
        behavior->setDelegate(delegate);
        QVDualMaskStateBounds b;
        // Centres are pixel indices, so a 640 × 960 photo ends at 639 and 959. The largest
        // diameter is twice the photo's diagonal, about 2307.6.
        b.minCenterX = 0, b.maxCenterX = 639, b.minCenterY = 0, b.maxCenterY = 959;
        b.minSpread = -1, b.maxSpread = 1, b.minDiameter = 35, b.maxDiameter = 2 * std::hypot(640.0, 960.0);
        behavior->setStateBounds(b);
        behavior->setSpreadScaleFactor(0.0065);
    }
    // The canvas goes before the context stops being current, since OpenGL objects can be freed
    // only while their context is current.
    void TearDown() override {
        behavior.reset();
        canvas->removeFromSuperview();
        canvas.reset();
        qvtest::UITest::TearDown();
        MVAnimation::reset();
        MVGLContext::setCurrentContext(nullptr);
    }
    // A whole gesture in one move. The second argument of objectTranslated is the distance since
    // the previous call, and the third is where the finger is now.
    void drag(pf::Point from, pf::Point by) {
        behavior->objectTranslationBeganAtLocation(from);
        behavior->objectTranslated(by, {from.x + by.x, from.y + by.y});
        behavior->objectTranslationEndedAtLocation({from.x + by.x, from.y + by.y});
    }

    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<MVView> canvas;
    std::shared_ptr<QVDualMaskInteractionBehavior> behavior;
    std::shared_ptr<Delegate> delegate;
};

TEST_F(QVDualMaskInteractionBehaviorTest, CentreFieldByMaskType) {
    // The expected edges below are worked out for scale 2 and zoom 1, so any other setup stops the
    // test here.
    ASSERT_DOUBLE_EQ(canvas->contentScaleFactor(), 2);
    ASSERT_NEAR(canvas->zoomScale(), 1, 1e-9);
    const struct {
        std::uint64_t type;
        pf::Point at;
        bool inField;
    } cases[] = {
        {QVDualMaskTypeRadial, {400, 400}, true},   // on the circle's edge
        {QVDualMaskTypeRadial, {401, 400}, false},  // one pixel outside
        {QVDualMaskTypeRadial, {300, 300}, true},
        // Linear at angle 0 on a 320-point canvas, scale 2, zoom 1: 320 / (2 × 5) = 32 pixels.
        {QVDualMaskTypeLinear, {10, 432}, true},
        {QVDualMaskTypeLinear, {600, 368}, true},
        {QVDualMaskTypeLinear, {10, 433}, false},
        {QVDualMaskTypeLinear, {10, 367}, false},
        {QVDualMaskTypeMirror, {10, 500}, true},  // half the diameter either side
        {QVDualMaskTypeMirror, {10, 501}, false},
        {QVDualMaskTypeConstant, {0, 0}, true},
        {QVDualMaskTypeNone, {639, 959}, true},
    };
    for (const auto& c : cases) {
        // Only the type changes between cases; the centre stays at (300, 400). Linear therefore
        // reaches from y 368 to 432, and Mirror from 300 to 500.
        delegate->type = QVDualMaskType(c.type);
        EXPECT_EQ(behavior->isLocationInCenterField(c.at), c.inField)
            << c.type << " at " << c.at.x << ", " << c.at.y;
    }
}

TEST_F(QVDualMaskInteractionBehaviorTest, DragsMoveTheCentreOrChangeTheSpread) {
    // Beyond the photo the centre stops at its last pixel.
    drag({300, 400}, {500, -20});
    // A drag that starts in the centre field moves the centre: x would be 300 + 500 = 800 and
    // stops at 639, y is 400 - 20 = 380.
    EXPECT_EQ(delegate->state.center, (MVVector2{639, 380}));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"began", "state", "ended"}));

    // 100 pixels straight away from a Linear line at zoom 1 with 0.0065 a pixel: +0.65.
    delegate->type = QVDualMaskType(QVDualMaskTypeLinear);
    // The state is set afresh because the first drag moved the centre. Starting from spread 0.1
    // shows that the drag adds to the spread instead of replacing it.
    delegate->state = {{300, 400}, 200, 0.1, 0};
    drag({300, 300}, {0, -100});
    EXPECT_NEAR(delegate->state.spread, 0.75, 1e-6);
    EXPECT_EQ(delegate->calls.back(), "ended");
    // The list still holds the calls of the first drag, so only its last two entries are compared.
    EXPECT_EQ(delegate->calls[delegate->calls.size() - 2], "spread");
    // Below the line the direction turns with it; toward the line lowers the spread.
    drag({300, 500}, {0, -50});
    // The start is below the line and the finger moves 50 pixels up towards it: 50 × 0.0065 =
    // 0.325 is taken off.
    EXPECT_NEAR(delegate->state.spread, 0.75 - 0.325, 1e-6);
    drag({300, 500}, {0, 400});
    // 400 × 0.0065 = 2.6 on top of 0.425 would give 3.025.
    EXPECT_EQ(delegate->state.spread, 1);  // clamped at the highest spread
    // Radial: away from the centre along the start's direction.
    delegate->type = QVDualMaskType(QVDualMaskTypeRadial);
    delegate->state = {{300, 400}, 200, 0, 0};
    // The start is 150 pixels right of the centre, outside the radius of 100, so this is a spread
    // drag. Moving 20 pixels back gives -20 × 0.0065 = -0.13.
    drag({300 + 150, 400}, {-20, 0});
    EXPECT_NEAR(delegate->state.spread, -0.13, 1e-6);
    EXPECT_EQ(behavior->panControl(), QVPanControlNone);
}

TEST_F(QVDualMaskInteractionBehaviorTest, PinchAndRotationFormOneRunWithTheDrag) {
    behavior->objectTranslationBeganAtLocation({300, 400});
    behavior->objectScalingBeganAtLocation({300, 400}, 50);
    behavior->objectRotationBeganAtLocation({300, 400}, 50);
    behavior->objectTranslated({10, 10}, {310, 410});  // ignored while pinching or rotating
    EXPECT_EQ(delegate->state.center, (MVVector2{300, 400}));
    behavior->objectScaled(2, {300, 400});
    // The factor multiplies the current diameter: 200 × 2 = 400. The next two factors overshoot
    // the bounds on either side and land exactly on them.
    EXPECT_EQ(delegate->state.diameter, 400);
    behavior->objectScaled(1000, {300, 400});
    EXPECT_DOUBLE_EQ(delegate->state.diameter, 2 * std::hypot(640.0, 960.0));
    behavior->objectScaled(0.0001, {300, 400});
    EXPECT_EQ(delegate->state.diameter, 35);
    behavior->objectRotated(2 * std::numbers::pi, {300, 400});
    // A full turn is kept as 2π and not wrapped back to 0.
    EXPECT_DOUBLE_EQ(delegate->state.angle, 2 * std::numbers::pi);
    behavior->objectTranslationEndedAtLocation({300, 400});
    behavior->objectRotationEndedAtLocation({300, 400});
    // The drag and the rotation have ended, but the pinch still holds the run open; only the last
    // end closes it.
    EXPECT_TRUE(behavior->isTransformationInProgress());
    behavior->objectScalingEndedAtLocation({300, 400});
    EXPECT_FALSE(behavior->isTransformationInProgress());
    EXPECT_EQ(std::count(delegate->calls.begin(), delegate->calls.end(), "began"), 1);
    EXPECT_EQ(std::count(delegate->calls.begin(), delegate->calls.end(), "ended"), 1);

    // A Linear pinch changes nothing but is still a run of its own.
    delegate->type = QVDualMaskType(QVDualMaskTypeLinear);
    delegate->calls.clear();
    behavior->objectScalingBeganAtLocation({0, 0}, 10);
    behavior->objectScaled(3, {0, 0});
    behavior->objectScalingEndedAtLocation({0, 0});
    // No "state" or "spread" entry appears, so an ignored pinch sends no state at all.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(QVDualMaskInteractionBehaviorTest, OutOfOrderCallsAndActivationAssert) {
    // No gesture has begun yet, so moving or ending one is an error of order.
    EXPECT_THROW(behavior->objectTranslated({1, 1}, {0, 0}), MVInternalInconsistencyException);
    EXPECT_THROW(behavior->objectScaled(2, {0, 0}), MVInternalInconsistencyException);
    EXPECT_THROW(behavior->objectRotationEndedAtLocation({0, 0}), MVInternalInconsistencyException);
    behavior->objectRotationBeganAtLocation({0, 0}, 0);
    // The refused second begin leaves the first in force, which is why the end that follows is
    // accepted.
    EXPECT_THROW(behavior->objectRotationBeganAtLocation({0, 0}, 0), MVInternalInconsistencyException);
    behavior->objectRotationEndedAtLocation({0, 0});
    EXPECT_THROW(QVDualMaskInteractionBehavior::make(nullptr), MVInvalidArgumentException);
    EXPECT_TRUE(behavior->movementBehavior()->disableNavigationWhileActive());
    EXPECT_EQ(behavior->interaction(), behavior->movementBehavior()->interaction());
    // This one has been given no delegate, bounds or spread factor when it is activated.
    auto lone = QVDualMaskInteractionBehavior::make(canvas);
    EXPECT_THROW(lone->activateInteraction(), MVInternalInconsistencyException);
    // Resigning without a prior activation is allowed and leaves no pan control.
    behavior->resignInteraction();
    EXPECT_EQ(behavior->panControl(), QVPanControlNone);
}

} // namespace QVDualMaskInteractionBehaviorTest_
} // namespace
