#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <opencv2/core.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "MVEngine/view/MVView.h"
#include "MVKit/MVException.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/tone/adjust/QVAdjustProcessor.h"
#include "app/features/tone/adjust/QVAdjustViewController.h"
#include "app/features/tone/adjust/QVCurvesModel.h"
#include "app/features/tone/adjust/QVCurvesView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/icons/QVFeatureIcons.h"
#include "app/icons/QVPaintCodeModule.h"
#include "app/storage/playback/QVPlaybackEngine.h"
#include "app/storage/playback/QVPlaybackMultiProviderEngine.h"
#include "app/storage/playback/QVPlaybackStep.h"
#include "app/storage/playback/QVPlaybackStepStorage.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/animation/AnimatablePath.h"
#include "platform/ui/animation/AnimatableValue.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/ShapeLayer.h"
#include "platform/ui/views/Window.h"
#include "tests/app/features/tone/adjust/QVAdjustTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {
namespace QVCurvesViewTest_ {

using adjusttest::points;

struct RecordingDelegate : QVCurvesViewDelegate {
    std::vector<std::string> calls;
    void curvesViewWillAddControlPoint(QVCurvesView&) override { calls.push_back("willAdd"); }
    void curvesViewDidAddControlPoint(QVCurvesView&) override { calls.push_back("didAdd"); }
    void curvesViewControlPointMovementBegan(QVCurvesView& v) override {
        calls.push_back("began");
        fastDuringBegan = v.fastRendering();
    }
    void curvesViewControlPointMoved(QVCurvesView&) override { calls.push_back("moved"); }
    void curvesViewControlPointMovementEnded(QVCurvesView& v) override {
        calls.push_back("ended");
        fastDuringEnded = v.fastRendering();
    }
    void curvesViewWillRemoveControlPoint(QVCurvesView&) override { calls.push_back("willRemove"); }
    void curvesViewDidRemoveControlPoint(QVCurvesView&) override { calls.push_back("didRemove"); }
    bool fastDuringBegan = false, fastDuringEnded = true;
};

// The points of a path, element by element (a close adds none).
std::vector<pf::Point> pathPoints(const pf::Path& path) {
    std::vector<pf::Point> out;
    path.forEachElement([&](const pf::PathElement& e) {
        for (const pf::Point& p : e.points) out.push_back(p);
    });
    return out;
}

class QVCurvesViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        view = QVCurvesView::make(pf::Rect::make(0, 0, 320, 300));
        view->layoutIfNeeded();
        view->layoutSubviews();
        view->updateDrawing();
        view->setDelegate(delegate);
    }
    // Taps and presses in model coordinates.
    void tap(double x, double y) { view->tapAtLocation(view->modelToView({x, y})); }
    void longPress(double x, double y) { view->longPressAtLocation(view->modelToView({x, y})); }
    void pan(pf::GestureRecognizerState state, double x, double y) {
        view->panAtLocation(state, view->modelToView({x, y}));
    }

    std::shared_ptr<QVCurvesView> view;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

// The mapping between the unit square and a 320 × 300 view, both ways, and the curve path's ends.
TEST_F(QVCurvesViewTest, ModelAndViewCoordinatesMapBothWays) {
    struct Case {
        pf::Point model, view;
    };
    const Case cases[] = {
        {{0, 0}, {7, 235}},   {{1, 1}, {313, 7}},         {{0.5, 0.5}, {160, 121}},
        {{0, 1}, {7, 7}},     {{1, 0}, {313, 235}},       {{-0.5, 1.5}, {-146, -107}},  // no clamping
    };
    for (const Case& c : cases) {
        const pf::Point v = view->modelToView(c.model);
        EXPECT_NEAR(v.x, c.view.x, 1e-9) << c.model.x << "," << c.model.y;
        EXPECT_NEAR(v.y, c.view.y, 1e-9) << c.model.x << "," << c.model.y;
        const pf::Point back = view->viewToModel(c.view);
        EXPECT_NEAR(back.x, c.model.x, 1e-12);
        EXPECT_NEAR(back.y, c.model.y, 1e-12);
    }
    EXPECT_NEAR(view->curvePathBoundsModelToView({0, 0}).x, 0, 1e-12);
    EXPECT_NEAR(view->curvePathBoundsModelToView({1, 1}).x, 320, 1e-12);
    EXPECT_NEAR(view->curvePathBoundsModelToView({1, 1}).y, 7, 1e-12);
}

// A new 320 × 300 view: the identity curve from (0, 235) flat to (6, 235), through samples 1 to
// 254, then to (314, 7) and flat to (320, 7); a circle of radius 6 at each of its two points; the
// constant histogram a flat strip at y = 270.5 over the band from 241 to 300; the curve masked by
// the circles and the bounds with the even-odd rule.
TEST_F(QVCurvesViewTest, ANewViewDrawsTheIdentityCurveAndAHalfHeightHistogram) {
    const std::vector<pf::Point> curve = pathPoints(view->curvePath());
    ASSERT_EQ(curve.size(), 258u);
    EXPECT_EQ(curve[0], (pf::Point{0, 235}));
    EXPECT_EQ(curve[1], (pf::Point{6, 235}));
    for (int i = 1; i <= 254; ++i) {
        const pf::Point expected{7 + i / 255.0 * 306, 7 + (1 - i / 255.0) * 228};
        EXPECT_NEAR(curve[i + 1].x, expected.x, 1e-6) << i;
        EXPECT_NEAR(curve[i + 1].y, expected.y, 1e-6) << i;
    }
    EXPECT_NEAR(curve[256].x, 314, 1e-9);
    EXPECT_NEAR(curve[256].y, 7, 1e-6);
    EXPECT_NEAR(curve[257].x, 320, 1e-9);
    EXPECT_EQ(view->curveLayer()->path(), view->curvePath());

    const pf::Rect circles = view->circlesPath().boundingBox();
    EXPECT_NEAR(circles.minX(), 1, 1e-6);
    EXPECT_NEAR(circles.maxX(), 319, 1e-6);
    EXPECT_NEAR(circles.minY(), 1, 1e-6);
    EXPECT_NEAR(circles.maxY(), 241, 1e-6);
    EXPECT_TRUE(view->selectedCirclePath().isEmpty());

    const std::vector<pf::Point> histogram = pathPoints(view->histogramPath());
    ASSERT_EQ(histogram.size(), 258u);
    EXPECT_EQ(histogram.front(), (pf::Point{0, 300}));
    for (int i = 0; i < 256; ++i) {
        EXPECT_NEAR(histogram[i + 1].x, 320.0 * i / 256, 1e-9);
        EXPECT_NEAR(histogram[i + 1].y, 270.5, 1e-9);
    }
    EXPECT_EQ(histogram.back(), (pf::Point{320, 300}));
    ASSERT_TRUE(view->histogramBackgroundLayer()->path());
    const pf::Rect band = view->histogramBackgroundLayer()->path()->boundingBox();
    EXPECT_EQ(band, pf::Rect::make(0, 241, 320, 59));
    EXPECT_EQ(view->histogramBackgroundLayer()->fillColor(),
              std::optional<pf::Color>(qv_adjustWidgetBackgroundColor().withAlpha(0.34)));

    ASSERT_TRUE(view->curveLayer()->mask());
    EXPECT_EQ(view->curveMaskLayer()->fillRule(), pf::FillRule::EvenOdd);
    pf::Path mask = view->circlesPath();
    mask.addPath(pf::Path::withRect(pf::Rect::make(0, 0, 320, 300)));
    EXPECT_EQ(view->curveMaskLayer()->path(), std::optional<pf::Path>(mask));
    EXPECT_EQ(view->curveLayer()->strokeColor(), std::optional<pf::Color>(pf::Color::white()));
}

// Histograms of 256 bins in [0, 1] are drawn; others raise and leave the one shown. All zeros draw
// the bottom edge itself.
TEST_F(QVCurvesViewTest, HistogramValuesAreCheckedBeforeTheyAreShown) {
    cv::Mat_<float> ramp(256, 1);
    for (int i = 0; i < 256; ++i) ramp(i) = i / 255.f;
    view->setHistogramValues(ramp);
    const std::vector<pf::Point> drawn = pathPoints(view->histogramPath());
    EXPECT_NEAR(drawn[1].y, 300, 1e-6);
    EXPECT_NEAR(drawn[256].y, 241, 1e-5);

    cv::Mat_<float> high(256, 1, 0.5f), low(256, 1, 0.5f), nan(256, 1, 0.5f);
    high(17) = 1.01f;
    low(200) = -0.01f;
    nan(3) = std::nanf("");
    const cv::Mat_<float> bad[] = {cv::Mat_<float>(255, 1, 0.5f), high, low, nan};
    for (const auto& values : bad) {
        EXPECT_THROW(view->setHistogramValues(values), MVInternalInconsistencyException);
        EXPECT_EQ(cv::norm(view->histogramValues(), ramp, cv::NORM_INF), 0);
    }

    view->setHistogramValues(cv::Mat_<float>(256, 1, 0.f));
    for (const pf::Point& p : pathPoints(view->histogramPath())) EXPECT_EQ(p.y, 300);
}

// A new histogram moves to its place over 0.2 s on the toolkit's clock: half-way its presentation
// lies between the two, and at the end the animation is gone. A second one during the first
// lands at once.
TEST_F(QVCurvesViewTest, NewHistogramsAnimateOverAFifthOfASecond) {
    auto window = pf::Window::make(pf::Screen::mainScreen());
    window->addSubview(view);
    window->makeKeyAndVisible();
    advance(1.0 / 60);
    view->setHistogramValues(cv::Mat_<float>(256, 1, 1.f));
    ASSERT_TRUE(view->isDuringHistogramAnimation());
    EXPECT_EQ(pathPoints(*view->histogramPathLayer()->path())[10].y, 241) << "the model holds the end path";
    advance(0.1);
    auto shown = pf::AnimatablePath::unbox(*view->histogramPathLayer()->presentationLayer()->valueForKeyPath("path"));
    ASSERT_TRUE(shown);
    const double midway = pathPoints(*shown)[10].y;
    EXPECT_GT(midway, 241.5);
    EXPECT_LT(midway, 270);
    advance(0.15);
    EXPECT_FALSE(view->isDuringHistogramAnimation());

    view->setHistogramValues(cv::Mat_<float>(256, 1, 0.f));
    ASSERT_TRUE(view->isDuringHistogramAnimation());
    view->setHistogramValues(cv::Mat_<float>(256, 1, 0.5f));
    EXPECT_FALSE(view->isDuringHistogramAnimation());
    EXPECT_EQ(pathPoints(*view->histogramPathLayer()->path())[10].y, 270.5);
    view->removeFromSuperview();
}

// Taps: near a point on the curve it selects the point (no delegate call, nothing added); on the
// curve far from every point it adds one at a curve sample between will-add and did-add; far from
// the curve it deselects. A long press far from the curve does nothing.
TEST_F(QVCurvesViewTest, TapsSelectAddAndDeselect) {
    tap(0.05, 0.06);
    ASSERT_TRUE(view->model()->selectedPoint());
    EXPECT_EQ(*view->model()->selectedPoint(), (pf::Point{0, 0}));
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_EQ(view->controlPoints().size(), 2u);

    tap(0.5, 0.51);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willAdd", "didAdd"}));
    const pf::Dictionary after = view->controlPoints();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_FALSE(view->model()->selectedPoint()) << "the earlier selection was dropped, the new point is not selected";
    bool onSample = false;
    for (const auto& [key, value] : after) {
        const double x = key.doubleValue();
        if (x == 0 || x == 1) continue;
        onSample = std::abs(x * 255 - std::round(x * 255)) < 1e-9 && x >= 1 / 255.0;
        EXPECT_NEAR(value.doubleValue(), x, 1e-9) << "on the identity curve";
        EXPECT_NEAR(x, 0.5, 3 / 255.0);
    }
    EXPECT_TRUE(onSample);

    tap(0.5, 0.51);  // now on the new point: selects it
    EXPECT_TRUE(view->model()->selectedPoint());
    EXPECT_EQ(delegate->calls.size(), 2u);
    tap(0.2, 0.9);  // far from the curve
    EXPECT_FALSE(view->model()->selectedPoint());
    EXPECT_EQ(view->controlPoints().size(), 3u);

    longPress(0.2, 0.9);
    EXPECT_EQ(delegate->calls.size(), 2u);
    EXPECT_EQ(view->controlPoints().size(), 3u);
}

// A long press on a point asks around its removal; the model keeps two points, so on one of only
// two points both calls come, nothing is removed and the point stays selected. A removal animates
// the curve to its new place.
TEST_F(QVCurvesViewTest, LongPressesRemoveAPointButKeepTwo) {
    view->setControlPoints(points({{0, 0}, {0.5, 0.7}, {1, 1}}));
    longPress(0.5, 0.69);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willRemove", "didRemove"}));
    EXPECT_EQ(view->controlPoints(), points({{0, 0}, {1, 1}}));
    EXPECT_TRUE(view->isDuringCurvesAnimation());
    advance(0.25);
    EXPECT_FALSE(view->isDuringCurvesAnimation());

    delegate->calls.clear();
    longPress(1, 0.98);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willRemove", "didRemove"}));
    EXPECT_EQ(view->controlPoints().size(), 2u);
    ASSERT_TRUE(view->model()->selectedPoint());
    EXPECT_EQ(*view->model()->selectedPoint(), (pf::Point{1, 1}));
    view->updateDrawing();
    EXPECT_FALSE(view->selectedCirclePath().isEmpty());
}

// Drags: one that starts away from every point still begins and ends (fast rendering on between)
// and moves nothing; the middle of three points dragged far right stops at 0.95 and stays selected
// after a lift-off within the selection radius. A cancelled drag ends like a lifted one.
TEST_F(QVCurvesViewTest, DragsMoveTheSelectedPointWithinItsLimits) {
    view->setControlPoints(points({{0, 0}, {0.5, 0.5}, {1, 1}}));
    pan(pf::GestureRecognizerState::Began, 0.25, 0.8);
    EXPECT_TRUE(view->fastRendering());
    pan(pf::GestureRecognizerState::Changed, 0.3, 0.7);
    pan(pf::GestureRecognizerState::Ended, 0.3, 0.7);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"began", "ended"}));
    EXPECT_FALSE(delegate->fastDuringBegan) << "fast rendering starts after the delegate heard of the drag";
    EXPECT_FALSE(delegate->fastDuringEnded);
    EXPECT_EQ(view->controlPoints(), points({{0, 0}, {0.5, 0.5}, {1, 1}}));

    delegate->calls.clear();
    pan(pf::GestureRecognizerState::Began, 0.5, 0.52);
    pan(pf::GestureRecognizerState::Changed, 0.8, 0.6);
    pan(pf::GestureRecognizerState::Changed, 1.4, 0.6);
    pan(pf::GestureRecognizerState::Ended, 1.0, 0.6);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"began", "moved", "moved", "ended"}));
    ASSERT_TRUE(view->model()->selectedPoint());
    EXPECT_NEAR(view->model()->selectedPoint()->x, 0.95, 1e-6);
    EXPECT_NEAR(view->model()->selectedPoint()->y, 0.6, 1e-6);

    delegate->calls.clear();
    pan(pf::GestureRecognizerState::Began, 0.95, 0.6);
    pan(pf::GestureRecognizerState::Changed, 0.7, 1.5);
    pan(pf::GestureRecognizerState::Cancelled, 0.7, 1.5);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"began", "moved", "ended"}));
    EXPECT_FALSE(view->fastRendering());
    const pf::Dictionary now = view->controlPoints();
    EXPECT_EQ(now.size(), 3u);
    EXPECT_EQ(now.get(pf::Value(0.7)), pf::Value(1.0)) << "y is clamped to the square";
}

// The recognizers of a view in a window turn real touches into the same edits: a tap on the
// curve adds a point, a drag moves it, a press of half a second removes it.
TEST_F(QVCurvesViewTest, TouchesReachTheEditsThroughTheRecognizers) {
    auto window = pf::Window::make(pf::Screen::mainScreen());
    view->setFrame(pf::Rect::make(20, 40, 320, 300));
    window->addSubview(view);
    window->makeKeyAndVisible();
    advance(1.0 / 60);
    pf::TouchSynthesizer touches(window);
    const auto at = [&](double x, double y) {
        const pf::Point p = view->modelToView({x, y});
        return pf::Point{p.x + 20, p.y + 40};
    };

    touches.tap(at(0.5, 0.5));
    advance(0.5);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willAdd", "didAdd"}));
    ASSERT_EQ(view->controlPoints().size(), 3u);

    delegate->calls.clear();
    touches.touchDown(1, at(0.5, 0.5));
    advance(0.05);
    for (int step = 1; step <= 4; ++step) {
        touches.touchMove(1, at(0.5, 0.5 + 0.05 * step));
        advance(0.02);
    }
    touches.touchUp(1);
    advance(0.5);
    ASSERT_GE(delegate->calls.size(), 3u);
    EXPECT_EQ(delegate->calls.front(), "began");
    EXPECT_EQ(delegate->calls.back(), "ended");
    bool raised = false;
    for (const auto& [key, value] : view->controlPoints())
        if (key.doubleValue() > 0.4 && key.doubleValue() < 0.6) raised = value.doubleValue() > 0.65;
    EXPECT_TRUE(raised) << "the middle point follows the finger up";

    delegate->calls.clear();
    const pf::Point moved = view->modelToView(*view->model()->selectedPoint());
    touches.touchDown(2, {moved.x + 20, moved.y + 40});
    advance(0.6);
    touches.touchUp(2);
    advance(0.5);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willRemove", "didRemove"}));
    EXPECT_EQ(view->controlPoints().size(), 2u);
    view->removeFromSuperview();
}

// Paths made alike blend point by point; others switch at the end.
TEST(QVCurvesViewPathBlendTest, PathsMadeAlikeBlendPointByPoint) {
    pf::Path a, b, c;
    a.moveTo({0, 0});
    a.lineTo({10, 20});
    a.closeSubpath();
    b.moveTo({10, 10});
    b.lineTo({30, 0});
    b.closeSubpath();
    c.moveTo({0, 0});
    c.quadCurveTo({1, 1}, {2, 2});
    auto half = pf::AnimatablePath::unbox(
        pf::AnimatableValue::interpolate(pf::AnimatablePath::box(a), pf::AnimatablePath::box(b), 0.5));
    ASSERT_TRUE(half);
    EXPECT_EQ(pathPoints(*half), (std::vector<pf::Point>{{5, 5}, {20, 10}}));
    EXPECT_EQ(half->elementCount(), 3u);
    EXPECT_FALSE(pf::AnimatablePath::blend(a, c, 0.5));
    EXPECT_EQ(pf::AnimatablePath::unbox(pf::AnimatableValue::interpolate(pf::AnimatablePath::box(a),
                                                                         pf::AnimatablePath::box(c), 0.5)),
              std::optional<pf::Path>(a));
}

}  // namespace QVCurvesViewTest_
}  // namespace
