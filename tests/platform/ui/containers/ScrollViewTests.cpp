#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/widgets/Button.h"
#include "platform/ui/containers/ScrollView.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
// Its own namespace: the helpers below have common names, and builds may merge sources.
namespace scroll_view {

using pf::Point;
using pf::Rect;
using pf::ScrollView;
using pf::Size;
using pf::TouchPhase;

// Writes down the callbacks in order; gives the view for zooming and may move the rest point.
class Recorder : public pf::ScrollViewDelegate {
public:
    std::vector<std::string> events;
    std::shared_ptr<pf::View> zoomView;
    Point velocity, target;
    std::function<Point(Point)> retarget;
    double endScale = 0;

    void note(const std::string& e) {
        if (events.empty() || events.back() != e || e != "scroll") events.push_back(e);
    }
    int count(const std::string& e) const { return int(std::count(events.begin(), events.end(), e)); }
    void scrollViewDidScroll(ScrollView&) override { note("scroll"); }
    void scrollViewWillBeginDragging(ScrollView&) override { note("beginDrag"); }
    void scrollViewWillEndDragging(ScrollView&, Point v, Point& t) override {
        note("willEndDrag");
        velocity = v;
        target = t;
        if (retarget) t = retarget(t);
    }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        note(decelerate ? "endDrag+decelerate" : "endDrag");
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { note("beginDecelerate"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { note("endDecelerate"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { note("endAnimation"); }
    std::shared_ptr<pf::View> viewForZoomingInScrollView(ScrollView&) override { return zoomView; }
    void scrollViewWillBeginZooming(ScrollView&, pf::View*) override { note("beginZoom"); }
    void scrollViewDidZoom(ScrollView&) override { note("zoom"); }
    void scrollViewDidEndZooming(ScrollView&, pf::View* view, double scale) override {
        EXPECT_EQ(view, zoomView.get());
        endScale = scale;
        note("endZoom");
    }
};

class Pad : public pf::View {
public:
    using View::View;
    std::vector<TouchPhase> phases;
    void touchesBegan(const pf::TouchList&, pf::Event*) override { phases.push_back(TouchPhase::Began); }
    void touchesMoved(const pf::TouchList&, pf::Event*) override { phases.push_back(TouchPhase::Moved); }
    void touchesEnded(const pf::TouchList&, pf::Event*) override { phases.push_back(TouchPhase::Ended); }
    void touchesCancelled(const pf::TouchList&, pf::Event*) override { phases.push_back(TouchPhase::Cancelled); }
};

// The offset after t seconds of free deceleration at `rate` per millisecond: the velocity falls
// as rate^(1000 t), so the distance is the integral v0 (1 - rate^(1000 t)) / (1000 ln(1/rate)).
double decelerated(double start, double velocity, double rate, double t) {
    return start + velocity * (1 - std::pow(rate, 1000 * t)) / (1000 * std::log(1 / rate));
}

class ScrollViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        window->addSubview(scroll);
        scroll->setDelegate(recorder);
        scroll->setContentSize({375, 2000});
    }
    // A finger moving at a steady speed, one step a frame; the clock runs on with it.
    void drag(int finger, Point from, Point to, int frames) {
        for (int i = 1; i <= frames; ++i) {
            advance(1.0 / 60);
            touches.touchMove(finger, from + (to - from) * (double(i) / frames));
        }
    }
    // Puts a finger down and flicks it by `by` over `frames` frames, lifting it at once.
    void flick(Point from, Point by, int frames) {
        touches.touchDown(1, from);
        drag(1, from, from + by, frames);
        touches.touchUp(1);
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<ScrollView> scroll = ScrollView::make(Rect::make(0, 0, 375, 667));
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    pf::TouchSynthesizer touches{window};
};

TEST_F(ScrollViewTest, TheOffsetRangeFollowsContentSizeAndInsets) {
    scroll->setContentSize({1000, 2000});
    scroll->setContentInset({10, 20, 30, 40});
    EXPECT_EQ(scroll->minimumContentOffset(), (Point{-20, -10}));
    EXPECT_EQ(scroll->maximumContentOffset(), (Point{1000 + 40 - 375, 2000 + 30 - 667}));
    // Content smaller than the bounds rests at its top-left inset; at rest, new insets bring the
    // offset into the new range, so content centred by its insets stays centred.
    scroll->setContentSize({100, 100});
    EXPECT_EQ(scroll->maximumContentOffset(), scroll->minimumContentOffset());
    scroll->setContentInset({283.5, 137.5, 283.5, 137.5});
    EXPECT_EQ(scroll->contentOffset(), (Point{-137.5, -283.5}));
    EXPECT_EQ(recorder->count("scroll"), 1);
    EXPECT_THROW(scroll->setDecelerationRate(1), std::invalid_argument);
}

// At rest the offset never shows past the content's end: content that shrinks, bounds that grow,
// both bring it back; a finger that drags keeps it, and the spring brings it back on release.
TEST_F(ScrollViewTest, AtRestTheOffsetStaysWithinItsContent) {
    scroll->setContentOffset({0, 2000 - 667});
    scroll->setContentSize({375, 1000});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 1000 - 667})) << "the content shrank under the offset";
    scroll->setContentSize({375, 300});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0})) << "content that fits rests at its start";

    scroll->setContentSize({375, 2000});
    scroll->setContentOffset({0, 1000});
    scroll->setFrame(Rect::make(0, 0, 375, 1200));
    scroll->layoutIfNeeded();
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 800})) << "the bounds grew past the content's end";

    // Shrunk inside an animation, the offset goes back in it.
    pf::View::animateWithDuration(0.4, [&] { scroll->setContentSize({375, 1500}); });
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 300}));
    advance(0.2);
    const double shown = scroll->layer()->presentationLayer()->bounds().origin.y;
    EXPECT_GT(shown, 300);
    EXPECT_LT(shown, 800);
    advance(0.3);
    EXPECT_EQ(scroll->layer()->presentationLayer()->bounds().origin.y, 300);

    // A drag under way keeps its offset; released, the content springs back within its new end.
    scroll->setFrame(Rect::make(0, 0, 375, 667));
    scroll->setContentSize({375, 2000});
    scroll->setContentOffset({0, 1000});
    touches.touchDown(1, {200, 500});
    drag(1, {200, 500}, {200, 400}, 10);
    ASSERT_TRUE(scroll->isDragging());
    const Point dragged = scroll->contentOffset();
    scroll->setContentSize({375, 900});
    EXPECT_EQ(scroll->contentOffset(), dragged);
    advance(0.2);
    touches.touchUp(1);
    advance(2);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 900 - 667}));
}

TEST_F(ScrollViewTest, DraggingMovesTheContentResistsBeyondTheEdgeAndSpringsBack) {
    touches.touchDown(1, {200, 400});
    drag(1, {200, 400}, {200, 100}, 30);
    // The drag begins once the finger has left the hysteresis (two frames of 10 points), and
    // the content follows the finger from there; it cannot move sideways.
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 280}));
    drag(1, {200, 100}, {200, 500}, 40);
    const double beyond = scroll->contentOffset().y;
    EXPECT_LT(beyond, 0);
    EXPECT_GT(beyond, -120 * 0.75) << "the last 120 points of the finger pull the content less far";
    advance(0.2);
    touches.touchUp(1);
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_TRUE(scroll->isDecelerating());
    EXPECT_EQ(recorder->velocity, (Point{0, 0})) << "the finger rested before lifting";

    // Back to the edge, approaching it without overshooting (the spring is critically damped).
    double last = beyond;
    for (int frame = 0; frame < 120 && scroll->isDecelerating(); ++frame) {
        advance(1.0 / 60);
        const double y = scroll->contentOffset().y;
        EXPECT_GE(y, last);
        EXPECT_LE(y, 0);
        last = y;
    }
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"beginDrag", "scroll", "willEndDrag", "endDrag+decelerate",
                                                          "beginDecelerate", "scroll", "endDecelerate"}));
}

// A strip that scrolls sideways inside the vertical scroller: a vertical drag on it moves the outer
// scroller, a sideways one the strip.
TEST_F(ScrollViewTest, ADragAlongAnAxisTheInnerScrollerCannotScrollMovesTheOuterOne) {
    auto strip = ScrollView::make(Rect::make(0, 100, 375, 120));
    strip->setContentSize({2000, 120});
    scroll->addSubview(strip);
    touches.touchDown(1, {200, 160});
    drag(1, {200, 160}, {205, 60}, 20);
    touches.touchUp(1);
    EXPECT_GT(scroll->contentOffset().y, 50) << "the outer scroller follows a vertical drag";
    EXPECT_EQ(strip->contentOffset(), (Point{0, 0}));
    advance(3);

    scroll->setContentOffset({0, 0});
    touches.touchDown(1, {300, 160});
    drag(1, {300, 160}, {150, 165}, 20);
    touches.touchUp(1);
    EXPECT_GT(strip->contentOffset().x, 100) << "the strip follows a sideways drag";
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    advance(3);
}

TEST_F(ScrollViewTest, DecelerationFollowsTheGeometricDecayOfItsRate) {
    for (const double rate : {ScrollView::DecelerationRateNormal, ScrollView::DecelerationRateFast}) {
        SCOPED_TRACE(rate);
        scroll->setContentSize({375, 100000});
        scroll->setDecelerationRate(rate);
        scroll->setContentOffset({0, 5000});
        recorder->events.clear();
        // Ten points a frame upwards: the content offset grows at 600 points a second.
        flick({200, 600}, {0, -300}, 30);
        ASSERT_TRUE(scroll->isDecelerating());
        EXPECT_NEAR(recorder->velocity.y, 600, 1e-6);
        const double start = scroll->contentOffset().y;
        const double rest = decelerated(start, 600, rate, INFINITY);
        EXPECT_NEAR(recorder->target.y, rest, 1e-9);
        double elapsed = 0;
        for (const double step : {0.05, 0.1, 0.25, 0.5, 1.0}) {
            advance(step);
            elapsed += step;
            // Once the rest of the way is below a twentieth of a point, it stops at the rest point.
            EXPECT_NEAR(scroll->contentOffset().y, decelerated(start, 600, rate, elapsed),
                        scroll->isDecelerating() ? 1e-6 : 0.05)
                << elapsed;
        }
        advance(30);
        EXPECT_FALSE(scroll->isDecelerating());
        EXPECT_NEAR(scroll->contentOffset().y, rest, 1e-9);
        EXPECT_EQ(recorder->count("endDecelerate"), 1);
    }
}

TEST_F(ScrollViewTest, AFlingIntoTheEdgeBouncesBackOrStopsThere) {
    for (const bool bounces : {true, false}) {
        SCOPED_TRACE(bounces ? "bouncing" : "stopping");
        scroll->setBounces(bounces);
        scroll->setContentOffset({0, 400});
        const double edge = 2000 - 667;
        // 1200 points a second from 980: it would come to rest near 1580.
        flick({200, 600}, {0, -600}, 30);
        EXPECT_NEAR(recorder->target.y, edge, 1e-9) << "the rest point lies at the edge";
        double furthest = 0;
        // Moving by itself until it rests, bounce included: a still screen waits for it.
        bool countedWhileMoving = true;
        for (int frame = 0; frame < 300 && scroll->isDecelerating(); ++frame) {
            countedWhileMoving = countedWhileMoving && ScrollView::movingCount() == 1;
            advance(1.0 / 60);
            furthest = std::max(furthest, scroll->contentOffset().y);
        }
        EXPECT_TRUE(countedWhileMoving);
        EXPECT_FALSE(scroll->isDecelerating());
        EXPECT_EQ(ScrollView::movingCount(), 0);
        EXPECT_EQ(scroll->contentOffset().y, edge);
        if (bounces) {
            EXPECT_GT(furthest, edge + 10);
            EXPECT_LT(furthest, edge + 200);
        } else {
            EXPECT_EQ(furthest, edge);
        }
    }

    // A delegate may move the rest point; the deceleration then comes to rest there exactly.
    recorder->retarget = [](Point t) { return Point{t.x, std::round(t.y / 100) * 100}; };
    scroll->setContentOffset({0, 200});
    flick({200, 600}, {0, -300}, 30);
    const double page = std::round(recorder->target.y / 100) * 100;
    EXPECT_GT(std::abs(recorder->target.y - page), 1);
    advance(30);
    EXPECT_NEAR(scroll->contentOffset().y, page, 1e-9);
}

TEST_F(ScrollViewTest, ATouchStopsTheDeceleration) {
    scroll->setContentOffset({0, 200});
    flick({200, 600}, {0, -300}, 30);
    advance(0.2);
    ASSERT_TRUE(scroll->isDecelerating());
    touches.touchDown(1, {200, 300});
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(ScrollView::movingCount(), 0);
    EXPECT_EQ(recorder->count("endDecelerate"), 1);
    const Point held = scroll->contentOffset();
    advance(1);
    EXPECT_EQ(scroll->contentOffset(), held);
    touches.touchUp(1);

    // One that goes while it moves is no longer counted.
    flick({200, 600}, {0, -300}, 30);
    advance(0.1);
    ASSERT_TRUE(scroll->isDecelerating());
    EXPECT_EQ(ScrollView::movingCount(), 1);
    scroll->removeFromSuperview();
    scroll.reset();
    EXPECT_EQ(ScrollView::movingCount(), 0);
}

class ZoomTest : public ScrollViewTest {
protected:
    void SetUp() override {
        ScrollViewTest::SetUp();
        scroll->addSubview(content);
        scroll->setContentSize({1000, 1000});
        scroll->setMinimumZoomScale(0.5);
        scroll->setMaximumZoomScale(2);
        recorder->zoomView = content;
    }
    // Where a point of the content shows in the window.
    Point shown(Point contentPoint) const { return content->convertPointToView(contentPoint, nullptr); }

    std::shared_ptr<pf::View> content = pf::View::make(Rect::make(0, 0, 1000, 1000));
};

TEST_F(ZoomTest, APinchZoomsAboutTheFingersAndSpringsBackWithinTheLimits) {
    ASSERT_NE(scroll->pinchGestureRecognizer(), nullptr);
    // The fingers spread from 100 to 400 points apart while drifting 30 points to the right:
    // the content under them stays under them, scaled, up to the maximum zoom and beyond it with
    // resistance.
    touches.touchesDown({{1, {100, 300}}, {2, {200, 300}}});
    // The point under the fingers when the pinch began, in the first frame.
    const Point anchor{151, 300};
    double spreadAtMaximum = 0;
    for (int i = 1; i <= 30; ++i) {
        advance(1.0 / 60);
        const double spread = 100 + 10.0 * i, drift = i;
        touches.touchesMove({{1, {150 + drift - spread / 2, 300}}, {2, {150 + drift + spread / 2, 300}}});
        if (!scroll->isZooming()) continue;
        const Point centroid{150 + drift, 300};
        EXPECT_NEAR(shown(anchor).x, centroid.x, 1e-9) << i;
        EXPECT_NEAR(shown(anchor).y, centroid.y, 1e-9) << i;
        if (spread == 200) {
            EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
            spreadAtMaximum = spread;
        }
    }
    EXPECT_EQ(spreadAtMaximum, 200);
    EXPECT_TRUE(scroll->isDragging()) << "the pan follows the pair too";
    const double stretched = scroll->zoomScale();
    EXPECT_GT(stretched, 2);
    EXPECT_LT(stretched, 4);
    touches.touchesUp({1, 2});

    // Released beyond the maximum: back to it over the animation, about the same point.
    EXPECT_TRUE(scroll->isZoomBouncing());
    EXPECT_EQ(scroll->zoomScale(), 2);
    EXPECT_EQ(recorder->count("endZoom"), 0);
    advance(ScrollView::AnimationDuration / 2);
    const double midway = content->layer()->presentationLayer()->transform().a;
    EXPECT_GT(midway, 2);
    EXPECT_LT(midway, stretched);
    advance(ScrollView::AnimationDuration);
    EXPECT_FALSE(scroll->isZoomBouncing());
    EXPECT_EQ(recorder->count("endZoom"), 1);
    EXPECT_EQ(recorder->endScale, 2);
    EXPECT_EQ(scroll->contentSize(), (Size{2000, 2000}));
    EXPECT_EQ(content->frame(), Rect::make(0, 0, 2000, 2000));
    EXPECT_NEAR(shown(anchor).x, 180, 1e-9);
    EXPECT_NEAR(shown(anchor).y, 300, 1e-9);
    EXPECT_EQ(recorder->events.front(), "beginZoom");

    // Pinched below the minimum, content smaller than the view goes back to its top-left.
    touches.touchesDown({{1, {100, 300}}, {2, {300, 300}}});
    for (int i = 1; i <= 18; ++i) {
        advance(1.0 / 60);
        touches.touchesMove({{1, {100 + 5.0 * i, 300}}, {2, {300 - 5.0 * i, 300}}});
    }
    EXPECT_LT(scroll->zoomScale(), 0.5);
    touches.touchesUp({1, 2});
    advance(1);
    EXPECT_EQ(scroll->zoomScale(), 0.5);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    EXPECT_EQ(recorder->count("endZoom"), 2);

    // Limits that leave nothing to pinch take the pinch away.
    scroll->setMaximumZoomScale(0.5);
    EXPECT_EQ(scroll->pinchGestureRecognizer(), nullptr);
}

TEST_F(ZoomTest, ZoomToRectShowsTheRectangleCentredWithinTheLimits) {
    scroll->zoomToRect(Rect::make(100, 100, 200, 200), false);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 375.0 / 200);
    EXPECT_EQ(scroll->contentOffset(), (Point{200 * 1.875 - 187.5, 200 * 1.875 - 333.5}));
    const Rect visible = scroll->convertRectToView(scroll->bounds(), content.get());
    EXPECT_NEAR(visible.midX(), 200, 1e-9);
    EXPECT_NEAR(visible.midY(), 200, 1e-9);
    EXPECT_EQ(recorder->count("beginZoom"), 0) << "only animated zooms begin and end";

    // The whole content asks for less than the minimum zoom; the offset keeps within its range.
    recorder->events.clear();
    scroll->zoomToRect(Rect::make(0, 0, 1000, 1000), true);
    EXPECT_EQ(scroll->zoomScale(), 0.5);
    EXPECT_EQ(scroll->contentOffset(), (Point{62.5, 0}));
    advance(ScrollView::AnimationDuration / 2);
    const double midway = content->layer()->presentationLayer()->transform().a;
    EXPECT_GT(midway, 0.5);
    EXPECT_LT(midway, 1.875);
    advance(ScrollView::AnimationDuration);
    EXPECT_EQ(recorder->events.front(), "beginZoom");
    EXPECT_EQ(recorder->events.back(), "endZoom");
    EXPECT_EQ(recorder->endScale, 0.5);

    // Zooming by scale keeps the middle of the view where it is, as far as the range allows.
    scroll->setContentOffset({10, 0});
    scroll->setZoomScale(4);
    EXPECT_EQ(scroll->zoomScale(), 2) << "clamped to the maximum";
    const Rect after = scroll->convertRectToView(scroll->bounds(), content.get());
    EXPECT_NEAR(after.midX(), (10 + 187.5) / 0.5, 1e-9);
    EXPECT_NEAR(after.midY(), 333.5 / 0.5, 1e-9);

    // A touch during an animated zoom stops it where it shows.
    recorder->events.clear();
    scroll->zoomToRect(Rect::make(0, 0, 1000, 1000), true);
    advance(ScrollView::AnimationDuration / 2);
    const double showing = content->layer()->presentationLayer()->transform().a;
    const Point showingOffset = scroll->layer()->presentationLayer()->bounds().origin;
    ASSERT_GT(showing, 0.6);
    ASSERT_LT(showing, 1.9);
    touches.touchDown(1, {300, 600});
    EXPECT_EQ(scroll->zoomScale(), showing);
    EXPECT_EQ(scroll->contentOffset(), showingOffset);
    EXPECT_FALSE(content->layer()->hasAnimations());
    EXPECT_EQ(content->layer()->presentationLayer()->transform().a, showing);
    touches.touchUp(1);
    advance(1);
    EXPECT_EQ(recorder->count("endZoom"), 1);
    EXPECT_EQ(scroll->zoomScale(), showing);
}

TEST_F(ZoomTest, ContentFittedAndCentredByInsetsShowsInTheMiddle) {
    // A photo of 2000 x 1500 points fitted into the view: 0.1875 wide, centred vertically by
    // insets of (667 - 281.25) / 2, as a canvas navigates.
    content->setBounds(Rect::make(0, 0, 2000, 1500));
    content->setCenter({1000, 750});
    scroll->setContentSize({2000, 1500});
    const double fit = std::min(667.0 / 1500, 375.0 / 2000);
    ASSERT_EQ(fit, 0.1875);
    scroll->setMinimumZoomScale(fit);
    scroll->setZoomScale(fit);
    EXPECT_EQ(scroll->contentSize(), (Size{375, 281.25}));
    const double margin = (667 - 281.25) / 2;
    EXPECT_EQ(margin, 192.875);
    scroll->setContentInset({margin, 0, margin, 0});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -margin}));
    const Rect visible = scroll->convertRectToView(scroll->bounds(), content.get());
    EXPECT_NEAR(visible.minX(), 0, 1e-9);
    EXPECT_NEAR(visible.width(), 2000, 1e-9);
    EXPECT_NEAR(visible.midY(), 750, 1e-9);
    EXPECT_EQ(shown({0, 0}), (Point{0, margin}));
}

TEST_F(ScrollViewTest, ContentTouchesAreDelayedAndADragCancelsThem) {
    auto pad = std::make_shared<Pad>(Rect::make(0, 0, 375, 2000));
    scroll->addSubview(pad);

    // A quick tap reaches the content whole when the finger lifts.
    touches.touchDown(1, {100, 100});
    advance(0.1);
    EXPECT_TRUE(pad->phases.empty());
    EXPECT_TRUE(scroll->isTracking());
    touches.touchUp(1);
    EXPECT_EQ(pad->phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended}));
    EXPECT_FALSE(scroll->isTracking());

    // A finger held still reaches it after the delay; a drag then takes it away.
    pad->phases.clear();
    advance(1);
    touches.touchDown(1, {100, 300});
    advance(ScrollView::ContentTouchDelay + 0.01);
    EXPECT_EQ(pad->phases, std::vector<TouchPhase>{TouchPhase::Began});
    drag(1, {100, 300}, {100, 200}, 5);
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_EQ(pad->phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Cancelled}));
    touches.touchUp(1);
    advance(3);

    // A quick drag never touches the content at all.
    pad->phases.clear();
    touches.touchDown(1, {100, 300});
    drag(1, {100, 300}, {100, 200}, 5);
    touches.touchUp(1);
    advance(3);
    EXPECT_TRUE(pad->phases.empty());

    // Without the delay the content gets the touch at once; with cancelling off, a touch the
    // content has does not scroll.
    scroll->setDelaysContentTouches(false);
    scroll->setCanCancelContentTouches(false);
    const Point before = scroll->contentOffset();
    touches.touchDown(1, {100, 300});
    EXPECT_EQ(pad->phases, std::vector<TouchPhase>{TouchPhase::Began});
    drag(1, {100, 300}, {100, 200}, 5);
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_EQ(scroll->contentOffset(), before);
    touches.touchUp(1);
    EXPECT_EQ(pad->phases.back(), TouchPhase::Ended);
}

TEST_F(ScrollViewTest, ADragThatStartsOnAControlLeavesItTracking) {
    auto button = pf::Button::make(pf::ButtonType::System, Rect::make(50, 250, 200, 60));
    scroll->addSubview(button);
    touches.touchDown(1, {100, 280});
    advance(0.2);
    EXPECT_TRUE(button->isTracking());
    drag(1, {100, 280}, {100, 180}, 5);
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_TRUE(button->isTracking());
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    touches.touchUp(1);
    // Begun quickly, the same drag scrolls.
    advance(1);
    touches.touchDown(1, {100, 280});
    drag(1, {100, 280}, {100, 180}, 5);
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_FALSE(button->isTracking());
    touches.touchUp(1);
}

}  // namespace scroll_view
}  // namespace
