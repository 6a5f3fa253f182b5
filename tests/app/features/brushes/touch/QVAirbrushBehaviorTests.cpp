#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVException.h"
#include "app/feature/behaviors/QVFeatureInteraction.h"
#include "app/features/brushes/touch/QVAirbrushBehavior.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace airbrushtest {

// The airbrush's calls, one line each, with the content position and the time on the test clock.
struct AirbrushLog : QVAirbrushBehaviorDelegate {
    void airbrushBeganAtLocation(QVAirbrushBehavior&, pf::Point p) override { add("began", p); }
    void airbrushTouchAtLocation(QVAirbrushBehavior&, pf::Point p, unsigned type) override {
        add(type == 0 ? "touch 0" : "touch 1", p);
    }
    void airbrushEnded(QVAirbrushBehavior&, bool cancelled) override {
        calls.push_back(cancelled ? "cancelled" : "ended");
        times.push_back(now());
    }
    void add(const char* what, pf::Point p) {
        calls.emplace_back(what);
        positions.push_back(p);
        times.push_back(now());
    }
    std::function<double()> now;
    std::vector<std::string> calls;
    std::vector<pf::Point> positions;
    std::vector<double> times;
};

// Only the touch calls.
struct TouchesOnly : QVAirbrushBehaviorDelegate {
    void airbrushTouchAtLocation(QVAirbrushBehavior&, pf::Point, unsigned type) override { types.push_back(type); }
    std::vector<unsigned> types;
};

// A canvas of 400 × 300 content pixels fitted into a 375-point window at two pixels a point (a
// content pixel is 375 / 400 points), on the test clock, with the airbrush as its interaction.
class QVAirbrushBehaviorTests : public qvtest::UITest {
protected:
    void SetUp() override {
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
        airbrush = QVAirbrushBehavior::initWithMVView(canvas);
        log->now = [this] { return now(); };
        airbrush->setDelegate(log);
        activate();
    }
    void TearDown() override {
        canvas->removeFromSuperview();
        canvas.reset();
        qvtest::UITest::TearDown();
        MVAnimation::reset();
        MVGLContext::setCurrentContext(nullptr);
    }
    // As the screen applies an interaction.
    void activate() {
        auto interaction = airbrush->interaction();
        canvas->setNavigationMode(interaction->navigationMode());
        canvas->setTouchDelegate(interaction->touchDelegate());
        canvas->setForwardTouchesToDelegate(interaction->forwardsMVViewTouches());
    }
    void tick(double seconds) { advance(seconds); }
    // The content position under a point of the window (the canvas fills it from its origin).
    pf::Point contentAt(pf::Point window) const {
        const cv::Rect2d visible = canvas->visibleContentRect();
        const pf::Rect bounds = canvas->bounds();
        return {visible.x + window.x / bounds.width() * visible.width,
                visible.y + window.y / bounds.height() * visible.height};
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<MVView> canvas;
    std::shared_ptr<QVAirbrushBehavior> airbrush;
    std::shared_ptr<AirbrushLog> log = std::make_shared<AirbrushLog>();
    pf::TouchSynthesizer touches{window};
    using Calls = std::vector<std::string>;
};

}  // namespace airbrushtest

using namespace airbrushtest;

// A finger that rests: its begin call, a first type-1 position on the first 0.01 s tick past
// 0.3 s, then type-1 positions on the first tick past each 0.05 s, until it lifts.
TEST_F(QVAirbrushBehaviorTests, ARestingFingerSpraysOnTheCollectorsTimer) {
    const pf::Point finger{100, 100};
    auto touch = touches.touchDown(1, finger);
    tick(0.01);
    touches.endInputFrame();
    touches.endInputFrame();
    ASSERT_EQ(touch->phase(), pf::TouchPhase::Stationary);
    for (int i = 0; i < 59; ++i) tick(0.01);
    touches.touchUp(1);
    ASSERT_GE(log->calls.size(), 6u);
    EXPECT_EQ(log->calls.front(), "began");
    EXPECT_EQ(log->calls.back(), "ended");
    const double start = log->times.front();
    // The timing table: the call, the earliest and the latest time after the previous position.
    for (std::size_t i = 1; i + 1 < log->calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log->calls[i], "touch 1");
        EXPECT_NEAR(log->positions[i].x, contentAt(finger).x, 1e-6);
        EXPECT_NEAR(log->positions[i].y, contentAt(finger).y, 1e-6);
        const double gap = log->times[i] - (i == 1 ? start : log->times[i - 1]);
        const double rule = i == 1 ? 0.3 : QVAirbrushBehavior::kMinimalTimeInterval;
        EXPECT_GT(gap, rule - 1e-9);
        EXPECT_LE(gap, rule + 0.0101);
    }
}

// After its first movement a drag reports a type-0 position for each sample more than 5 screen
// units or more than 0.05 s from the last one; closer and sooner samples are dropped. A cancelled
// stroke ends with true; cancelling between strokes does nothing.
TEST_F(QVAirbrushBehaviorTests, ADragReportsMovementsPastTheFilterAndCancelEndsTheStroke) {
    const pf::Point start{100, 100};
    touches.touchDown(1, start);
    tick(0.01);
    // The first movement: past 10 screen units.
    touches.touchMove(1, {start.x + 12, start.y});
    tick(0.01);
    // Small, quick steps: 2 units each, 0.01 s apart; every third one is past 5 units.
    for (int i = 1; i <= 6; ++i) {
        touches.touchMove(1, {start.x + 12 + 2 * i, start.y});
        tick(0.01);
    }
    touches.touchUp(1);
    EXPECT_EQ(log->calls, (Calls{"began", "touch 0", "touch 0", "touch 0", "ended"}))
        << "the 12-unit move, then 18 and 24 units (each 6 past the last), and the end";
    ASSERT_EQ(log->positions.size(), 4u);
    for (const auto& [index, x] : {std::pair{0, 100.0}, std::pair{1, 112.0}, std::pair{2, 118.0}, std::pair{3, 124.0}})
        EXPECT_NEAR(log->positions[std::size_t(index)].x, contentAt({x, 100}).x, 1e-6) << index;

    log->calls.clear();
    airbrush->cancelActiveStroke();
    EXPECT_TRUE(log->calls.empty()) << "no stroke, nothing to cancel";
    touches.touchDown(1, start);
    tick(0.01);
    airbrush->cancelActiveStroke();
    EXPECT_EQ(log->calls.back(), "cancelled");
    touches.touchUp(1);
    log->calls.clear();
    touches.touchDown(2, start);
    tick(0.01);
    touches.cancel(2);
    EXPECT_EQ(log->calls.back(), "cancelled") << "a touch the system takes away";
}

// The interaction: two-finger navigation (3) by default, none (4) once navigation is disabled,
// the collector as touch delegate with forwarding on. A delegate with the touch call only gets
// positions. A view is required.
TEST_F(QVAirbrushBehaviorTests, TheInteractionFollowsTheNavigationFlagAndDelegateCallsAreOptional) {
    auto interaction = airbrush->interaction();
    EXPECT_EQ(interaction->navigationMode(), unsigned(MVViewNavigationModeTwoFingers));
    EXPECT_EQ(interaction->touchDelegate(), airbrush->touchCollector());
    EXPECT_TRUE(interaction->forwardsMVViewTouches());
    EXPECT_TRUE(interaction->gestureRecognizers().empty());
    EXPECT_EQ(airbrush->interaction(), interaction) << "made once";
    airbrush->setDisableNavigationWhileActive(true);
    EXPECT_EQ(airbrush->interaction()->navigationMode(), unsigned(MVViewNavigationModeNone));
    airbrush->setDisableNavigationWhileActive(false);
    EXPECT_EQ(airbrush->interaction()->navigationMode(), unsigned(MVViewNavigationModeTwoFingers));

    auto only = std::make_shared<TouchesOnly>();
    airbrush->setDelegate(only);
    touches.touchDown(1, {50, 50});
    tick(0.01);
    touches.touchMove(1, {70, 50});
    tick(0.01);
    touches.touchUp(1);
    EXPECT_EQ(only->types, (std::vector<unsigned>{0}));

    EXPECT_THROW(QVAirbrushBehavior::initWithMVView(nullptr), MVInvalidArgumentException);
}
