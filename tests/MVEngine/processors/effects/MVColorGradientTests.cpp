/*
 * Checks how a colour gradient turns positioned colours into a one-row RGBA8 ramp and which inputs
 * it refuses. Most expectations are bytes worked out by hand, so they pin the choice of point
 * pair, the rounding and the clamping. Bad point lists go through three routes, the constructor,
 * the static validation and the setter, against one shared table of cases. The texture test comes
 * last and relies on the CPU ramp as its reference, so read a failure there after the ramp tests.
 */
#include "MVEngine/processors/effects/MVColorGradient.h"

#include <gtest/gtest.h>

#include <string>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

namespace {

using gputest::GPUTest3;

using Points = MVColorGradient::ControlPoints;

// One grey level fills the three colour channels and alpha comes out as 1, which is why the ramps
// built from these points end in 255.
std::shared_ptr<MVColorGradientControlPoint> point(double position, float grey) {
    return MVColorGradientControlPoint::controlPointWithPosition(position, MVVector3{grey, grey, grey});
}

// Taking the list by value lets the lambda move it into the constructor while the caller's table
// entry stays intact for the later checks.
std::string refusal(Points points) {
    return gputest::reasonOf<MVInvalidArgumentException>([&] { MVColorGradient gradient(std::move(points)); });
}

}  // namespace

TEST(MVColorGradient, IdentityGradientSamplesTheGreyRamp) {
    auto gradient = MVColorGradient::identityGradient();
    cv::Mat ramp = gradient->matWithSamplingPoints(256);
    // cv::Size is width then height, so this means 256 columns in one row. Size and type are
    // asserted first because at<cv::Vec4b> on another layout would read the wrong memory.
    ASSERT_EQ(ramp.size(), cv::Size(256, 1));
    ASSERT_EQ(ramp.type(), CV_8UC4);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(ramp.at<cv::Vec4b>(0, i), cv::Vec4b(i, i, i, 255)) << i;
    // Two columns land exactly on positions 0 and 1, the smallest count accepted here; a count of
    // 1 is refused below.
    cv::Mat two = gradient->matWithSamplingPoints(2);
    EXPECT_EQ(two.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 0, 255));
    EXPECT_EQ(two.at<cv::Vec4b>(0, 1), cv::Vec4b(255, 255, 255, 255));
    EXPECT_NE(gputest::reasonOf<MVInvalidArgumentException>([&] {
                  gradient->matWithSamplingPoints(1);
              }).find("Number of bins in the texture should be larger than 2"),
              std::string::npos);
}

TEST(MVColorGradient, SamplesOnThePairThatStartsAtOrBeforeEachPosition) {
    // Red rises to 1 at the middle and falls back; green is constant 0.2; alpha falls from 1 to 0.6.
    MVColorGradient gradient({MVColorGradientControlPoint::controlPointWithPosition(0, MVVector4{0, 0.2f, 0, 1}),
                              MVColorGradientControlPoint::controlPointWithPosition(0.5, MVVector4{1, 0.2f, 0, 0.8f}),
                              MVColorGradientControlPoint::controlPointWithPosition(1, MVVector4{0, 0.2f, 1, 0.6f})});
    cv::Mat ramp = gradient.matWithSamplingPoints(256);
    // Column 127: t = 127/255 on the first pair, red = t / 0.5 = 0.99608 -> 254.
    EXPECT_EQ(ramp.at<cv::Vec4b>(0, 127), cv::Vec4b(254, 51, 0, 204));
    // Column 128: t = 128/255 on the second pair, red = 1 - (t - 0.5) / 0.5 = 0.99608 -> 254, blue 0.00392 -> 1.
    EXPECT_EQ(ramp.at<cv::Vec4b>(0, 128), cv::Vec4b(254, 51, 1, 204));
    // The last column sits at t = 1 and must still use the second pair: alpha 0.6 x 255 = 153,
    // green 0.2 x 255 = 51.
    EXPECT_EQ(ramp.at<cv::Vec4b>(0, 255), cv::Vec4b(0, 51, 255, 153));
    // Hand value of the interpolation itself, halves rounded away from zero: 0.5 x 255 = 127.5 -> 128.
    MVVector4 half = MVColorGradient::sampleWithPoint0(*point(0, 0), *point(1, 1), 0.5);
    // The sampled vector is already scaled to 0-255 and rounded, though its components are still
    // floats.
    EXPECT_EQ(half.x, 128);
    EXPECT_EQ(half.w, 255);
}

TEST(MVColorGradient, OutOfRangeColoursSaturateInsteadOfWrapping) {
    // Points at 0.25 and 0.75 extrapolate to -0.5 and 1.5 at the ends; a colour above 1 overshoots.
    MVColorGradient gradient({point(0.25, 0), point(0.75, 1)});
    cv::Mat ramp = gradient.matWithSamplingPoints(256);
    // Before clamping the ends are -0.5 x 255 = -127.5 and 1.5 x 255 = 382.5.
    EXPECT_EQ(ramp.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 0, 255));
    EXPECT_EQ(ramp.at<cv::Vec4b>(0, 255), cv::Vec4b(255, 255, 255, 255));
    MVColorGradient bright(
        {point(0, 2), MVColorGradientControlPoint::controlPointWithPosition(1, MVVector4{-3, 1, 1, 1})});
    cv::Mat overshoot = bright.matWithSamplingPoints(2);
    // Here 2 x 255 = 510, which would wrap to 254 in a byte; in the next column -3 x 255 = -765
    // would wrap to 3.
    EXPECT_EQ(overshoot.at<cv::Vec4b>(0, 0), cv::Vec4b(255, 255, 255, 255));
    EXPECT_EQ(overshoot.at<cv::Vec4b>(0, 1), cv::Vec4b(0, 255, 255, 255));
}

TEST(MVColorGradient, RefusesPointsThatCannotFormARamp) {
    struct Case {
        const char* what;
        Points points;
        const char* message;
    } cases[] = {
        {"one point", {point(0, 0)}, "At least two points are required to construct the color gradient"},
        {"no points", {}, "At least two points are required to construct the color gradient"},
        {"equal positions",
         {point(0, 0), point(0.5, 0), point(0.5, 1)},
         "Control points should be monotonically increasing"},
        {"decreasing", {point(1, 0), point(0, 1)}, "Control points should be monotonically increasing"},
        {"missing point",
         {point(0, 0), nullptr, point(1, 1)},
         "Given object is not of type MVColorGradientControlPoint"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The exception's reason only has to contain the message, while the status description
        // below must equal it.
        EXPECT_NE(refusal(c.points).find(c.message), std::string::npos);
        auto status = MVColorGradient::validateControlPoints(c.points);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().localizedDescription(), c.message);
    }
    // A stored array of points replaces the gradient's own only when it forms a ramp.
    auto gradient = MVColorGradient::identityGradient();
    // A copy, so a refused call that still altered the stored list would show up. Elements are
    // shared pointers, so equality means the same point objects, not just equal colours.
    auto before = gradient->controlPoints();
    for (const auto& c : cases) EXPECT_FALSE(gradient->setControlPoints(c.points).ok()) << c.what;
    EXPECT_EQ(gradient->controlPoints(), before);
    Points three = {point(0, 0), point(0.5, 0.2f), point(1, 1)};
    ASSERT_TRUE(gradient->setControlPoints(three).ok());
    EXPECT_EQ(gradient->controlPoints(), three);
}

TEST(MVColorGradient, ControlPointPositionsLieInTheUnitInterval) {
    EXPECT_NO_THROW(point(0, 0));
    EXPECT_NO_THROW(point(1, 0));
    EXPECT_EQ(point(0.3, 0.5f)->color(), (MVVector4{0.5f, 0.5f, 0.5f, 1}));
    // NaN compares false with both bounds, so a check written as "below 0 or above 1" would let it
    // through.
    for (double bad : {-0.0001, 1.0001, std::nan("")}) {
        EXPECT_NE(gputest::reasonOf<MVInvalidArgumentException>([&] {
                      point(bad, 0);
                  }).find("Position should be in [0-1] range"),
                  std::string::npos)
            << bad;
    }
}

TEST_F(GPUTest3, ColorGradientTextureHoldsTheSampledRamp) {
    MVColorGradient gradient({point(0, 0.25f), point(1, 0.75f)});
    auto texture = gradient.textureWithSamplingPoints(256);
    ASSERT_EQ(texture->size(), cv::Size2d(256, 1));
    EXPECT_EQ(texture->pixelFormat(), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    // NORM_INF is the largest difference in a single channel, so 0 means the bytes read back from
    // the texture match the CPU ramp exactly.
    EXPECT_EQ(cv::norm(texture->image(), gradient.matWithSamplingPoints(256), cv::NORM_INF), 0);
}
