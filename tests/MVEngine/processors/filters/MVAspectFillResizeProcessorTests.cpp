#include "MVEngine/processors/filters/MVAspectFillResizeProcessor.h"

#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVMMTexture.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

class MVAspectFillResizeProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVAspectFillResizeProcessorTest);

TEST_P(MVAspectFillResizeProcessorTest, CoversTheOutputWithTheMiddleOfTheInput) {
    struct Case {
        cv::Size input, output;
        cv::Rect shown;  // the part of the input that fills the output
    };
    const Case cases[] = {
        {{400, 200}, {100, 100}, {100, 0, 200, 200}},  // drawn 200 × 100 at (-50, 0)
        {{100, 300}, {200, 200}, {0, 100, 100, 100}},  // drawn 200 × 600 at (0, -200)
        {{200, 100}, {100, 50}, {0, 0, 200, 100}},     // the same aspect ratio: nothing cut
        {{90, 60}, {180, 120}, {0, 0, 90, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input << " into " << c.output);
        const cv::Mat image = photoLikeImage(c.input, 31);
        auto input = MVMMTexture::makeWithImage(image);
        auto output = rgbaTexture(c.output);
        MVAspectFillResizeProcessor processor(input, output);
        processor.process();
        // High-quality 2-D drawing averages when it shrinks and interpolates cubically when it
        // enlarges, with kernels of its own; the shown part moved by 4 pixels is off by 3.7 or
        // more on average.
        cv::Mat expected;
        const bool shrinking = c.output.width < c.shown.width;
        cv::resize(image(c.shown), expected, c.output, 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_CUBIC);
        Difference d = difference(output->image(), expected);
        EXPECT_LE(d.mean, 1.2) << d;
        EXPECT_LE(d.max, 24) << d;
    }
}

// The shown part follows the exact scale, not the drawn rect rounded to whole output pixels (400 x
// 300 at a third is drawn 133 pixels wide, which would show 301 columns): shrinking is then exactly
// area averaging of the middle, on the block path when the ratio is a whole number.
TEST_P(MVAspectFillResizeProcessorTest, ShrinkingAveragesExactlyTheMiddleAtTheExactScale) {
    struct Case {
        cv::Size input, output;
        cv::Rect shown;
    };
    const Case cases[] = {
        {{400, 300}, {100, 100}, {50, 0, 300, 300}},  // a whole-number ratio
        {{500, 300}, {120, 100}, {70, 0, 360, 300}},  // drawn 167 wide: 359 columns from the rect
        {{300, 500}, {100, 120}, {0, 70, 300, 360}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input << " into " << c.output);
        const cv::Mat image = photoLikeImage(c.input, 47);
        auto input = MVMMTexture::makeWithImage(image);
        auto output = rgbaTexture(c.output);
        MVAspectFillResizeProcessor(input, output).process();
        cv::Mat expected;
        cv::resize(image(c.shown), expected, c.output, 0, 0, cv::INTER_AREA);
        EXPECT_TRUE(sameImages(output->image(), expected)) << difference(output->image(), expected);
    }
}

// Enlarging interpolates with lobes that overshoot at hard edges. Where opaque black meets
// half-transparent grey, colour rises as alpha falls, and the lobes would carry premultiplied
// colour past its alpha on the grey side; a clear region must stay clear.
TEST_P(MVAspectFillResizeProcessorTest, EnlargingKeepsPremultipliedColourWithinAlpha) {
    cv::Mat image(40, 60, CV_8UC4, cv::Scalar::all(0));
    image(cv::Rect(10, 0, 20, 40)).setTo(cv::Scalar(0, 0, 0, 255));
    image(cv::Rect(30, 0, 20, 40)).setTo(cv::Scalar(128, 128, 128, 128));
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture({120, 120});  // the middle 40 x 40, three times larger
    MVAspectFillResizeProcessor(input, output).process();
    const cv::Mat result = output->image();
    int overAlpha = 0;
    for (auto p = result.begin<cv::Vec4b>(); p != result.end<cv::Vec4b>(); ++p)
        if ((*p)[0] > (*p)[3] || (*p)[1] > (*p)[3] || (*p)[2] > (*p)[3]) ++overAlpha;
    EXPECT_EQ(overAlpha, 0);
    EXPECT_EQ(result.at<cv::Vec4b>(60, 30), cv::Vec4b(0, 0, 0, 255));
    EXPECT_EQ(result.at<cv::Vec4b>(60, 90), cv::Vec4b(128, 128, 128, 128));
}

TEST_P(MVAspectFillResizeProcessorTest, DrawsOnlyByteTexturesOfOneOrFourChannels) {
    auto input = rgbaTexture({20, 10});
    auto halves = MVMMTexture::make({10, 10}, MVGLPixelFormat(MVGLPixelFormatRGBA16Float));
    MVAspectFillResizeProcessor processor(input, halves);
    EXPECT_THROW(processor.process(), MVInvalidArgumentException);

    // One channel to one channel: grey stays grey.
    cv::Mat gray(10, 20, CV_8UC1, cv::Scalar(90));
    auto grayInput = MVMMTexture::makeWithImage(gray);
    auto grayOutput = MVTexture::byteRedTextureWithSize({10, 10});
    MVAspectFillResizeProcessor(grayInput, grayOutput).process();
    EXPECT_TRUE(sameImages(grayOutput->image(), cv::Mat(10, 10, CV_8UC1, cv::Scalar(90))));
}

}  // namespace
