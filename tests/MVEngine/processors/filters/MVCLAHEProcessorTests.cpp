#include "MVEngine/processors/filters/MVCLAHEProcessor.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGLTexture.h"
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

// round(0.299 R + 0.587 G + 0.114 B) in exact integer arithmetic, halves rounded up.
cv::Mat exactLuminance(const cv::Mat& rgba) {
    cv::Mat gray(rgba.size(), CV_8UC1);
    for (int y = 0; y < rgba.rows; ++y)
        for (int x = 0; x < rgba.cols; ++x) {
            const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
            gray.at<uchar>(y, x) = static_cast<uchar>((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
        }
    return gray;
}

cv::Mat gpuLuminance(const std::shared_ptr<MVTexture>& input, cv::Size size) {
    auto luminance = MVTexture::byteRedTextureWithSize(size);
    MVColorConversionProcessor conversion(input, luminance);
    conversion.setMode(MVColorConversionModeRGBToLuminance);
    conversion.process();
    return luminance->image();
}

TEST_P(MVCLAHEProcessorTest, EqualisesTheLuminanceAsOpenCVsCLAHEWithClipLimitThreeOnEightByEightTiles) {
    const cv::Mat image = photoLikeImage({160, 120});
    // An input the CPU reaches at the output's size: its luminance is made on the CPU, correctly
    // rounded; on that very luminance the result is OpenCV's to the byte.
    auto input = MVMMTexture::makeWithImage(image);
    auto output = MVTexture::byteRedTextureWithSize({160, 120});
    MVCLAHEProcessor processor(input, output);
    processor.process();
    const cv::Mat result = output->image();
    const cv::Mat luminance = exactLuminance(image);
    EXPECT_TRUE(sameImages(result, referenceCLAHE(luminance, 3.0)));
    // Other clip limits give other images, so the comparison above pins the limit.
    EXPECT_GT(difference(result, referenceCLAHE(luminance, 40.0)).mean, 1.0);

    // The GPU's luminance of the same input rounds the same sums in floats: a level apart at most,
    // at the rare halves, so the equalised result barely moves from the one made on it.
    const cv::Mat gpu = gpuLuminance(input, {160, 120});
    EXPECT_LE(difference(luminance, gpu).max, 1);
    Difference fromGPU = difference(result, referenceCLAHE(gpu, 3.0));
    EXPECT_LE(fromGPU.mean, 0.05) << fromGPU;

    // From OpenCV's own luminance the steepest parts of the mapping may move a rounding step.
    Difference d = difference(result, referenceCLAHE(grayOf(image), 3.0));
    EXPECT_LE(d.mean, 0.5) << d;
    EXPECT_LE(d.max, 8) << d;

    // An input the CPU does not reach is converted on the GPU, and equalised on that luminance.
    auto glInput = MVGLTexture::makeWithImage(image);
    auto glOutput = MVTexture::byteRedTextureWithSize({160, 120});
    MVCLAHEProcessor(glInput, glOutput).process();
    EXPECT_TRUE(sameImages(glOutput->image(), referenceCLAHE(gpuLuminance(glInput, {160, 120}), 3.0)));
}

// The CPU luminance on photo-like colours and on every grey and primary ramp: the published
// weights, rounded, never more than half a level from the exact weighted sum.
TEST_P(MVCLAHEProcessorTest, CPULuminanceIsTheWeightedSumRounded) {
    cv::Mat ramps(4, 256, CV_8UC4);
    for (int v = 0; v < 256; ++v) {
        ramps.at<cv::Vec4b>(0, v) = {uchar(v), uchar(v), uchar(v), 255};
        ramps.at<cv::Vec4b>(1, v) = {uchar(v), 0, 0, 255};
        ramps.at<cv::Vec4b>(2, v) = {0, uchar(v), 0, 255};
        ramps.at<cv::Vec4b>(3, v) = {0, 0, uchar(v), 255};
    }
    cv::Mat mixed = photoLikeImage({97, 61}, 5);
    for (const cv::Mat& image : {ramps, mixed}) {
        cv::Mat luminance;
        MVCLAHEProcessor::luminanceOfImage(image, luminance);
        ASSERT_EQ(luminance.size(), image.size());
        for (int y = 0; y < image.rows; ++y)
            for (int x = 0; x < image.cols; ++x) {
                const cv::Vec4b p = image.at<cv::Vec4b>(y, x);
                const double exact = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
                ASSERT_LE(std::abs(luminance.at<uchar>(y, x) - exact), 0.5 + 1e-9) << x << ", " << y;
            }
    }
    // Greys keep their level.
    cv::Mat greys;
    MVCLAHEProcessor::luminanceOfImage(ramps, greys);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(greys.at<uchar>(0, v), v);
    // Anything but RGBA bytes is refused.
    cv::Mat unused;
    EXPECT_THROW(MVCLAHEProcessor::luminanceOfImage(cv::Mat(4, 4, CV_8UC3), unused), MVInvalidArgumentException);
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
