/*
 * Draws images through the bicubic processor and compares what is read back with cv::resize in
 * INTER_CUBIC mode, allowing only rounding-sized differences. Byte textures cover enlarging and
 * shrinking; half-float textures cover values a byte cannot hold. The last test looks at state
 * instead of pixels: the texel step and the input's filters after repeated runs.
 */
#include "MVEngine/processors/filters/MVBicubicResizeProcessor.h"

#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

// Half floats arrive here in a CV_16U matrix, and converting that directly would read the bit
// patterns as integers: 1.0, stored as 0x3C00, would become 15360. The CV_16F header only relabels
// the same memory, keeping its row step; convertTo then writes the floats into storage of their
// own.
cv::Mat floatsOfHalves(const cv::Mat& halves) {
    cv::Mat floats;
    cv::Mat(halves.size(), CV_16FC(halves.channels()), halves.data, halves.step).convertTo(floats, CV_32F);
    return floats;
}

class MVBicubicResizeProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVBicubicResizeProcessorTest);

TEST_P(MVBicubicResizeProcessorTest, MatchesOpenCVCubicResizing) {
    const cv::Mat image = photoLikeImage({120, 90}, 23);
    auto input = MVMMTexture::makeWithImage(image);
    // 157 x 61 enlarges the width while shrinking the height.
    const cv::Size sizes[] = {{120, 90}, {300, 200}, {157, 61}, {50, 40}, {7, 5}};
    for (cv::Size size : sizes) {
        SCOPED_TRACE(testing::Message() << size);
        auto output = rgbaTexture(size);
        MVBicubicResizeProcessor processor(input, output);
        processor.process();
        cv::Mat expected;
        cv::resize(image, expected, size, 0, 0, cv::INTER_CUBIC);
        Difference d = difference(output->image(), expected);
        // A kernel with another sharpness (Catmull-Rom's a = -0.5) is off by 8 levels, 0.27 on average.
        EXPECT_LE(d.max, 2) << d;
        EXPECT_LE(d.mean, 0.1) << d;
    }
}

// Float textures keep what bytes would clip: the kernel's overshoot beside edges, and values
// beyond 0..1.
TEST_P(MVBicubicResizeProcessorTest, ResamplesFloatTexturesWithoutClipping) {
    cv::Mat floats = toFloat(photoLikeImage({40, 30}, 29)) / 255.0f;
    floats(cv::Rect(10, 10, 10, 10)).setTo(cv::Scalar(3, -1, 0.5, 1));
    cv::Mat halves;
    MVConvertMat(floats, &halves, CV_16UC4);
    auto input = MVMMTexture::makeWithImage(halves);
    auto output = MVMMTexture::make({97, 71}, MVGLPixelFormat(MVGLPixelFormatRGBA16Float));
    MVBicubicResizeProcessor processor(input, output);
    processor.process();
    cv::Mat expected;
    cv::resize(floatsOfHalves(halves), expected, {97, 71}, 0, 0, cv::INTER_CUBIC);
    const cv::Mat drawn = floatsOfHalves(output->image());
    double lowest = 0, highest = 0;
    // minMaxLoc needs a single channel, so the four are laid side by side. The patch itself spans
    // -1 to 3, so only overshoot beside its edges can pass the two bounds.
    cv::minMaxLoc(drawn.reshape(1), &lowest, &highest);
    EXPECT_LT(lowest, -1.05);
    EXPECT_GT(highest, 3.05);
    Difference d = difference(drawn, expected);
    // Half floats keep 11 significant bits: 2e-3 of values up to 3.3.
    EXPECT_LE(d.max, 4e-3) << d;
}

TEST_P(MVBicubicResizeProcessorTest, KeepsTheStepAndTheSamplingOfItsInput) {
    auto input = rgbaTexture({80, 50});
    auto output = rgbaTexture({40, 25});
    MVBicubicResizeProcessor processor(input, output);
    // One texel of the 80 x 50 input, not of the output (1/40, 1/25).
    const MVVector2 step{1.0f / 80, 1.0f / 50};
    EXPECT_EQ(MVVector2Value(processor.objectForKeyedSubscript("texelStep")), step);
    processor.process();
    processor.process();
    EXPECT_EQ(MVVector2Value(processor.objectForKeyedSubscript("texelStep")), step);
    EXPECT_EQ(input->minFilterInterpolation(), MVTextureInterpolationLinear);
    EXPECT_EQ(input->magFilterInterpolation(), MVTextureInterpolationLinear);
}

}  // namespace
