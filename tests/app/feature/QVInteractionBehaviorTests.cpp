/*
 * Drives a canvas through a switch that decides whose interaction, the screen's or an active
 * behaviour's, governs navigation mode, gesture recognizers and touch delegate. Fake providers
 * publish interactions and write their activations into a shared log, so a test can check both the
 * resulting canvas state and the order of calls. The fixture builds a real window, graphics
 * context and canvas, and synthesized touches plus explicit time steps then exercise the tap,
 * long-press and value-adjust behaviours. Because behaviours and recognizers are tied to the
 * canvas they were made with, a test that wants another content size must replace the canvas
 * before making them. The coordinate conversions that the gesture reports depend on are checked
 * separately, against positions derived from the visible rectangle.
 */
#include "app/feature/behaviors/QVInteractionBehavior.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVException.h"
#include "MVKit/MVQuad.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/feature/behaviors/QVLongPressGestureBehavior.h"
#include "app/feature/behaviors/QVTapGestureBehavior.h"
#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/views/Window.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace interaction_behavior_tests {

using Log = std::vector<std::string>;

// A provider whose interaction the test changes, recording its activations in a shared log.
class FakeProvider : public pf::Object, public QVFeatureInteractionProvider {
    PF_CLASS(FakeProvider, pf::Object)
public:
    FakeProvider() = default;
    static std::shared_ptr<FakeProvider> make(std::string name, std::shared_ptr<Log> log,
                                              std::shared_ptr<QVFeatureInteraction> interaction) {
        // make_shared needs the public default constructor, so the fields are filled in afterwards
        // and no change is announced for the initial interaction.
        auto p = std::make_shared<FakeProvider>();
        p->name = std::move(name);
        p->log = std::move(log);
        p->current = std::move(interaction);
        return p;
    }
    std::shared_ptr<QVFeatureInteraction> interaction() const override { return current; }
    void setInteraction(std::shared_ptr<QVFeatureInteraction> interaction) {
        // The assignment runs inside changeValue under the key "interaction", and this is how a
        // switch watching the provider learns of it. Writing to current directly would replace the
        // value without that announcement.
        changeValue("interaction", [&] { current = std::move(interaction); });
    }
    void activateInteraction() override { log->push_back(name + ".activate"); }
    void resignInteraction() override { log->push_back(name + ".resign"); }
    static void describe(pf::ClassDescription<FakeProvider>& d) { qv_describeInteraction(d); }

    std::string name;
    // Shared between the providers of a test, so entries from different providers land in one
    // sequence and their relative order can be compared.
    std::shared_ptr<Log> log;
    std::shared_ptr<QVFeatureInteraction> current;
};

// A provider that implements neither optional call.
class PlainProvider : public pf::Object, public QVFeatureInteractionProvider {
    PF_CLASS(PlainProvider, pf::Object)
public:
    std::shared_ptr<QVFeatureInteraction> interaction() const override { return current; }
    static void describe(pf::ClassDescription<PlainProvider>& d) { qv_describeInteraction(d); }
    // Mode 2 differs from the modes the canvas has just before this provider is activated, so
    // seeing 2 proves that its interaction was applied.
    std::shared_ptr<QVFeatureInteraction> current = QVFeatureInteraction::make(2);
};

// Does nothing with attachment. Tests need it for its identity, to compare with the delegate the
// canvas holds.
struct TouchSink : MVViewTouchDelegate {
    void mvViewAttachedToDelegate(MVView&) override {}
    void mvViewDetachedFromDelegate(MVView&) override {}
};

// Keeps one entry per reported tap, and inside it one location per finger, so the number of taps
// and the number of fingers can be checked apart.
struct TapRecorder : QVTapGestureDelegate {
    void tapBehavior(QVTapGestureBehavior&, const std::vector<pf::Point>& locations) override {
        taps.push_back(locations);
    }
    std::vector<std::vector<pf::Point>> taps;
};

// Stores both callbacks in one list, tagged by name, so that their order and total count are
// visible and an extra report during a move would show up.
struct LongPressRecorder : QVLongPressGestureDelegate {
    void longPressDetectedAtLocation(pf::Point location) override { events.push_back({"detected", location}); }
    void longPressEndedAtLocation(pf::Point location) override { events.push_back({"ended", location}); }
    std::vector<std::pair<std::string, pf::Point>> events;
};

// A canvas over a whole 375 × 667 window at two pixels a point, showing a photo-like content.
class QVInteractionTest : public qvtest::UITest {
protected:
    void SetUp() override {
        MVAnimation::reset();
        auto group = pf::Compositor::sharegroup();
        // A failed ASSERT returns from SetUp at once, leaving canvas null, which is why TearDown
        // tests it before use.
        ASSERT_TRUE(group.ok());
        context = MVGLContext::make(*group);
        // The context has to be current before setUpCanvas creates a texture from an image.
        MVGLContext::setCurrentContext(context);
        window->makeKeyAndVisible();
        setUpCanvas({400, 300});
    }
    void TearDown() override {
        if (canvas) canvas->removeFromSuperview();
        // The canvas is released while its context is still current; the context is cleared last.
        canvas.reset();
        qvtest::UITest::TearDown();
        MVAnimation::reset();
        MVGLContext::setCurrentContext(nullptr);
    }
    // Replaces any earlier canvas with a new one. Switches, behaviours and recognizers made before
    // the call stay bound to the old canvas, so call this first in a test.
    void setUpCanvas(cv::Size contentSize) {
        if (canvas) canvas->removeFromSuperview();
        canvas = MVView::make(window->bounds());
        window->addSubview(canvas);
        canvas->setupWithContext(context, MVMMTexture::makeWithImage(proctest::photoLikeImage(contentSize, 5)));
        // One frame at 60 frames a second passes, so the canvas has had a display step before a
        // test reads its geometry.
        advance(1.0 / 60);
    }
    std::shared_ptr<QVFeatureInteraction> withRecognizer(unsigned mode) {
        auto recognizer = pf::TapGestureRecognizer::make();
        // Starts disabled although it is already attached to the canvas. An enabled state seen
        // later therefore comes from the switch and not from the recognizer's default.
        recognizer->setEnabled(false);
        canvas->addGestureRecognizer(recognizer);
        return QVFeatureInteraction::make(mode, {recognizer});
    }
    static bool enabled(const std::shared_ptr<QVFeatureInteraction>& interaction) {
        // Looks at the first recognizer alone, so the interaction must hold at least one; front()
        // on an empty list is undefined. Use it with interactions from withRecognizer.
        return interaction->gestureRecognizers().front()->isEnabled();
    }

    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<MVView> canvas;
    std::shared_ptr<Log> log = std::make_shared<Log>();
};

TEST_F(QVInteractionTest, SwitchingBetweenBehavioursResignsBeforeActivatingAndMovesTheRecognizers) {
    // The screen, a and b get the distinct modes 1, 3 and 4, so the canvas's navigation mode tells
    // which interaction is in force.
    auto screenInteraction = withRecognizer(1);
    auto screen = FakeProvider::make("screen", log, screenInteraction);
    auto behavior = QVInteractionBehavior::make(canvas, screen);
    EXPECT_EQ(canvas->navigationMode(), 1u) << "the screen's interaction is applied at once";
    EXPECT_TRUE(enabled(screenInteraction));
    EXPECT_EQ(behavior->activeInteraction(), screenInteraction);

    auto aInteraction = withRecognizer(3);
    auto bInteraction = withRecognizer(4);
    auto a = FakeProvider::make("a", log, aInteraction);
    auto b = FakeProvider::make("b", log, bInteraction);
    behavior->setActiveBehavior(a);
    EXPECT_FALSE(enabled(screenInteraction));
    EXPECT_TRUE(enabled(aInteraction));
    EXPECT_EQ(canvas->navigationMode(), 3u);
    // Activating a again must be a no-op: a repeated resign and activate would add entries to the
    // log compared below.
    behavior->setActiveBehavior(a);
    behavior->setActiveBehavior(b);
    EXPECT_FALSE(enabled(aInteraction));
    EXPECT_TRUE(enabled(bInteraction));
    EXPECT_EQ(canvas->navigationMode(), 4u);
    // The log starts with the screen's resign: making the switch applies the screen's interaction
    // without calling activateInteraction on it. After that, each change of owner writes the old
    // one's resign before the new one's activate.
    EXPECT_EQ(*log, (Log{"screen.resign", "a.activate", "a.resign", "b.activate"}))
        << "setting the same behaviour twice calls nothing";

    // While b owns the canvas, the screen's own changes wait.
    auto newScreenInteraction = withRecognizer(2);
    // The change is announced while b is active, so the canvas must stay at b's mode 4 and the new
    // recognizer must stay off.
    screen->setInteraction(newScreenInteraction);
    EXPECT_EQ(canvas->navigationMode(), 4u);
    EXPECT_FALSE(enabled(newScreenInteraction));
    // A null behaviour hands the canvas back to the screen. The interaction applied is the one the
    // screen has now, mode 2, and not the mode 1 it had when the switch was made.
    behavior->setActiveBehavior(nullptr);
    EXPECT_EQ(log->back(), "screen.activate");
    EXPECT_EQ(behavior->activeInteraction(), newScreenInteraction);
    EXPECT_EQ(canvas->navigationMode(), 2u);
    EXPECT_TRUE(enabled(newScreenInteraction));
    EXPECT_FALSE(enabled(bInteraction));
    // From now on the screen's changes reach the canvas at once.
    screen->setInteraction(QVFeatureInteraction::make(3));
    EXPECT_EQ(canvas->navigationMode(), 3u);
}

TEST_F(QVInteractionTest, AnActiveBehavioursNewInteractionIsAppliedAndANilOneLeavesTheCanvasBare) {
    auto screen = FakeProvider::make("screen", log, QVFeatureInteraction::make(0));
    auto behavior = QVInteractionBehavior::make(canvas, screen);
    auto sink = std::make_shared<TouchSink>();
    // The arguments are the mode, no recognizers, the touch delegate and the flag to forward
    // touches to it.
    auto moving = FakeProvider::make("moving", log, QVFeatureInteraction::make(3, {}, sink, true));
    behavior->setActiveBehavior(moving);
    EXPECT_EQ(canvas->touchDelegate(), sink);
    EXPECT_TRUE(canvas->forwardTouchesToDelegate());

    moving->setInteraction(QVFeatureInteraction::make(4, {}, sink, true));
    EXPECT_EQ(canvas->navigationMode(), 4u);
    // With mode 4 wanted, enforcing 1 leaves 4 in place. It takes effect once the interaction
    // becomes null, which counts as mode 0 and is raised to 1.
    behavior->setEnforcedNavigationMode(1);
    moving->setInteraction(nullptr);
    // A null interaction from the active behaviour does not fall back to the screen's: the
    // behaviour still owns the canvas, with delegate and forwarding cleared.
    EXPECT_EQ(behavior->activeInteraction(), nullptr);
    EXPECT_EQ(canvas->navigationMode(), 1u) << "the enforced mode of mode 0";
    EXPECT_EQ(canvas->touchDelegate(), nullptr);
    EXPECT_FALSE(canvas->forwardTouchesToDelegate());

    // A provider without the optional calls is simply not called.
    behavior->setActiveBehavior(std::make_shared<PlainProvider>());
    // The enforced mode is still 1 here, and a wanted mode 2 passes through it unchanged.
    EXPECT_EQ(canvas->navigationMode(), 2u);
}

TEST_F(QVInteractionTest, ObservationsEndWithTheirOwnersAndTheScreenIsHeldWeakly) {
    auto screen = FakeProvider::make("screen", log, QVFeatureInteraction::make(0));
    auto behavior = QVInteractionBehavior::make(canvas, screen);
    auto a = FakeProvider::make("a", log, QVFeatureInteraction::make(3));
    behavior->setActiveBehavior(a);
    behavior->setActiveBehavior(nullptr);
    // The left behaviour is no longer observed.
    a->setInteraction(QVFeatureInteraction::make(4));
    // The behaviour now holds mode 4, but it was left before the change, so the canvas keeps the
    // screen's mode 0.
    EXPECT_EQ(canvas->navigationMode(), 0u);

    std::weak_ptr<FakeProvider> weakScreen = screen;
    // This drops the last strong reference held by the test, so an expired weak pointer shows that
    // the switch holds none.
    screen.reset();
    EXPECT_TRUE(weakScreen.expired()) << "the switch does not keep the screen alive";
    behavior->setActiveBehavior(a);
    behavior->setActiveBehavior(nullptr);
    // With the screen gone there is nothing to fall back to, and leaving the behaviour must end
    // with no interaction and without a crash.
    EXPECT_EQ(behavior->activeInteraction(), nullptr);

    // A switch that is gone applies nothing, whatever its providers do afterwards.
    behavior->setActiveBehavior(a);
    // Mode 4 was set while nobody observed the behaviour. Activation reads the provider afresh, so
    // it is not the earlier mode 3 that gets applied.
    EXPECT_EQ(canvas->navigationMode(), 4u) << "the behaviour's interaction of now";
    behavior.reset();
    a->setInteraction(QVFeatureInteraction::make(1));
    // Destroying the switch does not reset the canvas either: it stays at the last applied mode 4,
    // and the provider's later mode 1 goes unheard.
    EXPECT_EQ(canvas->navigationMode(), 4u);
}

TEST_F(QVInteractionTest, TheEnforcedModeRestrictsEveryWantedMode) {
    // Rows: enforced mode 0 to 5; columns: wanted mode 0 to 4.
    const unsigned expected[6][5] = {
        {0, 1, 2, 3, 4}, {1, 1, 2, 3, 4}, {2, 2, 2, 2, 4}, {3, 3, 2, 3, 4}, {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4},
    };
    auto screen = FakeProvider::make("screen", log, QVFeatureInteraction::make(0));
    auto behavior = QVInteractionBehavior::make(canvas, screen);
    for (unsigned e = 0; e < 6; ++e) {
        behavior->setEnforcedNavigationMode(e);
        for (unsigned m = 0; m < 5; ++m) {
            // Checks the calculation on its own first; the lines after it send the same mode
            // through the screen, so the canvas must agree with the calculation.
            EXPECT_EQ(behavior->enforcedNavigationModeForMode(m), expected[e][m])
                << "enforced " << e << " wanted " << m;
            screen->setInteraction(QVFeatureInteraction::make(m));
            EXPECT_EQ(canvas->navigationMode(), expected[e][m]) << "enforced " << e << " wanted " << m;
        }
    }
    // Setting the enforced mode re-applies the active interaction's mode at once.
    behavior->setEnforcedNavigationMode(0);
    // The loop leaves the enforced mode at 5 and the wanted mode at 4. Both return to 0 first, so
    // that the 4 seen below can come from the enforced mode alone.
    screen->setInteraction(QVFeatureInteraction::make(0));
    behavior->setEnforcedNavigationMode(4);
    EXPECT_EQ(canvas->navigationMode(), 4u);
    EXPECT_FALSE(canvas->panGestureRecognizer()->isEnabled());
}

TEST_F(QVInteractionTest, TapsReportEveryFingerInContentCoordinatesOnlyWhileActive) {
    auto screen = FakeProvider::make("screen", log, QVFeatureInteraction::make(0));
    auto behavior = QVInteractionBehavior::make(canvas, screen);
    auto tap = QVTapGestureBehavior::make(canvas, 2);
    auto recorder = std::make_shared<TapRecorder>();
    tap->setDelegate(recorder);
    EXPECT_EQ(tap->numberOfTouches(), 2u);
    EXPECT_FALSE(tap->tapRecognizer()->isEnabled());
    // Both pointers stay alive until the comparison is done, so unequal addresses really mean two
    // objects and not a reused allocation.
    EXPECT_NE(tap->interaction(), tap->interaction()) << "a new interaction on every call";

    pf::TouchSynthesizer touches(window);
    // These are window positions. They must be converted to the canvas and then to its content
    // before they can be compared with what is reported.
    const pf::Point p1{100, 300}, p2{200, 350};
    auto twoFingerTap = [&] {
        touches.touchesDown({{1, p1}, {2, p2}});
        touches.touchesUp({1, 2});
        advance(0.5);
    };
    // The same gesture is played before and after activation, so the switch is the one thing that
    // differs between no report and one report.
    twoFingerTap();
    EXPECT_TRUE(recorder->taps.empty()) << "the recognizer is off until the behaviour is active";

    behavior->setActiveBehavior(tap);
    twoFingerTap();
    // ASSERT stops the test here, because the lines below index into these lists.
    ASSERT_EQ(recorder->taps.size(), 1u);
    ASSERT_EQ(recorder->taps[0].size(), 2u);
    // The content position of each finger, through the canvas's visible rectangle.
    const pf::Point c1 = convertPointFromViewToContent(*canvas, canvas->convertPointFromView(p1, nullptr));
    const pf::Point c2 = convertPointFromViewToContent(*canvas, canvas->convertPointFromView(p2, nullptr));
    EXPECT_NEAR(recorder->taps[0][0].x, c1.x, 1e-6);
    EXPECT_NEAR(recorder->taps[0][0].y, c1.y, 1e-6);
    EXPECT_NEAR(recorder->taps[0][1].x, c2.x, 1e-6);
    EXPECT_NEAR(recorder->taps[0][1].y, c2.y, 1e-6);

    // One finger is not a two-finger tap.
    touches.tap(p1);
    advance(0.5);
    EXPECT_EQ(recorder->taps.size(), 1u);
    behavior->setActiveBehavior(nullptr);
    EXPECT_FALSE(tap->tapRecognizer()->isEnabled());
}

TEST_F(QVInteractionTest, GestureBehavioursRefuseBadParameters) {
    // 0 and 11 are the nearest values outside the range; the accepted 10 further down pins its
    // upper end.
    for (unsigned n : {0u, 11u}) {
        try {
            (void)QVTapGestureBehavior::make(canvas, n);
            // Reached if make returns normally. An exception of another type would pass the
            // handler and fail the test as well.
            ADD_FAILURE() << n << " touches were accepted";
        } catch (const MVInvalidArgumentException& e) {
            EXPECT_NE(e.reason().find("Number of touches must be in the range [1, 10]"), std::string::npos);
        }
    }
    EXPECT_EQ(QVTapGestureBehavior::make(canvas, 10)->numberOfTouches(), 10u);
    // Zero itself is refused, not just negative durations.
    for (double duration : {0.0, -1.0}) {
        try {
            (void)QVLongPressGestureBehavior::make(canvas, duration);
            ADD_FAILURE() << duration << " was accepted";
        } catch (const MVInvalidArgumentException& e) {
            EXPECT_NE(e.reason().find("Minimum press duration should be positive"), std::string::npos);
        }
    }
    EXPECT_DOUBLE_EQ(QVLongPressGestureBehavior::make(canvas, 0.2)->minimumPressDuration(), 0.2);
    // The two results are joined by "or", so the expectation holds only if neither class can be
    // made without arguments.
    EXPECT_FALSE(QVTapGestureBehavior::staticClass().canMake() || QVLongPressGestureBehavior::staticClass().canMake())
        << "a gesture behaviour is never made without a canvas";
}

TEST_F(QVInteractionTest, LongPressesReportTheirBeginningAndEndButNotTheMovesInBetween) {
    auto screen = FakeProvider::make("screen", log, QVFeatureInteraction::make(0));
    auto behavior = QVInteractionBehavior::make(canvas, screen);
    auto press = QVLongPressGestureBehavior::make(canvas, 0.2);
    auto recorder = std::make_shared<LongPressRecorder>();
    press->setDelegate(recorder);
    behavior->setActiveBehavior(press);

    pf::TouchSynthesizer touches(window);
    // The move is 3 points across and 2 down, about 3.6 points in all, small enough here for the
    // press to go on while its two reports still have different positions.
    const pf::Point start{150, 250}, moved{153, 252};
    auto content = [&](pf::Point p) {
        return convertPointFromViewToContent(*canvas, canvas->convertPointFromView(p, nullptr));
    };
    touches.touchDown(1, start);
    // 0.3 seconds exceeds the 0.2 second minimum, so the press is recognized while the finger is
    // still resting at start.
    advance(0.3);
    touches.touchMove(1, moved);
    advance(0.05);
    touches.touchUp(1);
    advance(0.1);
    // Exactly two events, although the finger moved in between: the move adds none. It shows up
    // indirectly, as the end is reported at the moved position and not at start.
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(recorder->events[0].first, "detected");
    EXPECT_NEAR(recorder->events[0].second.x, content(start).x, 1e-6);
    EXPECT_NEAR(recorder->events[0].second.y, content(start).y, 1e-6);
    EXPECT_EQ(recorder->events[1].first, "ended");
    EXPECT_NEAR(recorder->events[1].second.x, content(moved).x, 1e-6);
    EXPECT_NEAR(recorder->events[1].second.y, content(moved).y, 1e-6);

    // A cancelled press ends too; a press too short reports nothing.
    recorder->events.clear();
    touches.touchDown(1, start);
    advance(0.3);
    touches.cancel(1);
    advance(0.1);
    touches.touchDown(1, start);
    // Half of the 0.2 second minimum, so this second press must not be recognized.
    advance(0.1);
    touches.touchUp(1);
    // Waiting past the minimum after the finger is lifted would bring out a late detection. The
    // two events counted next both come from the cancelled press.
    advance(0.3);
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(recorder->events[0].first, "detected");
    EXPECT_EQ(recorder->events[1].first, "ended");
}

TEST_F(QVInteractionTest, LongPressReportsNothingUnlessExactlyOneTouchIsSeen) {
    auto press = QVLongPressGestureBehavior::make(canvas);
    auto recorder = std::make_shared<LongPressRecorder>();
    press->setDelegate(recorder);
    // The recognizer at rest tracks no touch: whatever its state says, nothing is reported.
    press->didLongPress(*press->longPressRecognizer());
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(QVInteractionTest, LongPressRecognizesWithAPanOnlyWhenAsked) {
    auto press = QVLongPressGestureBehavior::make(canvas);
    // References are enough here, as press and the canvas keep their recognizers alive to the end
    // of the test.
    auto& own = *press->longPressRecognizer();
    auto& pan = *canvas->panGestureRecognizer();
    auto otherPress = pf::LongPressGestureRecognizer::make();
    auto tap = pf::TapGestureRecognizer::make();
    EXPECT_FALSE(press->gestureRecognizerShouldRecognizeSimultaneously(own, pan));
    press->setShouldRecognizeSimultaneouslyWithPanGestureRecognizer(true);
    EXPECT_TRUE(press->gestureRecognizerShouldRecognizeSimultaneously(own, pan));
    // The permission must not depend on which of the two recognizers is passed first.
    EXPECT_TRUE(press->gestureRecognizerShouldRecognizeSimultaneously(pan, own));
    // This goes through the static check on the recognizers, so it fails if the behaviour answers
    // correctly but is not installed as the delegate.
    EXPECT_TRUE(pf::GestureRecognizer::canRecognizeSimultaneously(own, pan)) << "the recognizer asks its delegate";
    EXPECT_FALSE(press->gestureRecognizerShouldRecognizeSimultaneously(own, *tap));
    // Sharing with the pan is switched on at this point, yet a long-press recognizer that press
    // does not own is still refused.
    EXPECT_FALSE(press->gestureRecognizerShouldRecognizeSimultaneously(*otherPress, pan))
        << "only this behaviour's own recognizer";
}

TEST_F(QVInteractionTest, ContentAndViewCoordinatesConvertBothWaysThroughZoomAndPan) {
    // 750 × 1334 pixels fit the 375 × 667-point canvas one to one at a screen scale of 2.
    setUpCanvas({750, 1334});
    ASSERT_DOUBLE_EQ(canvas->contentScaleFactor(), 2);
    // Comparing two converted points cancels any offset of the content within the view: 100
    // content pixels apart at 2 pixels a point makes 50 points.
    const pf::Point a = convertPointFromContentToView(*canvas, {100, 200});
    const pf::Point b = convertPointFromContentToView(*canvas, {200, 200});
    EXPECT_NEAR(b.x - a.x, 50, 1e-9) << "100 content pixels are 50 points";
    // Normalized coordinates run from 0 to 1 over the content, so the unit rectangle becomes the
    // full 750 by 1334 pixels.
    const pf::Rect whole = convertRectFromNormalizedContentToContent(*canvas, pf::Rect::make(0, 0, 1, 1));
    EXPECT_EQ(whole, pf::Rect::make(0, 0, 750, 1334));
    const pf::Rect wholeInView = convertRectFromNormalizedContentToView(*canvas, pf::Rect::make(0, 0, 1, 1));
    EXPECT_NEAR(wholeInView.size.width, 375, 1e-9);
    EXPECT_NEAR(wholeInView.size.height, 667, 1e-9);

    // Zoomed and panned, the visible rectangle gives an independent route to the view position.
    setUpCanvas({400, 300});
    // The false asks for no animation, so one frame is enough before the geometry is read.
    canvas->navigationView()->zoomToRect(cv::Rect2d(50, 40, 100, 80), false);
    advance(1.0 / 60);
    // Read back instead of assumed: the requested 100 by 80 area has another shape than the 375 by
    // 667 canvas, so what is visible need not equal it.
    const cv::Rect2d visible = canvas->visibleContentRect();
    // Framebuffer width over visible width gives screen pixels per content pixel, and the scale
    // factor turns these into points. For example, 750 framebuffer pixels showing 100 content
    // pixels at scale 2 give 3.75 points per content pixel.
    const double pointsPerPixel = canvas->framebufferSize().width / visible.width / canvas->contentScaleFactor();
    // Covers the first and last pixel positions of the 400 by 300 content and a fractional one.
    // The same linear formula must hold for them, whether or not they lie in the visible
    // rectangle.
    for (const pf::Point p : {pf::Point{0, 0}, pf::Point{60, 50}, pf::Point{123.25, 77.5}, pf::Point{399, 299}}) {
        const pf::Point inView = convertPointFromContentToView(*canvas, p);
        EXPECT_NEAR(inView.x, (p.x - visible.x) * pointsPerPixel, 1e-9);
        EXPECT_NEAR(inView.y, (p.y - visible.y) * pointsPerPixel, 1e-9);
        const pf::Point back = convertPointFromViewToContent(*canvas, inView);
        EXPECT_NEAR(back.x, p.x, 1e-9);
        EXPECT_NEAR(back.y, p.y, 1e-9);
    }
    const pf::Rect rect = pf::Rect::make(60, 50, 30, 20);
    const pf::Rect rectInView = convertRectFromContentToView(*canvas, rect);
    EXPECT_NEAR(rectInView.size.width, 30 * pointsPerPixel, 1e-9);
    const pf::Rect rectBack = convertRectFromViewToContent(*canvas, rectInView);
    EXPECT_NEAR(rectBack.origin.x, 60, 1e-9);
    EXPECT_NEAR(rectBack.size.height, 20, 1e-9);

    // No side is parallel to an axis, so converting just a bounding rectangle would give wrong
    // corners.
    const MVQuad quad({pf::Point{60, 50}, pf::Point{90, 52}, pf::Point{88, 70}, pf::Point{58, 69}});
    auto quadInView = convertQuadFromContentToView(*canvas, quad);
    // The conversion may yield no quad, so the result is tested before it is dereferenced.
    ASSERT_TRUE(quadInView);
    for (std::size_t i = 0; i < 4; ++i) {
        const pf::Point expected = convertPointFromContentToView(*canvas, quad.corners()[i]);
        EXPECT_NEAR(quadInView->corners()[i].x, expected.x, 1e-9);
        EXPECT_NEAR(quadInView->corners()[i].y, expected.y, 1e-9);
    }
    auto quadBack = convertQuadFromViewToContent(*canvas, *quadInView);
    // Corner 2 started as (88, 70); it must come back at the same index, so the round trip keeps
    // the corner order too.
    EXPECT_NEAR(quadBack->corners()[2].x, 88, 1e-9);
    EXPECT_NEAR(quadBack->corners()[2].y, 70, 1e-9);
}

TEST_F(QVInteractionTest, ValueAdjustOwnsTheCanvasWithItsPanAndKeepsTwoFingerNavigation) {
    // Comes before the recognizer, switch and behaviour are made, since these attach to whichever
    // canvas is current.
    setUpCanvas(cv::Size(64, 48));
    auto screen = FakeProvider::make("screen", log, withRecognizer(0));
    auto behavior = QVInteractionBehavior::make(canvas, screen);
    auto adjust = QVValueAdjustBehavior::make(canvas);
    auto interaction = adjust->interaction();
    // Unlike the tap behaviour, this one returns the same object on repeated calls, which lets the
    // active interaction be compared by pointer below.
    EXPECT_EQ(adjust->interaction(), interaction) << "made once";
    EXPECT_EQ(interaction->navigationMode(), 3u);
    ASSERT_EQ(interaction->gestureRecognizers().size(), 1u);
    EXPECT_EQ(interaction->gestureRecognizers()[0], adjust->panGestureRecognizer());
    // The pan is off from the start and must be turned on by activation, then off again when the
    // screen takes over.
    EXPECT_FALSE(adjust->panGestureRecognizer()->isEnabled());

    behavior->setActiveBehavior(adjust);
    EXPECT_TRUE(adjust->panGestureRecognizer()->isEnabled());
    EXPECT_EQ(canvas->navigationMode(), 3u);
    EXPECT_EQ(behavior->activeInteraction(), interaction);
    behavior->setActiveBehavior(nullptr);
    EXPECT_FALSE(adjust->panGestureRecognizer()->isEnabled());
    // The screen's own mode 0 is back, so the behaviour's mode 3 does not outlast its activation.
    EXPECT_EQ(canvas->navigationMode(), 0u);
}

}  // namespace interaction_behavior_tests
}  // namespace
