/*
 * Tests edge detection and the mask overlay against references computed with OpenCV. The single
 * edge pass is compared with a Sobel filter, once on luminance and once per channel, as the
 * output's channel count decides. The full edges processor is checked for the size and format of
 * its smoothing texture and for marking the outline of a drawn square. The overlay is compared
 * with a per-pixel blend, both into a separate texture and onto its own input.
 */
#include "MVEngine/processors/masks/MVEdgesMaskProcessor.h"

#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/masks/MVEdgeMaskSubprocessor.h"
#include "MVEngine/processors/masks/MVMaskOverlayProcessor.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

class MVEdgesMaskProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVEdgesMaskProcessorTest);

// Sobel's gradient length over 4, clipped to 1, in bytes, with the edges repeated outwards as a
// clamped texture fetch does.
cv::Mat referenceEdges(const cv::Mat& values) {
    // Expects float values from 0 to 1. A vertical step from 0 to 1 gives a gradient of 1 + 2 + 1
    // = 4, which the scale of 255 / 4 turns into 255. Stronger gradients, as on diagonals,
    // saturate in the conversion to bytes.
    cv::Mat gx, gy, magnitude, bytes;
    cv::Sobel(values, gx, CV_32F, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(values, gy, CV_32F, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::magnitude(gx, gy, magnitude);
    magnitude.convertTo(bytes, CV_8U, 255.0 / 4);
    return bytes;
}

cv::Mat luminanceOf(const cv::Mat& rgba) {
    std::vector<cv::Mat> channels;
    cv::split(toFloat(rgba) / 255, channels);
    // The weights add up to 1, so white stays 1, and alpha does not count. The order of the
    // weights relies on red being the first channel.
    return 0.299 * channels[0] + 0.587 * channels[1] + 0.114 * channels[2];
}

TEST_P(MVEdgesMaskProcessorTest, TheEdgePassIsSobelsEdgeStrength) {
    const cv::Mat image = photoLikeImage({96, 64});
    auto input = MVMMTexture::makeWithImage(image);

    auto gray = MVTexture::byteRedTextureWithSize({96, 64});
    MVEdgeMaskSubprocessor luminanceEdges(input, gray);
    // Nothing sets the mode here: it follows from the output, 0 for one channel and 1 for four.
    EXPECT_EQ(luminanceEdges.objectForKeyedSubscript("edgesMode").doubleValue(), 0);
    luminanceEdges.process();
    const cv::Mat expectedLuminance = referenceEdges(luminanceOf(image));
    Difference d = difference(gray->image(), expectedLuminance);
    EXPECT_LE(d.max, 2) << d;
    EXPECT_GT(cv::mean(expectedLuminance)[0], 5);  // the photo has edges to find

    auto colour = rgbaTexture({96, 64});
    MVEdgeMaskSubprocessor channelEdges(input, colour);
    EXPECT_EQ(channelEdges.objectForKeyedSubscript("edgesMode").doubleValue(), 1);
    channelEdges.process();
    std::vector<cv::Mat> results, channels;
    cv::split(colour->image(), results);
    cv::split(toFloat(image) / 255, channels);
    for (int c = 0; c < 3; ++c) {
        d = difference(results[c], referenceEdges(channels[c]));
        EXPECT_LE(d.max, 2) << "channel " << c << ": " << d;
    }
    // The fourth output channel does not hold the edges of the input's alpha but those of its
    // luminance, as in the one-channel output.
    d = difference(results[3], expectedLuminance);
    EXPECT_LE(d.max, 2) << d;
}

TEST_P(MVEdgesMaskProcessorTest, StepsOneInputTexelAndRefusesTwoChannelOutputs) {
    MVEdgeMaskSubprocessor edges(rgbaTexture({256, 128}), MVTexture::byteRedTextureWithSize({64, 64}));
    // The step comes from the 256 by 128 input and not from the 64 by 64 output, so neighbouring
    // input pixels are sampled even when the pass shrinks the picture.
    EXPECT_EQ(MVVector2Value(edges.objectForKeyedSubscript("texelOffset")), (MVVector2{1.0f / 256, 1.0f / 128}));

    auto twoChannels = MVTexture::textureWithSize({8, 8}, MVGLPixelFormat(MVGLPixelFormatRG8Unorm), true);
    // The unary plus turns each captureless lambda into a plain function pointer; without it the
    // two would have different types and could not share one braced list.
    for (auto make :
         {+[](std::shared_ptr<MVTexture> in, std::shared_ptr<MVTexture> out) { MVEdgesMaskProcessor(in, out); },
          +[](std::shared_ptr<MVTexture> in, std::shared_ptr<MVTexture> out) { MVEdgeMaskSubprocessor(in, out); }})
        EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                            make(rgbaTexture({8, 8}), twoChannels);
                        }),
                        "Output texture must have one or four channels, got: MVGLPixelFormatRG8Unorm");
}

TEST_P(MVEdgesMaskProcessorTest, SmoothsAtTheSmallerSizeAndMarksTheEdges) {
    // Input and output swap roles as the larger one; in both cases the smoothing texture has the
    // smaller size, 400 by 300.
    MVEdgesMaskProcessor shrinking(rgbaTexture({800, 600}), MVTexture::byteRedTextureWithSize({400, 300}));
    EXPECT_EQ(shrinking.createSmoothTexture()->size(), cv::Size2d(400, 300));
    MVEdgesMaskProcessor growing(rgbaTexture({400, 300}), MVTexture::byteRedTextureWithSize({800, 600}));
    auto smooth = growing.createSmoothTexture();
    EXPECT_EQ(smooth->size(), cv::Size2d(400, 300));
    EXPECT_EQ(smooth->pixelFormat().value(), MVGLPixelFormatRGBA8Unorm);

    // A bright square on black: strong edges along its border, none inside or far outside.
    cv::Mat square(64, 64, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    // The square covers rows and columns 16 to 47. The samples below take its left and top
    // borders, its middle and a point 12 pixels outside its corner.
    cv::rectangle(square, cv::Rect(16, 16, 32, 32), cv::Scalar(255, 255, 255, 255), cv::FILLED);
    auto output = MVTexture::byteRedTextureWithSize({64, 64});
    MVEdgesMaskProcessor edges(MVMMTexture::makeWithImage(square), output);
    edges.process();
    const cv::Mat m = output->image();
    EXPECT_GT(m.at<uchar>(32, 16), 200);
    EXPECT_GT(m.at<uchar>(16, 40), 200);
    EXPECT_LT(m.at<uchar>(32, 32), 10);
    EXPECT_LT(m.at<uchar>(4, 4), 10);
}

TEST_P(MVEdgesMaskProcessorTest, OverlaysTheMaskColourByTheMaskAndTheColoursAlpha) {
    const cv::Size size(48, 32);
    // Soft-edged: alpha falls across the picture, colour premultiplied as textures hold it.
    cv::Mat image = photoLikeImage(size);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            cv::Vec4b& p = image.at<cv::Vec4b>(y, x);
            // The last column is 47, so alpha falls from 255 to 20 and never wraps below zero.
            p[3] = static_cast<uchar>(255 - x * 5);
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uchar>((p[k] * p[3] + 127) / 255);
        }
    cv::Mat m(size, CV_8UC1);
    cv::randu(m, 0, 256);
    auto mask = MVMMTexture::makeWithImage(m);
    auto output = rgbaTexture(size);
    MVMaskOverlayProcessor overlay(MVMMTexture::makeWithImage(image), mask, output);
    EXPECT_FALSE(overlay.inputOnFramebuffer());
    EXPECT_EQ(overlay.maskColor(), (MVVector4{1, 0, 0, 0.5f}));
    EXPECT_EQ(MVVector4Value(overlay.objectForKeyedSubscript("maskColor")), (MVVector4{1, 0, 0, 0.5f}));

    auto expectedFor = [&](MVVector4 colour) {
        cv::Mat expected(size, CV_8UC4);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                // Mask and colour alpha multiply into one weight. A full mask with alpha 0.5 gives
                // 0.5, so a premultiplied 100 under alpha 200 blends with a red of 1 into 100 *
                // 0.5 + 200 * 0.5 = 150. Scaling the mask colour by the pixel's alpha keeps the
                // result premultiplied.
                const float w = m.at<uchar>(y, x) / 255.0f * colour.w;
                const cv::Vec4b p = image.at<cv::Vec4b>(y, x);
                const float c[] = {colour.x, colour.y, colour.z};
                for (int k = 0; k < 3; ++k)
                    expected.at<cv::Vec4b>(y, x)[k] = cv::saturate_cast<uchar>(p[k] * (1 - w) + p[3] * c[k] * w);
                // The overlay tints the picture without making it more opaque, so alpha passes
                // through.
                expected.at<cv::Vec4b>(y, x)[3] = p[3];
            }
        return expected;
    };
    overlay.process();
    EXPECT_LE(difference(output->image(), expectedFor({1, 0, 0, 0.5f})).max, 1);
    overlay.setMaskColor({0, 0, 1, 1});
    overlay.process();
    EXPECT_LE(difference(output->image(), expectedFor({0, 0, 1, 1})).max, 1);

    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        // Only the fourth component is too large, so the limit has to hold for
                        // each component; the whole colour is refused and the old one stays.
                        overlay.setMaskColor({0, 0, 1, 1.01f});
                    }),
                    "maskColor <= self.maxMaskColor");
    EXPECT_EQ(overlay.maskColor(), (MVVector4{0, 0, 1, 1}));

    // Drawn over the image itself: the same result, read from a copy taken before the pass.
    auto inPlace = MVMMTexture::makeWithImage(image);
    MVMaskOverlayProcessor onImage(inPlace, mask, inPlace);
    EXPECT_TRUE(onImage.inputOnFramebuffer());
    onImage.process();
    EXPECT_LE(difference(inPlace->image(), expectedFor({1, 0, 0, 0.5f})).max, 1);
    // A second pass overlays the first result again.
    const cv::Mat once = inPlace->image();
    // If this pass still read the copy made for the first one, it would draw the same picture
    // again and the difference below would be near zero.
    onImage.process();
    EXPECT_GT(difference(inPlace->image(), once).max, 10);
}

}  // namespace
