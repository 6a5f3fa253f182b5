/*
 * Renders one step frame of an animated session export through QVAnimatedSessionStepProcessor and
 * checks it by probing pixels. The first test covers layout arithmetic and defaults without
 * rendering. The other two set the dimension, type and background, call process() and only then
 * read output(), comparing the picture with an OpenCV resize and the flat areas with fixed
 * colours. The frame has a picture over a background and, for types that have one, a bottom band
 * with badge, strip, number, caption and logo. The probe coordinates follow from the frame
 * dimension, so changing a dimension means moving them.
 */
#include "app/export/animated/QVAnimatedSessionStepProcessor.h"

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVAnimatedSessionStepProcessorTests_ {

// Stretches the photo to exactly the given size, ignoring its aspect ratio, so a test can pick a
// square or a 2:1 input. imread delivers BGR, hence the swap to RGBA before the pixels become a
// texture.
cv::Mat stepPhoto(cv::Size size) {
    const cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/building.jpg").string(), cv::IMREAD_COLOR);
    cv::Mat resized, rgba;
    cv::resize(bgr, resized, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

cv::Vec3b rgbAt(const cv::Mat& rgba, int x, int y) {
    // Mat::at takes the row first, so y comes before x here although the helper's own parameters
    // run x, y.
    const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
    return {p[0], p[1], p[2]};
}

void expectColorNear(const cv::Vec3b& actual, const cv::Vec3b& expected, int tolerance, const std::string& where) {
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << where << " channel " << c;
}

// Adds nothing to its base; it exists to give these tests their own suite name.
class QVAnimatedSessionStepProcessorTest : public gputest::GPUTest3 {};

}  // namespace QVAnimatedSessionStepProcessorTests_
}  // namespace

using namespace QVAnimatedSessionStepProcessorTests_;

TEST_F(QVAnimatedSessionStepProcessorTest, ContentRectanglesFollowTheWorkedExamples) {
    struct Case {
        cv::Size input;
        std::uint64_t dimension, type;
        pf::Rect expected;
    };
    // At 640 the two rectangles that leave room for a band are centred on y 272 (40 + 232 and 122
    // + 150), while the one without is centred on 320 (20 + 300). The 2:1 input keeps its ratio:
    // 600 wide gives 300 high.
    const Case cases[] = {
        {{1000, 1000}, 640, QVAnimatedSessionStepTypeStep, pf::Rect::make(88, 40, 464, 464)},
        {{1000, 1000}, 640, QVAnimatedSessionStepTypeNone, pf::Rect::make(20, 20, 600, 600)},
        {{2000, 1000}, 640, QVAnimatedSessionStepTypeOriginal, pf::Rect::make(20, 122, 600, 300)},
        // Odd: the left edge halves D as an integer, the top edge in floating point.
        {{1000, 1000}, 641, QVAnimatedSessionStepTypeStep, pf::Rect::make(320 - 232.5, 272.5 - 232.5, 465, 465)},
    };
    for (const Case& c : cases) {
        // The texture is a mere 8 by 8 placeholder: the rectangle has to come from the size passed
        // to contentRectForInputSize, not from the texture.
        QVAnimatedSessionStepProcessor processor(MVTexture::textureWithImage(cv::Mat(8, 8, CV_8UC4, cv::Scalar::all(255))));
        processor.setDimension(c.dimension);
        processor.setType(c.type);
        const pf::Rect rect = processor.contentRectForInputSize({double(c.input.width), double(c.input.height)});
        // Exact comparison works because the expected values are whole numbers or halves, which
        // doubles hold exactly.
        EXPECT_EQ(rect, c.expected) << c.input.width << "x" << c.input.height << " at " << c.dimension;
    }
    // cv::Mat takes rows first, so this input is 300 wide and 500 high, and the untouched
    // dimension is the longer side, 500.
    QVAnimatedSessionStepProcessor tall(MVTexture::textureWithImage(cv::Mat(500, 300, CV_8UC4, cv::Scalar::all(9))));
    EXPECT_EQ(tall.dimension(), 500u);
    EXPECT_EQ(tall.backgroundType(), QVAnimatedSessionBackgroundType(QVAnimatedSessionBackgroundTypeLightBlur));
    EXPECT_TRUE(tall.logo());
    EXPECT_THROW(QVAnimatedSessionStepProcessor(nullptr), MVException);
}

TEST_F(QVAnimatedSessionStepProcessorTest, StepFramePlacesThePictureAndDrawsBadgeStripAndLogo) {
    const cv::Mat photo = stepPhoto({1000, 1000});
    QVAnimatedSessionStepProcessor processor(MVTexture::textureWithImage(photo));
    processor.setDimension(640);
    processor.setType(QVAnimatedSessionStepTypeStep);
    processor.setIndex(12);
    processor.setCaption("Adjust");
    processor.setBackgroundType(QVAnimatedSessionBackgroundType(QVAnimatedSessionBackgroundTypeDarkColor));
    // The setters come before this call, and output() is read after it.
    processor.process();
    ASSERT_TRUE(processor.output());
    ASSERT_EQ(processor.output()->size(), cv::Size2d(640, 640));
    const cv::Mat frame = processor.output()->image();

    // The picture against OpenCV's resize into the content rectangle (inner part: edges filter).
    cv::Mat expected;
    cv::resize(photo, expected, {464, 464}, 0, 0, cv::INTER_AREA);
    // Leaves out 4 pixels on every side: 464 - 2 * 4 = 456.
    const cv::Rect inner(4, 4, 456, 456);
    cv::Mat placedRGB, expectedRGB;
    // Alpha is dropped on both sides, as equal opaque alpha would raise the PSNR without saying
    // anything about the picture.
    cv::cvtColor(frame(cv::Rect(88, 40, 464, 464))(inner), placedRGB, cv::COLOR_RGBA2RGB);
    cv::cvtColor(expected(inner), expectedRGB, cv::COLOR_RGBA2RGB);
    // 28 dB allows a root mean square error of about 10 levels out of 255, room for a different
    // scaling filter but not for a shifted picture.
    EXPECT_GT(cv::PSNR(placedRGB, expectedRGB), 28.0);

    const cv::Vec3b dark(0x3F, 0x3F, 0x44);
    expectColorNear(rgbAt(frame, 10, 10), dark, 2, "background corner");
    // The picture starts at x 88, so x 86 catches one placed or widened just two pixels too far
    // left.
    expectColorNear(rgbAt(frame, 86, 300), dark, 2, "left of the picture");
    // The badge is a copy fill of 202023; its number sits near the centre, so probe its corner.
    expectColorNear(rgbAt(frame, 3, 547), cv::Vec3b(0x20, 0x20, 0x23), 1, "badge");
    // The strip: A6202023 over the background, as OpenCV's addWeighted composes it.
    const double a = 0xA6 / 255.0;
    cv::Mat under(1, 1, CV_8UC3, cv::Scalar(0x3F, 0x3F, 0x44)), strip(1, 1, CV_8UC3, cv::Scalar(0x20, 0x20, 0x23)), blended;
    // With a = 166 / 255 = 0.651, red and green give 63 * 0.349 + 32 * 0.651 = 43 and blue gives
    // 47.
    cv::addWeighted(under, 1 - a, strip, a, 0, blended);
    expectColorNear(rgbAt(frame, 110, 548), blended.at<cv::Vec3b>(0, 0), 2, "strip");
    expectColorNear(rgbAt(frame, 636, 548), blended.at<cv::Vec3b>(0, 0), 2, "strip's right end");
    // The logo (566, 567, 48, 54) is drawn white over the strip, and nothing outside it.
    cv::Mat logoArea, aroundLogo;
    // minMaxLoc accepts only single-channel input when locations or plain extremes of an image are
    // wanted, so the areas are turned grey first.
    cv::cvtColor(frame(cv::Rect(566, 567, 48, 54)), logoArea, cv::COLOR_RGBA2GRAY);
    double logoMax = 0;
    cv::minMaxLoc(logoArea, nullptr, &logoMax);
    EXPECT_GT(logoMax, 200);
    // These columns begin at 620, past the logo's right edge at 566 + 48 = 614. The bare strip is
    // about 43 in grey, well under the limit of 60.
    cv::cvtColor(frame(cv::Rect(620, 567, 20, 54)), aroundLogo, cv::COLOR_RGBA2GRAY);
    double aroundMax = 0;
    cv::minMaxLoc(aroundLogo, nullptr, &aroundMax);
    EXPECT_LT(aroundMax, 60);
    // The number "12" is white text inside the badge; the caption white text from x = 132.
    cv::Mat badge, caption;
    cv::cvtColor(frame(cv::Rect(20, 560, 56, 64)), badge, cv::COLOR_RGBA2GRAY);
    cv::cvtColor(frame(cv::Rect(132, 550, 200, 84)), caption, cv::COLOR_RGBA2GRAY);
    double badgeMax = 0, captionMax = 0;
    cv::minMaxLoc(badge, nullptr, &badgeMax);
    cv::minMaxLoc(caption, nullptr, &captionMax);
    EXPECT_GT(badgeMax, 200);
    EXPECT_GT(captionMax, 200);
}

TEST_F(QVAnimatedSessionStepProcessorTest, BadgeColoursBackgroundsAndTheFrameWithoutBandInAHostileGLState) {
    const cv::Mat photo = stepPhoto({200, 100});
    struct Case {
        std::uint64_t type;
        std::uint64_t background;
        cv::Vec3b corner;
        // Empty for a type that draws no band; the loop then expects background where the badge
        // would be.
        std::optional<cv::Vec3b> badge;
    };
    const Case cases[] = {
        {QVAnimatedSessionStepTypeEdited, QVAnimatedSessionBackgroundTypeLightColor, {0x95, 0x95, 0x99}, cv::Vec3b(0x68, 0x68, 0xE8)},
        {QVAnimatedSessionStepTypeOriginal, QVAnimatedSessionBackgroundTypeDarkColor, {0x3F, 0x3F, 0x44}, cv::Vec3b(0x20, 0x20, 0x23)},
        {QVAnimatedSessionStepTypeNone, QVAnimatedSessionBackgroundTypeLightColor, {0x95, 0x95, 0x99}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Additive blending and a small scissor box left on by someone else change nothing.
        glEnable(GL_BLEND);
        // With GL_ONE, GL_ONE each draw would add to what is already in the target, so a processor
        // relying on the current blend state would come out too bright.
        glBlendFunc(GL_ONE, GL_ONE);
        MVGLContext::currentContext()->setScissorTestEnabled(true);
        // If this box stayed in force while processing, nothing outside 8 by 8 pixels would be
        // drawn and the corner probes would fail.
        MVGLContext::currentContext()->setScissorBox(cv::Rect2d(100, 100, 8, 8));
        QVAnimatedSessionStepProcessor processor(MVTexture::textureWithImage(photo));
        processor.setDimension(320);
        processor.setType(c.type);
        processor.setBackgroundType(QVAnimatedSessionBackgroundType(c.background));
        processor.process();
        // Asks GL itself, and does so before the test switches scissoring off below.
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << "the caller's scissor test comes back";
        glDisable(GL_BLEND);
        MVGLContext::currentContext()->setScissorTestEnabled(false);
        const cv::Mat frame = processor.output()->image();
        expectColorNear(rgbAt(frame, 5, 5), c.corner, 2, "background");
        if (c.badge) {
            // At 640 the badge was probed at y 547, also 93 above the bottom, so the band keeps
            // its pixel height when the frame is half as large.
            expectColorNear(rgbAt(frame, 3, 320 - 93), *c.badge, 1, "badge");
        } else {
            // No band: the bottom corner shows the background.
            expectColorNear(rgbAt(frame, 3, 316), c.corner, 2, "no band");
        }
    }
}
