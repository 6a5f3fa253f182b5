#include <gtest/gtest.h>

#include <cmath>

#include "MVEngine/painting/MVPolynomialInterpolantFactory.h"
#include "app/features/brushes/brushes/QVHistoryBrush.h"
#include "app/features/brushes/brushes/QVResizingBrush.h"
#include "platform/graphics/Screen.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"
#include "tests/app/features/brushes/brushes/BrushTestSupport.h"

using qvbrushtest::Canvas;

namespace {

class QVResizingBrushTests : public gputest::GPUTest3 {
protected:
    std::shared_ptr<QVResizingBrush> brush;
    double nativeScale = 1;
    void SetUp() override {
        GPUTest3::SetUp();
        brush = MVBrush::make<QVResizingBrush>(MVRandom::randomWithSeed(9));
        nativeScale = pf::Screen::mainScreen()->nativeScale();
    }
    // A straight segment of the length (content pixels) from x, at zoom 1.
    static std::shared_ptr<MVPainterStrokeSegment> segment(double x, double length, double distance = 0) {
        auto interpolant =
            MVLinearInterpolantFactory().interpolantWithKeyFrames({painttest::pointAt(x, 20), painttest::pointAt(x + length, 20)});
        return MVPainterStrokeSegment::segment(0, distance, interpolant);
    }
};

TEST_F(QVResizingBrushTests, StartsInBlendModeWithOneScalePerStroke) {
    EXPECT_EQ(brush->mode(), unsigned(MVRoundBrushModeBlend));
    EXPECT_TRUE(brush->forceConsistentScaleDuringStroke());
    EXPECT_EQ(brush->currentScale(), brush->scale());
}

// A segment of 7 screen points gives the brush's scale; per segment the scale grows by at most 10
// per cent and shrinks by at most the factor 1.05, between the scale and three times it.
TEST_F(QVResizingBrushTests, ScaleFollowsTheSegmentsLengthWithinItsSteps) {
    brush->setScale(0.5);
    brush->startNewStrokeAtPoint(painttest::pointAt(0, 20));
    const double pointsToPixels = nativeScale;  // zoom 1: content pixels are screen pixels
    const struct {
        double screenPoints, expected;
    } table[] = {
        {3, 0.5},                  // slow: the brush's own scale
        {7, 0.5},                  // exactly the reference speed
        {14, 0.55},                // twice as fast, but 10 per cent at most
        {14, 0.605},
        // 8.47 / 7 × 0.5 = 0.605: kept (a segment's length ends at its last sample, 499/500 of it)
        {8.47 * 500 / 499, 0.605},
        {200, 0.6655},
        {200, 0.73205},
        {0.5, 0.73205 / 1.05},     // slowing down: the factor 1.05 at most
    };
    double scale = 0.5;
    for (const auto& row : table) {
        const double got = brush->scaleForSegment(*segment(0, row.screenPoints * pointsToPixels));
        EXPECT_NEAR(got, row.expected, 1e-6) << row.screenPoints;
        scale = got;
        // The brush moves on as it does when it draws the segment.
        Canvas canvas(cv::Mat(40, 40, CV_8UC4, cv::Scalar::all(0)));
        (void)brush->drawStrokeSegment(*segment(0, row.screenPoints * pointsToPixels), nullptr, canvas.fbo);
        EXPECT_NEAR(brush->currentScale(), scale, 1e-6);
    }
    // Three times the scale at most, however fast.
    Canvas small(cv::Mat(4, 4, CV_8UC4, cv::Scalar::all(0)));
    for (int i = 0; i < 40; ++i) (void)brush->drawStrokeSegment(*segment(0, 1000), nullptr, small.fbo);
    EXPECT_NEAR(brush->currentScale(), 1.5, 1e-9);
    brush->startNewStrokeAtPoint(painttest::pointAt(0, 20));
    EXPECT_EQ(brush->currentScale(), 0.5);
}

// The first dab of a segment continues the previous dab's size and the last has the new one; a
// segment with room for one dab gives that dab the new size.
TEST_F(QVResizingBrushTests, DiametersRampFromThePreviousDabAndALoneDabTakesTheNewSize) {
    brush->setBaseDiameter(40);
    brush->setSpacing(0.25);
    brush->startNewStrokeAtPoint(painttest::pointAt(0, 20));
    auto previous = painttest::pointAt(0, 20, 0);
    previous->setDiameter(20);
    const double newDiameter = brush->diameterForPoint(*painttest::pointAt(0, 20));
    ASSERT_EQ(newDiameter, 40);
    // The segment starts one interval (10) after the previous dab: its first dab lies at its start.
    auto points = brush->pointsForStrokeSegment(*segment(0, 100, 10), previous);
    ASSERT_EQ(points.size(), 10u);
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_NEAR(points[i]->diameter(), 20 + (40 - 20) * double(i) / double(n - 1), 1e-9) << i;

    // Interval 10 and a segment of 3: one dab.
    auto lone = brush->pointsForStrokeSegment(*segment(0, 3, 10), previous);
    ASSERT_EQ(lone.size(), 1u);
    EXPECT_EQ(lone.front()->diameter(), newDiameter);
    // Without a previous dab (or one of no size) the ramp starts at the new size.
    auto first = brush->pointsForStrokeSegment(*segment(0, 100), nullptr);
    for (const auto& point : first) EXPECT_EQ(point->diameter(), newDiameter);

    // Painted, the lone dab has a size: pixels change around it.
    Canvas canvas(cv::Mat(40, 40, CV_8UC4, cv::Scalar::all(0)));
    brush->setIntensity({1, 1, 1, 1});
    auto rects = brush->drawStrokeSegment(*segment(18, 1, 10), previous, canvas.fbo);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_TRUE(std::isfinite(rects.front()->rect().size.width));
    EXPECT_GT(canvas.image().at<cv::Vec4b>(20, 18)[3], 0);
}

class QVHistoryBrushTests : public gputest::GPUTest3 {
protected:
    std::shared_ptr<QVHistoryBrush> brush;
    void SetUp() override {
        GPUTest3::SetUp();
        brush = MVBrush::make<QVHistoryBrush>(MVRandom::randomWithSeed(2));
        brush->setBaseDiameter(40);
    }
    cv::Mat paintDab(const Canvas& canvas) {
        (void)brush->drawPoint(*painttest::pointAt(32, 32), canvas.fbo);
        return canvas.image();
    }
};

// Inside the hard dab (radius 20 around (32, 32); its rim, sampled from the dab's coarser levels,
// spans a few pixels) the target becomes the history at the same place; outside it stays as it was.
TEST_F(QVHistoryBrushTests, PaintsWhiteThenTheHistoryThenWhiteAgain) {
    const cv::Mat backdrop = qvbrushtest::premultipliedNoise({64, 64}, 71, true);
    const cv::Mat history = qvbrushtest::premultipliedNoise({64, 64}, 72, true);
    const cv::Mat inside = drawertest::awayFromEdges(drawertest::discMask({64, 64}, {32, 32}, 20), 4);
    const cv::Mat outside = drawertest::awayFromEdges(drawertest::discMask({64, 64}, {32, 32}, 20), -3);
    auto expectPainted = [&](const cv::Mat& painted, const cv::Mat& expectedInside, const char* what) {
        int worst = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                if (inside.at<std::uint8_t>(y, x))
                    worst = std::max(worst, drawertest::channelDistance(painted.at<cv::Vec4b>(y, x), expectedInside.at<cv::Vec4b>(y, x)));
                if (outside.at<std::uint8_t>(y, x))
                    worst = std::max(worst, drawertest::channelDistance(painted.at<cv::Vec4b>(y, x), backdrop.at<cv::Vec4b>(y, x)));
            }
        EXPECT_EQ(worst, 0) << what;
    };
    const cv::Mat white(64, 64, CV_8UC4, cv::Scalar::all(255));
    expectPainted(paintDab(Canvas(backdrop)), white, "no history");
    auto historyTexture = MVTexture::textureWithImage(history);
    historyTexture->setMinFilterInterpolation(MVTextureInterpolationLinear);
    historyTexture->setMagFilterInterpolation(MVTextureInterpolationLinear);
    brush->setHistoryTexture(historyTexture);
    EXPECT_EQ(brush->actualHistoryTexture(), historyTexture);
    expectPainted(paintDab(Canvas(backdrop)), history, "history");
    EXPECT_EQ(historyTexture->minFilterInterpolation(), MVTextureInterpolationLinear);
    EXPECT_EQ(historyTexture->magFilterInterpolation(), MVTextureInterpolationLinear);
    brush->setHistoryTexture(nullptr);
    EXPECT_EQ(brush->actualHistoryTexture(), brush->defaultHistoryTexture());
    expectPainted(paintDab(Canvas(backdrop)), white, "history taken away");
}

TEST_F(QVHistoryBrushTests, FlowWeighsTheHistoryAsTheRoundBrushWeighsItsPaint) {
    const cv::Mat history(64, 64, CV_8UC4, cv::Scalar(200, 100, 50, 255));
    brush->setHistoryTexture(MVTexture::textureWithImage(history));
    brush->setFlow(0.5);
    const cv::Vec4b got = paintDab(Canvas(cv::Mat(64, 64, CV_8UC4, cv::Scalar::all(0)))).at<cv::Vec4b>(32, 32);
    EXPECT_LE(drawertest::channelDistance(got, cv::Vec4b(100, 50, 25, 128)), 1) << got;
}

}  // namespace
