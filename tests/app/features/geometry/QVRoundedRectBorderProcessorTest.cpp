#include "app/features/geometry/QVRoundedRectBorderProcessor.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVRoundedRectBorderProcessorTest_ {

// A real photograph as opaque RGBA of the given size.
cv::Mat borderTestPhoto(cv::Size size) {
    const cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/fruits.jpg").string(), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty());
    cv::Mat resized, rgba;
    cv::resize(bgr, resized, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

// The band drawn independently with OpenCV: the whole output minus a rounded rectangle made of
// two rectangles and four circles. 255 inside the band.
cv::Mat referenceBand(cv::Size size, const cv::Rect2d& inner, double radius) {
    cv::Mat band(size, CV_8U, cv::Scalar(255));
    if (inner.width <= 0 || inner.height <= 0) return band;
    const double r = std::min({radius, inner.width / 2, inner.height / 2});
    const int shift = 4;
    const double k = 1 << shift;
    auto pt = [&](double x, double y) { return cv::Point(int(std::lround(x * k)), int(std::lround(y * k))); };
    // Pixel (i, j) covers [i, i + 1) × [j, j + 1): OpenCV fills pixel centres, so shift by half a pixel.
    const double x0 = inner.x - 0.5, y0 = inner.y - 0.5, x1 = inner.x + inner.width - 0.5,
                 y1 = inner.y + inner.height - 0.5;
    cv::rectangle(band, pt(x0 + r, y0), pt(x1 - r, y1), cv::Scalar(0), cv::FILLED, cv::LINE_8, shift);
    cv::rectangle(band, pt(x0, y0 + r), pt(x1, y1 - r), cv::Scalar(0), cv::FILLED, cv::LINE_8, shift);
    if (r > 0) {
        for (auto [cx, cy] : {std::pair{x0 + r, y0 + r}, {x1 - r, y0 + r}, {x0 + r, y1 - r}, {x1 - r, y1 - r}})
            cv::circle(band, pt(cx, cy), int(std::lround(r * k)), cv::Scalar(0), cv::FILLED, cv::LINE_8, shift);
    }
    return band;
}

class QVRoundedRectBorderProcessorTest : public gputest::GPUTest3 {
protected:
    struct Drawn {
        cv::Mat input, output;
    };
    Drawn draw(cv::Size inputSize, cv::Size outputSize, double width, double cornerRadius, double opacity,
               MVVector3 color, bool fast = false) {
        Drawn d;
        d.input = borderTestPhoto(inputSize);
        auto input = MVTexture::textureWithImage(d.input);
        auto output = MVTexture::byteRGBATextureWithSize(cv::Size2d(outputSize));
        output->clearWithColor(MVVector4{0, 1, 0, 1});
        QVRoundedRectBorderProcessor processor(input, output);
        processor.setWidth(width);
        processor.setCornerRadius(cornerRadius);
        processor.setOpacity(opacity);
        processor.setColor(color);
        processor.setFastRendering(fast);
        processor.process();
        d.output = output->image();
        return d;
    }
};

TEST_F(QVRoundedRectBorderProcessorTest, InnerRectangleAndRadiusFollowTheWidthAndTheOutput) {
    // 1000 × 800 at full width: a 125-pixel band on every side and a corner radius of 120.
    const pf::Rect inner = QVRoundedRectBorderProcessor::innerRectForSize({1000, 800}, 1);
    EXPECT_DOUBLE_EQ(inner.origin.x, 125);
    EXPECT_DOUBLE_EQ(inner.origin.y, 125);
    EXPECT_DOUBLE_EQ(inner.size.width, 750);
    EXPECT_DOUBLE_EQ(inner.size.height, 550);
    EXPECT_DOUBLE_EQ(QVRoundedRectBorderProcessor::innerCornerRadiusForSize({1000, 800}, 1), 120);
    // Wider than four times the height: the vertical scale stops at 0 instead of turning the
    // rectangle inside out.
    const pf::Rect wide = QVRoundedRectBorderProcessor::innerRectForSize({1000, 200}, 1);
    EXPECT_DOUBLE_EQ(wide.size.height, 0);
    EXPECT_DOUBLE_EQ(wide.origin.y, 100);
    EXPECT_DOUBLE_EQ(wide.size.width, 750);
}

TEST_F(QVRoundedRectBorderProcessorTest, BandMatchesRoundedRectangleDrawnWithOpenCV) {
    struct Case {
        cv::Size size;
        double width, cornerRadius;
    };
    for (const Case& c : {Case{{1000, 800}, 1, 1}, Case{{640, 480}, 0.5, 0.6}, Case{{300, 700}, 0.3, 0},
                          Case{{500, 400}, 0.05, 0.8}}) {
        SCOPED_TRACE(testing::Message() << c.size << " width " << c.width << " radius " << c.cornerRadius);
        const Drawn d = draw(c.size, c.size, c.width, c.cornerRadius, 1, MVVector3{1, 0, 1});
        const pf::Rect inner = QVRoundedRectBorderProcessor::innerRectForSize(
            {double(c.size.width), double(c.size.height)}, c.width);
        const double radius = QVRoundedRectBorderProcessor::innerCornerRadiusForSize(
            {double(c.size.width), double(c.size.height)}, c.cornerRadius);
        const cv::Mat band =
            referenceBand(c.size, cv::Rect2d(inner.origin.x, inner.origin.y, inner.size.width, inner.size.height),
                          radius);
        // Away from the outline (anti-aliasing), the band is the colour and the rest the photo.
        cv::Mat gradient;
        cv::morphologyEx(band, gradient, cv::MORPH_GRADIENT, cv::Mat::ones(5, 5, CV_8U));
        cv::Mat magenta(c.size, CV_8UC4, cv::Scalar(255, 0, 255, 255));
        cv::Mat expected = d.input.clone();
        magenta.copyTo(expected, band);
        cv::Mat diff;
        cv::absdiff(expected, d.output, diff);
        diff.setTo(cv::Scalar::all(0), gradient);
        double worst = 0;
        cv::Point at;
        cv::Mat channelMax;
        cv::Mat planes[4];
        cv::split(diff, planes);
        channelMax = cv::max(cv::max(planes[0], planes[1]), planes[2]);
        cv::minMaxLoc(channelMax, nullptr, &worst, nullptr, &at);
        EXPECT_LE(worst, 2) << "at " << at;
    }
}

TEST_F(QVRoundedRectBorderProcessorTest, WidePictureAtFullWidthIsCoveredWholly) {
    // At W / H = 5 the old vertical scale was −0.25: the inner rectangle turned inside out and a
    // hole reopened in the middle.
    const Drawn d = draw({500, 100}, {500, 100}, 1, 0.5, 1, MVVector3{0, 0, 1});
    cv::Mat blue(d.output.size(), CV_8UC4, cv::Scalar(0, 0, 255, 255));
    EXPECT_EQ(proctest::difference(d.output, blue).max, 0);
}

TEST_F(QVRoundedRectBorderProcessorTest, NoBandLeavesThePictureScaledToTheOutput) {
    // Width 0 and radius 0, or an invisible colour: the output is the picture scaled to the output.
    for (auto [width, radius, opacity] : {std::tuple{0.0, 0.0, 1.0}, std::tuple{0.7, 0.5, 0.0}}) {
        const Drawn d = draw({400, 300}, {200, 150}, width, radius, opacity, MVVector3{1, 0, 0});
        cv::Mat expected;
        cv::resize(d.input, expected, d.output.size(), 0, 0, cv::INTER_AREA);
        const auto diff = proctest::difference(expected, d.output);
        EXPECT_LT(diff.mean, 3) << diff;
    }
}

TEST_F(QVRoundedRectBorderProcessorTest, WidthZeroWithRadiusRoundsOnlyTheCorners) {
    const Drawn d = draw({400, 400}, {400, 400}, 0, 1, 1, MVVector3{1, 0, 0});
    // Radius 0.15 × 400 = 60: the corner pixel is the colour, the middle of every edge the photo.
    EXPECT_EQ(d.output.at<cv::Vec4b>(0, 0), cv::Vec4b(255, 0, 0, 255));
    EXPECT_EQ(d.output.at<cv::Vec4b>(399, 399), cv::Vec4b(255, 0, 0, 255));
    EXPECT_EQ(d.output.at<cv::Vec4b>(0, 200), d.input.at<cv::Vec4b>(0, 200));
    EXPECT_EQ(d.output.at<cv::Vec4b>(200, 0), d.input.at<cv::Vec4b>(200, 0));
}

TEST_F(QVRoundedRectBorderProcessorTest, HalfOpacityBlendsPremultipliedColourOverThePhoto) {
    const Drawn d = draw({200, 200}, {200, 200}, 1, 0, 0.5, MVVector3{1, 1, 1});
    // Band 25 pixels wide: its pixels are halfway between the photo and white.
    const cv::Vec4b photo = d.input.at<cv::Vec4b>(5, 100), drawn = d.output.at<cv::Vec4b>(5, 100);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(drawn[ch], (photo[ch] + 255) / 2.0, 1.5) << ch;
    EXPECT_EQ(drawn[3], 255);
    EXPECT_EQ(d.output.at<cv::Vec4b>(100, 100), d.input.at<cv::Vec4b>(100, 100));
}

TEST_F(QVRoundedRectBorderProcessorTest, FastRenderingIsHardEdgedAndCloseToFullQuality) {
    const Drawn full = draw({640, 480}, {320, 240}, 0.6, 0.8, 1, MVVector3{0, 0, 0}, false);
    const Drawn fast = draw({640, 480}, {320, 240}, 0.6, 0.8, 1, MVVector3{0, 0, 0}, true);
    // Without anti-aliasing every pixel on the band's outline is either black or a photo pixel,
    // never a mix; nearest scaling picks photo pixels.
    const auto diff = proctest::difference(full.output, fast.output);
    EXPECT_LT(diff.mean, 12) << diff;
    EXPECT_GT(diff.max, 0);
}

TEST_F(QVRoundedRectBorderProcessorTest, OutOfRangeValuesAreRefusedAndTheOldValueKept) {
    auto texture = MVTexture::byteRGBATextureWithSize(cv::Size2d(8, 8));
    QVRoundedRectBorderProcessor processor(texture, MVTexture::byteRGBATextureWithSize(cv::Size2d(4, 4)));
    processor.setWidth(0.4);
    EXPECT_NE(gputest::reasonOf<MVException>([&] { processor.setWidth(1.2); }).find("width <= self.maxWidth"),
              std::string::npos);
    EXPECT_DOUBLE_EQ(processor.width(), 0.4);
    EXPECT_THROW(processor.setColor(MVVector3{0.5, -0.1, 0}), MVException);
    EXPECT_THROW(processor.setOpacity(1.5), MVException);
    EXPECT_THROW(processor.setCornerRadius(-0.1), MVException);
    EXPECT_EQ(processor.color(), (MVVector3{1, 1, 1}));
    EXPECT_THROW(QVRoundedRectBorderProcessor(nullptr, texture), MVException);
}

}  // namespace QVRoundedRectBorderProcessorTest_
}  // namespace
