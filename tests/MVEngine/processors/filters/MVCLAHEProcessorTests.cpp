#include "MVEngine/processors/filters/MVCLAHEProcessor.h"

#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/filters/MVColorConversionProcessor.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

cv::Mat referenceCLAHE(const cv::Mat& gray, double clipLimit) {
    cv::Mat equalised;
    cv::createCLAHE(clipLimit, cv::Size(8, 8))->apply(gray, equalised);
    return equalised;
}

cv::Mat grayOf(const cv::Mat& rgba) {
    cv::Mat gray;
    cv::cvtColor(rgba, gray, cv::COLOR_RGBA2GRAY);
    return gray;
}

class MVCLAHEProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVCLAHEProcessorTest);

TEST_P(MVCLAHEProcessorTest, EqualisesTheLuminanceAsOpenCVsCLAHEWithClipLimitThreeOnEightByEightTiles) {
    const cv::Mat image = photoLikeImage({160, 120});
    auto input = MVMMTexture::makeWithImage(image);
    auto output = MVTexture::byteRedTextureWithSize({160, 120});
    MVCLAHEProcessor processor(input, output);
    processor.process();
    const cv::Mat result = output->image();

    // On the very luminance the GPU made, the result is OpenCV's to the byte.
    auto luminance = MVTexture::byteRedTextureWithSize({160, 120});
    MVColorConversionProcessor conversion(input, luminance);
    conversion.setMode(MVColorConversionModeRGBToLuminance);
    conversion.process();
    EXPECT_TRUE(sameImages(result, referenceCLAHE(luminance->image(), 3.0)));
    // Other clip limits give other images, so the comparison above pins the limit.
    EXPECT_GT(difference(result, referenceCLAHE(luminance->image(), 40.0)).mean, 1.0);

    // From OpenCV's own luminance the steepest parts of the mapping may move a rounding step.
    Difference d = difference(result, referenceCLAHE(grayOf(image), 3.0));
    EXPECT_LE(d.mean, 0.5) << d;
    EXPECT_LE(d.max, 8) << d;
}

TEST_P(MVCLAHEProcessorTest, AUniformImageStaysUniform) {
    auto input = MVMMTexture::makeWithImage(cv::Mat(64, 48, CV_8UC4, cv::Scalar(90, 90, 90, 255)));
    auto output = MVTexture::byteRedTextureWithSize({48, 64});
    MVCLAHEProcessor(input, output).process();
    double low, high;
    cv::minMaxLoc(output->image(), &low, &high);
    EXPECT_EQ(low, high);
}

TEST_P(MVCLAHEProcessorTest, ASmallerOutputEqualisesTheResampledLuminance) {
    const cv::Mat image = photoLikeImage({1000, 800});
    auto input = MVMMTexture::makeWithImage(image);
    auto output = MVTexture::byteRedTextureWithSize({500, 400});
    MVCLAHEProcessor(input, output).process();
    const cv::Mat result = output->image();
    ASSERT_EQ(result.size(), cv::Size(500, 400));
    auto luminance = MVTexture::byteRedTextureWithSize({500, 400});
    MVColorConversionProcessor conversion(input, luminance);
    conversion.setMode(MVColorConversionModeRGBToLuminance);
    conversion.process();
    EXPECT_TRUE(sameImages(result, referenceCLAHE(luminance->image(), 3.0)));
    // OpenCV's resampling rounds a little differently, and equalisation steepens that.
    cv::Mat resized;
    cv::resize(image, resized, {500, 400}, 0, 0, cv::INTER_LINEAR);
    Difference d = difference(result, referenceCLAHE(grayOf(resized), 3.0));
    EXPECT_LE(d.mean, 2) << d;
    EXPECT_LE(d.max, 12) << d;
}

TEST_P(MVCLAHEProcessorTest, RefusesOutputsThatAreNotOneByte) {
    auto input = rgbaTexture({8, 8});
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        MVCLAHEProcessor(input, rgbaTexture({8, 8}));
                    }),
                    "Output texture pixel format should be MVGLPixelFormatR8Unorm, got: MVGLPixelFormatRGBA8Unorm");
    // Nor is one set later written.
    MVCLAHEProcessor processor(input, MVTexture::byteRedTextureWithSize({8, 8}));
    processor.setOutputTexture(rgbaTexture({8, 8}));
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { processor.process(); }),
                    "Output texture pixel format should be MVGLPixelFormatR8Unorm");
}

}  // namespace
