/*
 * Compares two GPU processors, one that fills transparency with an opaque colour and one that
 * darkens a picture outside a rectangle, with the same formulas computed on the CPU. A test
 * uploads a picture as a texture, sets the processor up, runs it and reads the output back. The
 * largest difference in a single channel of a single pixel decides the result, so a fault in one
 * pixel is not averaged away. The expected image is computed from the CPU picture, which keeps it
 * valid when input and output are one texture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVPassthroughProcessor.h"
#include "MVKit/MVException.h"
#include "app/features/geometry/crop/QVCropDarkOverlayProcessor.h"
#include "app/features/geometry/crop/QVTransparencyFlatteningProcessor.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

namespace {
namespace QVCropOverlayProcessorsTest_ {

// Premultiplied RGBA pixels with every alpha from fully transparent to opaque.
cv::Mat premultipliedPixels(cv::Size size, unsigned seed) {
    cv::Mat image = gputest::randomImage(CV_8UC4, size, seed);
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x) {
            cv::Vec4b& p = image.at<cv::Vec4b>(y, x);
            // The alpha is fixed before the colour is multiplied by it. Column 0 therefore ends as
            // all zeros and column 1 keeps its random colour, and the flattening test relies on
            // both columns. In between, a colour byte of 200 with alpha 128 becomes 200 * 128 /
            // 255 = 100.4, stored as 100.
            if (x == 0) p[3] = 0;
            if (x == 1) p[3] = 255;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uchar>(std::lround(p[c] * p[3] / 255.0));
        }
    return image;
}

// Premultiplied "over" an opaque colour, on the CPU.
cv::Mat flattenedOnCPU(const cv::Mat& image, cv::Vec3f color, bool premultiplied) {
    cv::Mat out(image.size(), CV_8UC4);
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x) {
            const cv::Vec4b p = image.at<cv::Vec4b>(y, x);
            const double a = p[3] / 255.0;
            cv::Vec4b& o = out.at<cv::Vec4b>(y, x);
            for (int c = 0; c < 3; ++c) {
                // The same bytes are read in two ways: premultiplied colour is used as it is,
                // straight colour is first scaled by alpha. With byte 100, alpha 128 and a
                // background of 0.2, the first gives 0.392 + 0.2 * 0.498 = 0.492, stored as 125,
                // and the second 0.197 + 0.100 = 0.296, stored as 76.
                const double rgb = premultiplied ? p[c] / 255.0 : p[c] / 255.0 * a;
                o[c] = cv::saturate_cast<uchar>(std::lround((rgb + color[c] * (1 - a)) * 255));
            }
            o[3] = 255;
        }
    return out;
}

int maxDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    double largest = 0;
    // Reshaping to one channel puts the four channels side by side, because minMaxLoc searches
    // single-channel data. Alpha therefore counts as much as colour.
    cv::minMaxLoc(diff.reshape(1), nullptr, &largest);
    return static_cast<int>(largest);
}

class QVTransparencyFlatteningProcessorTest : public gputest::GPUTest3 {};

TEST_F(QVTransparencyFlatteningProcessorTest, MatchesTheOverFormulaInPlaceAndBetweenTwoTextures) {
    const cv::Mat pixels = premultipliedPixels({37, 23}, 5);
    const cv::Vec3f color{0.2f, 0.5f, 0.9f};
    for (bool premultiplied : {true, false}) {
        for (bool inplace : {false, true}) {
            SCOPED_TRACE(testing::Message() << "premultiplied " << premultiplied << ", in place " << inplace);
            auto input = MVTexture::textureWithImage(pixels);
            // In place means that the very same texture object is passed twice, so the processor
            // overwrites its own input. A fresh input is uploaded for each combination, since the
            // previous one may hold a result.
            auto output = inplace ? input : MVTexture::textureWithPropertiesOf(*input);
            QVTransparencyFlatteningProcessor processor(input, output);
            EXPECT_EQ(processor.inplace(), inplace);
            processor.setPremultipliedInput(premultiplied);
            processor.setColor(MVVector3{color[0], color[1], color[2]});
            processor.process();
            const cv::Mat result = output->image();
            EXPECT_LE(maxDifference(result, flattenedOnCPU(pixels, color, premultiplied)), 1);
            // Column 0 is transparent: exactly the colour, opaque; column 1 is opaque: unchanged.
            const cv::Vec4b transparent = result.at<cv::Vec4b>(3, 0);
            // With alpha 0 only the background is left: 0.2 * 255 = 51, 0.5 * 255 = 127.5 and 0.9
            // * 255 = 229.5. The last two lie on a half, so the tolerance of 1 accepts rounding
            // either way.
            EXPECT_NEAR(transparent[0], 51, 1);
            EXPECT_NEAR(transparent[1], 128, 1);
            EXPECT_NEAR(transparent[2], 230, 1);
            EXPECT_EQ(transparent[3], 255);
            // At alpha 255 the straight and the premultiplied reading agree and the background has
            // weight 0, so the comparison can be exact in all four combinations.
            EXPECT_EQ(result.at<cv::Vec4b>(4, 1), pixels.at<cv::Vec4b>(4, 1));
        }
    }
}

TEST_F(QVTransparencyFlatteningProcessorTest, RefusesBadTexturesAndColours) {
    auto rgba = MVTexture::byteRGBATextureWithSize({8, 8});
    auto single = MVTexture::textureWithImage(cv::Mat(8, 8, CV_8UC1, cv::Scalar(1)));
    auto pair = MVTexture::textureWithImage(cv::Mat(8, 8, CV_8UC2, cv::Scalar(1, 2)));
    // The four refusals are told apart by their text, so each message must name the argument at
    // fault. In each call the other argument is a valid RGBA texture.
    EXPECT_CONTAINS(gputest::reasonOf<MVException>([&] { QVTransparencyFlatteningProcessor(nullptr, rgba); }),
                    "input");
    EXPECT_CONTAINS(gputest::reasonOf<MVException>([&] { QVTransparencyFlatteningProcessor(rgba, nullptr); }),
                    "output");
    EXPECT_CONTAINS(gputest::reasonOf<MVException>([&] { QVTransparencyFlatteningProcessor(single, rgba); }),
                    "input.pixelFormat.components == MVGLPixelComponentsRGBA");
    EXPECT_CONTAINS(gputest::reasonOf<MVException>([&] { QVTransparencyFlatteningProcessor(rgba, pair); }),
                    "output.pixelFormat.components == MVGLPixelComponentsRGBA");

    QVTransparencyFlatteningProcessor processor(rgba, rgba);
    EXPECT_EQ(processor.color(), (MVVector3{0, 0, 0}));
    // A value other than the default is stored first, so the check after the two refused calls
    // shows that they neither changed the colour nor reset it to black.
    processor.setColor(MVVector3{0.5f, 0.5f, 0.5f});
    EXPECT_CONTAINS(gputest::reasonOf<MVException>([&] { processor.setColor(MVVector3{1.0001f, 0, 0}); }),
                    "color <= self.maxColor");
    EXPECT_CONTAINS(gputest::reasonOf<MVException>([&] { processor.setColor(MVVector3{0, -0.0001f, 0}); }),
                    "color >= self.minColor");
    EXPECT_EQ(processor.color(), (MVVector3{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(processor.objectForKeyedSubscript("color"), valueWithMVVector3(MVVector3{0.5f, 0.5f, 0.5f}));
}

// The darkening formula: inside the rectangle the picture, outside the colour over it at its alpha.
cv::Mat darkenedOnCPU(const cv::Mat& picture, const cv::Rect& rect, cv::Vec4f color) {
    cv::Mat out = picture.clone();
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.cols; ++x) {
            // The rectangle is half open: its left and top edges count as inside, its right and
            // bottom edges do not. For 20, 15, 30 x 25, columns 20 to 49 and rows 15 to 39 keep
            // the picture.
            if (rect.contains({x, y})) continue;
            cv::Vec4b& p = out.at<cv::Vec4b>(y, x);
            for (int c = 0; c < 4; ++c) {
                // The colour comes with straight alpha and is multiplied here, while the alpha
                // channel takes the bare opacity so that opaque pixels stay opaque: 0.6 + 1 * 0.4
                // = 1. A byte of 200 under colour 0.1 at 0.6 becomes 0.06 + 0.784 * 0.4 = 0.374,
                // stored as 95.
                const double cover = c == 3 ? color[3] : color[c] * color[3];
                p[c] = cv::saturate_cast<uchar>(std::lround((cover + p[c] / 255.0 * (1 - color[3])) * 255));
            }
        }
    return out;
}

class QVCropDarkOverlayProcessorTest : public gputest::GPUTest3 {};

TEST_F(QVCropDarkOverlayProcessorTest, DarkensOutsideTheRectangleByItsFormula) {
    const cv::Mat picture = proctest::photoLikeImage({64, 48});
    const cv::Vec4f color{0.1f, 0.2f, 0.7f, 0.6f};
    const MVRect rect{50, 40, -30, -25};  // standardised: 20, 15, 30 x 25
    struct Mode {
        const char* name;
        bool inplace, screen;
    };
    for (const Mode& mode : {Mode{"two textures", false, false}, Mode{"in place", true, false},
                             Mode{"screen pass over the drawn picture", false, true}}) {
        SCOPED_TRACE(mode.name);
        auto input = MVTexture::textureWithImage(picture);
        auto output = mode.inplace ? input : MVTexture::textureWithPropertiesOf(*input);
        QVCropDarkOverlayProcessor processor(input, output);
        processor.setCropRectangle(rect);
        processor.setOutsideColor(MVVector4{color[0], color[1], color[2], color[3]});
        cv::Mat result;
        // The reference gets the rectangle already standardised while the processor gets the
        // negative size, so a match also proves that the processor standardises it.
        const cv::Mat expected = darkenedOnCPU(picture, cv::Rect(20, 15, 30, 25), color);
        if (mode.screen) {
            // The canvas's frame: the picture drawn by a copy's screen pass, then the darkening
            // over it; the reference is the same copy's screen pass of the formula's image.
            auto screen = MVTexture::byteRGBATextureWithSize({64, 48});
            auto reference = MVTexture::byteRGBATextureWithSize({64, 48});
            auto formula = MVTexture::textureWithImage(expected);
            MVPassthroughProcessor copy(input, MVTexture::textureWithPropertiesOf(*input));
            MVPassthroughProcessor copyFormula(formula, MVTexture::textureWithPropertiesOf(*formula));
            processor.setInputOnFramebuffer(true);
            MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen([&] {
                // The copy has to come first, within the same framebuffer binding: the darkening
                // is laid over what is already there, and a later copy would draw the picture over
                // it.
                copy.processToFramebufferWithSize({64, 48}, cv::Rect2d(0, 0, 64, 48));
                processor.processToFramebufferWithSize({64, 48}, cv::Rect2d(0, 0, 64, 48));
            });
            MVFbo::fboWithTexture(reference)->bindAndDrawOnScreen(
                [&] { copyFormula.processToFramebufferWithSize({64, 48}, cv::Rect2d(0, 0, 64, 48)); });
            EXPECT_LE(maxDifference(screen->image(), reference->image()), 1);
            // This mode has compared its own pair of textures and leaves the result image empty,
            // so it must skip the comparison after the branch.
            continue;
        } else {
            processor.process();
            EXPECT_FALSE(processor.inputOnFramebuffer());
            result = output->image();
        }
        EXPECT_LE(maxDifference(result, expected), 1);
    }
}

TEST_F(QVCropDarkOverlayProcessorTest, EdgeCasesOfOpacityRectangleAndRange) {
    const cv::Mat picture = proctest::photoLikeImage({32, 32});
    auto input = MVTexture::textureWithImage(picture);
    auto output = MVTexture::textureWithPropertiesOf(*input);
    QVCropDarkOverlayProcessor processor(input, output);
    EXPECT_EQ(processor.outsideColor(), (MVVector4{0, 0, 0, 0.5f}));
    processor.setCropRectangle({4, 4, 8, 8});
    processor.setOutsideOpacity(0);
    processor.process();
    EXPECT_LE(maxDifference(output->image(), picture), 0);
    // A strong opacity makes a wrongly darkened border pixel visible. With the rectangle equal to
    // the whole picture no pixel is outside, hence the tolerance of 0.
    processor.setOutsideOpacity(0.9);
    processor.setCropRectangle({0, 0, 32, 32});
    processor.process();
    EXPECT_LE(maxDifference(output->image(), picture), 0);

    EXPECT_EQ(QVCropDarkOverlayProcessor::normalizedCropRectangle({24, 16, -8, -8}, {32, 32}),
              QVCropDarkOverlayProcessor::normalizedCropRectangle({16, 8, 8, 8}, {32, 32}));
    // The vector holds left, top, right and bottom as fractions of the picture, not a width and
    // height: 16/32, 8/32, (16 + 8)/32 and (8 + 8)/32.
    EXPECT_EQ(QVCropDarkOverlayProcessor::normalizedCropRectangle({16, 8, 8, 8}, {32, 32}),
              (MVVector4{0.5f, 0.25f, 0.75f, 0.5f}));
    EXPECT_CONTAINS(
        gputest::reasonOf<MVException>([&] { processor.setOutsideColor(MVVector4{0, 0, 0, 1.5f}); }),
        "outsideColor <= self.maxOutsideColor");
    // The refused colour carried an alpha of 1.5, so the opacity set earlier must still be in
    // force.
    EXPECT_FLOAT_EQ(processor.outsideOpacity(), 0.9f);

    // In place keeps the flag as it was, on or off.
    QVCropDarkOverlayProcessor inplace(input, input);
    for (bool flag : {true, false}) {
        inplace.setInputOnFramebuffer(flag);
        inplace.process();
        EXPECT_EQ(inplace.inputOnFramebuffer(), flag);
    }
}

}  // namespace QVCropOverlayProcessorsTest_
}  // namespace
