/*
 * Checks the conversions from colours to float vectors, to bytes and to hue-saturation-brightness
 * vectors. The float form also goes back to a colour, and that round trip must keep the bits.
 * Expected values are mostly literals, but the hue case compares a grid of colours with OpenCV's
 * own conversion.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>

#include "MVKit/MVColorVector.h"

namespace {

TEST(MVColorVector, ColoursAndVectorsConvertBothWays) {
    EXPECT_EQ(mv_mvVector(pf::Color::grey(0.5)), (MVVector4{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(mv_mvVector(pf::Color::rgba(0.1, 0.2, 0.3, 0.4)), (MVVector4{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(mv_colorWithMVVector({1, 0, 0, 1}), pf::Color::rgba(1, 0, 0, 1));
    EXPECT_EQ(mv_mvVector(mv_colorWithMVVector({1, 0, 0, 1})), (MVVector4{1, 0, 0, 1}));
    // Floats widen exactly, so a vector survives the trip through a colour bit for bit.
    const MVVector4 v{0.1f, 1.0f / 3, 0.7f, 0.05f};
    EXPECT_EQ(mv_mvVector(mv_colorWithMVVector(v)), v);
    EXPECT_TRUE(mv_mvVector(mv_colorWithMVVector(MVVector4::null())).isNull());
}

TEST(MVColorVector, BytesRoundHalvesAwayFromZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        pf::Color color;
        cv::Vec4b bytes;
    };
    // A component is scaled by 255 and rounded: 0.2 gives 51, 2.5 / 255 gives 3 and not the even
    // 2, and 0.4999 / 255 gives 0. Alpha is treated like the other components.
    const Case cases[] = {
        {pf::Color::grey(0.5), {128, 128, 128, 255}},  // 127.5 rounds up
        {pf::Color::rgba(0, 1, 0.2, 0), {0, 255, 51, 0}},
        {pf::Color::rgba(1.5 / 255, 2.5 / 255, 0.4999 / 255, 254.5 / 255), {2, 3, 0, 255}},
        // Outside [0, 1] and NaN: clamped, never undefined.
        {pf::Color::rgba(-0.5, 1.5, nan, 2), {0, 255, 0, 255}},
    };
    for (const auto& c : cases) EXPECT_EQ(mv_cvVector(c.color), c.bytes) << c.color.red << " " << c.color.blue;
}

TEST(MVColorVector, HueSaturationBrightnessMatchOpenCV) {
    EXPECT_EQ(mv_mvVectorHSVA(pf::Color::grey(0.5, 0.25)), (MVVector4{0, 0, 0.5f, 0.25f}));
    // OpenCV's float RGB to HSV gives the hue in degrees; ours is a fraction of a turn.
    int compared = 0;
    // The steps are exact in binary, so the loops do not drift: red takes 9 values, green 5, and
    // blue 3, namely 0, 0.375 and 0.75.
    for (double r = 0; r <= 1.0; r += 0.125) {
        for (double g = 0; g <= 1.0; g += 0.25) {
            for (double b = 0; b <= 1.0; b += 0.375) {
                cv::Mat3f rgb(1, 1, cv::Vec3f(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)));
                cv::Mat3f hsv;
                cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);
                const cv::Vec3f reference = hsv(0, 0);
                const MVVector4 ours = mv_mvVectorHSVA(pf::Color::rgba(r, g, b, 0.5));
                SCOPED_TRACE(testing::Message() << r << ", " << g << ", " << b);
                // A hue of a full turn is the same as 0, so fmod folds 360 degrees to 0 before the
                // comparison.
                EXPECT_NEAR(std::fmod(ours.x * 360.0, 360.0), reference[0], 1e-3);
                EXPECT_NEAR(ours.y, reference[1], 1e-5);
                EXPECT_NEAR(ours.z, reference[2], 1e-6);
                EXPECT_EQ(ours.w, 0.5f);
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 9 * 5 * 3);
}

}  // namespace
