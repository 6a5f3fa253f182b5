/*
 * Drives a navigation view in a window with synthesized touches and checks the zoom, offsets,
 * insets, states and gesture recognizers that result. The fixture supplies a 375 × 667 view, a
 * delegate that records its calls, and helpers that turn double taps, pinches and drags into
 * touches spread over time. Results are read mainly from the inner scroll view and compared with
 * the zoom and visible rectangle the navigation view reports itself, since the two must agree.
 * Motion goes on after the touches end, so a test advances the time past it before checking a
 * final value, or stops partway to look at the motion itself.
 */
#include "MVEngine/view/MVViewNavigationView.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "MVEngine/view/MVAnimation.h"
#include "MVKit/MVException.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::Point;
using pf::Rect;

// Gesture callbacks go into one list as names, so a test can count one kind without regard to the
// others.
struct Recorder : MVViewNavigationViewDelegate {
    void didNavigateToRect(const Rect& rect) override { rects.push_back(rect); }
    void userPanned() override { events.push_back("panned"); }
    void userPinched() override { events.push_back("pinched"); }
    void userDoubleTapped() override { events.push_back("doubleTapped"); }
    void navigationGestureRecognizersDidChange(const MVGestureRecognizerSet& from,
                                               const MVGestureRecognizerSet& to) override {
        changes.emplace_back(from, to);
    }
    int count(const std::string& event) const { return int(std::count(events.begin(), events.end(), event)); }

    std::vector<Rect> rects;
    std::vector<std::string> events;
    // Each pair holds the recognizers before and after one change, in the order reported.
    std::vector<std::pair<MVGestureRecognizerSet, MVGestureRecognizerSet>> changes;
};

// A navigation view over the whole window, for a 4000 × 3000 photo.
class MVViewNavigationViewTest : public qvtest::UITest {
protected:
    // The expected numbers in the tests assume a scale of 2, where 4000 × 3000 pixels are 2000 ×
    // 1500 points, so another scale stops the test here. Three levels with a factor of 3 give
    // zooms of 1, 3 and 9 times the fit.
    void SetUp() override {
        MVAnimation::reset();
        ASSERT_EQ(window->screen()->scale(), 2);
        window->makeKeyAndVisible();
        window->addSubview(navigation);
        navigation->setDelegate(recorder);
        navigation->setDoubleTapLevels(3);
        navigation->setDoubleTapZoomFactor(3);
    }
    // Animations are reset here as well as in the set-up, so none carries over from one test to
    // the next.
    void TearDown() override {
        navigation->removeFromSuperview();
        qvtest::UITest::TearDown();
        MVAnimation::reset();
    }
    double zoom() const { return navigation->scrollView()->zoomScale(); }
    // Reads the scroll view's minimum, which is the fit only while no minimum zoom factor lowers
    // it.
    double fit() const { return navigation->scrollView()->minimumZoomScale(); }
    // The taps are 0.1 s apart to count as one double tap. The last step outlasts the zoom
    // animation, so callers can check the final zoom at once.
    void doubleTap(Point at) {
        touches.tap(at);
        advance(0.1);
        touches.tap(at);
        advance(pf::ScrollView::AnimationDuration + 0.1);
    }
    // Two fingers spreading about a point over some frames, then lifted.
    void pinch(Point center, double from, double to, int frames = 20) {
        // The fingers sit half the spread to either side of the centre, so their midpoint stays
        // put and only the zoom should change. From 100 to 200 over 20 frames the spread grows by
        // 5 points a frame, and the last frame lands exactly on the end value.
        touches.touchesDown({{1, {center.x - from / 2, center.y}}, {2, {center.x + from / 2, center.y}}});
        for (int i = 1; i <= frames; ++i) {
            advance(1.0 / 60);
            const double spread = from + (to - from) * i / frames;
            touches.touchesMove({{1, {center.x - spread / 2, center.y}}, {2, {center.x + spread / 2, center.y}}});
        }
        touches.touchesUp({1, 2});
    }
    // Moves fingers 30 points apart by the same distance in equal steps. They lift without a pause
    // after the last move, so a quick drag ends in a fling; fewer frames make it faster.
    void drag(int fingers, Point from, Point by, int frames = 20) {
        std::vector<std::pair<int, Point>> down;
        for (int f = 0; f < fingers; ++f) down.push_back({f + 1, {from.x + 30 * f, from.y}});
        touches.touchesDown(down);
        for (int i = 1; i <= frames; ++i) {
            advance(1.0 / 60);
            std::vector<std::pair<int, Point>> moved;
            for (int f = 0; f < fingers; ++f)
                moved.push_back({f + 1, {from.x + 30 * f + by.x * i / frames, from.y + by.y * i / frames}});
            touches.touchesMove(moved);
        }
        std::vector<int> up;
        for (int f = 0; f < fingers; ++f) up.push_back(f + 1);
        touches.touchesUp(up);
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<MVViewNavigationView> navigation =
        MVViewNavigationView::make(Rect::make(0, 0, 375, 667), {4000, 3000});
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    // Must stay below the window: members are initialised in the order of their declaration, and
    // this one takes the window.
    pf::TouchSynthesizer touches{window};
};

TEST_F(MVViewNavigationViewTest, FitsTheContentAndCentresIt) {
    // 2000 × 1500 content points; the fit is min(667 / 1500, 375 / 2000).
    EXPECT_DOUBLE_EQ(fit(), 0.1875);
    EXPECT_DOUBLE_EQ(zoom(), 0.1875);
    // The fitted content is 1500 × 0.1875 = 281.25 points high, which leaves 192.875 points above
    // and below. The width fills the view, so the left inset is 0.
    EXPECT_DOUBLE_EQ(navigation->scrollView()->contentInset().top, (667 - 281.25) / 2);
    EXPECT_DOUBLE_EQ(navigation->scrollView()->contentInset().left, 0);
    // The whole view in content points.
    const Rect visible = navigation->visibleContentRect();
    EXPECT_NEAR(visible.origin.x, 0, 1e-9);
    // Negative because the view begins above the content: the 192.875 points of empty space are
    // divided by the zoom to give content points.
    EXPECT_NEAR(visible.origin.y, -192.875 / 0.1875, 1e-9);
    EXPECT_NEAR(visible.width(), 2000, 1e-9);
    EXPECT_NEAR(visible.height(), 667 / 0.1875, 1e-9);
    EXPECT_NEAR(navigation->zoomScale(), 0.1875, 1e-12);
    EXPECT_EQ(navigation->viewForContentCoordinates()->bounds().size, (pf::Size{2000, 1500}));
}

TEST_F(MVViewNavigationViewTest, DoubleTapsCycleThroughTheLevelsAndReturnToTheFitFromElsewhere) {
    const Point center{187.5, 333.5};
    doubleTap(center);
    EXPECT_NEAR(zoom(), 3 * fit(), 1e-6);
    doubleTap(center);
    EXPECT_NEAR(zoom(), 9 * fit(), 1e-6);
    doubleTap(center);
    EXPECT_NEAR(zoom(), fit(), 1e-9);
    EXPECT_EQ(recorder->count("doubleTapped"), 3);
    EXPECT_NEAR(navigation->zoomScale(), fit(), 1e-9) << "the visible rectangle followed";

    // Pinched to twice the fit: the next double tap goes back to the fit.
    pinch(center, 100, 200);
    // Lets any motion left from the pinch end before the zoom is compared.
    advance(1);
    EXPECT_NEAR(zoom(), 2 * fit(), 0.02);
    EXPECT_EQ(recorder->count("pinched"), 1);
    doubleTap(center);
    EXPECT_NEAR(zoom(), fit(), 1e-9);

    navigation->setDoubleTapLevels(0);
    EXPECT_EQ(navigation->nextDoubleTapLevel(), 0u);
}

// A maximum of 0.1 lies below the fit of 0.1875, so the scroll view's maximum is raised to the
// fit. Minimum and maximum are then equal, no zoom range is left, and the pinch recognizer goes.
TEST_F(MVViewNavigationViewTest, AMaximumBelowTheFitPinsTheZoomAndDropsThePinch) {
    ASSERT_TRUE(navigation->pinchGestureRecognizer());
    navigation->setMaxZoomScale(0.1);
    EXPECT_DOUBLE_EQ(navigation->scrollView()->maximumZoomScale(), fit());
    EXPECT_FALSE(navigation->pinchGestureRecognizer());
    ASSERT_EQ(recorder->changes.size(), 1u);
    EXPECT_EQ(recorder->changes[0].first.size(), 3u);
    EXPECT_EQ(recorder->changes[0].second.size(), 2u);
    navigation->setMaxZoomScale(-1);
    EXPECT_EQ(navigation->maxZoomScale(), 0);
    navigation->setMaxZoomScale(16);
    EXPECT_TRUE(navigation->pinchGestureRecognizer());
    // The steps to 0 and then to 16 add a single change between them, the return of the pinch.
    EXPECT_EQ(recorder->changes.size(), 2u);
}

TEST_F(MVViewNavigationViewTest, InTheBounceModeAPinchAnimatesBackToTheFit) {
    const Point center{187.5, 333.5};
    navigation->setMode(MVViewNavigationModeNoDoubleTap);
    pinch(center, 100, 250);
    advance(1);
    EXPECT_GT(zoom(), 2 * fit()) << "mode 1 keeps the zoom";
    navigation->setMode(MVViewNavigationModeBounceToFit);
    advance(1);
    EXPECT_NEAR(zoom(), fit(), 1e-9) << "setting the mode bounces";
    pinch(center, 100, 250);
    advance(pf::ScrollView::AnimationDuration / 2);
    // The presentation layer holds the transform as shown at this moment of the animation, which
    // tells an animated return from a jump. The pinch ended near 2.5 times the fit, so halfway
    // back more than 1.2 times should remain.
    const double midway = navigation->viewForContentCoordinates()->layer()->presentationLayer()->transform().a;
    EXPECT_GT(midway, 1.2 * fit()) << "animated back";
    advance(1);
    EXPECT_NEAR(zoom(), fit(), 1e-9);
    EXPECT_NEAR(navigation->zoomScale(), fit(), 1e-9);
}

TEST_F(MVViewNavigationViewTest, ModesChooseTheGestures) {
    const Point center{187.5, 333.5};
    // At three times the fit the content is 1125 × 843.75 points, larger than the view, so a drag
    // has room to pan. At the fit a still offset would prove nothing.
    navigation->scrollView()->setZoomScale(3 * fit());
    const Point start = navigation->scrollView()->contentOffset();
    navigation->setMode(MVViewNavigationModeTwoFingers);
    drag(1, center, {0, -100});
    advance(1);
    EXPECT_EQ(navigation->scrollView()->contentOffset(), start) << "one finger does not pan";
    drag(2, center, {0, -100});
    // The wait lets the fling after the drag run out, as the offset read below must not move by
    // itself.
    advance(2);
    EXPECT_GT(navigation->scrollView()->contentOffset().y, start.y + 50);
    EXPECT_GE(recorder->count("panned"), 1);

    navigation->setMode(MVViewNavigationModeNone);
    const Point offset = navigation->scrollView()->contentOffset();
    const double before = zoom();
    drag(2, center, {0, 100});
    pinch(center, 100, 200);
    doubleTap(center);
    advance(1);
    EXPECT_EQ(navigation->scrollView()->contentOffset(), offset);
    EXPECT_EQ(zoom(), before);
    EXPECT_FALSE(navigation->scrollView()->delaysContentTouches());
    EXPECT_FALSE(navigation->scrollView()->canCancelContentTouches());
    navigation->setMode(MVViewNavigationModeFull);
    EXPECT_TRUE(navigation->doubleTapGestureRecognizer()->isEnabled());
    EXPECT_EQ(navigation->panGestureRecognizer()->minimumNumberOfTouches(), 1u);
}

TEST_F(MVViewNavigationViewTest, ANewContentSizeReturnsToTheFitAndAnEqualOneChangesNothing) {
    navigation->scrollView()->setZoomScale(5 * fit());
    const auto before = navigation->state();
    // The same size must not reset the zoom, which stands at five times the fit.
    navigation->setContentSize({4000, 3000});
    EXPECT_EQ(navigation->state(), before);
    // Now 500 × 1000 points: the height limits the fit to 0.667, the content is 333.5 points wide,
    // and 20.75 points remain on either side.
    navigation->setContentSize({1000, 2000});
    EXPECT_DOUBLE_EQ(fit(), std::min(667.0 / 1000, 375.0 / 500));
    EXPECT_DOUBLE_EQ(zoom(), fit());
    EXPECT_DOUBLE_EQ(navigation->scrollView()->contentInset().left, (375 - 500 * fit()) / 2);
}

TEST_F(MVViewNavigationViewTest, StatesTravelBetweenViewsAndResumeTheirAnimation) {
    navigation->scrollView()->setZoomScale(4 * fit());
    navigation->zoomToRect({1000, 1000, 400, 300}, false);
    const MVViewNavigationState state = navigation->state();
    EXPECT_FALSE(state.animationActive);
    auto other = MVViewNavigationView::make(Rect::make(0, 0, 375, 667), {4000, 3000}, state);
    EXPECT_EQ(other->state(), state) << "equal fields from another view";
    EXPECT_EQ(other->visibleContentRect(), navigation->visibleContentRect());
    EXPECT_NE(state.description().find("zoomScale: "), std::string::npos);

    // A fling: a state taken while it decelerates carries the animation along.
    drag(1, {187, 500}, {0, -300}, 6);
    // 300 points in 6 frames is 50 points a frame, or 3000 a second, fast enough to keep the
    // scroll view moving after the lift.
    ASSERT_TRUE(navigation->scrollView()->isDecelerating());
    const MVViewNavigationState moving = navigation->state();
    EXPECT_TRUE(moving.animationActive);
    auto follower = MVViewNavigationView::make(Rect::make(0, 0, 375, 667), {4000, 3000});
    follower->navigateToState(moving);
    ASSERT_TRUE(follower->animation());
    EXPECT_TRUE(follower->animation()->isAnimating());
    // The follower takes over a running animation but has no fling of its own, so the animation
    // ends within two frames.
    advance(1.0 / 60);
    advance(1.0 / 60);
    EXPECT_FALSE(follower->animation()->isAnimating()) << "nothing moves in the follower";
    // The long step outlasts the fling. Short frames follow because an animation may need a few
    // frames without motion before it ends, as the follower's did.
    advance(30);
    for (int frame = 0; frame < 3; ++frame) advance(1.0 / 60);
    EXPECT_FALSE(navigation->scrollView()->isDecelerating());
    EXPECT_FALSE(navigation->animation()->isAnimating()) << "the animation ends once the motion stops";
    // Checks that the reported rectangle kept up to the end of the fling, by converting the view's
    // bounds through the view hierarchy instead.
    EXPECT_NEAR(
        navigation->visibleContentRect().origin.y,
        navigation->viewForContentCoordinates()->convertRectFromView(navigation->bounds(), navigation.get()).origin.y,
        1e-9);
}

TEST_F(MVViewNavigationViewTest, WithInsetsTheContentFitsInsideThemAndTheVisibleRectangleIsTheWholeView) {
    navigation->setContentInset({100, 10, 67, 15});
    // Fitted into 350 × 500 points.
    EXPECT_DOUBLE_EQ(fit(), std::min(500.0 / 1500, 350.0 / 2000));
    // The insets run top, left, bottom, right: 375 − 10 − 15 = 350 wide and 667 − 100 − 67 = 500
    // high.
    EXPECT_EQ(navigation->scrollView()->frame(), Rect::make(10, 100, 350, 500));
    const Rect visible = navigation->visibleContentRect();
    EXPECT_NEAR(visible.width(), 375 / fit(), 1e-9);
    EXPECT_NEAR(visible.height(), 667 / fit(), 1e-9);
    EXPECT_NEAR(navigation->zoomScale(), zoom(), 1e-12) << "the zoom of the rectangle is the scroll view's";
    // The content's left edge shows at the inset's edge.
    EXPECT_NEAR(visible.origin.x, -10 / fit(), 1e-9);
}

TEST_F(MVViewNavigationViewTest, NonFiniteInsetsAreRefusedAndChangeNothing) {
    // Valid insets come first, so that a refused call which still reset or partly applied its
    // values would show in the checks below.
    navigation->setContentInset({100, 10, 67, 15});
    const double kept = fit();
    const Rect frame = navigation->scrollView()->frame();
    const double infinity = std::numeric_limits<double>::infinity();
    for (double bad : {infinity, -infinity, std::nan("")}) {
        // Puts the bad value on one edge at a time, so a check that skips an edge is caught.
        const pf::EdgeInsets cases[] = {{bad, 0, 0, 0}, {0, bad, 0, 0}, {0, 0, bad, 0}, {0, 0, 0, bad}};
        for (const pf::EdgeInsets& inset : cases) {
            EXPECT_THROW(navigation->setContentInset(inset), MVInvalidArgumentException) << bad;
        }
    }
    EXPECT_EQ(navigation->contentInset(), (pf::EdgeInsets{100, 10, 67, 15}));
    EXPECT_EQ(navigation->scrollView()->frame(), frame);
    EXPECT_DOUBLE_EQ(fit(), kept);
    EXPECT_TRUE(std::isfinite(navigation->zoomScale()));
    EXPECT_NEAR(navigation->zoomScale(), zoom(), 1e-12);
}

TEST_F(MVViewNavigationViewTest, NegativeSettingsAreClampedAndAMinimumFactorKeepsTheFit) {
    navigation->setMinZoomScaleFactor(-2);
    EXPECT_EQ(navigation->minZoomScaleFactor(), 0);
    navigation->setDoubleTapZoomFactor(-1);
    EXPECT_EQ(navigation->doubleTapZoomFactor(), 0);
    navigation->setMinZoomScaleFactor(0.5);
    // The factor scales the minimum to 0.09375. The view was at its minimum, so the zoom follows
    // it down instead of staying at 0.1875.
    EXPECT_DOUBLE_EQ(fit(), 0.1875 * 0.5);
    EXPECT_DOUBLE_EQ(zoom(), fit()) << "kept at the fit";
}

}  // namespace
