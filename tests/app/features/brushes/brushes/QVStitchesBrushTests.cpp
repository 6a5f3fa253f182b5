#include <gtest/gtest.h>

#include <cmath>

#include "MVKit/MVException.h"
#include "app/features/brushes/brushes/QVStitchesBrush.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"
#include "tests/app/features/brushes/brushes/BrushTestSupport.h"

using qvbrushtest::Canvas;

namespace {

class QVStitchesBrushTests : public gputest::GPUTest3 {
protected:
    std::shared_ptr<QVStitchesBrush> brush;
    void SetUp() override {
        GPUTest3::SetUp();
        brush = MVBrush::make<QVStitchesBrush>(MVRandom::randomWithSeed(5));
    }
    // Dabs of side `side` every `step` pixels along the row y = 8.
    static MVRotatedRects row(int first, int count, double step, double side) {
        MVRotatedRects rects;
        for (int i = first; i < first + count; ++i) rects.push_back(MVRotatedRect::squareWithCenter({8 + step * i, 8}, side, 0));
        return rects;
    }
    static std::vector<std::size_t> range(std::size_t from, std::size_t to) {
        std::vector<std::size_t> r;
        for (std::size_t i = from; i < to; ++i) r.push_back(i);
        return r;
    }
};

// L = trunc(length sf) (at least 1), G = trunc(spacing sf), P = trunc(L + G + sf); dab i is drawn
// when (i + phase) mod P < L, and the phase moves on by the dabs of each call.
TEST_F(QVStitchesBrushTests, SelectionFollowsTheStitchPeriodAcrossSegments) {
    brush->startNewStrokeAtPoint(painttest::pointAt(0, 0));
    brush->setStitchLength(1);
    brush->setStitchSpacing(1);
    brush->setScaleFactor(10);
    EXPECT_EQ(brush->filteredIndexesForStitchInIntervalWithCount(25), range(0, 10));
    EXPECT_EQ(brush->pointsFromStartOfStitch(), 25u);
    EXPECT_EQ(brush->filteredIndexesForStitchInIntervalWithCount(25), range(5, 15));
    EXPECT_EQ(brush->pointsFromStartOfStitch(), 20u);
    // From phase 20, (i + 20) mod 30 < 10 holds for i = 10 ... 19 and 40 ... 49.
    auto third = brush->filteredIndexesForStitchInIntervalWithCount(45);
    auto expected = range(10, 20);
    for (std::size_t i : range(40, 45)) expected.push_back(i);
    EXPECT_EQ(third, expected);
    EXPECT_EQ(brush->pointsFromStartOfStitch(), (20u + 45u) % 30u);

    // No stitch length and two diameters of gap at four dabs per diameter: L 1, G 8, P 13.
    brush->startNewStrokeAtPoint(painttest::pointAt(0, 0));
    brush->setScaleFactor(4);
    brush->setStitchLength(0);  // trunc(0) is raised to one dab
    brush->setStitchSpacing(2);
    EXPECT_EQ(brush->filteredIndexesForStitchInIntervalWithCount(16), (std::vector<std::size_t>{0, 13}));
    // Without a scale factor every dab is drawn and the phase stays 0.
    brush->startNewStrokeAtPoint(painttest::pointAt(0, 0));
    EXPECT_EQ(brush->filteredIndexesForStitchInIntervalWithCount(3), range(0, 3));
    EXPECT_EQ(brush->pointsFromStartOfStitch(), 0u);
}

TEST_F(QVStitchesBrushTests, ALoneFirstDabIsDrawnAndTheNextCallLearnsTheScale) {
    brush->setStitchLength(1);
    brush->setStitchSpacing(1);
    brush->setBaseDiameter(10);
    Canvas canvas(cv::Mat(16, 400, CV_8UC4, cv::Scalar::all(0)));
    brush->startNewStrokeAtPoint(painttest::pointAt(8, 8));
    brush->drawRects(row(0, 1, 2, 10), canvas.fbo, brush->sourceRectsWithCount(1));
    EXPECT_EQ(brush->scaleFactor(), 0);
    EXPECT_TRUE(brush->firstPoint() && !brush->secondPoint());
    // Dabs of side 10 every 2 pixels: five per diameter; L 5, G 5, P 15.
    brush->drawRects(row(1, 30, 2, 10), canvas.fbo, brush->sourceRectsWithCount(30));
    EXPECT_DOUBLE_EQ(brush->scaleFactor(), 5);
    EXPECT_EQ(brush->pointsFromStartOfStitch(), 0u);
    const cv::Mat image = canvas.image();
    // Dab i of the second call (centre 8 + 2 (i + 1)) is drawn when i mod 15 < 5: the gap between
    // dabs 4 and 15 leaves the row clear where no dab reaches (centres 20 ... 38, radius 5).
    EXPECT_GT(image.at<cv::Vec4b>(8, 8 + 2 * 3)[3], 0);
    for (int x = 8 + 2 * 5 + 6; x < 8 + 2 * 16 - 6; ++x) EXPECT_EQ(image.at<cv::Vec4b>(8, x)[3], 0) << x;
    EXPECT_GT(image.at<cv::Vec4b>(8, 8 + 2 * 17)[3], 0);
}

TEST_F(QVStitchesBrushTests, WithoutSpacingItPaintsTheRoundBrushsLineAndReportsEveryDab) {
    brush->setStitchSpacing(0);
    auto round = MVBrush::make<MVRoundBrush>(MVRandom::randomWithSeed(5));
    Canvas a(cv::Mat(16, 200, CV_8UC4, cv::Scalar::all(0))), b(cv::Mat(16, 200, CV_8UC4, cv::Scalar::all(0)));
    for (auto& [kind, canvas] : {std::pair<MVBrush*, Canvas*>{brush.get(), &a}, {round.get(), &b}}) {
        kind->startNewStrokeAtPoint(painttest::pointAt(8, 8));
        kind->applyEffectsAndDrawRects(row(0, 40, 4, 10), canvas->fbo);
    }
    EXPECT_EQ(qvbrushtest::maximalDifference(a.image(), b.image()), 0);
    EXPECT_EQ(brush->scaleFactor(), 0);

    brush->setStitchSpacing(3);
    brush->startNewStrokeAtPoint(painttest::pointAt(8, 8));
    Canvas c(cv::Mat(16, 200, CV_8UC4, cv::Scalar::all(0)));
    EXPECT_EQ(brush->applyEffectsAndDrawRects(row(0, 40, 4, 10), c.fbo).size(), 40u);
    EXPECT_LT(cv::countNonZero(c.image().reshape(1) > 0), cv::countNonZero(a.image().reshape(1) > 0));
}

}  // namespace

#include "MVEngine/painting/MVPainter.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "app/features/brushes/brushes/QVResizingBrush.h"

namespace {

class QVRoundBrushKindsReplayTests : public gputest::GPUTest3 {};

// A recorded stroke painted again with the same brush paints the same pixels: the per-stroke
// state (the stitch phase and scale factor, the resizing scale) starts over with every stroke.
TEST_F(QVRoundBrushKindsReplayTests, ARecordedStrokeReplaysToTheSamePixels) {
    auto stitches = MVBrush::make<QVStitchesBrush>(MVRandom::randomWithSeed(4));
    stitches->setStitchLength(1);
    stitches->setStitchSpacing(1);
    auto resizing = MVBrush::make<QVResizingBrush>(MVRandom::randomWithSeed(4));
    for (const std::shared_ptr<MVBrush>& brush : {std::shared_ptr<MVBrush>(stitches), std::shared_ptr<MVBrush>(resizing)}) {
        brush->setBaseDiameter(12);
        brush->setSpacing(0.1);
        auto stroke = MVPainterStroke::stroke(std::make_shared<MVCatmullRomInterpolantFactory>(), painttest::pointAt(10, 60));
        for (int i = 1; i <= 12; ++i) (void)stroke->addSegmentTo(painttest::pointAt(10 + 6.0 * i * (1 + i / 4.0), 60 + 25 * std::sin(i)));
        cv::Mat images[2];
        for (auto& image : images) {
            Canvas canvas(cv::Mat(120, 400, CV_8UC4, cv::Scalar::all(0)));
            auto painter = MVPainter::painterWithMode(1, canvas.texture);
            painter->setBrush(brush);
            ASSERT_TRUE(painter->paintStroke(stroke).ok());
            image = canvas.image();
        }
        EXPECT_GT(cv::countNonZero(images[0].reshape(1)), 0);
        EXPECT_EQ(qvbrushtest::maximalDifference(images[0], images[1]), 0) << brush->className();
    }
}

}  // namespace
