#include <gtest/gtest.h>

#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/painting/MVBrushScatterEffect.h"
#include "MVKit/MVException.h"
#include "app/features/brushes/brushes/QVFadingBrush.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"
#include "tests/app/features/brushes/brushes/BrushTestSupport.h"

using qvbrushtest::Canvas;

namespace {

class QVFadingBrushTests : public gputest::GPUTest3 {
protected:
    std::shared_ptr<QVFadingBrush> brush;
    void SetUp() override {
        GPUTest3::SetUp();
        brush = MVBrush::make<QVFadingBrush>(MVRandom::randomWithSeed(3));
    }
};

// The flow of each dab, (1 - t) flow + t targetFlow with t = min(1, (k - fadeStart) / fadeDuration)
// from dab fadeStart on, and the brush's flow before it or without a fade.
TEST_F(QVFadingBrushTests, FlowPerDabFollowsTheFadeTable) {
    const struct {
        std::uint64_t start, duration;
        double flow, target;
        std::vector<std::pair<std::uint64_t, double>> dabs;
    } table[] = {
        {3, 0, 0.8, 0.1, {{0, 0.8}, {3, 0.8}, {100, 0.8}}},
        {0, 1, 1.0, 0.0, {{0, 1.0}, {1, 0.0}, {7, 0.0}}},
        {5, 10, 1.0, 0.0, {{0, 1.0}, {5, 1.0}, {6, 0.9}, {10, 0.5}, {15, 0.0}, {40, 0.0}}},
        {2, 4, 0.2, 1.0, {{1, 0.2}, {2, 0.2}, {4, 0.6}, {6, 1.0}, {9, 1.0}}},
    };
    for (const auto& row : table) {
        brush->setFadeStart(row.start);
        brush->setFadeDuration(row.duration);
        brush->setFlow(row.flow);
        brush->setTargetFlow(row.target);
        for (const auto& [k, expected] : row.dabs) {
            // "Nothing set" leaves the uniform at the stroke start's flow, the brush's own.
            EXPECT_NEAR(brush->flowForRectWithIndex(k).value_or(row.flow), expected, 1e-12)
                << "start " << row.start << " duration " << row.duration << " dab " << k;
        }
    }
}

TEST_F(QVFadingBrushTests, BoundsAndDefaults) {
    EXPECT_EQ(brush->fadeStart(), 0u);
    EXPECT_EQ(brush->fadeDuration(), 0u);
    EXPECT_EQ(brush->targetFlow(), 0);
    EXPECT_EQ(brush->drawnPoints(), 0u);
    brush->setFadeStart(std::numeric_limits<std::uint64_t>::max());
    brush->setFadeDuration(std::numeric_limits<std::uint64_t>::max());
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>([&] { brush->setTargetFlow(-0.1); }),
                    "targetFlow >= self.minTargetFlow");
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>([&] { brush->setTargetFlow(1.5); }),
                    "targetFlow <= self.maxTargetFlow");
    EXPECT_THROW(brush->setTargetFlow(std::nan("")), MVInvalidArgumentException);
    EXPECT_EQ(brush->targetFlow(), 0);
    EXPECT_THROW(brush->drawRects({MVRotatedRect::squareWithCenter({4, 4}, 4, 0)},
                                  Canvas(cv::Mat(8, 8, CV_8UC4, cv::Scalar::all(0))).fbo, {}),
                 MVInvalidArgumentException);
}

// Dabs of a white tip on a transparent target leave alpha = flow: the fade runs across calls,
// counts every dab, and starts again with the next stroke.
TEST_F(QVFadingBrushTests, DabsArePaintedWithTheFadedFlowAcrossCallsAndStrokes) {
    brush->setFadeStart(2);
    brush->setFadeDuration(4);
    brush->setFlow(1);
    brush->setTargetFlow(0.2);
    const int count = 10;
    auto dabsFrom = [](int first, int n) {
        MVRotatedRects rects;
        for (int i = first; i < first + n; ++i) rects.push_back(MVRotatedRect::squareWithCenter({4.0 + 8 * i, 4}, 6, 0));
        return rects;
    };
    for (int stroke = 0; stroke < 2; ++stroke) {
        Canvas canvas(cv::Mat(8, 8 * count, CV_8UC4, cv::Scalar::all(0)));
        brush->startNewStrokeAtPoint(painttest::pointAt(4, 4));
        EXPECT_EQ(brush->drawnPoints(), 0u);
        brush->drawRects(dabsFrom(0, 3), canvas.fbo, brush->sourceRectsWithCount(3));
        brush->drawRects(dabsFrom(3, count - 3), canvas.fbo, brush->sourceRectsWithCount(count - 3));
        EXPECT_EQ(brush->drawnPoints(), std::uint64_t(count));
        const cv::Mat image = canvas.image();
        for (int k = 0; k < count; ++k) {
            const double t = k < 2 ? 0 : std::min(1.0, (k - 2) / 4.0);
            EXPECT_NEAR(image.at<cv::Vec4b>(4, 4 + 8 * k)[3], 255 * ((1 - t) + t * 0.2), 1) << "stroke " << stroke << " dab " << k;
        }
    }
    // A lone point is dab 0 of its stroke.
    brush->startNewStrokeAtPoint(painttest::pointAt(4, 4));
    brush->setBaseDiameter(6);
    Canvas lone(cv::Mat(8, 8, CV_8UC4, cv::Scalar::all(0)));
    (void)brush->drawPoint(*painttest::pointAt(4, 4), lone.fbo);
    EXPECT_EQ(lone.image().at<cv::Vec4b>(4, 4)[3], 255);
    EXPECT_EQ(brush->drawnPoints(), 1u);
}

// The scatter effect's copies are dabs of the stroke too: three copies per position count three.
TEST_F(QVFadingBrushTests, ScatteredCopiesCountAsDabs) {
    auto scatter = std::make_shared<MVBrushScatterEffect>(MVRandom::randomWithSeed(8));
    scatter->setCount(3);
    scatter->setScatter(0.5);
    brush->setScatterEffect(scatter);
    brush->setFadeStart(0);
    brush->setFadeDuration(6);
    brush->setTargetFlow(0);
    brush->startNewStrokeAtPoint(painttest::pointAt(4, 4));
    Canvas canvas(cv::Mat(16, 64, CV_8UC4, cv::Scalar::all(0)));
    MVRotatedRects positions;
    for (int i = 0; i < 4; ++i) positions.push_back(MVRotatedRect::squareWithCenter({8.0 + 14 * i, 8}, 6, 0));
    EXPECT_EQ(brush->applyEffectsAndDrawRects(positions, canvas.fbo).size(), 12u);
    EXPECT_EQ(brush->drawnPoints(), 12u);
}

// The flow is set between the dab's colour and its tip: the tips drawn are those of the plain
// multi-texture brush from the same generator state.
TEST_F(QVFadingBrushTests, PicksTheSameTipsAsTheMultiTextureBrush) {
    std::vector<std::shared_ptr<MVTexture>> tips;
    for (unsigned seed : {61u, 62u, 63u}) tips.push_back(MVTexture::textureWithImage(qvbrushtest::premultipliedNoise({6, 6}, seed, true)));
    auto plain = MVBrush::make<MVMultiTextureBrush>(MVRandom::randomWithSeed(3));
    plain->setTextures(tips);
    brush->setTextures(tips);
    MVRotatedRects dabs;
    for (int i = 0; i < 12; ++i) dabs.push_back(MVRotatedRect::squareWithCenter({3.0 + 6 * i, 3}, 6, 0));
    Canvas a(cv::Mat(6, 72, CV_8UC4, cv::Scalar::all(0))), b(cv::Mat(6, 72, CV_8UC4, cv::Scalar::all(0)));
    plain->drawRects(dabs, a.fbo, plain->sourceRectsWithCount(dabs.size()));
    brush->drawRects(dabs, b.fbo, brush->sourceRectsWithCount(dabs.size()));
    EXPECT_EQ(qvbrushtest::maximalDifference(a.image(), b.image()), 0);
}

}  // namespace
