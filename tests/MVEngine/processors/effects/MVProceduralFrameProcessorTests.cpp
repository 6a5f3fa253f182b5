/*
 * Checks a processor that draws a frame band over the image in its own output texture, both
 * through the uniforms its setters derive and through the pixels it leaves. The fixture builds the
 * processor and keeps the shared texture, so a test sets parameters, calls process and reads the
 * result from that texture. Because drawing happens in place, a test that draws again first loads
 * the image back. Refused values are recognised by the text of the exception they raise.
 */
#include "MVEngine/processors/effects/MVProceduralFrameProcessor.h"

#include <cmath>
#include <functional>

#include "MVEngine/gpu/MVMMTexture.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

class MVProceduralFrameProcessorTest : public GPUTest {
protected:
    // The texture holding the image is also the one drawn into. A new call replaces the output
    // member, so a test that calls this in a loop reads the texture of the latest processor.
    std::shared_ptr<MVProceduralFrameProcessor> make(const cv::Mat& image) {
        output = MVMMTexture::makeWithImage(image);
        return std::make_shared<MVProceduralFrameProcessor>(output);
    }
    static double uniform(const MVProceduralFrameProcessor& p, const char* name) {
        return p.objectForKeyedSubscript(name).doubleValue();
    }
    static std::shared_ptr<MVTexture> noise(cv::Size size, unsigned wrap) {
        auto texture = MVMMTexture::makeWithImage(cv::Mat(size, CV_8UC4, cv::Scalar(128, 128, 128, 255)));
        texture->setWrap(wrap);
        return texture;
    }
    std::shared_ptr<MVTexture> output;
};
INSTANTIATE_GPU_TEST(MVProceduralFrameProcessorTest);

constexpr unsigned kClampToEdge = 0x812F;

TEST_P(MVProceduralFrameProcessorTest, StartsWithoutAFrameAndLeavesTheImage) {
    const cv::Mat image = photoLikeImage({60, 40});
    auto p = make(image);
    EXPECT_EQ(p->width(), 0);
    EXPECT_EQ(p->spread(), 0);
    EXPECT_EQ(p->corner(), 0);
    EXPECT_EQ(p->color(), (MVVector3{1, 1, 1}));
    EXPECT_EQ(p->noiseAmplitude(), 0);
    EXPECT_EQ(uniform(*p, "edge0"), 1);
    EXPECT_EQ(uniform(*p, "edge1"), 1);
    EXPECT_EQ(p->noise()->size(), cv::Size2d(1, 1));
    EXPECT_EQ(p->noise()->image().at<cv::Vec4b>(0, 0), cv::Vec4b(128, 128, 128, 255));
    EXPECT_EQ(p->auxiliaryTextures().at("noiseTexture"), p->noise());
    // The pass reads a copy, never the texture it draws into.
    EXPECT_NE(p->inputTexture(), p->outputTexture());
    EXPECT_EQ(p->inputTexture(), p->sourceCopy());

    p->process();
    EXPECT_EQ(difference(output->image(), image).max, 0);

    // The longer axis is shifted by 1 minus shorter over longer side: 300 x 200 gives 1 - 200/300
    // = 1/3 on x, 200 x 300 the same on y, and a square nothing.
    const struct {
        cv::Size2d size;
        MVVector2 shift;
    } shifts[] = {{{300, 200}, {1.0f / 3, 0}}, {{200, 300}, {0, 1.0f / 3}}, {{64, 64}, {0, 0}}};
    for (const auto& s : shifts) {
        const MVVector2 shift = MVProceduralFrameProcessor::distanceShiftForSize(s.size);
        EXPECT_NEAR(shift.x, s.shift.x, 1e-6);
        EXPECT_NEAR(shift.y, s.shift.y, 1e-6);
    }
}

// Without width and spread there is no band at any size or corner rounding: at large sizes the
// outermost pixels lie beyond the band's edge in the corners, and must still show the image.
TEST_P(MVProceduralFrameProcessorTest, NoWidthLeavesEvenTheCornersOfLargeImages) {
    const struct {
        cv::Size size;
        double corner;
    } cases[] = {{{4000, 3000}, 0}, {{4000, 3000}, 32}, {{3000, 4000}, 8}};
    for (const auto& [size, corner] : cases) {
        cv::Mat image(size, CV_8UC4, cv::Scalar(30, 60, 90, 255));
        // Only a corner patch gets varied pixels. The upper bound of randu is exclusive, so the
        // range 255 to 256 keeps alpha at 255.
        cv::randu(image(cv::Rect(0, 0, 64, 64)), cv::Scalar(0, 0, 0, 255), cv::Scalar(256, 256, 256, 256));
        SCOPED_TRACE(testing::Message() << size << ", corner " << corner);
        auto p = make(image);
        p->setCorner(corner);
        p->process();
        const cv::Mat result = output->image();
        cv::Mat changed;
        // Viewed as one channel because countNonZero refuses multi-channel input; a difference in
        // a single channel is then enough to be counted.
        cv::compare(result.reshape(1), image.reshape(1), changed, cv::CMP_NE);
        EXPECT_EQ(cv::countNonZero(changed), 0);
        EXPECT_EQ(result.at<cv::Vec4b>(0, 0), image.at<cv::Vec4b>(0, 0));
        EXPECT_EQ(result.at<cv::Vec4b>(size.height - 1, size.width - 1), cv::Vec4b(30, 60, 90, 255));
    }
}

TEST_P(MVProceduralFrameProcessorTest, EdgesMixerAndGrainScalingFollowTheParameters) {
    auto p = make(photoLikeImage({512, 256}));
    p->setWidth(10);
    p->setSpread(20);
    // edge0 is 1 - width / 50: width 10 gives 0.8, width 25 gives 0.5. At width 10 a spread of 20
    // puts edge1 another 20 / 50 further in, at 0.4.
    EXPECT_NEAR(uniform(*p, "edge0"), 0.8, 1e-7);
    EXPECT_NEAR(uniform(*p, "edge1"), 0.4, 1e-7);
    p->setWidth(25);
    p->setSpread(50);
    EXPECT_NEAR(uniform(*p, "edge0"), 0.5, 1e-7);
    EXPECT_NEAR(uniform(*p, "edge1"), 0.5, 1e-7);

    // The mixer is divided by the sum of its components: (1, 1, 0) by 2, and (0, 0, -0.5) by -0.5,
    // which turns it positive. (1, -1, 0) sums to 0 and is kept as given; the isfinite check would
    // catch a division by that zero.
    const struct {
        MVVector3 given, stored;
    } mixers[] = {{{1, 1, 0}, {0.5f, 0.5f, 0}}, {{0, 0, -0.5f}, {0, 0, 1}}, {{1, -1, 0}, {1, -1, 0}}};
    for (const auto& m : mixers) {
        p->setNoiseChannelMixer(m.given);
        EXPECT_EQ(p->noiseChannelMixer(), m.stored);
        const MVVector3 sent = MVVector3Value(p->objectForKeyedSubscript("noiseChannelMixer"));
        EXPECT_EQ(sent, m.stored);
        EXPECT_TRUE(std::isfinite(sent.x) && std::isfinite(sent.y) && std::isfinite(sent.z));
    }
    p->setNoiseCoordinatesOffset(0.25);
    EXPECT_EQ(MVVector2Value(p->objectForKeyedSubscript("grainOffset")), (MVVector2{0.25f, 0.25f}));

    // Tile mode scales one noise texel onto one output pixel.
    p->setNoise(noise({64, 64}, MVProceduralFrameProcessor::kRepeatWrap));
    p->setNoiseMapping(MVProceduralFrameNoiseMappingTile);
    // 512 / 64 = 8 repeats across and 256 / 64 = 4 down.
    EXPECT_EQ(MVVector2Value(p->objectForKeyedSubscript("grainScaling")), (MVVector2{8, 4}));
    // In tile mode either property alone is enough for a refusal: the first texture repeats but
    // measures 100 x 100, the second has the accepted size but clamps.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        p->setNoise(noise({100, 100}, MVProceduralFrameProcessor::kRepeatWrap));
                    }),
                    "Noise should be either tileable");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        p->setNoise(noise({64, 64}, kClampToEdge));
                    }),
                    "Noise should be either tileable");
    // Scale mode needs no repeats, hence a scaling of 1. It has to be set before the clamped 100 x
    // 100 texture, which tile mode would turn down.
    p->setNoiseMapping(MVProceduralFrameNoiseMappingScale);
    EXPECT_EQ(MVVector2Value(p->objectForKeyedSubscript("grainScaling")), (MVVector2{1, 1}));
    p->setNoise(noise({100, 100}, kClampToEdge));
    EXPECT_EQ(p->noise()->size(), cv::Size2d(100, 100));
}

TEST_P(MVProceduralFrameProcessorTest, RefusedValuesChangeNothing) {
    auto p = make(photoLikeImage({32, 32}));
    p->setWidth(5);
    p->setNoiseChannelMixer({0, 1, 0});
    const double edge0 = uniform(*p, "edge0");
    const struct {
        const char* reason;
        std::function<void()> set;
    } cases[] = {
        {"width <= self.maxWidth", [&] { p->setWidth(26); }},
        {"spread >= self.minSpread", [&] { p->setSpread(-1); }},
        {"corner <= self.maxCorner", [&] { p->setCorner(33); }},
        {"color <= self.maxColor",
         [&] {
             p->setColor({1, 1, 2});
         }},
        {"noiseAmplitude <= self.maxNoiseAmplitude", [&] { p->setNoiseAmplitude(101); }},
        {"noiseCoordinatesOffset >= self.minNoiseCoordinatesOffset", [&] { p->setNoiseCoordinatesOffset(-0.5); }},
        {"noiseChannelMixer <= self.maxNoiseChannelMixer",
         [&] {
             p->setNoiseChannelMixer({0, 0, 2});
         }},
        // Within range as given, but (2, -1, 0) once normalised.
        {"normalisedWithinRange",
         [&] {
             p->setNoiseChannelMixer({1, -0.5f, 0});
         }},
    };
    // The cases share one processor, so the accepted values must survive each refusal in turn.
    // edge0, here 1 - 5 / 50 = 0.9, is compared as well as the width because a setter could write
    // its uniform before it throws.
    for (const auto& c : cases) {
        EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(c.set), c.reason);
        EXPECT_EQ(p->width(), 5) << c.reason;
        EXPECT_EQ(uniform(*p, "edge0"), edge0) << c.reason;
        EXPECT_EQ(p->noiseChannelMixer(), (MVVector3{0, 1, 0})) << c.reason;
    }
}

TEST_P(MVProceduralFrameProcessorTest, DrawsABandOfEqualMarginsOverTheImageInPlace) {
    const cv::Mat image = photoLikeImage({200, 100});
    auto p = make(image);
    p->setWidth(10);  // a fifth of half the shorter side: 10 pixels
    p->setColor({0, 0, 1});
    p->process();
    const cv::Mat result = output->image();
    const cv::Vec4b blue(0, 0, 255, 255);
    for (cv::Point at : {cv::Point(1, 50), cv::Point(198, 50), cv::Point(100, 1), cv::Point(100, 98)})
        EXPECT_EQ(result.at<cv::Vec4b>(at), blue) << at;
    // The band ends 10 pixels in, so the opening is compared from pixel 12, two pixels clear of
    // it: 200 - 24 = 176 by 100 - 24 = 76.
    const cv::Rect inner(12, 12, 176, 76);
    EXPECT_EQ(difference(result(inner), image(inner)).max, 0);

    // Rounded corners round the opening: near its corner the band reaches further in.
    p->setWidth(20);
    p->setCorner(32);
    output->load(image);
    p->process();
    // Width 20 makes a band of 20 pixels here, so (24, 24) lies just inside a square-cornered
    // opening: corner 32 must cover it, corner 0 must leave the image there.
    EXPECT_EQ(output->image().at<cv::Vec4b>(24, 24), blue);
    p->setCorner(0);
    output->load(image);
    p->process();
    EXPECT_EQ(output->image().at<cv::Vec4b>(24, 24), image.at<cv::Vec4b>(24, 24));
}

TEST_P(MVProceduralFrameProcessorTest, GrainVariesTheFrameColourByTheMixedNoise) {
    const cv::Mat image(64, 64, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    auto p = make(image);
    // The grain is as large as the output, so pixel (2, 2) reads texel (2, 2). The fixed seed
    // gives the same grain in every run.
    cv::Mat grain(64, 64, CV_8UC4);
    cv::RNG(4).fill(grain, cv::RNG::UNIFORM, 0, 256);
    p->setNoise(MVMMTexture::makeWithImage(grain));
    p->setWidth(25);
    p->setSpread(50);
    p->setColor({0.5f, 0.5f, 0.5f});
    p->setNoiseAmplitude(50);
    p->setNoiseChannelMixer({0, 1, 0});
    p->process();
    // Frame colour 0.5 + (green - 0.5) x 0.5 at a pixel well inside the band.
    const cv::Vec4b at = output->image().at<cv::Vec4b>(2, 2);
    const double expected = 127.5 + (grain.at<cv::Vec4b>(2, 2)[1] - 128) * 0.5;
    EXPECT_NEAR(at[0], expected, 3);
    EXPECT_EQ(at[0], at[2]);
}

TEST_P(MVProceduralFrameProcessorTest, PartialAndScreenDrawsMatchTheWholeDraw) {
    const cv::Mat image = photoLikeImage({120, 80});
    auto p = make(image);
    // A soft band from the middle outwards, so that every drawn pixel is framed a little.
    p->setWidth(25);
    p->setSpread(25);
    p->setCorner(12);
    p->process();
    const cv::Mat whole = output->image().clone();
    output->load(image);
    p->processInRect({30, 20, 50, 40});
    EXPECT_LE(difference(output->image()(cv::Rect(30, 20, 50, 40)), whole(cv::Rect(30, 20, 50, 40))).max, 1);
    output->load(image);
    auto screen = rgbaTexture({50, 40});
    MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen([&] {
        p->processToFramebufferWithSize({50, 40}, {30, 20, 50, 40});
    });
    cv::Mat shown;
    // The on-screen draw arrives upside down in the texture, so its rows are reversed before it is
    // compared with the same rectangle of the whole draw.
    cv::flip(screen->image(), shown, 0);
    EXPECT_LE(difference(shown, whole(cv::Rect(30, 20, 50, 40))).max, 1);
}

}  // namespace
