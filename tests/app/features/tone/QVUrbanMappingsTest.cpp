/*
 * Checks the urban feature's pure mapping functions against worked numbers, without a processor or
 * a GPU. Most tests walk a table of inputs and expected results, chosen around the points where a
 * rule changes: size limits, rounding to zero, a smoothness of zero. The blur is instead compared
 * with a plain convolution written in this file, which serves as an independent reference for
 * random pictures.
 */
#include "app/features/tone/QVUrbanMappings.h"

#include <gtest/gtest.h>

namespace {
namespace QVUrbanMappingsTest_ {

// Pins the numeric values behind the names, so reordering the enumeration fails here. The last
// rotation has no next value: stepping on from 270° gives nullopt, and any return to 0° is left to
// the caller.
TEST(QVUrbanMappingsTest, EnumerationsKeepTheEngineBlendModeValues) {
    EXPECT_EQ(QVUrbanBlendMode::fieldNames().size(), 11u);
    EXPECT_EQ(QVUrbanBlendMode::enumWithName("QVUrbanBlendModeColorBurn").value(), 7u);
    EXPECT_EQ(QVUrbanBlendMode::enumWithName("QVUrbanBlendModePlusDarker").value(), 10u);
    EXPECT_EQ(QVUrbanRotation(QVUrbanRotation270).enumWithNextValue(), std::nullopt);
}

// Tiling, scaling and the smooth texture's size against the worked examples.
TEST(QVUrbanMappingsTest, TilingScalingAndSmoothTextureSize) {
    // Both sides must be whole powers of two, though they may differ, as 256 × 1024 does. Size is
    // limited too: 2048 × 1024 has power-of-two sides and still does not tile.
    const struct {
        cv::Size2d texture;
        bool tiles;
    } tiling[] = {{{1, 1}, true},       {{512, 512}, true},  {{256, 1024}, true}, {{2048, 1024}, false},
                  {{1000, 1000}, false}, {{512.5, 512}, false}, {{0, 0}, false}};
    for (const auto& t : tiling) EXPECT_EQ(qv_urbanIsTileableSize(t.texture), t.tiles) << t.texture;

    // The photo is first scaled to a longer side of 1024 and rounded, then divided by the
    // texture's size. 3000 × 2000 becomes 1024 × 683, and over 512 texels that gives 2 and 683 /
    // 512 = 1.333984375. Smaller photos are scaled up: 800 × 600 becomes 1024 × 768, hence 4 and 3
    // over 256. A texture that does not tile gets 1 and 1.
    const struct {
        cv::Size2d input, texture;
        bool tileable;
        MVVector2 scaling;
    } scalings[] = {{{3000, 2000}, {1, 1}, true, {1024, 683}},
                    {{3000, 2000}, {512, 512}, true, {2.0f, 1.333984375f}},
                    {{800, 600}, {256, 256}, true, {4, 3}},
                    {{3000, 2000}, {2048, 1024}, false, {1, 1}}};
    for (const auto& s : scalings) {
        const MVVector2 got = qv_urbanScaling(s.input, s.texture, s.tileable);
        EXPECT_FLOAT_EQ(got.x, s.scaling.x) << s.input << " " << s.texture;
        EXPECT_FLOAT_EQ(got.y, s.scaling.y) << s.input << " " << s.texture;
    }

    // The longer side is capped at 512 and smaller photos keep their size. For 1100 × 1 the short
    // side would be 512 / 1100 = 0.47, which rounds to 0, so it is held at 1.
    const struct {
        cv::Size2d input, smooth;
    } sizes[] = {{{4032, 3024}, {512, 384}},
                 {{300, 800}, {192, 512}},
                 {{400, 300}, {400, 300}},
                 {{4000, 3000}, {512, 384}},
                 {{512, 512}, {512, 512}},
                 // Photos far longer than wide keep a short side of one pixel.
                 {{4000, 3}, {512, 1}},
                 {{3, 4000}, {1, 512}},
                 {{1100, 1}, {512, 1}},
                 {{1, 1}, {1, 1}}};
    for (const auto& s : sizes) EXPECT_EQ(qv_urbanLuminanceSize(s.input), s.smooth) << s.input;
}

TEST(QVUrbanMappingsTest, RotationAspectDetailsAndPresetThreshold) {
    // glm indexes the column first, so these four checks read the columns (0, -1) and (1, 0).
    const glm::mat2 quarter = qv_urbanRotationMatrix(QVUrbanRotation90);
    EXPECT_NEAR(quarter[0][0], 0, 1e-6);
    EXPECT_NEAR(quarter[0][1], -1, 1e-6);
    EXPECT_NEAR(quarter[1][0], 1, 1e-6);
    EXPECT_NEAR(quarter[1][1], 0, 1e-6);
    EXPECT_FLOAT_EQ(qv_urbanRotationAngle(QVUrbanRotation180), 3.1415927f);
    EXPECT_FLOAT_EQ(qv_urbanRotationAngle(QVUrbanRotation270), 4.712389f);
    EXPECT_EQ(qv_urbanRotationMatrix(7), glm::mat2(1.0f)) << "an unknown value turns by nothing";
    // A quarter turn swaps the photo's sides, 2000 / 3000, while a half turn keeps 1.5; the result
    // is then divided by the texture's own ratio, 1.5 / 2 = 0.75.
    EXPECT_NEAR(qv_urbanAspectRatio({3000, 2000}, QVUrbanRotation90, 1), 2.0 / 3, 1e-6);
    EXPECT_NEAR(qv_urbanAspectRatio({3000, 2000}, QVUrbanRotation180, 2), 0.75, 1e-6);

    // The rule switches at zero: the smallest positive smoothness turns black details off, while
    // zero itself turns them on with the strongest noise. Below zero the noise falls to 0 at -1,
    // and not linearly, since halfway leaves about 3.4 of the 100.
    const struct {
        double smoothness;
        int black;
        float noise;
    } details[] = {{0.0001, 0, 0}, {0, 1, 100}, {-1, 1, 0}, {-0.5, 1, 3.40636f}, {1, 0, 0}};
    for (const auto& d : details) {
        const QVUrbanDetails got = qv_urbanDetailsForSmoothness(d.smoothness);
        EXPECT_EQ(got.blackDetails, d.black) << d.smoothness;
        EXPECT_NEAR(got.detailsNoise, d.noise, 1e-4) << d.smoothness;
    }
    for (auto [t, threshold] : {std::pair{0.0, 0.3}, {0.25, 0.4}, {0.5, 0.5}, {1.0, 0.7}})
        EXPECT_NEAR(qv_urbanThresholdForPresetIntensity(0, t), threshold, 1e-12) << t;
}

// A direct 5 × 5 Gaussian convolution (sigma 1, weights normalised, reflect-101 borders), written
// here as the reference of the smooth texture's blur.
cv::Mat directGaussian(const cv::Mat& source) {
    double weights[5], sum = 0;
    // The exponent is minus the squared distance from the centre, over 2. After normalising, the
    // weights are about 0.054, 0.244, 0.403, 0.244 and 0.054.
    for (int i = 0; i < 5; ++i) sum += weights[i] = std::exp(-(i - 2) * (i - 2) / 2.0);
    for (double& w : weights) w /= sum;
    auto reflect = [](int p, int n) {
        // With a single pixel the reflection below would swing between -1 and 1 and never end.
        if (n == 1) return 0;
        while (p < 0 || p >= n) p = p < 0 ? -p : 2 * n - 2 - p;
        return p;
    };
    cv::Mat out(source.size(), CV_8U);
    for (int y = 0; y < source.rows; ++y)
        for (int x = 0; x < source.cols; ++x) {
            double v = 0;
            for (int j = 0; j < 5; ++j)
                for (int i = 0; i < 5; ++i)
                    v += weights[j] * weights[i] *
                         source.at<uchar>(reflect(y + j - 2, source.rows), reflect(x + i - 2, source.cols));
            // The sum stays in double and is rounded once, here, so the reference carries no
            // intermediate rounding.
            out.at<uchar>(y, x) = cv::saturate_cast<uchar>(v);
        }
    return out;
}

TEST(QVUrbanMappingsTest, SmoothChannelsAreTheGaussianAndItsRepeat) {
    // The sizes cover a single pixel, a side narrower than the five-pixel kernel, and an ordinary
    // picture.
    for (cv::Size size : {cv::Size(1, 1), cv::Size(3, 7), cv::Size(37, 23)}) {
        cv::Mat luminance(size, CV_8U);
        cv::randu(luminance, 0, 256);
        // Four distinct fill values reveal any write to the last two channels, which must come
        // back as 33 and 44.
        cv::Mat rgba(size, CV_8UC4, cv::Scalar(11, 22, 33, 44));
        qv_urbanWriteSmoothChannels(luminance, rgba);
        std::vector<cv::Mat> channels;
        // The second reference blurs the first channel as it was actually produced, so the
        // rounding of the first pass does not count against the second.
        cv::split(rgba, channels);
        // OpenCV blurs bytes with a fixed-point kernel: a level or two from the exact convolution,
        // rarely more than one.
        for (const auto& [got, reference] : {std::pair{channels[0], directGaussian(luminance)},
                                            std::pair{channels[1], directGaussian(channels[0])}}) {
            cv::Mat difference;
            cv::absdiff(got, reference, difference);
            double worst = 0;
            cv::minMaxLoc(difference, nullptr, &worst);
            EXPECT_LE(worst, 2) << size;
            EXPECT_LT(cv::mean(difference)[0], 0.6) << size;
        }
        EXPECT_EQ(cv::countNonZero(channels[2] != 33), 0);
        EXPECT_EQ(cv::countNonZero(channels[3] != 44), 0);
        if (size.area() > 1) {
            double lo, hi;
            cv::minMaxLoc(channels[0], &lo, &hi);
            EXPECT_LT(hi - lo, 255) << "the blur smooths";
        }
    }
}

}  // namespace QVUrbanMappingsTest_
}  // namespace
