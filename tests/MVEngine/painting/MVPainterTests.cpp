#include "MVEngine/painting/MVPainter.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <opencv2/core.hpp>
#include <string>
#include <typeinfo>
#include <vector>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "MVEngine/painting/MVSlidingWindowFilter.h"
#include "MVEngine/painting/MVTouchCollectorDistanceFilter.h"
#include "MVEngine/painting/MVTouchCollectorOrFilter.h"
#include "MVEngine/painting/MVTouchCollectorTimeIntervalFilter.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

namespace {

using painttest::reasonOf;

// A touch point as the collector makes it: screen and content positions, zoom 1, a touch radius.
std::shared_ptr<MVPainterPoint> touchPoint(double x, double y, double radius = 10) {
    auto point = MVPainterPoint::point();
    point->setScreenPosition({x / 2, y / 2});
    point->setContentPosition({x, y});
    point->setTouchRadius(radius);
    return point;
}

// The owner: writes down what it hears, and may take the brush's random state before each stroke
// and move touch points.
struct Owner : MVPainterDelegate {
    void mvPainterDidPaintInRotatedRects(MVPainter&, const MVRotatedRects& rects) override {
        events.push_back("paint " + std::to_string(rects.size()));
    }
    void mvPainterWillBeginStroke(MVPainter& painter) override {
        events.push_back("begin");
        states.push_back(painter.brush()->randomState());
    }
    void mvPainterDidFinishStroke(MVPainter&, const std::shared_ptr<MVPainterStroke>& stroke) override {
        events.push_back("finish");
        finished.push_back(stroke);
    }
    std::optional<pf::AffineTransform> alternativeCoordinateSystemTransform() override { return transform; }
    std::optional<double> alternativeZoomScale() override { return zoom; }

    std::vector<std::string> events;
    std::vector<std::shared_ptr<MVBrushRandomState>> states;
    std::vector<std::shared_ptr<MVPainterStroke>> finished;
    std::optional<pf::AffineTransform> transform;
    std::optional<double> zoom;
};

// Writes down what the painter asks of the brush.
class SpyBrush : public MVBrush {
public:
    void startNewStrokeAtPoint(const std::shared_ptr<MVPainterPoint>& point) override {
        calls.push_back("start " + std::to_string(int(point->contentPosition().x)));
        MVBrush::startNewStrokeAtPoint(point);
    }
    MVRotatedRects drawPoint(const MVPainterPoint& point, const std::shared_ptr<MVFbo>& fbo) override {
        calls.push_back("point " + std::to_string(int(point.contentPosition().x)));
        return MVBrush::drawPoint(point, fbo);
    }
    MVRotatedRects drawStrokeSegment(const MVPainterStrokeSegment& segment,
                                     const std::shared_ptr<MVPainterPoint>& previousPoint,
                                     const std::shared_ptr<MVFbo>& fbo,
                                     std::shared_ptr<MVPainterPoint>* lastDrawnPoint) override {
        calls.push_back("segment " + std::to_string(int(segment.startPoint()->contentPosition().x)) + " after " +
                        (previousPoint ? std::to_string(previousPoint->contentPosition().x) : "none"));
        auto rects = MVBrush::drawStrokeSegment(segment, previousPoint, fbo, lastDrawnPoint);
        if (lastDrawnPoint && *lastDrawnPoint) reported.push_back(*lastDrawnPoint);
        return rects;
    }
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<MVPainterPoint>> reported;
};

using Events = std::vector<std::string>;

// A 200 × 100 opaque black canvas; dabs of 8 pixels, blended over the canvas as the application's
// owners of painters set it up (premultiplied paint, source over).
class MVPainterTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        context->setBlendEnabled(true);
        context->setBlendFunc({GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
        canvas = MVMMTexture::makeWithImage(black());
    }
    static cv::Mat black() { return cv::Mat(100, 200, CV_8UC4, cv::Scalar(0, 0, 0, 255)); }
    std::shared_ptr<MVPainter> makePainter(unsigned mode) {
        auto painter = MVPainter::painterWithMode(mode, canvas);
        painter->brush()->setBaseDiameter(8);
        painter->setDelegate(owner);
        collector = painter->touchDelegateForMVView();
        return painter;
    }
    // Start, the moves, and the end (as the collector reports them).
    void stroke(MVPainter& painter, const std::vector<std::shared_ptr<MVPainterPoint>>& points,
                bool cancelled = false) {
        painter.mvTouchCollectorStartedStrokeAt(*collector, points.front());
        for (std::size_t i = 1; i < points.size(); ++i)
            painter.mvTouchCollectorCollectedStrokeTouch(*collector, points[i]);
        painter.mvTouchCollectorFinishedStroke(*collector, cancelled);
    }
    // Pixels of the canvas that are not black.
    int paintedPixels() {
        cv::Mat gray, image = canvas->image();
        cv::extractChannel(image, gray, 0);
        return cv::countNonZero(gray);
    }
    bool paintedAt(int x, int y) { return canvas->image().at<cv::Vec4b>(y, x)[0] > 0; }

    std::shared_ptr<MVTexture> canvas;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<MVTouchCollector> collector;
};

TEST_F(MVPainterTest, ModeDecidesTheStrokeTextureAndWhereTheBrushPaints) {
    for (unsigned mode : {0u, 1u, 7u}) {
        auto painter = makePainter(mode);
        EXPECT_EQ(painter->mode(), mode);
        EXPECT_EQ(painter->canvasTexture(), canvas);
        EXPECT_EQ(painter->strokeTexture()->pixelFormat(), canvas->pixelFormat()) << mode;
        if (mode == 0) {
            EXPECT_EQ(painter->strokeTexture()->size(), canvas->size());
            EXPECT_EQ(painter->fboForPainting(), painter->strokeFbo());
        } else {
            EXPECT_EQ(painter->strokeTexture()->size(), cv::Size2d(1, 1)) << mode;
            EXPECT_EQ(painter->fboForPainting(), painter->canvasFbo()) << mode;
        }
        EXPECT_EQ(painter->canvasFbo()->size(), canvas->size());
        EXPECT_EQ(painter->strokeFbo()->fillColor(), (MVVector4{0, 0, 0, 0}));
        // The defaults: a base brush and Catmull-Rom strokes; nothing painted yet.
        EXPECT_EQ(painter->brush()->className(), "MVBrush");
        EXPECT_TRUE(std::dynamic_pointer_cast<MVCatmullRomInterpolantFactory>(painter->splineFactory()));
        EXPECT_TRUE(painter->strokes().empty());
        EXPECT_FALSE(painter->lastStroke());
        EXPECT_FALSE(painter->currentStroke());
    }
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([] { MVPainter::painterWithMode(1, nullptr); }),
                    "canvasTexture");
}

TEST_F(MVPainterTest, TheTouchDelegateIsOneCollectorWithThePaintersFilter) {
    auto painter = makePainter(1);
    EXPECT_EQ(painter->touchDelegateForMVView(), collector);
    EXPECT_EQ(collector->delegate(), painter);
    // 0.3 s OR 5 screen points since the last accepted point.
    auto filter = std::dynamic_pointer_cast<MVTouchCollectorOrFilter>(collector->filter());
    ASSERT_TRUE(filter);
    ASSERT_EQ(filter->filters().size(), 2u);
    auto time = std::dynamic_pointer_cast<MVTouchCollectorTimeIntervalFilter>(filter->filters()[0]);
    auto distance = std::dynamic_pointer_cast<MVTouchCollectorDistanceFilter>(filter->filters()[1]);
    ASSERT_TRUE(time && distance);
    EXPECT_EQ(time->minimalTimeInterval(), 0.3);
    EXPECT_EQ(distance->minimalDistance(), 5.0);
    EXPECT_EQ(distance->type(), MVTouchCollectorDistanceTypeScreen);
}

TEST_F(MVPainterTest, ATapPaintsItsStartingPointAndACancelledTapPaintsNothingButIsKept) {
    auto painter = makePainter(1);
    stroke(*painter, {touchPoint(50, 40)});
    EXPECT_EQ(owner->events, (Events{"begin", "paint 1", "finish"}));
    auto tap = painter->lastStroke();
    ASSERT_TRUE(tap);
    EXPECT_EQ(owner->finished.back(), tap);
    const auto items = tap->segments();
    ASSERT_EQ(items.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<MVPainterPoint>>(items[0]));
    EXPECT_EQ(std::get<std::shared_ptr<MVPainterPoint>>(items[0]), tap->startingPoint());
    EXPECT_TRUE(paintedAt(50, 40));
    EXPECT_FALSE(paintedAt(60, 40));
    const int painted = paintedPixels();
    EXPECT_EQ(painted, 8 * 8);
    EXPECT_FALSE(painter->currentStroke());
    EXPECT_FALSE(painter->lastDrawnPoint());

    owner->events.clear();
    stroke(*painter, {touchPoint(150, 40)}, true);
    EXPECT_EQ(owner->events, (Events{"begin", "finish"}));
    EXPECT_EQ(paintedPixels(), painted);
    ASSERT_EQ(painter->strokes().size(), 2u);
    EXPECT_TRUE(painter->lastStroke()->segments().empty());
    EXPECT_EQ(painter->strokes()[0], tap);
}

TEST_F(MVPainterTest, CatmullRomStrokesDrawOneControlPointBehindTheFingerAndCatchUpWhenItLifts) {
    auto painter = makePainter(1);
    painter->mvTouchCollectorStartedStrokeAt(*collector, touchPoint(20, 50));
    std::vector<std::string> drawn;
    for (double x : {40, 60, 80, 100}) {
        owner->events.clear();
        painter->mvTouchCollectorCollectedStrokeTouch(*collector, touchPoint(x, 50));
        drawn.push_back(owner->events.empty() ? "nothing" : "painted");
    }
    EXPECT_EQ(drawn, (std::vector<std::string>{"painted", "nothing", "painted", "painted"}));
    auto current = painter->currentStroke();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->controlPoints().size(), 5u) << "the point that drew nothing is still a control point";
    // While the finger is down the spline waits for the next point before it bends into the last.
    EXPECT_TRUE(paintedAt(75, 50));
    EXPECT_FALSE(paintedAt(90, 50));

    owner->events.clear();
    painter->mvTouchCollectorFinishedStroke(*collector, false);
    ASSERT_EQ(owner->events.size(), 2u);
    EXPECT_EQ(owner->events[0].rfind("paint ", 0), 0u) << "the closing stretch is painted and told";
    EXPECT_EQ(owner->events[1], "finish");
    const auto items = painter->lastStroke()->segments();
    ASSERT_EQ(items.size(), 4u) << "no single point: the stroke drew";
    auto segmentAt = [&](std::size_t i) { return std::get<std::shared_ptr<MVPainterStrokeSegment>>(items[i]); };
    EXPECT_TRUE(std::dynamic_pointer_cast<MVLinearInterpolant>(segmentAt(0)->interpolant()));
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_TRUE(std::dynamic_pointer_cast<MVCatmullRomInterpolant>(segmentAt(i)->interpolant())) << i;
    EXPECT_DOUBLE_EQ(segmentAt(2)->endPoint()->contentPosition().x, 80);
    EXPECT_DOUBLE_EQ(segmentAt(3)->startPoint()->contentPosition().x, 80);
    EXPECT_DOUBLE_EQ(segmentAt(3)->endPoint()->contentPosition().x, 100);
    // Each table stops one sample short of its segment's end.
    EXPECT_NEAR(segmentAt(3)->distanceFromStart(), 60, 0.5);
    // Painted from the start to where the finger lifted, and no further.
    for (int x : {20, 35, 60, 75, 90, 100}) EXPECT_TRUE(paintedAt(x, 50)) << x;
    EXPECT_FALSE(paintedAt(110, 50));
    EXPECT_FALSE(paintedAt(50, 60));

    // A replay paints the closing stretch too; a cancelled stroke stops where it was.
    canvas = MVMMTexture::makeWithImage(black());
    auto replaying = makePainter(1);
    ASSERT_TRUE(replaying->paintStroke(painter->lastStroke()).ok());
    EXPECT_TRUE(paintedAt(90, 50));
    canvas = MVMMTexture::makeWithImage(black());
    auto cancelling = makePainter(1);
    stroke(*cancelling, {touchPoint(20, 50), touchPoint(40, 50), touchPoint(60, 50), touchPoint(80, 50)}, true);
    EXPECT_EQ(cancelling->lastStroke()->segments().size(), 2u);
    EXPECT_FALSE(paintedAt(70, 50));

    // Three points: the stretch after the first linear segment has only ever waited.
    canvas = MVMMTexture::makeWithImage(black());
    auto shortStroke = makePainter(1);
    stroke(*shortStroke, {touchPoint(20, 50), touchPoint(40, 50), touchPoint(60, 50)});
    EXPECT_EQ(shortStroke->lastStroke()->segments().size(), 2u);
    EXPECT_TRUE(paintedAt(55, 50));
}

// Whatever blending the owner leaves on, the dabs and the mode-0 merge paint the same pixels.
TEST_F(MVPainterTest, PaintsTheSamePixelsWhateverStateTheOwnerLeavesOn) {
    const std::vector<std::shared_ptr<MVPainterPoint>> points{touchPoint(20, 50), touchPoint(50, 40),
                                                              touchPoint(80, 60), touchPoint(120, 50)};
    auto paintOnce = [&](unsigned mode, const drawertest::AmbientState* ambient) {
        canvas = MVMMTexture::makeWithImage(cv::Mat(100, 200, CV_8UC4, cv::Scalar(30, 60, 90, 255)));
        auto painter = makePainter(mode);
        painter->brush()->setIntensity({0.5f, 0.25f, 0, 0.5f});
        painter->brush()->setBaseDiameter(20);
        context->executeAndPreserveState([&](MVGLContext& current) {
            if (ambient) ambient->set(current);
            stroke(*painter, points);
        });
        return canvas->image();
    };
    const cv::Mat untouched(100, 200, CV_8UC4, cv::Scalar(30, 60, 90, 255));
    for (unsigned mode : {1u, 0u}) {
        // Under the blend the painter's owners were told to leave on.
        const cv::Mat reference = paintOnce(mode, nullptr);
        cv::Mat changed;
        cv::absdiff(reference, untouched, changed);
        ASSERT_GT(cv::countNonZero(changed.reshape(1)), 100);
        for (const auto& ambient : drawertest::hostileAmbientStates()) {
            SCOPED_TRACE(testing::Message() << ambient.name << ", mode " << mode);
            EXPECT_EQ(drawertest::maximalDifference(paintOnce(mode, &ambient), reference), 0);
        }
    }
}

// A stroke whose geometry cannot be painted is refused whole; a long segment gets a bounded
// number of dabs.
TEST_F(MVPainterTest, RefusesStrokesOutsideThePaintableRangeAndBoundsTheDabsOfALongSegment) {
    auto painter = makePainter(1);
    struct Case {
        const char* name;
        double x;
    };
    for (Case c : {Case{"far", 1e20}, Case{"infinite", INFINITY}, Case{"not a number", NAN}}) {
        SCOPED_TRACE(c.name);
        auto stroke = MVPainterStroke::stroke(std::make_shared<MVCatmullRomInterpolantFactory>(), touchPoint(10, 10));
        for (double x : {40.0, c.x, 80.0, 120.0}) stroke->addSegmentTo(touchPoint(x, 50));
        stroke->addClosingSegment();
        EXPECT_FALSE(stroke->validateGeometry().ok());
        EXPECT_FALSE(painter->paintStroke(stroke).ok());
        EXPECT_EQ(paintedPixels(), 0) << "nothing of a refused stroke is drawn";
    }
    // A lone point item far away is refused too.
    auto lone = MVPainterStroke::stroke(std::make_shared<MVLinearInterpolantFactory>(), touchPoint(10, 10));
    lone->addPointAt(touchPoint(-1e9, 10));
    EXPECT_FALSE(painter->paintStroke(lone).ok());

    // Within range but a million pixels long: the dabs spread out to the cap.
    auto brush = painter->brush();
    auto longStroke = MVPainterStroke::stroke(std::make_shared<MVLinearInterpolantFactory>(), touchPoint(0, 0));
    auto segment = longStroke->addSegmentTo(touchPoint(1e6, 0));
    ASSERT_TRUE(segment);
    EXPECT_TRUE(longStroke->validateGeometry().ok());
    const auto dabs = brush->pointsForStrokeSegment(*segment, nullptr);
    EXPECT_LE(dabs.size(), MVBrush::kMaximalDabsPerSegment + 1);
    EXPECT_GE(dabs.size(), MVBrush::kMaximalDabsPerSegment - 1);
    // A short segment keeps the spacing it asks for.
    auto shortStroke = MVPainterStroke::stroke(std::make_shared<MVLinearInterpolantFactory>(), touchPoint(0, 0));
    auto shortSegment = shortStroke->addSegmentTo(touchPoint(100, 0));
    EXPECT_GT(brush->pointsForStrokeSegment(*shortSegment, nullptr).size(), 20u);
}

TEST_F(MVPainterTest, TouchRadiiAreSmoothedWithinAStrokeAndStartAfreshInTheNext) {
    // Independent reference: the kernel's rounded weights, oldest first.
    const std::vector<double> rounded{0.020679, 0.030238, 0.042483, 0.057347, 0.074375, 0.092677,
                                      0.110954, 0.127627, 0.141050, 0.149772, 0.152798};
    const auto kernel = MVPainter::touchRadiusKernel();
    ASSERT_EQ(kernel.size(), rounded.size());
    for (std::size_t i = 0; i < kernel.size(); ++i) EXPECT_NEAR(kernel[i], rounded[i], 5e-7) << i;

    auto painter = makePainter(1);
    EXPECT_FALSE(painter->touchRadiusFilter()) << "made on the first touch point";
    auto first = touchPoint(20, 50, 10);
    painter->mvTouchCollectorStartedStrokeAt(*collector, first);
    painter->mvTouchCollectorCollectedStrokeTouch(*collector, touchPoint(40, 50, 10));
    painter->mvTouchCollectorCollectedStrokeTouch(*collector, touchPoint(60, 50, 10));
    painter->mvTouchCollectorCollectedStrokeTouch(*collector, touchPoint(80, 50, 20));
    painter->mvTouchCollectorFinishedStroke(*collector, false);
    const auto& points = painter->lastStroke()->controlPoints();
    ASSERT_EQ(points.size(), 4u);
    EXPECT_NEAR(points[0]->touchRadius(), 10, 1e-12);
    EXPECT_NEAR(points[2]->touchRadius(), 10, 1e-12);
    EXPECT_NEAR(points[3]->touchRadius(), 11.527977, 1e-6);
    EXPECT_NE(points[0], first) << "the painter keeps mapped copies";
    EXPECT_EQ(first->touchRadius(), 10);
    EXPECT_TRUE(painter->touchRadiusFilter()->values().empty()) << "emptied at the end of the stroke";

    painter->mvTouchCollectorStartedStrokeAt(*collector, touchPoint(20, 20, 3));
    EXPECT_NEAR(painter->currentStroke()->startingPoint()->touchRadius(), 3, 1e-12);
    painter->mvTouchCollectorFinishedStroke(*collector, true);
}

TEST_F(MVPainterTest, TheOwnerMayMoveContentPositionsAndReplaceTheZoom) {
    auto painter = makePainter(1);
    owner->transform = pf::AffineTransform::makeTranslation(100, 50);
    owner->zoom = 2.5;
    auto p = touchPoint(20, 30);
    stroke(*painter, {p, touchPoint(40, 30)});
    for (const auto& point : painter->lastStroke()->controlPoints()) {
        EXPECT_EQ(point->zoomScale(), 2.5);
        EXPECT_EQ(point->screenPosition().y, 15) << "screen positions stay";
        EXPECT_EQ(point->contentPosition().y, 80);
    }
    EXPECT_EQ(painter->lastStroke()->startingPoint()->contentPosition(), (pf::Point{120, 80}));
    EXPECT_EQ(p->contentPosition(), (pf::Point{20, 30})) << "the collector's point is not changed";
    EXPECT_EQ(p->zoomScale(), 1);

    // A full affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
    owner->transform = pf::AffineTransform{2, 0.5, -1, 3, 4, 5};
    painter->mvTouchCollectorStartedStrokeAt(*collector, touchPoint(10, 20));
    EXPECT_EQ(painter->currentStroke()->startingPoint()->contentPosition(),
              (pf::Point{2 * 10 - 1 * 20 + 4, 0.5 * 10 + 3 * 20 + 5}));
    painter->mvTouchCollectorFinishedStroke(*collector, true);
}

TEST_F(MVPainterTest, TimerTouchesPaintSinglePointsOnlyInAirbrushMode) {
    auto painter = makePainter(1);
    painter->mvTouchCollectorStartedStrokeAt(*collector, touchPoint(20, 50, 10));
    owner->events.clear();
    painter->mvTouchCollectorCollectedTimerTouch(*collector, touchPoint(20, 50, 30));
    EXPECT_TRUE(owner->events.empty());
    EXPECT_TRUE(painter->currentStroke()->segments().empty());
    EXPECT_EQ(painter->touchRadiusFilter()->values().back(), 10) << "the timer point was not even mapped";
    EXPECT_EQ(paintedPixels(), 0);

    painter->setAirbrush(true);
    painter->mvTouchCollectorCollectedTimerTouch(*collector, touchPoint(30, 50));
    painter->mvTouchCollectorCollectedTimerTouch(*collector, touchPoint(60, 50));
    EXPECT_EQ(owner->events, (Events{"paint 1", "paint 1"}));
    const auto items = painter->currentStroke()->segments();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(std::get<std::shared_ptr<MVPainterPoint>>(items[1])->distanceFromStart(), 40);
    EXPECT_EQ(painter->lastDrawnPoint(), std::get<std::shared_ptr<MVPainterPoint>>(items[1]));
    EXPECT_TRUE(paintedAt(30, 50));
    EXPECT_TRUE(paintedAt(60, 50));
    EXPECT_FALSE(paintedAt(45, 50));
    owner->events.clear();
    painter->mvTouchCollectorFinishedStroke(*collector, false);
    EXPECT_EQ(owner->events, (Events{"finish"})) << "something was drawn: the start is not added";
}

TEST_F(MVPainterTest, ReportsOutOfOrderRaiseAndChangeNothing) {
    auto painter = makePainter(1);
    auto point = touchPoint(20, 20);
    EXPECT_CONTAINS(reasonOf<MVInternalInconsistencyException>(
                        [&] { painter->mvTouchCollectorCollectedStrokeTouch(*collector, point); }),
                    "collected stroke touch, but no stroke in progress");
    EXPECT_CONTAINS(reasonOf<MVInternalInconsistencyException>(
                        [&] { painter->mvTouchCollectorCollectedTimerTouch(*collector, point); }),
                    "collected timer touch, but no stroke in progress");
    EXPECT_CONTAINS(
        reasonOf<MVInternalInconsistencyException>([&] { painter->mvTouchCollectorFinishedStroke(*collector, false); }),
        "finished a stroke, but no stroke in progress");
    EXPECT_TRUE(painter->strokes().empty());
    EXPECT_FALSE(painter->touchRadiusFilter());

    painter->mvTouchCollectorStartedStrokeAt(*collector, point);
    auto current = painter->currentStroke();
    EXPECT_CONTAINS(reasonOf<MVInternalInconsistencyException>(
                        [&] { painter->mvTouchCollectorStartedStrokeAt(*collector, touchPoint(50, 50)); }),
                    "started a stroke, but stroke is already in progress");
    EXPECT_EQ(painter->currentStroke(), current);
    EXPECT_EQ(owner->events, (Events{"begin"}));
    EXPECT_EQ(painter->touchRadiusFilter()->values().size(), 11u);
    painter->mvTouchCollectorFinishedStroke(*collector, false);
}

TEST_F(MVPainterTest, InModeZeroTheCanvasSeesAStrokeOnlyAsAWhole) {
    const std::vector<std::shared_ptr<MVPainterPoint>> points{touchPoint(20, 50),  touchPoint(40, 50),
                                                              touchPoint(60, 55),  touchPoint(80, 50),
                                                              touchPoint(100, 60), touchPoint(120, 50)};
    auto direct = makePainter(1);
    stroke(*direct, points);
    const cv::Mat directly = canvas->image();
    ASSERT_GT(paintedPixels(), 100);

    canvas = MVMMTexture::makeWithImage(black());
    auto painter = makePainter(0);
    painter->mvTouchCollectorStartedStrokeAt(*collector, points[0]);
    for (std::size_t i = 1; i < points.size(); ++i)
        painter->mvTouchCollectorCollectedStrokeTouch(*collector, points[i]);
    EXPECT_EQ(paintedPixels(), 0) << "nothing reaches the canvas during the stroke";
    EXPECT_GT(cv::countNonZero(painter->strokeTexture()->image().reshape(1)), 0);
    // Only the painted part of the stroke texture is merged and cleared: every painted pixel lies
    // within the dirty rect, which is far smaller than the canvas.
    const cv::Rect dirty(painter->strokeDirtyRect());
    cv::Mat outside = painter->strokeTexture()->image().clone();
    outside(dirty).setTo(0);
    EXPECT_EQ(cv::countNonZero(outside.reshape(1)), 0);
    EXPECT_LT(dirty.area(), 200 * 100 / 2);
    painter->mvTouchCollectorFinishedStroke(*collector, false);
    EXPECT_EQ(painter->strokeDirtyRect().area(), 0);
    EXPECT_EQ(cv::norm(canvas->image(), directly, cv::NORM_INF), 0) << "merged as if painted directly";
    EXPECT_EQ(cv::countNonZero(painter->strokeTexture()->image().reshape(1)), 0) << "transparent again";

    // A replay merges at its end too.
    painter->clearWithColor({0, 0, 0, 1});
    EXPECT_TRUE(painter->paintStroke(direct->lastStroke()).ok());
    EXPECT_EQ(cv::norm(canvas->image(), directly, cv::NORM_INF), 0);
    EXPECT_EQ(cv::countNonZero(painter->strokeTexture()->image().reshape(1)), 0);
}

// Two dabs far apart: the lift merges and clears their boxes alone, not the box around both,
// and the canvas comes out as a merge of the whole box would leave it.
TEST_F(MVPainterTest, InModeZeroALiftMergesOnlyThePaintedAreas) {
    canvas = MVMMTexture::makeWithImage(cv::Mat(100, 200, CV_8UC4, cv::Scalar(40, 90, 160, 255)));
    auto painter = makePainter(0);
    painter->brush()->setIntensity({0.5f, 0.25f, 0, 0.5f});
    painter->setAirbrush(true);
    // What a merge of the box around the stroke would give: the stroke drawn over the canvas.
    auto boxMerged = [&] {
        auto merged = MVMMTexture::makeWithImage(canvas->image());
        auto drawer =
            MVRectDrawer::drawerWithSourceTexture(MVMMTexture::makeWithImage(painter->strokeTexture()->image()));
        drawer->setRenderState(MVRenderState::sourceOver());
        drawer->drawRect(painter->strokeDirtyRect(), MVFbo::fboWithTexture(merged), painter->strokeDirtyRect());
        return merged->image();
    };

    painter->mvTouchCollectorStartedStrokeAt(*collector, touchPoint(20, 20));
    painter->mvTouchCollectorCollectedTimerTouch(*collector, touchPoint(20, 20));
    painter->mvTouchCollectorCollectedTimerTouch(*collector, touchPoint(180, 80));
    ASSERT_EQ(painter->strokeDirtyRegion().rects().size(), 2u);
    EXPECT_LT(painter->strokeDirtyRegion().area(), painter->strokeDirtyRect().area() / 4);
    const cv::Mat expected = boxMerged();
    ASSERT_GT(cv::norm(expected, canvas->image(), cv::NORM_INF), 0);

    // A stray mark in the stroke texture between the dabs: a merge of the box would take it along.
    const cv::Rect2d mark(100, 50, 1, 1);
    painter->strokeFbo()->bindAndDraw([&] {
        MVRenderState::replace().withScissorBox(mark).executeInScope([] {
            MVGLContext::currentContext()->clearWithColor({1, 1, 1, 1});
        });
    });

    painter->mvTouchCollectorFinishedStroke(*collector, false);
    EXPECT_TRUE(painter->strokeDirtyRegion().isEmpty());
    const cv::Mat merged = canvas->image();
    EXPECT_EQ(merged.at<cv::Vec4b>(50, 100), cv::Vec4b(40, 90, 160, 255)) << "merged beyond the dabs";
    EXPECT_EQ(cv::norm(merged, expected, cv::NORM_INF), 0);
    cv::Mat strokeLeft = painter->strokeTexture()->image();
    EXPECT_EQ(strokeLeft.at<cv::Vec4b>(50, 100), cv::Vec4b(255, 255, 255, 255)) << "cleared beyond the dabs";
    strokeLeft.at<cv::Vec4b>(50, 100) = cv::Vec4b();
    EXPECT_EQ(cv::countNonZero(strokeLeft.reshape(1)), 0) << "the dabs' areas are transparent again";

    // A long slanted run of small dabs, each a step beside the last, keeps the region to a few
    // rects (one per row of cells here), and still merges as the box would.
    painter->mvTouchCollectorStartedStrokeAt(*collector, touchPoint(6, 6));
    for (int i = 0; i < 150; ++i)
        painter->mvTouchCollectorCollectedTimerTouch(*collector, touchPoint(6 + i * 1.25, 6 + i * 0.58));
    EXPECT_LE(painter->strokeDirtyRegion().rects().size(), 7u);
    EXPECT_LT(painter->strokeDirtyRegion().area(), painter->strokeDirtyRect().area() / 2);
    const cv::Mat slanted = boxMerged();
    painter->mvTouchCollectorFinishedStroke(*collector, false);
    EXPECT_EQ(cv::norm(canvas->image(), slanted, cv::NORM_INF), 0);
}

TEST_F(MVPainterTest, ReplayDrawsTheItemsInOrderWithTheBrushAsItIs) {
    auto painter = makePainter(1);
    auto spy = MVBrush::make<SpyBrush>(MVRandom::randomWithSeed(3));
    spy->setBaseDiameter(8);
    painter->setBrush(spy);

    // A stroke that never got past its starting point paints nothing and tells the brush nothing.
    auto lone = MVPainterStroke::stroke(std::make_shared<MVLinearInterpolantFactory>(), touchPoint(10, 10));
    EXPECT_TRUE(painter->paintStroke(lone).ok());
    EXPECT_TRUE(spy->calls.empty());
    EXPECT_EQ(paintedPixels(), 0);

    // [point, segment, segment]: each segment continues from the point drawn last before it.
    auto recorded = MVPainterStroke::stroke(std::make_shared<MVLinearInterpolantFactory>(), touchPoint(10, 10));
    recorded->addPointAt(touchPoint(30, 10));
    recorded->addSegmentTo(touchPoint(60, 10));
    recorded->addSegmentTo(touchPoint(90, 10));
    EXPECT_TRUE(painter->paintStroke(recorded).ok());
    ASSERT_EQ(spy->calls.size(), 4u);
    EXPECT_EQ(spy->calls[0], "start 10");
    EXPECT_EQ(spy->calls[1], "point 30");
    EXPECT_EQ(spy->calls[2], "segment 30 after " + std::to_string(30.0));
    ASSERT_EQ(spy->reported.size(), 2u);
    EXPECT_EQ(spy->calls[3], "segment 60 after " + std::to_string(spy->reported[0]->contentPosition().x));
    EXPECT_TRUE(paintedAt(30, 10));
    EXPECT_TRUE(paintedAt(85, 10));
    EXPECT_TRUE(painter->strokes().empty()) << "a replay is not recorded";
    EXPECT_TRUE(owner->events.empty()) << "nor told";

    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { (void)painter->paintStroke(nullptr); }), "stroke");
    // An item that is neither a point nor a segment.
    auto broken = MVPainterStroke::stroke(std::make_shared<MVLinearInterpolantFactory>(), touchPoint(10, 10));
    broken->setMutableSegments(
        {std::shared_ptr<MVPainterPoint>(touchPoint(150, 80)), std::shared_ptr<MVPainterStrokeSegment>()});
    EXPECT_CONTAINS(reasonOf<MVInternalInconsistencyException>([&] { (void)painter->paintStroke(broken); }),
                    "Unsupported segment type");
    EXPECT_TRUE(paintedAt(150, 80)) << "items before it stay painted";
}

TEST_F(MVPainterTest, ClearingFillsTheCanvasAndForgetsStrokes) {
    auto painter = makePainter(1);
    stroke(*painter, {touchPoint(20, 20)});
    stroke(*painter, {touchPoint(40, 20)});
    ASSERT_EQ(painter->strokes().size(), 2u);
    painter->clearStrokes();
    EXPECT_TRUE(painter->strokes().empty());
    EXPECT_TRUE(paintedAt(40, 20)) << "pixels stay";

    stroke(*painter, {touchPoint(60, 20)});
    painter->clearWithColor({1, 1, 1, 1});
    EXPECT_TRUE(painter->strokes().empty());
    EXPECT_FALSE(painter->lastStroke());
    EXPECT_EQ(cv::countNonZero(canvas->image().reshape(1) != 255), 0) << "all white";
}

// A recorded stroke, painted again over the same canvas with the brush's random state set back to
// the one taken when it began, gives the same pixels; without the state it does not.
TEST_F(MVPainterTest, AStrokeReplaysToTheSamePixelsFromItsSavedRandomState) {
    for (const auto& [mode, round] : {std::pair{1u, false}, std::pair{0u, false}, std::pair{1u, true}}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << (round ? ", round brush" : ""));
        canvas = MVMMTexture::makeWithImage(black());
        owner = std::make_shared<Owner>();
        auto painter = makePainter(mode);
        std::shared_ptr<MVBrush> brush;
        if (round) {
            // Soft dabs blended over each other: the order and place of every dab shows.
            auto roundBrush = MVBrush::make<MVRoundBrush>(MVRandom::randomWithSeed(11));
            roundBrush->setHardness(0.3);
            brush = roundBrush;
        } else {
            brush = MVBrush::make(MVRandom::randomWithSeed(11));
        }
        brush->setBaseDiameter(round ? 14 : 6);
        brush->setRandomAnglePerStroke(true);
        auto scatter = std::make_shared<MVBrushScatterEffect>(MVRandom::randomWithSeed(12));
        scatter->setCount(3);
        scatter->setCountJitter(0.5);
        scatter->setScatter(2);
        brush->setScatterEffect(scatter);
        auto shape = std::make_shared<MVBrushShapeDynamicsEffect>(MVRandom::randomWithSeed(13));
        shape->setSizeJitter(0.8);
        shape->setAngleJitter(1);
        brush->setShapeDynamicsEffect(shape);
        brush->setIntensity({0.9f, 0.6f, 0.3f, 1});
        brush->setOpacity(0.5);
        painter->setBrush(brush);

        // A first stroke moves every generator on, so the second one begins from a state of its own.
        stroke(*painter, {touchPoint(20, 20), touchPoint(60, 25), touchPoint(100, 20)});
        const cv::Mat before = canvas->image();
        stroke(*painter, {touchPoint(20, 70), touchPoint(50, 60), touchPoint(80, 75), touchPoint(110, 65),
                          touchPoint(140, 80), touchPoint(170, 70)});
        const cv::Mat painted = canvas->image();
        ASSERT_GT(cv::norm(painted, before, cv::NORM_INF), 0);
        ASSERT_EQ(owner->states.size(), 2u);

        // Same content, same brush state: the same pixels.
        canvas->load(before);
        ASSERT_TRUE(brush->setRandomState(*owner->states[1]).ok());
        EXPECT_TRUE(painter->paintStroke(painter->lastStroke()).ok());
        EXPECT_EQ(cv::norm(canvas->image(), painted, cv::NORM_INF), 0);

        // The generators have moved on: painting again without restoring them scatters differently.
        canvas->load(before);
        EXPECT_TRUE(painter->paintStroke(painter->lastStroke()).ok());
        EXPECT_GT(cv::norm(canvas->image(), painted, cv::NORM_INF), 0);
    }
}

}  // namespace

// The round brush as it was: the same dabs, merged by whole boxes.
class WholeSquareRoundBrush : public MVRoundBrush {
protected:
    WholeSquareRoundBrush() = default;
    bool knowsItsDisc() const override { return false; }
};

// Large round dabs (discs of four cells and more, some sampled from the dab texture's level 0
// alone, some through its mipmaps) leave the corners of their boxes out of the merge and the
// clear: the canvas comes out byte for byte as merging whole boxes leaves it, for painting and
// blending brushes, over a noisy canvas, whatever the owner left on the context.
TEST_F(MVPainterTest, InModeZeroLargeRoundDabsMergeAsWholeBoxesDo) {
    cv::Mat photo(360, 520, CV_8UC4);
    cv::RNG(11).fill(photo, cv::RNG::UNIFORM, 0, 256);
    photo.forEach<cv::Vec4b>([](cv::Vec4b& pixel, const int*) { pixel[3] = 255; });
    struct Stroke {
        double diameter, hardness;
        std::vector<std::shared_ptr<MVPainterPoint>> points;
    };
    const Stroke strokes[] = {
        {600, 1, {touchPoint(40.3, 60.7), touchPoint(140, 90), touchPoint(260, 170.2), touchPoint(330, 300)}},
        {260, 0.5, {touchPoint(480, 40), touchPoint(400, 120.5), touchPoint(380, 250), touchPoint(300.7, 330)}},
    };
    const auto ambients = drawertest::hostileAmbientStates();
    for (const auto& ambient : {ambients.front(), ambients.back()}) {
        for (unsigned mode : {MVRoundBrushModePaint, MVRoundBrushModeBlend}) {
            SCOPED_TRACE(testing::Message() << ambient.name << ", mode " << mode);
            // The canvas after both strokes, and the area the strokes' regions held before the lifts.
            auto paint = [&](std::shared_ptr<MVRoundBrush> brush) {
                canvas = MVMMTexture::makeWithImage(photo);
                auto painter = makePainter(0);
                brush->setIntensity({0.7f, 0.3f, 0.1f, 0.9f});
                brush->setOpacity(0.8);
                brush->setSpacing(0.1);
                brush->setMode(mode);
                painter->setBrush(brush);
                long long area = 0;
                context->executeAndPreserveState([&](MVGLContext& current) {
                    ambient.set(current);
                    for (const Stroke& s : strokes) {
                        brush->setBaseDiameter(static_cast<unsigned>(s.diameter));
                        brush->setHardness(s.hardness);
                        painter->mvTouchCollectorStartedStrokeAt(*collector, s.points.front());
                        for (std::size_t i = 1; i < s.points.size(); ++i)
                            painter->mvTouchCollectorCollectedStrokeTouch(*collector, s.points[i]);
                        area += painter->strokeDirtyRegion().area();
                        painter->mvTouchCollectorFinishedStroke(*collector, false);
                    }
                });
                EXPECT_EQ(cv::countNonZero(painter->strokeTexture()->image().reshape(1)), 0);
                return std::make_pair(canvas->image(), area);
            };
            const auto [discs, discArea] = paint(MVBrush::make<MVRoundBrush>(MVRandom::randomWithSeed(5)));
            const auto [whole, wholeArea] = paint(MVBrush::make<WholeSquareRoundBrush>(MVRandom::randomWithSeed(5)));
            ASSERT_GT(cv::norm(whole, photo, cv::NORM_INF), 0);
            EXPECT_EQ(cv::norm(discs, whole, cv::NORM_INF), 0);
            EXPECT_LT(discArea, wholeArea) << "the merge left the corners out";
        }
    }
}

// Turned square dabs on a canvas that is not square: the stroke texture must merge and clear
// every pixel a dab touched, whatever its angle, so that mode 0 leaves the canvas byte for byte
// as painting directly does, and nothing is left behind to come back with a later stroke.
TEST_F(MVPainterTest, InModeZeroTurnedDabsOnAFourByThreeCanvasMergeAsPaintedDirectly) {
    cv::Mat photo(300, 400, CV_8UC4);
    cv::RNG(23).fill(photo, cv::RNG::UNIFORM, 0, 256);
    photo.forEach<cv::Vec4b>([](cv::Vec4b& pixel, const int*) { pixel[3] = 255; });
    struct Case {
        const char* name;
        double angle, diameter;
        bool jitter, round;
    };
    const Case cases[] = {
        {"45 degrees", std::numbers::pi / 4, 150, false, false},
        {"90 degrees", std::numbers::pi / 2, 200, false, false},
        {"30 degrees", std::numbers::pi / 6, 170, false, false},
        {"turned at random", 0, 160, true, false},
        {"round, 90 degrees", std::numbers::pi / 2, 220, false, true},
    };
    // Two crossing strokes; the second covers where the first one's dabs reached.
    const std::vector<std::shared_ptr<MVPainterPoint>> first{touchPoint(120, 150), touchPoint(200, 140),
                                                             touchPoint(280, 160)};
    const std::vector<std::shared_ptr<MVPainterPoint>> second{touchPoint(200, 30), touchPoint(190, 150),
                                                              touchPoint(210, 270)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The canvas after each stroke.
        auto paint = [&](unsigned mode) {
            canvas = MVMMTexture::makeWithImage(photo);
            auto painter = makePainter(mode);
            std::shared_ptr<MVBrush> brush;
            if (c.round) {
                auto roundBrush = MVBrush::make<MVRoundBrush>(MVRandom::randomWithSeed(7));
                roundBrush->setHardness(0.6);
                brush = roundBrush;
            } else {
                brush = MVBrush::make(MVRandom::randomWithSeed(7));
            }
            brush->setBaseDiameter(static_cast<unsigned>(c.diameter));
            brush->setAngle(c.angle);
            brush->setSpacing(0.3);
            brush->setIntensity({0.6f, 0.2f, 0.4f, 0.7f});
            if (c.jitter) {
                auto shape = std::make_shared<MVBrushShapeDynamicsEffect>(MVRandom::randomWithSeed(8));
                shape->setAngleJitter(1);
                brush->setShapeDynamicsEffect(shape);
            }
            painter->setBrush(brush);
            std::vector<cv::Mat> after;
            for (const auto* points : {&first, &second}) {
                stroke(*painter, *points);
                after.push_back(canvas->image());
                if (mode == 0) {
                    EXPECT_EQ(cv::countNonZero(painter->strokeTexture()->image().reshape(1)), 0)
                        << "paint left in the stroke texture";
                }
            }
            return after;
        };
        const auto direct = paint(1);
        const auto merged = paint(0);
        ASSERT_GT(cv::norm(direct[0], photo, cv::NORM_INF), 0);
        // Translucent dabs laid over each other in the 8-bit stroke texture round apart from the
        // same dabs laid on the canvas, by a few levels where many overlap; a dab part left out of
        // the merge differs by tens of levels.
        for (std::size_t i = 0; i < direct.size(); ++i) {
            cv::Mat difference;
            cv::absdiff(merged[i], direct[i], difference);
            EXPECT_EQ(cv::countNonZero(difference.reshape(1) > 6), 0)
                << "after stroke " << i + 1 << ", differing by up to " << cv::norm(difference, cv::NORM_INF);
        }
    }
}
