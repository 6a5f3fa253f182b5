/*
 * Checks the red, green and blue histograms of an RGBA texture, first on four pixels counted by
 * hand and then against cv::calcHist. The histograms exist from construction and start at zero;
 * process() fills them and the three maxima. A matrix obtained before a run shares the processor's
 * storage, so it changes with the next run. A texture of another format is refused by the
 * constructor, while one set later leaves empty counts.
 */
#include "MVEngine/processors/filters/MVHistogramProcessor.h"

#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVMMTexture.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

cv::Mat_<float> referenceHistogram(const cv::Mat& rgba, int channel) {
    cv::Mat histogram;
    const int channels[] = {channel};
    const int bins[] = {256};
    // The upper bound is exclusive, so 256 bins over 0 to 256 give each byte value its own bin,
    // with 255 in the last.
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    cv::calcHist(&rgba, 1, channels, cv::Mat(), histogram, 1, bins, ranges);
    return histogram;
}

std::uint64_t largest(const cv::Mat& histogram) {
    double high;
    cv::minMaxLoc(histogram, nullptr, &high);
    // Counts are stored as floats, which hold whole numbers exactly up to 2^24, far above the 97 *
    // 61 = 5917 pixels used here.
    return static_cast<std::uint64_t>(high);
}

class MVHistogramProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVHistogramProcessorTest);

TEST_P(MVHistogramProcessorTest, CountsTheColourChannelsOfEveryPixel) {
    const cv::Mat pixels = (cv::Mat_<cv::Vec4b>(2, 2) << cv::Vec4b(0, 0, 0, 255), cv::Vec4b(255, 0, 0, 255),
                            cv::Vec4b(255, 0, 0, 255), cv::Vec4b(10, 20, 30, 40));
    MVHistogramProcessor processor(MVMMTexture::makeWithImage(pixels));
    processor.process();
    const cv::Mat_<float> red = processor.redHistogram(), green = processor.greenHistogram(),
                          blue = processor.blueHistogram();
    // The red values are 0, 255, 255 and 10, so bin 255 holds the maximum of 2 and the bins add up
    // to the 4 pixels. Alpha, 255 or 40, is not counted.
    EXPECT_EQ(red(0), 1);
    EXPECT_EQ(red(10), 1);
    EXPECT_EQ(red(255), 2);
    EXPECT_EQ(cv::sum(red)[0], 4);
    EXPECT_EQ(processor.maxRedCount(), 2u);
    EXPECT_EQ(green(0), 3);
    EXPECT_EQ(green(20), 1);
    EXPECT_EQ(processor.maxGreenCount(), 3u);
    EXPECT_EQ(blue(0), 3);
    EXPECT_EQ(blue(30), 1);
    EXPECT_EQ(processor.maxBlueCount(), 3u);
}

TEST_P(MVHistogramProcessorTest, MatchesOpenCVsHistogramsAndSharesItsStorage) {
    const cv::Mat image = photoLikeImage({97, 61});
    MVHistogramProcessor processor(MVMMTexture::makeWithImage(image));
    // Taken before the run on purpose and read again at the end of the test.
    const cv::Mat_<float> heldRed = processor.redHistogram();
    EXPECT_EQ(cv::countNonZero(heldRed), 0);
    EXPECT_EQ(processor.maxRedCount() + processor.maxGreenCount() + processor.maxBlueCount(), 0u);

    processor.process();
    const struct {
        cv::Mat_<float> histogram;
        std::uint64_t maximum;
    } channels[] = {{processor.redHistogram(), processor.maxRedCount()},
                    {processor.greenHistogram(), processor.maxGreenCount()},
                    {processor.blueHistogram(), processor.maxBlueCount()}};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const cv::Mat_<float> expected = referenceHistogram(image, c);
        // Counts are whole numbers, so no tolerance is allowed.
        EXPECT_EQ(cv::norm(channels[c].histogram, expected, cv::NORM_INF), 0);
        EXPECT_EQ(channels[c].maximum, largest(expected));
    }
    // A histogram taken before the run shows the run's counts.
    EXPECT_EQ(cv::norm(heldRed, referenceHistogram(image, 0), cv::NORM_INF), 0);
}

TEST_P(MVHistogramProcessorTest, RefusesOtherPixelFormatsAndCountsNothingOfThem) {
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        MVHistogramProcessor(MVTexture::byteRedTextureWithSize({4, 4}));
                    }),
                    "Input texture pixel format should be MVGLPixelFormatRGBA8Unorm, got: MVGLPixelFormatR8Unorm");

    MVHistogramProcessor processor(MVMMTexture::makeWithImage(photoLikeImage({16, 16})));
    processor.process();
    // Without counts from a valid run, the zeros expected below could simply be the starting
    // state.
    ASSERT_GT(processor.maxRedCount(), 0u);
    // The setter accepts the format that the constructor refuses; the following run then clears
    // the old counts and does not throw.
    processor.setInputTexture(MVTexture::byteRedTextureWithSize({4, 4}));
    processor.process();
    EXPECT_EQ(cv::countNonZero(processor.redHistogram()), 0);
    EXPECT_EQ(cv::countNonZero(processor.blueHistogram()), 0);
    EXPECT_EQ(processor.maxRedCount() + processor.maxGreenCount() + processor.maxBlueCount(), 0u);
}

}  // namespace
