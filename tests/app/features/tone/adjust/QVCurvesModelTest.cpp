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
namespace QVCurvesModelTest_ {

using adjusttest::points;

// Keeps the key paths of the button events posted while it lives.
class ButtonEvents : public pf::Object {
    PF_CLASS(ButtonEvents, pf::Object)
public:
    static std::shared_ptr<ButtonEvents> listen() {
        auto events = std::make_shared<ButtonEvents>();
        QVEventBus::observe(&QVButtonPressedEvent::staticClass(), events, "onButton:");
        return events;
    }
    void onButton(const std::shared_ptr<pf::Object>& event) {
        if (auto button = std::dynamic_pointer_cast<QVButtonPressedEvent>(event)) keyPaths.push_back(button->keyPath());
    }
    static void describe(pf::ClassDescription<ButtonEvents>& d) { d.handler("onButton:", &ButtonEvents::onButton); }
    std::vector<std::string> keyPaths;
};

std::shared_ptr<QVCurvesModel> modelWith(const pf::Dictionary& d) {
    auto model = std::make_shared<QVCurvesModel>();
    model->setControlPoints(d);
    return model;
}

TEST(QVCurvesModelTest, NewModelHoldsTheIdentity) {
    QVCurvesModel model;
    EXPECT_EQ(model.controlPoints(), points({{0, 0}, {1, 1}}));
    EXPECT_FALSE(model.selectedPoint());
    for (int j = 0; j < 256; ++j) EXPECT_NEAR(model.curveValues()(j), j / 255.0, 1e-12);
}

TEST(QVCurvesModelTest, SelectionRadiusIsStrict) {
    const struct {
        pf::Point touch;
        bool selects;
    } cases[] = {{{0.5, 0.5 + 0.125}, false}, {{0.5, 0.5 + 0.1249}, true}, {{0.5 + 0.125, 0.5}, false},
                 {{0.45, 0.55}, true},        {{0.3, 0.3}, false}};
    for (const auto& c : cases) {
        auto model = modelWith(points({{0, 0}, {0.5, 0.5}, {1, 1}}));
        EXPECT_EQ(model->selectControlPointNearPoint(c.touch), c.selects) << c.touch.x << "," << c.touch.y;
        // The selected point is held apart, but the points read back whole.
        EXPECT_EQ(model->controlPoints().size(), 3u);
        if (c.selects) {
            EXPECT_EQ(model->selectedPoint()->x, 0.5);
            EXPECT_EQ(model->mutableControlPoints().size(), 2u);
        }
    }
}

// Movement limits of the editing model, including the neighbours too close for the spacing:
// there the point goes midway instead of onto the left neighbour.
TEST(QVCurvesModelTest, MovementStaysWithinItsLimits) {
    const struct {
        const char* name;
        pf::Dictionary points;
        pf::Point select, drag, expected;
    } cases[] = {
        {"right limit", points({{0, 0}, {0.5, 0.5}, {1, 1}}), {0.5, 0.5}, {0.99, 0.7}, {0.95, 0.7}},
        {"left limit", points({{0, 0}, {0.5, 0.5}, {1, 1}}), {0.5, 0.5}, {-1, 0.2}, {0.05, 0.2}},
        {"y above", points({{0, 0}, {0.5, 0.5}, {1, 1}}), {0.5, 0.5}, {0.6, 1.7}, {0.6, 1}},
        {"y below", points({{0, 0}, {0.5, 0.5}, {1, 1}}), {0.5, 0.5}, {0.6, -0.3}, {0.6, 0}},
        {"left of all", points({{0.1, 0.1}, {0.3, 0.3}, {1, 1}}), {0.1, 0.1}, {0.5, 0.4}, {0.25, 0.4}},
        {"left of all, close", points({{0.01, 0.1}, {0.03, 0.3}, {1, 1}}), {0.01, 0.1}, {0.5, 0.4}, {0, 0.4}},
        {"right of all", points({{0, 0}, {0.7, 0.5}, {0.9, 0.9}}), {0.9, 0.9}, {0.2, 0.8}, {0.75, 0.8}},
        {"neighbours 0.08 apart", points({{0, 0}, {0.3, 0.3}, {0.35, 0.4}, {0.38, 0.38}, {1, 1}}), {0.35, 0.4},
         {0.9, 0.5}, {0.33, 0.5}},
        {"neighbours 0.04 apart", points({{0, 0}, {0.3, 0.3}, {0.32, 0.4}, {0.34, 0.5}, {1, 1}}), {0.32, 0.4},
         {0.1, 0.45}, {0.32, 0.45}},
    };
    for (const auto& c : cases) {
        auto model = modelWith(c.points);
        ASSERT_TRUE(model->selectControlPointNearPoint(c.select)) << c.name;
        model->moveSelectedPoint(c.drag);
        EXPECT_NEAR(model->selectedPoint()->x, c.expected.x, 1e-6) << c.name;
        EXPECT_NEAR(model->selectedPoint()->y, c.expected.y, 1e-6) << c.name;
        // Further drags either way never reach an assertion or a NaN curve.
        for (double x : {-1.0, 2.0, 0.31, 0.33, 0.0, 1.0}) {
            ASSERT_NO_THROW(model->moveSelectedPoint({x, 0.5})) << c.name << " to " << x;
            for (int j = 0; j < 256; ++j) ASSERT_FALSE(std::isnan(model->curveValues()(j))) << c.name;
        }
        model->deselectSelectedPoint();
        EXPECT_EQ(model->controlPoints().size(), c.points.size()) << c.name;
        EXPECT_TRUE(QVCurvesInterpolator::validationStatus(model->controlPoints()).ok()) << c.name;
    }
}

// Neighbours whose x are adjacent floats leave no place between them: the point keeps its x.
TEST(QVCurvesModelTest, DraggedPointNeverLandsOnANeighbour) {
    const float v = 0.3f;
    const float u = std::nextafter(std::nextafter(v, 1.0f), 1.0f);
    const float g = std::nextafter(v, 1.0f);
    pf::Dictionary d = points({{0, 0}, {1, 1}});
    d.set(pf::Value(static_cast<double>(v)), pf::Value(0.3));
    d.set(pf::Value(static_cast<double>(g)), pf::Value(0.5));
    d.set(pf::Value(static_cast<double>(u)), pf::Value(0.4));
    auto model = modelWith(d);
    ASSERT_TRUE(model->selectControlPointNearPoint({static_cast<double>(g), 0.5}));
    for (double x : {0.0, 0.3, 0.6, 1.0}) {
        ASSERT_NO_THROW(model->moveSelectedPoint({x, 0.2}));
        EXPECT_EQ(model->controlPoints().size(), 5u);
    }
}

TEST(QVCurvesModelTest, AddingAndRemovingPostTheirButtons) {
    auto events = ButtonEvents::listen();
    auto model = modelWith(points({{0, 0}, {1, 1}}));
    model->addControlPointNearPoint({0.52, 0.49});
    const pf::Dictionary after = model->controlPoints();
    ASSERT_EQ(after.size(), 3u);
    for (const auto& [x, y] : after) {
        if (x.doubleValue() == 0 || x.doubleValue() == 1) continue;
        const double i = x.doubleValue() * 255;
        EXPECT_NEAR(i, std::round(i), 1e-9);
        EXPECT_GE(x.doubleValue(), 1 / 255.0);
        EXPECT_NEAR(y.doubleValue(), x.doubleValue(), 1e-9);
    }
    EXPECT_FALSE(model->selectedPoint());
    EXPECT_EQ(events->keyPaths, (std::vector<std::string>{"Control Point.Add"}));
    // A touch within reach of a point fails and leaves that point selected.
    EXPECT_THROW(model->addControlPointNearPoint({0.02, 0.01}), MVInvalidArgumentException);
    EXPECT_TRUE(model->selectedPoint());

    // Removing needs two others to stay.
    ASSERT_TRUE(model->selectControlPointNearPoint({0.5, 0.5}));
    model->removeSelectedPoint();
    EXPECT_EQ(model->controlPoints().size(), 2u);
    EXPECT_EQ(events->keyPaths.back(), "Control Point.Remove");
    ASSERT_TRUE(model->selectControlPointNearPoint({1, 1}));
    model->removeSelectedPoint();
    EXPECT_TRUE(model->selectedPoint());
    EXPECT_EQ(model->controlPoints().size(), 2u);
    EXPECT_EQ(events->keyPaths.size(), 2u);
}

TEST(QVCurvesModelTest, CurveNearnessAndObservation) {
    auto model = modelWith(points({{0, 0}, {1, 1}}));
    EXPECT_TRUE(model->isCurveNearPoint({0.5, 0.53}));
    EXPECT_FALSE(model->isCurveNearPoint({0.5, 0.58}));
    const pf::Point closest = model->closestPointOnCurveToPoint({-1, -1});
    EXPECT_NEAR(closest.x, 1 / 255.0, 1e-12);
    int changes = 0;
    auto observation = model->observe("controlPoints", {}, [&](const auto&) { ++changes; });
    model->addControlPoint({0.25, 0.5});
    EXPECT_GE(changes, 1);
    // Points that are no curve are refused and change nothing.
    EXPECT_THROW(model->setControlPoints(points({{0.5, 0.5}})), MVInvalidArgumentException);
    EXPECT_EQ(model->controlPoints().size(), 3u);
}

}  // namespace QVCurvesModelTest_
}  // namespace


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


namespace {
namespace QVAdjustCurvesTest_ {

using adjusttest::points;

class QVAdjustCurvesTest : public qvtest::FeatureScreenTest<QVAdjustViewController> {
protected:
    void open() {
        screen = std::make_shared<QVAdjustViewController>(session);
        window = pf::Window::make(pf::Screen::mainScreen());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        advance(1.0 / 60);
        processor = screen->featureProcessor();
        ASSERT_TRUE(processor);
    }
    void select(const std::string& keyPath) {
        // What the toolbars tell the screen when the item is tapped.
        screen->toolbarViewControllerDidSelectItem(*screen->toolbarsViewController(),
                                                   screen->model()->itemForKeyPath(keyPath));
        advance(1.0 / 60);
    }
    // A tap, long press or drag at model coordinates of the editor.
    pf::Point at(double x, double y) { return screen->curvesView()->modelToView({x, y}); }
    // The undo and redo texts of the last recorded step.
    std::pair<std::optional<std::string>, std::optional<std::string>> lastStepTexts() {
        auto engine = std::dynamic_pointer_cast<QVPlaybackMultiProviderEngine>(
            screen->processorUndoBehavior()->playbackEngine());
        if (!engine) return {};
        auto step = engine->playbackEngine()->steps()->partialStepWithIndex(engine->maxStepIndex());
        if (!step.ok()) return {};
        return {(*step)->playbackUndoDescription(), (*step)->playbackRedoDescription()};
    }
    std::uint64_t steps() {
        auto engine = screen->processorUndoBehavior()->playbackEngine();
        return engine->maxStepIndex() == QVPlaybackNotFound ? 0 : engine->maxStepIndex() + 1;
    }
    void undo() {
        screen->stateBarViewItemPressed(*screen->stateBar(), QVStateBarItemUndo);
        advance(1.0 / 60);
    }
    void redo() {
        screen->stateBarViewItemPressed(*screen->stateBar(), QVStateBarItemRedo);
        advance(1.0 / 60);
    }

    std::shared_ptr<QVAdjustProcessor> processor;
};

// The editor starts hidden with the state bar shown; the red curve item shows the red points,
// curve colour and a histogram of the processed output at once, over the canvas exactly, and hides
// the state bar; deselecting returns to no curve.
TEST_F(QVAdjustCurvesTest, CurveItemsShowTheirChannelOverTheCanvas) {
    open();
    EXPECT_EQ(screen->activeCurve(), 0u);
    ASSERT_TRUE(screen->curvesView());
    EXPECT_TRUE(screen->curvesView()->isHidden());
    EXPECT_FALSE(screen->stateBar()->isHidden());
    for (const char* keyPath : {"Tools.Curves.All", "Tools.Curves.Red", "Tools.Curves.Green", "Tools.Curves.Blue"}) {
        ASSERT_TRUE(screen->model()->itemForKeyPath(keyPath)) << keyPath;
        EXPECT_TRUE(QVAdjustViewController::isCurvesItem(screen->model()->itemForKeyPath(keyPath)));
    }
    EXPECT_FALSE(QVAdjustViewController::isCurvesItem(screen->model()->itemForKeyPath("Tools.PickGray")));

    processor->setControlPoints(std::make_shared<QVCurvesControlPoints>(
        points({{0, 0.1}, {0.4, 0.6}, {1, 1}}), QVAdjustProcessor::defaultControlPointValues(),
        QVAdjustProcessor::defaultControlPointValues(), QVAdjustProcessor::defaultControlPointValues()));
    processor->setExposure(0.4);
    screen->mvView()->setNeedsDisplayContent();
    advance(1.0 / 60);
    select("Tools.Curves.Red");
    EXPECT_EQ(screen->activeCurve(), 2u);
    auto editor = screen->curvesView();
    EXPECT_FALSE(editor->isHidden());
    EXPECT_TRUE(screen->stateBar()->isHidden());
    EXPECT_EQ(editor->controlPoints(), processor->controlPoints()->redControlPoints());
    EXPECT_EQ(editor->curveColor(), qv_adjustRedCurveColor());
    EXPECT_EQ(editor->histogramColor(), qv_adjustRedHistogramColor().withAlpha(0.75));
    const cv::Mat_<float> red = processor->redHistogram();
    EXPECT_EQ(cv::norm(editor->histogramValues(), red, cv::NORM_INF), 0);
    EXPECT_GT(cv::norm(red, QVCurvesView::createConstantHistogram(), cv::NORM_INF), 0.1) << "a histogram of the photo";
    const pf::Rect over = editor->convertRectToView(editor->bounds(), nullptr);
    const pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
    EXPECT_EQ(over, canvas);
    EXPECT_GT(over.width(), 100);
    // The window as it shows, saved for a person to look at.
    advance(0.3);
    auto shot = window->renderImage();
    ASSERT_TRUE(shot.ok());
    qvtest::saveScreenshot((*shot)->mat(), "adjust-red-curve");
    {
        // The curve is what the window loses when the curve layer alone is hidden: its stroke all
        // along, away from the control points, and nothing inside their circles, which the mask
        // cuts out of it.
        editor->curveLayer()->setHidden(true);
        advance(1.0 / 60);
        auto without = window->renderImage();
        editor->curveLayer()->setHidden(false);
        advance(1.0 / 60);
        ASSERT_TRUE(without.ok());
        const cv::Mat shown = (*shot)->mat(), bare = (*without)->mat();
        ASSERT_EQ(shown.size(), bare.size());
        const double scale = double(shown.cols) / window->bounds().width();
        // The largest change of any channel within a pixel of the point (in window pixels).
        auto changeNear = [&](pf::Point p, int reach) {
            const pf::Point w = editor->convertPointToView(p, nullptr);
            int largest = 0;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int x = int(std::lround(w.x * scale)) + dx, y = int(std::lround(w.y * scale)) + dy;
                    if (x < 0 || y < 0 || x >= shown.cols || y >= shown.rows) continue;
                    const cv::Vec4b a = shown.at<cv::Vec4b>(y, x), b = bare.at<cv::Vec4b>(y, x);
                    for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(int(a[c]) - int(b[c])));
                }
            return largest;
        };
        const cv::Mat_<double>& curve = editor->model()->curveValues();
        int drawn = 0, samples = 0;
        for (int i = 8; i < 255; i += 8) {
            const double x = i / 255.0;
            bool nearPoint = false;
            for (const auto& [key, value] : editor->controlPoints())
                nearPoint |= pf::distance(editor->modelToView({key.floatValue(), value.floatValue()}),
                                          editor->modelToView({x, curve(i)})) < 12;
            if (nearPoint) continue;
            ++samples;
            drawn += changeNear(editor->modelToView({x, curve(i)}), 1) > 60;
        }
        EXPECT_GT(samples, 20);
        EXPECT_EQ(drawn, samples) << "the curve shows all along, outside the circles";
        for (const auto& [key, value] : editor->controlPoints())
            EXPECT_LT(changeNear(editor->modelToView({key.floatValue(), value.floatValue()}), 2), 8)
                << "the curve is cut out inside the circle at " << key.floatValue();
    }

    select("Tools.Curves.All");
    EXPECT_EQ(screen->activeCurve(), 1u);
    EXPECT_EQ(editor->controlPoints(), processor->controlPoints()->greyControlPoints());
    EXPECT_EQ(editor->curveColor(), qv_adjustGreyCurveColor());

    screen->toolbarViewControllerWillDeselectItem(*screen->toolbarsViewController(),
                                                  screen->model()->itemForKeyPath("Tools.Curves.All"));
    advance(1.0 / 60);
    EXPECT_EQ(screen->activeCurve(), 0u);
    EXPECT_TRUE(editor->isHidden());
    EXPECT_FALSE(screen->stateBar()->isHidden());
}

// Adding a point on the red curve is one step whose undo text is the remove-point text and whose
// redo text is the add-point text; undo gives the processor its earlier curves back, redo the new
// ones, and only the red curve changed. Removing a point uses the remove text both ways.
TEST_F(QVAdjustCurvesTest, AddingAndRemovingAPointAreOneStepEach) {
    open();
    select("Tools.Curves.Red");
    const auto before = processor->controlPoints();
    const std::uint64_t stepsBefore = steps();
    auto editor = screen->curvesView();
    editor->tapAtLocation(at(0.75, 0.75));
    advance(1.0 / 60);
    ASSERT_EQ(steps(), stepsBefore + 1);
    auto added = processor->controlPoints();
    EXPECT_EQ(added->redControlPoints().size(), 4u);
    EXPECT_EQ(added->redControlPoints(), editor->controlPoints());
    EXPECT_EQ(added->greyControlPoints(), before->greyControlPoints());
    EXPECT_EQ(added->greenControlPoints(), before->greenControlPoints());
    EXPECT_EQ(added->blueControlPoints(), before->blueControlPoints());
    EXPECT_EQ(lastStepTexts().first, std::optional<std::string>("Curves: Remove point"));
    EXPECT_EQ(lastStepTexts().second, std::optional<std::string>("Curves: Add point"));
    EXPECT_EQ(QVAdjustViewController::playbackDescriptionForMovingPoint(), "Curves: Move point");

    undo();
    EXPECT_EQ(processor->controlPoints()->redControlPoints(), before->redControlPoints());
    redo();
    EXPECT_EQ(processor->controlPoints()->redControlPoints(), added->redControlPoints());

    select("Tools.Curves.Red");  // the editor reloads the channel from the processor
    editor->longPressAtLocation(at(0.5, 0.5));
    advance(1.0 / 60);
    EXPECT_EQ(steps(), stepsBefore + 2);
    EXPECT_EQ(processor->controlPoints()->redControlPoints().size(), 3u);
    EXPECT_EQ(lastStepTexts().first, std::optional<std::string>("Curves: Remove point"));
    EXPECT_EQ(lastStepTexts().second, std::optional<std::string>("Curves: Remove point"));
}

// A drag renders straight to the screen while the point moves and changes the photo then, but the
// histogram waits for the full redraw after the drag; the whole drag is one undo step.
TEST_F(QVAdjustCurvesTest, ADragIsOneStepAndRefreshesTheHistogramOnlyAfterItEnds) {
    open();
    select("Tools.Curves.All");
    auto editor = screen->curvesView();
    const cv::Mat_<float> histogramBefore = editor->histogramValues().clone();
    // Counted from the photo as the screen shows it, with nothing else asking for the full-size
    // output first.
    EXPECT_GT(cv::norm(histogramBefore, cv::NORM_INF), 0.1) << "the histogram counts the photo";
    EXPECT_GT(cv::countNonZero(histogramBefore > 0.01), 64) << "spread over the photo's tones";
    const cv::Mat shownBefore = screen->featureTexture()->image();
    const std::uint64_t stepsBefore = steps();

    editor->panAtLocation(pf::GestureRecognizerState::Began, at(0.5, 0.5));
    EXPECT_TRUE(screen->processToScreen());
    for (double y : {0.6, 0.7, 0.8}) {
        editor->panAtLocation(pf::GestureRecognizerState::Changed, at(0.5, y));
        advance(1.0 / 60);
        EXPECT_EQ(cv::norm(editor->histogramValues(), histogramBefore, cv::NORM_INF), 0) << "not during the drag";
        EXPECT_FALSE(screen->shouldUpdateHistogram());
    }
    EXPECT_GT(processor->controlPoints()->greyControlPoints().get(pf::Value(0.5)).doubleValue(), 0.75);
    editor->panAtLocation(pf::GestureRecognizerState::Ended, at(0.5, 0.8));
    EXPECT_FALSE(screen->processToScreen());
    EXPECT_TRUE(screen->shouldUpdateHistogram());
    advance(1.0 / 60);
    EXPECT_FALSE(screen->shouldUpdateHistogram());
    EXPECT_GT(cv::norm(editor->histogramValues(), histogramBefore, cv::NORM_INF), 0.01) << "refreshed after it";
    EXPECT_EQ(steps(), stepsBefore + 1);
    EXPECT_EQ(lastStepTexts().first, std::optional<std::string>("Curves: Move point"));
    const cv::Mat shownAfter = screen->featureTexture()->image();
    EXPECT_GT(qvtest::largestDifference(shownAfter, shownBefore), 30) << "the mid-tones are brighter";

    undo();
    EXPECT_EQ(processor->controlPoints()->greyControlPoints(), QVAdjustProcessor::defaultControlPointValues());
}

// Resetting the active channel's curves item returns that curve to {0: 0, 0.5: 0.5, 1: 1} and
// leaves the other three; with no channel shown nothing changes.
TEST_F(QVAdjustCurvesTest, ResettingACurvesItemResetsOnlyTheShownCurve) {
    open();
    const pf::Dictionary bent = points({{0, 0.2}, {0.5, 0.3}, {1, 0.9}});
    processor->setControlPoints(std::make_shared<QVCurvesControlPoints>(bent, bent, bent, bent));
    screen->itemReset(screen->model()->itemForKeyPath("Tools.Curves.Green"));
    EXPECT_EQ(processor->controlPoints()->greenControlPoints(), bent) << "no channel shown";

    select("Tools.Curves.Green");
    screen->itemReset(screen->model()->itemForKeyPath("Tools.Curves.Green"));
    EXPECT_EQ(processor->controlPoints()->greenControlPoints(), QVAdjustProcessor::defaultControlPointValues());
    EXPECT_EQ(screen->curvesView()->controlPoints(), QVAdjustProcessor::defaultControlPointValues());
    EXPECT_EQ(processor->controlPoints()->redControlPoints(), bent);
    EXPECT_EQ(processor->controlPoints()->blueControlPoints(), bent);
    EXPECT_EQ(processor->controlPoints()->greyControlPoints(), bent);
    EXPECT_TRUE(screen->shouldUpdateHistogram());
}

// The feature model as Python's plistlib reads it: the four curves items under "Tools.Curves"
// beside the pick-gray item, each drawn by a curves icon of the feature icons, every slider on one
// of the processor's keys, and the mask category.
TEST(QVAdjustFeatureModelTest, TheModelHoldsTheCurvesItemsSlidersAndMask) {
    const auto path = pf::Bundle::main().pathForResource("QVAdjustFeatureModel", "plist");
    ASSERT_TRUE(path);
    const auto out = adjusttest::runPython(
        "import plistlib\n"
        "m = plistlib.load(open('" + path->string() + "', 'rb'))\n"
        "def walk(items, prefix):\n"
        "    for i in items:\n"
        "        kp = prefix + i.get('key', '')\n"
        "        yield kp, i\n"
        "        yield from walk(i.get('items', []), kp + '.')\n"
        "entries = list(walk(m['categories'], ''))\n"
        "for kp, i in entries:\n"
        "    if kp.startswith('Tools.'): print('item', kp, i['type'], i.get('imageName', '-'))\n"
        "print('sliders', ' '.join(sorted(i['targetObjectValueKeyPath'] for kp, i in entries\n"
        "      if i.get('type') == 'QVFeatureValueItem')))\n"
        "print('mask', sum(1 for c in m['categories'] if c.get('type') == 'QVFeatureMaskCategory'))\n");
    if (!out) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    std::istringstream lines(*out);
    std::map<std::string, std::pair<std::string, std::string>> items;
    std::string sliders, mask;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "item") {
            std::string keyPath, type, image;
            words >> keyPath >> type >> image;
            items[keyPath] = {type, image};
        } else if (kind == "sliders") {
            std::getline(words, sliders);
        } else if (kind == "mask") {
            words >> mask;
        }
    }
    const std::pair<const char*, const char*> curves[] = {{"Tools.Curves.All", "FeatureIconCurves"},
                                                          {"Tools.Curves.Red", "FeatureIconCurvesRed"},
                                                          {"Tools.Curves.Green", "FeatureIconCurvesGreen"},
                                                          {"Tools.Curves.Blue", "FeatureIconCurvesBlue"}};
    for (const auto& [keyPath, image] : curves) {
        ASSERT_TRUE(items.count(keyPath)) << keyPath;
        EXPECT_EQ(items[keyPath].first, "QVFeatureSelectableItem");
        EXPECT_EQ(items[keyPath].second, image);
        EXPECT_NE(QVFeatureIcons::paintCodeModule().artworkForIconName(image), nullptr) << image;
    }
    EXPECT_EQ(items["Tools.Curves"].first, "QVFeatureItemCollection");
    EXPECT_EQ(items["Tools.PickGray"].first, "QVFeatureSelectableItem");
    EXPECT_EQ(sliders,
              " balance blackPointShift brightness contrast darksHue darksSaturation details exposure fillLight "
              "highlights hue lightsHue lightsSaturation offset saturation shadows sharpen temperature tint "
              "whitePointShift");
    EXPECT_EQ(mask, "1");
}

}  // namespace QVAdjustCurvesTest_
}  // namespace
