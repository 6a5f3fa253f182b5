#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <random>

#include "platform/graphics/Color.h"

namespace {

using pf::Color;

TEST(Color, HueSaturationBrightnessAgreeWithOpenCV) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0, 1);
    cv::Mat rgb(1, 500, CV_32FC3);
    for (int i = 0; i < rgb.cols; ++i) rgb.at<cv::Vec3f>(0, i) = {unit(rng), unit(rng), unit(rng)};
    // A few exact cases: primaries, a grey, black.
    const cv::Vec3f fixed[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, {1, 1, 0}};
    for (int i = 0; i < 6; ++i) rgb.at<cv::Vec3f>(0, i) = fixed[i];
    cv::Mat hsv;
    cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);  // float: hue in degrees, saturation and value in [0, 1]

    for (int i = 0; i < rgb.cols; ++i) {
        const cv::Vec3f c = rgb.at<cv::Vec3f>(0, i), ref = hsv.at<cv::Vec3f>(0, i);
        const Color color = Color::rgba(c[0], c[1], c[2], 0.25);
        const Color::HSB hsb = color.hsb();
        EXPECT_NEAR(hsb.saturation, ref[1], 1e-5) << i;
        EXPECT_NEAR(hsb.brightness, ref[2], 1e-5) << i;
        if (hsb.saturation > 1e-3) {
            // OpenCV's hue is in degrees; a turn is 1 here.
            const double d = std::abs(hsb.hue * 360 - ref[0]);
            EXPECT_LT(std::min(d, 360 - d), 1e-2) << i;
        }
        EXPECT_EQ(hsb.alpha, 0.25);
        const Color back = Color::fromHSB(hsb.hue, hsb.saturation, hsb.brightness, hsb.alpha);
        EXPECT_NEAR(back.red, color.red, 1e-12) << i;
        EXPECT_NEAR(back.green, color.green, 1e-12) << i;
        EXPECT_NEAR(back.blue, color.blue, 1e-12) << i;
        EXPECT_EQ(back.alpha, 0.25);
    }
    EXPECT_EQ(Color::fromHSB(1.0 / 3, 1, 1), Color::rgba(0, 1, 0)) << "a third of a turn is green";
    EXPECT_EQ(Color::fromHSB(1.25, 1, 1), Color::fromHSB(0.25, 1, 1)) << "hue wraps";
    EXPECT_EQ(Color::fromHSB(-0.75, 1, 1), Color::fromHSB(0.25, 1, 1));
    EXPECT_EQ(Color::grey(0.5, 0.2), Color::rgba(0.5, 0.5, 0.5, 0.2));
    EXPECT_EQ(Color::grey(0.5).hsb(), (Color::HSB{0, 0, 0.5, 1}));
}

}  // namespace

// A hue that is not a number gives a defined colour, the one of hue 0, rather than garbage.
TEST(Color, AHueThatIsNotANumberCountsAsZero) {
    for (double hue : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        const pf::Color c = pf::Color::fromHSB(hue, 0.5, 0.8);
        EXPECT_EQ(c, pf::Color::fromHSB(0, 0.5, 0.8)) << hue;
    }
}
