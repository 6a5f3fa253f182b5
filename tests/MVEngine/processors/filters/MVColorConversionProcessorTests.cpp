#include "MVEngine/processors/filters/MVColorConversionProcessor.h"

#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVMMTexture.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

// The photo with a varying alpha and a row of colours where hue is delicate: greys (hue 0 by
// convention), primaries, and reds on either side of the hue circle's seam.
cv::Mat conversionInput(cv::Size size) {
    cv::Mat image = photoLikeImage(size, 17);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) image.at<cv::Vec4b>(y, x)[3] = static_cast<uchar>(255 - 3 * x - y);
    const cv::Vec4b row[] = {{0, 0, 0, 255},     {128, 128, 128, 200}, {255, 255, 255, 255}, {255, 0, 0, 255},
                             {0, 255, 0, 255},   {0, 0, 255, 255},     {255, 0, 10, 90},     {255, 10, 0, 90},
                             {200, 60, 180, 30}, {12, 11, 11, 255}};
    for (int x = 0; x < 10; ++x) image.at<cv::Vec4b>(0, x) = row[x];
    return image;
}

// OpenCV's HSV of the RGB channels (hue over 360 degrees) in bytes of 0..1, alpha kept.
cv::Mat referenceHSV(const cv::Mat& rgba) {
    cv::Mat rgb, floats, hsv;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    rgb.convertTo(floats, CV_32F, 1.0 / 255);
    cv::cvtColor(floats, hsv, cv::COLOR_RGB2HSV);
    cv::Mat result(rgba.size(), CV_8UC4);
    for (int y = 0; y < rgba.rows; ++y)
        for (int x = 0; x < rgba.cols; ++x) {
            cv::Vec3f c = hsv.at<cv::Vec3f>(y, x);
            result.at<cv::Vec4b>(y, x) = {cv::saturate_cast<uchar>(c[0] / 360 * 255),
                                          cv::saturate_cast<uchar>(c[1] * 255), cv::saturate_cast<uchar>(c[2] * 255),
                                          rgba.at<cv::Vec4b>(y, x)[3]};
        }
    return result;
}

cv::Mat referenceLuminance(const cv::Mat& rgba) {
    cv::Mat gray;
    cv::cvtColor(rgba, gray, cv::COLOR_RGBA2GRAY);
    return gray;
}

// Largest channel difference, hue (channel 0) measured around the circle.
int largestHSVDifference(const cv::Mat& a, const cv::Mat& b) {
    int largest = 0;
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.cols; ++x)
            for (int c = 0; c < 4; ++c) {
                int d = std::abs(a.at<cv::Vec4b>(y, x)[c] - b.at<cv::Vec4b>(y, x)[c]);
                if (c == 0) d = std::min(d, 255 - d);
                largest = std::max(largest, d);
            }
    return largest;
}

class MVColorConversionProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVColorConversionProcessorTest);

TEST_P(MVColorConversionProcessorTest, ConvertsToHSVUntilAModeIsSetAndMatchesOpenCV) {
    const cv::Mat image = conversionInput({64, 48});
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture({64, 48});
    MVColorConversionProcessor processor(input, output);
    EXPECT_EQ(processor.mode(), 0u);
    processor.process();
    const cv::Mat hsv = output->image();
    EXPECT_LE(largestHSVDifference(hsv, referenceHSV(image)), 1);
    // Greys have hue and saturation 0; the seam's reds land at either end of the hue range.
    EXPECT_EQ(hsv.at<cv::Vec4b>(0, 1), cv::Vec4b(0, 0, 128, 200));
    EXPECT_GE(hsv.at<cv::Vec4b>(0, 6)[0], 253);
    EXPECT_LE(hsv.at<cv::Vec4b>(0, 7)[0], 2);
}

TEST_P(MVColorConversionProcessorTest, LuminanceFillsOneChannelTargetsAndResamples) {
    const cv::Mat image = conversionInput({64, 48});
    auto input = MVMMTexture::makeWithImage(image);
    auto gray = MVTexture::byteRedTextureWithSize({64, 48});
    MVColorConversionProcessor processor(input, gray);
    processor.setMode(MVColorConversionModeRGBToLuminance);
    EXPECT_EQ(processor.objectForKeyedSubscript("mode").doubleValue(), 4.0);
    processor.process();
    EXPECT_LE(difference(gray->image(), referenceLuminance(image)).max, 1);

    // Half the size: the pass averages each 2 × 2 block, as OpenCV's linear resize does.
    auto half = MVTexture::byteRedTextureWithSize({32, 24});
    MVColorConversionProcessor resampling(input, half);
    ASSERT_TRUE(resampling.setValueForKey(pf::Value(std::uint64_t{4}), "mode"));
    EXPECT_EQ(resampling.mode(), 4u);
    resampling.process();
    cv::Mat resized;
    cv::resize(image, resized, {32, 24}, 0, 0, cv::INTER_LINEAR);
    Difference d = difference(half->image(), referenceLuminance(resized));
    EXPECT_LE(d.max, 2) << d;
}

TEST_P(MVColorConversionProcessorTest, OtherModesAreStoredAndCopyTheColours) {
    const cv::Mat image = conversionInput({16, 12});
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture({16, 12});
    MVColorConversionProcessor processor(input, output);
    // 2^32 would read as 0 (HSV) through a 32-bit integer uniform.
    for (std::uint64_t mode : {std::uint64_t{2}, std::uint64_t{1} << 32}) {
        SCOPED_TRACE(mode);
        processor.setMode(mode);
        EXPECT_EQ(processor.mode(), mode);
        EXPECT_EQ(processor.valueForKey("mode")->uintValue(), mode);
        processor.process();
        EXPECT_TRUE(sameImages(output->image(), image));
    }
}

}  // namespace
