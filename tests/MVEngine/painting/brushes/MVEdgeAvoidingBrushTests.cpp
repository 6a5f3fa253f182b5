/*
 * Checks the two brushes that hold paint back at the edges of an input image: a round one, which
 * compares the photo under each pixel with five sampling points near the dab's centre, and a
 * multi-texture one, which uses a Gaussian of its tip and an optional edge image. Settings reach
 * the shader as program uniforms, so several tests read the uniforms back instead of painting. The
 * painting tests draw into small targets and compare the pixels with values computed on the CPU,
 * with a second painting or with fixed limits.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingMultiTextureBrush.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

using painttest::pointAt;
using painttest::reasonOf;

namespace {

class MVEdgeAvoidingBrushTests : public gputest::GPUTest3 {};

// The named uniform must hold an MVVector2, since the result is dereferenced without a check.
MVVector2 uniform2(const MVProgram& program, const std::string& name) {
    return *program.objectForKeyedSubscript(name).structValue<MVVector2>();
}

// An opaque photo (RGBA): colour `a` everywhere except the quadrant right of x0 and below y0 (in
// framebuffer rows), which is `b`.
cv::Mat quadrantImage(cv::Size size, int x0, int y0, cv::Vec4b a, cv::Vec4b b) {
    cv::Mat image(size, CV_8UC4, cv::Scalar(a[0], a[1], a[2], a[3]));
    // The rectangle runs to the far corner: for a 96 by 80 image split at (44, 36) it is 52 wide
    // and 44 high.
    image(cv::Rect(x0, y0, size.width - x0, size.height - y0)).setTo(cv::Scalar(b[0], b[1], b[2], b[3]));
    return image;
}

}  // namespace

TEST_F(MVEdgeAvoidingBrushTests, NewBrushHasItsOwnDefaultsAndRanges) {
    auto brush = MVBrush::make<MVEdgeAvoidingBrush>(MVRandom::randomWithSeed(1));
    EXPECT_EQ(brush->hardness(), 0.5);
    EXPECT_EQ(brush->sigma(), 0.5);
    // The uniform holds the mapped sigma and not the property: 50 * 0.5 * 0.5 = 12.5.
    EXPECT_FLOAT_EQ(brush->program()->objectForKeyedSubscript("sigma").floatValue(), 12.5f);
    EXPECT_EQ(brush->minScale(), 0.5);
    EXPECT_EQ(brush->maxScale(), 3);
    EXPECT_EQ(brush->scale(), 1);
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { brush->setScale(0.4); }), "scale >= self.minScale");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { brush->setSigma(1.01); }), "sigma <= self.maxSigma");
    EXPECT_EQ(brush->sigma(), 0.5);
    ASSERT_TRUE(brush->inputTexture());
    // With no image set, this kind returns its default, one transparent black pixel, and not null.
    // The multi-texture kind returns null in that case.
    EXPECT_EQ(brush->inputTexture(), brush->defaultInputTexture());
    EXPECT_EQ(brush->inputTexture()->size(), cv::Size2d(1, 1));
    EXPECT_EQ(brush->inputTexture()->image().at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 0, 0));
    EXPECT_EQ(brush->adjustableProperties(),
              (std::vector<std::string>{"scale", "spacing", "opacity", "flow", "hardness", "sigma"}));

    // Made by name as brush models make it, with sigma set by key.
    auto named = std::dynamic_pointer_cast<MVEdgeAvoidingBrush>(MVEdgeAvoidingBrush::staticClass().make());
    ASSERT_TRUE(named && named->drawer());
    ASSERT_TRUE(named->setValueForKey(pf::Value(0.2), "sigma").ok());
    EXPECT_FLOAT_EQ(named->program()->objectForKeyedSubscript("sigma").floatValue(), 2.0f);
    EXPECT_FALSE(named->validateValueForKey(pf::Value(3.0), "sigma").ok());
}

TEST_F(MVEdgeAvoidingBrushTests, SamplingPointsAndMappedSigma) {
    auto brush = MVBrush::make<MVEdgeAvoidingBrush>(MVRandom::randomWithSeed(1));
    // The rect's centre is (125, 220), which over 1000 by 800 gives (0.125, 0.275). Turning the
    // rect by 0.7 leaves its centre in place, so the angle must not show in the result. The other
    // four points lie 0.001 away on both axes, one towards each corner.
    brush->updateSamplingPointsForRect(*MVRotatedRect::rect(pf::Rect::make(100, 200, 50, 40), 0.7), {1000, 800});
    const std::vector<std::pair<std::string, MVVector2>> expected = {{"samplePoint0", {0.125f, 0.275f}},
                                                                     {"samplePoint1", {0.124f, 0.274f}},
                                                                     {"samplePoint2", {0.124f, 0.276f}},
                                                                     {"samplePoint3", {0.126f, 0.274f}},
                                                                     {"samplePoint4", {0.126f, 0.276f}}};
    for (const auto& [name, point] : expected) {
        const MVVector2 actual = uniform2(*brush->program(), name);
        EXPECT_FLOAT_EQ(actual.x, point.x) << name;
        EXPECT_FLOAT_EQ(actual.y, point.y) << name;
    }

    // The pairs follow 50 * sigma * sigma: 0.01 gives 50 * 0.0001 = 0.005. Both ends of the range,
    // 0 and 1, are accepted.
    const std::vector<std::pair<double, double>> mapped = {{0, 0}, {0.01, 0.005}, {0.5, 12.5}, {1, 50}};
    for (const auto& m : mapped) EXPECT_DOUBLE_EQ(MVEdgeAvoidingBrush::mappedSigma(m.first), m.second);
    for (double bad : {1.5, -0.1})
        EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { (void)MVEdgeAvoidingBrush::mappedSigma(bad); }),
                        "sigma >= 0 && sigma <= 1");

    // The same sigma again still refreshes the uniforms.
    brush->program()->setObjectForKeyedSubscript(pf::Value(1.0), "sigma");
    brush->setSigma(0.5);
    EXPECT_FLOAT_EQ(brush->program()->objectForKeyedSubscript("sigma").floatValue(), 12.5f);
}

TEST_F(MVEdgeAvoidingBrushTests, DabsHoldBackAtEdgesAsTheWeightsComputedOnTheCPU) {
    // A hard dab over the corner of a quadrant of another colour. Inside the disc (away from its
    // anti-aliased rim) every pixel must carry the paint times the mean of the five similarities
    // between the photo there and at the sampling points, all of which lie in the first colour.
    const cv::Size size(96, 80);
    const cv::Vec4b a(40, 80, 120, 255), b(200, 90, 30, 255);
    // The dab is centred at (34, 26) with radius 25 and the quadrant's corner is about 14 away, so
    // the disc covers both colours while the sampling points stay in the first.
    const cv::Mat photo = quadrantImage(size, 44, 36, a, b);
    for (double sigma : {0.5, 0.2, 1.0}) {
        auto brush = MVBrush::make<MVEdgeAvoidingBrush>(MVRandom::randomWithSeed(1));
        brush->setHardness(1);
        brush->setSigma(sigma);
        brush->setBaseDiameter(50);
        brush->setIntensity({0.2f, 0.6f, 1.0f, 1.0f});
        brush->setOpacity(0.9);
        brush->setInputTexture(MVTexture::textureWithImage(photo));
        brush->startNewStrokeAtPoint(pointAt(34, 26));
        drawertest::Target target(size);
        (void)brush->drawPoint(*pointAt(34, 26), target.fbo);
        const cv::Mat painted = target.image();

        const cv::Mat inside = drawertest::awayFromEdges(drawertest::discMask(size, {34, 26}, 25), 3);
        ASSERT_GT(drawertest::countOf(inside), 1000);
        // Counts the compared pixels of the second colour. In the first colour the weight is 1
        // whatever sigma is, so without these the loop would not test the edge response.
        int checkedOnB = 0;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                if (!inside.at<std::uint8_t>(y, x)) continue;
                const cv::Vec4b here = photo.at<cv::Vec4b>(y, x);
                double d2 = 0;
                for (int c = 0; c < 4; ++c) d2 += std::pow((here[c] - a[c]) / 255.0, 2);
                // The five sampling points see the same colour, so the mean of their similarities
                // is this single value. For the second colour d2 is 33800 / 65025 = 0.52, and
                // sigma 0.5 gives exp(-0.52 / 0.25) = 0.125.
                const double weight = std::exp(-d2 / (sigma * sigma));
                const double coverage = 0.9 * weight;
                // The paint is premultiplied: colour and alpha are both scaled by coverage. In the
                // second colour at sigma 0.5 coverage is 0.9 * 0.125 = 0.1125, so blue and alpha
                // are about 29.
                const cv::Vec4b expected(
                    cv::saturate_cast<uchar>(255 * 0.2 * coverage), cv::saturate_cast<uchar>(255 * 0.6 * coverage),
                    cv::saturate_cast<uchar>(255 * 1.0 * coverage), cv::saturate_cast<uchar>(255 * 1.0 * coverage));
                ASSERT_LE(drawertest::channelDistance(painted.at<cv::Vec4b>(y, x), expected), 2)
                    << "sigma " << sigma << " at " << x << "," << y;
                if (here == b) ++checkedOnB;
            }
        EXPECT_GT(checkedOnB, 30);
    }
}

TEST_F(MVEdgeAvoidingBrushTests, ColourDynamicsDoNotReachTheRoundKind) {
    // Both calls use the same brush seed, size and point, which leaves the effect as the one
    // difference between the images.
    auto paint = [](bool withColours) {
        auto brush = MVBrush::make<MVEdgeAvoidingBrush>(MVRandom::randomWithSeed(1));
        brush->setBaseDiameter(20);
        if (withColours) {
            auto colors = std::make_shared<MVBrushColorDynamicsEffect>(MVRandom::randomWithSeed(2));
            colors->setHueJitter(1);
            // Brightness is jittered as well because a change of hue does not show on a grey or
            // white paint.
            colors->setBrightnessJitter(1);
            brush->setColorDynamicsEffect(colors);
        }
        drawertest::Target target({60, 60});
        brush->startNewStrokeAtPoint(pointAt(30, 30));
        (void)brush->drawPoint(*pointAt(30, 30), target.fbo);
        return target.image();
    };
    const cv::Mat plain = paint(false);
    // Makes sure that the comparison is not between two blank targets. The count is of channel
    // bytes.
    EXPECT_GT(cv::countNonZero(plain.reshape(1)), 400);
    EXPECT_TRUE(gputest::sameImages(plain, paint(true)));
}

TEST_F(MVEdgeAvoidingBrushTests, MultiTextureKindKeepsAGaussianOfItsTipAndAnOptionalEdgeImage) {
    auto brush = MVBrush::make<MVEdgeAvoidingMultiTextureBrush>(MVRandom::randomWithSeed(1));
    EXPECT_EQ(brush->sigma(), 1);
    EXPECT_EQ(brush->gaussianTexture()->size(), cv::Size2d(1, 1));
    EXPECT_EQ(MVFloatFromHalf(brush->gaussianTexture()->image().at<std::uint16_t>(0, 0)), 1.0f);
    EXPECT_FALSE(brush->inputTexture());
    EXPECT_EQ(brush->inputOrDefaultTexture(), brush->defaultInputTexture());
    // The flag tells the shader whether an edge image was set. The default texture stands in for a
    // missing one but must not turn the flag on.
    EXPECT_FALSE(brush->program()->objectForKeyedSubscript("useAuxiliaryTexture").boolValue());
    EXPECT_EQ(brush->adjustableProperties(),
              (std::vector<std::string>{"scale", "spacing", "flow", "opacity", "angle", "sigma"}));

    const auto tip = MVTexture::textureWithImage(cv::Mat(64, 64, CV_8UC4, cv::Scalar(255, 255, 255, 255)));
    // The new tips are 64 by 64, and the Gaussian is rebuilt to that size without a separate call.
    brush->setTextures({tip, MVTexture::textureWithImage(cv::Mat(64, 64, CV_8UC4, cv::Scalar(0, 0, 255, 255)))});
    ASSERT_EQ(brush->gaussianTexture()->size(), cv::Size2d(64, 64));
    EXPECT_EQ(brush->gaussianTexture()->components(), MVGLPixelComponentsR);
    const cv::Mat expected = MVCreateGaussianMat(cv::Size2d(64, 64), 0.3, false);
    // The comparison yields a mask of differing elements, so a count of zero means the stored
    // Gaussian equals the computed one exactly.
    EXPECT_EQ(cv::countNonZero(brush->gaussianTexture()->image() != expected), 0);

    const auto single = MVTexture::textureWithImage(cv::Mat(4, 4, CV_16UC1, cv::Scalar(0)));
    // A Gaussian can be supplied by hand and need not match the tip's size: 4 by 4 is accepted
    // beside 64 by 64 tips. What is checked is the single channel, which the RGBA tip below fails.
    brush->setGaussianTexture(single);
    EXPECT_EQ(brush->gaussianTexture(), single);
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { brush->setGaussianTexture(tip); }),
                    "MVGLPixelComponentsR");
    EXPECT_EQ(brush->gaussianTexture(), single);

    const auto edges = MVTexture::textureWithImage(cv::Mat(8, 8, CV_8UC4, cv::Scalar(0, 0, 0, 255)));
    brush->setInputTexture(edges);
    EXPECT_TRUE(brush->program()->objectForKeyedSubscript("useAuxiliaryTexture").boolValue());
    // Null is a valid value here: it removes the edge image and turns the flag off again.
    brush->setInputTexture(nullptr);
    EXPECT_FALSE(brush->inputTexture());
    EXPECT_FALSE(brush->program()->objectForKeyedSubscript("useAuxiliaryTexture").boolValue());
}

TEST_F(MVEdgeAvoidingBrushTests, MultiTextureKindHoldsItsRimBackOnEdgesAndTakesDabColours) {
    // A white 32-pixel tip over an edge image that is strong on the right half: the tip's centre
    // paints in full, its rim on the right half is held back, its rim on the left half is not.
    auto brush = MVBrush::make<MVEdgeAvoidingMultiTextureBrush>(MVRandom::randomWithSeed(1));
    brush->setSingleTexture(MVTexture::textureWithImage(cv::Mat(32, 32, CV_8UC4, cv::Scalar(255, 255, 255, 255))));
    cv::Mat edges(64, 64, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    edges.colRange(32, 64).setTo(cv::Scalar(255, 0, 0, 255));
    brush->setInputTexture(MVTexture::textureWithImage(edges));
    brush->setSigma(0.3);
    drawertest::Target target({64, 64});
    auto rects = MVRotatedRects{MVRotatedRect::squareWithCenter({32, 32}, 60, 0)};
    // The colour travels with the rect, and the white tip passes it on unchanged, so the painted
    // pixels come out pure green.
    rects[0]->setColor(pf::Color::rgba(0, 1, 0, 1));
    brush->drawRects(rects, target.fbo, brush->sourceRectsWithCount(1));
    const cv::Mat image = target.image();
    EXPECT_EQ(image.at<cv::Vec4b>(32, 31)[3], 255);
    EXPECT_EQ(image.at<cv::Vec4b>(32, 31), cv::Vec4b(0, 255, 0, 255));
    // Matrix access takes the row first, so these are the points (10, 6) and (54, 6), near the
    // upper corners of the 60-pixel square. They lie about equally far from its centre, 33 and 34
    // pixels, so the gap between 255 and under 40 comes from the edge image.
    EXPECT_EQ(image.at<cv::Vec4b>(6, 10)[3], 255);
    EXPECT_LT(image.at<cv::Vec4b>(6, 54)[3], 40);
}

TEST_F(MVEdgeAvoidingBrushTests, NeitherKindPaintsIntoItsOwnInputImage) {
    drawertest::Target photo({32, 32}, {0.5f, 0.5f, 0.5f, 1});
    const cv::Mat before = photo.image();
    auto round = MVBrush::make<MVEdgeAvoidingBrush>(MVRandom::randomWithSeed(1));
    round->setBaseDiameter(10);
    // The same texture is now both the input and the target of photo.fbo. Sampling a texture while
    // rendering into it has undefined results in OpenGL, so the draw has to be refused.
    round->setInputTexture(photo.texture);
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { (void)round->drawPoint(*pointAt(16, 16), photo.fbo); }),
                    "The input image cannot be painted into");
    auto multi = MVBrush::make<MVEdgeAvoidingMultiTextureBrush>(MVRandom::randomWithSeed(1));
    multi->setBaseDiameter(10);
    multi->setInputTexture(photo.texture);
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { (void)multi->drawPoint(*pointAt(16, 16), photo.fbo); }),
                    "The input image cannot be painted into");
    // The refusal must come before anything is drawn, so the photo is still the same after both
    // attempts.
    EXPECT_TRUE(gputest::sameImages(before, photo.image()));
}
