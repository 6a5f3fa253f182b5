/*
 * Checks how the factor set on the processor spreads over its levels, and what that does to
 * pixels. The input is reduced to luminance and then to a pyramid of smaller levels, from which
 * the output is rebuilt with the detail scaled by the factors. Factors of 1 must give the
 * luminance back, smaller ones must flatten noise without smearing a step, and larger ones must
 * strengthen it. The red-black step is also built alone to check the values it derives from
 * texture sizes.
 */
#include "MVEngine/processors/filters/MVEAWProcessor.h"

#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/filters/MVColorConversionProcessor.h"
#include "MVEngine/processors/filters/MVEAWRedBlackProcessor.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

class MVEAWProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVEAWProcessorTest);

// The target has four channels so that the result can be compared directly with the processor's
// RGBA output.
cv::Mat luminanceOf(const std::shared_ptr<MVTexture>& input, cv::Size size) {
    auto luminance = rgbaTexture(size);
    MVColorConversionProcessor conversion(input, luminance);
    conversion.setMode(MVColorConversionModeRGBToLuminance);
    conversion.process();
    return luminance->image();
}

cv::Mat redOf(const cv::Mat& rgba) {
    cv::Mat red;
    cv::extractChannel(rgba, red, 0);
    return red;
}

// A vertical step from dark to bright at column 48, with noise.
cv::Mat noisyStep(cv::Size size) {
    // In floats the noise can be added without clipping; the conversion to bytes then rounds and
    // saturates. The two levels are 63.75 and 191.25, and the fixed seed gives the same noise on
    // every run.
    cv::Mat grey(size, CV_32F);
    grey.colRange(0, 48).setTo(0.25 * 255);
    grey.colRange(48, size.width).setTo(0.75 * 255);
    cv::Mat noise(size, CV_32F);
    cv::RNG(4).fill(noise, cv::RNG::NORMAL, 0, 12);
    grey += noise;
    cv::Mat bytes, rgba;
    grey.convertTo(bytes, CV_8U);
    cv::cvtColor(bytes, rgba, cv::COLOR_GRAY2RGBA);
    return rgba;
}

double deviation(const cv::Mat& m) {
    cv::Scalar mean, deviation;
    cv::meanStdDev(m, mean, deviation);
    return deviation[0];
}

TEST_P(MVEAWProcessorTest, CompressionFactorsGrowTowardsTheFinestLevel) {
    MVEAWProcessor eaw(rgbaTexture({64, 48}), rgbaTexture({64, 48}));
    ASSERT_EQ(eaw.levels().size(), 5u);  // the luminance and four pyramid levels
    // 64 x 48 halved four times: 32 x 24, 16 x 12, 8 x 6, 4 x 3.
    EXPECT_EQ(eaw.levels()[4]->size(), cv::Size2d(4, 3));
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(eaw.compressionFactorForLevel(k), (MVVector4{1, 1, 1, 1}));
    eaw.setCompressionFactor({0.5f, 0.5f, 0.5f, 0.5f});
    // The value expected at k is the factor raised to 3 - k: 0.5 cubed is 0.125 at k = 0, and the
    // power 0 gives 1 at k = 3. Powers of a half are exact in floats, so they can be compared for
    // equality.
    const float expected[] = {0.125f, 0.25f, 0.5f, 1};
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(eaw.compressionFactorForLevel(k), (MVVector4{expected[k], expected[k], expected[k], expected[k]}));
    for (const auto& level : eaw.levels()) EXPECT_EQ(level->magFilterInterpolation(), MVTextureInterpolationNearest);
}

TEST_P(MVEAWProcessorTest, TheRedBlackStepKnowsWhetherItDoublesTheSize) {
    auto coarse = rgbaTexture({64, 48}), fine = rgbaTexture({128, 96});
    MVEAWRedBlackProcessor doubling(coarse, rgbaTexture({64, 48}), fine);
    EXPECT_EQ(MVVector2Value(doubling.objectForKeyedSubscript("texelScaling")), (MVVector2{1, 1}));
    EXPECT_EQ(doubling.objectForKeyedSubscript("sameSize").intValue(), 0);
    // One texel of the 64 x 48 input, not of the output twice its size.
    EXPECT_EQ(MVVector2Value(doubling.objectForKeyedSubscript("texelOffset")), (MVVector2{1.0f / 64, 1.0f / 48}));
    MVEAWRedBlackProcessor finest(fine, rgbaTexture({128, 96}), fine);
    EXPECT_EQ(MVVector2Value(finest.objectForKeyedSubscript("texelScaling")), (MVVector2{1, 1}));
    EXPECT_EQ(finest.objectForKeyedSubscript("sameSize").intValue(), 1);
    EXPECT_EQ(finest.compressionFactor(), (MVVector4{}));
}

// With every factor 1 the detail of each level comes back whole: the output is the luminance, for
// odd sizes and for outputs too small for more than one level as well.
TEST_P(MVEAWProcessorTest, TheDefaultFactorRebuildsTheLuminance) {
    for (cv::Size size : {cv::Size(96, 72), cv::Size(75, 41), cv::Size(6, 5)}) {
        SCOPED_TRACE(size);
        auto input = MVMMTexture::makeWithImage(photoLikeImage(size));
        auto output = rgbaTexture(size);
        MVEAWProcessor eaw(input, output);
        eaw.process();
        EXPECT_EQ(output->pixelFormat().value(), MVGLPixelFormatRGBA8Unorm);
        Difference d = difference(output->image(), luminanceOf(input, size));
        EXPECT_LE(d.max, 1) << d;
    }
}

TEST_P(MVEAWProcessorTest, SmallFactorsFlattenDetailAndKeepEdges) {
    const cv::Size size(96, 64);
    const cv::Mat image = noisyStep(size);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture(size);
    MVEAWProcessor eaw(input, output);
    eaw.setCompressionFactor({0.2f, 0.2f, 0.2f, 0.2f});
    eaw.process();
    const cv::Mat flattened = redOf(output->image()), original = redOf(image);

    // Both areas stay 8 columns away from the step at 48, so their deviation measures the noise
    // alone.
    const cv::Rect darkSide(4, 4, 36, 56), brightSide(56, 4, 36, 56);
    EXPECT_LT(deviation(flattened(darkSide)), 0.6 * deviation(original(darkSide)));
    EXPECT_LT(deviation(flattened(brightSide)), 0.6 * deviation(original(brightSide)));
    // Two columns either side of the step keep their sides' levels.
    EXPECT_LT(cv::mean(flattened.colRange(45, 46))[0], 0.35 * 255);
    EXPECT_GT(cv::mean(flattened.colRange(50, 51))[0], 0.65 * 255);
    // A blur that flattens the noise as much smears the step.
    cv::Mat blurred;
    // The zero kernel size makes OpenCV derive it from the sigma of 3. At column 45 about a fifth
    // of the blur's weight lies beyond the step, which lifts the dark level by some 0.2 x 127.5,
    // or 25 levels, well over the 10 required.
    cv::GaussianBlur(original, blurred, {0, 0}, 3);
    EXPECT_GT(cv::mean(blurred.colRange(45, 46))[0], cv::mean(flattened.colRange(45, 46))[0] + 10);

    // Factors above 1 enhance the detail instead.
    eaw.setCompressionFactor({1.5f, 1.5f, 1.5f, 1.5f});
    eaw.process();
    EXPECT_GT(deviation(redOf(output->image())(darkSide)), 1.2 * deviation(original(darkSide)));
}

}  // namespace
