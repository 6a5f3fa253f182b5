/*
 * Checks a black-and-white effect by setting its parameters and reading back what they change: the
 * stored values, the uniforms, the auxiliary textures and the pixels of the output. The fixture
 * builds a processor on a fresh input and output pair and keeps both textures, so a test calls
 * process() and then reads the output member. Uniforms and the tone table are compared right after
 * a setter, while pictures need a draw first. Expected pictures come from OpenCV or from an
 * earlier draw of the same processor.
 */
#include "MVEngine/processors/effects/MVBWTonalityProcessor.h"

#include <algorithm>
#include <functional>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/effects/MVCurve.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

class MVBWTonalityProcessorTest : public GPUTest {
protected:
    // Replaces the fixture's input and output, so those members belong to the processor made last.
    // The output takes its properties from the input, which lets results be compared with the
    // source pixel by pixel.
    std::shared_ptr<MVBWTonalityProcessor> make(const cv::Mat& image) {
        input = MVMMTexture::makeWithImage(image);
        output = MVMMTexture::makeWithPropertiesOf(*input);
        return std::make_shared<MVBWTonalityProcessor>(input, output);
    }
    // The entries, in red; green holds each one's successor.
    static cv::Mat toneTexture(const MVBWTonalityProcessor& p) {
        cv::Mat entries;
        cv::extractChannel(p.auxiliaryTextures().at("toneLUT")->image(), entries, 0);
        return entries;
    }
    std::shared_ptr<MVTexture> input, output;
};
INSTANTIATE_GPU_TEST(MVBWTonalityProcessorTest);

TEST_P(MVBWTonalityProcessorTest, DerivedTexturesHaveTheirSizesAndTheDefaultsTurnThePhotoGrey) {
    // Each side becomes a quarter: 1001 gives 250, so a fraction is not rounded up, and a side of
    // 1 stays 1, so no side reaches zero.
    const struct {
        cv::Size2d input, smooth;
    } sizes[] = {{{4000, 3000}, {1000, 750}}, {{3, 2}, {1, 1}}, {{1001, 1001}, {250, 250}}, {{4000, 1}, {1000, 1}}};
    for (const auto& s : sizes) EXPECT_EQ(MVBWTonalityProcessor::smoothTextureSizeForInputSize(s.input), s.smooth);

    const cv::Mat image = photoLikeImage({64, 48});
    auto p = make(image);
    EXPECT_FALSE(p->classIsPassthroughForDefaultInputModel());
    EXPECT_EQ(p->auxiliaryTextures().at("smoothTexture")->size(), cv::Size2d(16, 12));
    EXPECT_EQ(p->auxiliaryTextures().at("colorGradient"), p->colorGradientTexture());
    EXPECT_EQ(p->colorGradientTexture()->size(), cv::Size2d(256, 1));
    EXPECT_EQ(difference(toneTexture(*p), MVCurve::identity()).max, 0);

    // Grey by the default filter, which is OpenCV's own luma weighting.
    p->process();
    cv::Mat grey, expected;
    cv::cvtColor(image, grey, cv::COLOR_RGBA2GRAY);
    cv::cvtColor(grey, expected, cv::COLOR_GRAY2RGBA);
    EXPECT_LE(difference(output->image(), expected).max, 2);
}

TEST_P(MVBWTonalityProcessorTest, UniformsAndTheToneTableFollowTheParameters) {
    auto p = make(photoLikeImage({16, 16}));
    // The uniform is 4 raised to the value: -1 gives 0.25, 0 gives 1 and 1 gives 4. The 0.5 case
    // tells this from a straight line between 1 and 4, which would give 2.5 instead of 2.
    for (auto [value, sent] : {std::pair{-1.0, 0.25}, {0.0, 1.0}, {1.0, 4.0}, {0.5, 2.0}}) {
        p->setStructure(value);
        EXPECT_NEAR(p->objectForKeyedSubscript("structure").doubleValue(), sent, 1e-6) << value;
    }

    // A filter is stored divided by the sum of its components: 0.2, 0.2, 0 has the sum 0.4 and
    // becomes 0.5, 0.5, 0. Dividing by the vector's length would give about 0.707 instead.
    const struct {
        MVVector3 given, stored;
    } filters[] = {{{1, 0, 0}, {1, 0, 0}}, {{0.2f, 0.2f, 0}, {0.5f, 0.5f, 0}}, {{1, 1, 0}, {0.5f, 0.5f, 0}}};
    for (const auto& f : filters) {
        p->setColorFilter(f.given);
        EXPECT_EQ(p->colorFilter(), f.stored);
        EXPECT_EQ(MVVector3Value(p->objectForKeyedSubscript("colorFilter")), f.stored);
    }
    // 0.5 / 1.5 is one third, which a float cannot hold exactly, hence a tolerance here and exact
    // equality above.
    p->setColorFilter({0.5f, 0.5f, 0.5f});
    for (float c : {p->colorFilter().x, p->colorFilter().y, p->colorFilter().z}) EXPECT_NEAR(c, 1.0 / 3, 1e-6);

    // The table is rebuilt at once and uploaded.
    p->setExposure(1);
    cv::Mat_<uchar> doubled(1, 256);
    // Entry 127 becomes 254; from 128 on the doubled value exceeds a byte and stays at 255.
    for (int i = 0; i < 256; ++i) doubled(0, i) = cv::saturate_cast<uchar>(2 * i);
    EXPECT_EQ(difference(p->toneTable(), doubled).max, 0);
    EXPECT_EQ(difference(toneTexture(*p), doubled).max, 0);
    // Beside each entry its successor, the last entry its own.
    const cv::Mat paired = p->auxiliaryTextures().at("toneLUT")->image();
    // The samples cover both ends and the point where the table saturates: at 127 red is 254 and
    // green already 255. At 255 the index is clamped, as there is no entry 256.
    for (int i : {0, 1, 100, 127, 128, 254, 255})
        EXPECT_EQ(paired.at<cv::Vec4b>(0, i)[1], doubled(0, std::min(i + 1, 255))) << i;
    // Exposure goes back to zero first, so that the offset acts alone. The table is then all
    // zeros, and its return to the identity below shows that it is computed from the parameters
    // and not from the previous table.
    p->setExposure(0);
    p->setOffset(-1);
    EXPECT_EQ(cv::countNonZero(toneTexture(*p)), 0);
    p->setOffset(0);
    p->setBrightness(0);
    EXPECT_EQ(difference(toneTexture(*p), MVCurve::identity()).max, 0);
    // Contrast then brightness, each blended with its curve by its magnitude.
    p->setContrast(0.5);
    p->setBrightness(-0.3);
    cv::Mat_<uchar> c, b, tone;
    cv::addWeighted(MVCurve::identity(), 0.5, MVCurve::positiveContrast(), 0.5, 0, c);
    // The weight is a float because the comparison allows no difference, and a double 0.3 could
    // round an entry to another byte.
    cv::addWeighted(MVCurve::identity(), 1 - 0.3f, MVCurve::negativeBrightness(), 0.3f, 0, b);
    // Entry i is b[c[i]]: the contrast result indexes the brightness table. Swapping the two would
    // test the opposite order.
    cv::LUT(c, b, tone);
    EXPECT_EQ(difference(toneTexture(*p), tone).max, 0);
}

TEST_P(MVBWTonalityProcessorTest, RefusedValuesChangeNothing) {
    auto p = make(photoLikeImage({16, 16}));
    // Both values differ from the defaults, so a refusal that reset the processor would be noticed
    // as well.
    p->setColorFilter({1, 0, 0});
    p->setExposure(0.5);
    const cv::Mat table = toneTexture(*p).clone();
    const auto gradient = p->colorGradientTexture();
    const struct {
        const char* reason;
        std::function<void()> set;
    } cases[] = {
        {"Black is not a valid color filter",
         [&] {
             // The components sum to zero, so there is nothing to divide by.
             p->setColorFilter({0, 0, 0});
         }},
        {"colorFilter <= self.maxColorFilter",
         [&] {
             // Scaled to a sum of one, this would equal the filter already stored, so only the
             // exception shows that the range is checked on the value as given.
             p->setColorFilter({1.5f, 0, 0});
         }},
        {"exposure <= self.maxExposure", [&] { p->setExposure(1.1); }},
        {"structure >= self.minStructure", [&] { p->setStructure(-2); }},
        {"colorGradientTexture width is larger than 256",
         [&] {
             p->setColorGradientTexture(rgbaTexture({257, 1}));
         }},
        {"colorGradientTexture height is not one",
         [&] {
             // The width of 256 is allowed, which leaves the height as the only ground for
             // refusal.
             p->setColorGradientTexture(rgbaTexture({256, 2}));
         }},
    };
    for (const auto& c : cases) {
        EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(c.set), c.reason);
        EXPECT_EQ(p->colorFilter(), (MVVector3{1, 0, 0})) << c.reason;
        EXPECT_EQ(MVVector3Value(p->objectForKeyedSubscript("colorFilter")), (MVVector3{1, 0, 0})) << c.reason;
        EXPECT_EQ(p->exposure(), 0.5) << c.reason;
        EXPECT_EQ(difference(toneTexture(*p), table).max, 0) << c.reason;
        EXPECT_EQ(p->auxiliaryTextures().at("colorGradient"), gradient) << c.reason;
    }
}

TEST_P(MVBWTonalityProcessorTest, AGradientColoursTheGreyAndNoneRestoresBlackToWhite) {
    const cv::Mat image = photoLikeImage({32, 32});
    auto p = make(image);
    // A 128-wide ramp from black to pure red.
    cv::Mat ramp(1, 128, CV_8UC4);
    // Integer division maps 0 to 0, 64 to 128 and 127 to 255, so a grey g lies near entry g / 2
    // and comes out as a red close to g.
    for (int i = 0; i < 128; ++i) ramp.at<cv::Vec4b>(0, i) = cv::Vec4b(static_cast<uchar>(i * 255 / 127), 0, 0, 255);
    p->setColorGradientTexture(MVMMTexture::makeWithImage(ramp));
    p->process();
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_RGBA2GRAY);
    const cv::Mat result = output->image();
    std::vector<cv::Mat> channels;
    cv::split(result, channels);
    EXPECT_LE(difference(channels[0], grey).max, 3);
    EXPECT_EQ(cv::countNonZero(channels[1]), 0);

    // Holding the old texture keeps its address in use, so the inequality below cannot be upset by
    // a new texture allocated in the same place.
    const auto custom = p->colorGradientTexture();
    p->setColorGradientTexture(nullptr);
    EXPECT_NE(p->colorGradientTexture(), custom);
    EXPECT_EQ(p->colorGradientTexture()->size(), cv::Size2d(256, 1));
    p->process();
    cv::split(output->image(), channels);
    // Green was zero under the red ramp, so green that follows the grey proves the ramp was
    // replaced.
    EXPECT_LE(difference(channels[1], grey).max, 2);
}

// The pass computes the black-to-white ramp instead of reading it only while the ramp is the one
// the processor made: a texture handed in is read, even one that holds the same ramp.
TEST_P(MVBWTonalityProcessorTest, OnlyTheProcessorsOwnRampIsComputed) {
    auto p = make(photoLikeImage({48, 32}));
    const std::vector<std::string> computed{"MV_GREY_RAMP"}, read;
    const struct {
        const char* name;
        std::shared_ptr<MVTexture> gradient;
        std::vector<std::string> defines;
    } steps[] = {
        {"a handed-in black-to-white ramp", MVMMTexture::makeWithImage(p->colorGradientTexture()->image()), read},
        {"none, the processor's own ramp again", nullptr, computed},
    };
    p->process();
    EXPECT_EQ(p->programDefines(), computed);
    EXPECT_TRUE(p->colorGradientIsGreyRamp());
    const cv::Mat first = output->image();
    for (const auto& s : steps) {
        p->setColorGradientTexture(s.gradient);
        p->process();
        EXPECT_EQ(p->programDefines(), s.defines) << s.name;
        EXPECT_EQ(p->colorGradientIsGreyRamp(), !s.defines.empty()) << s.name;
        EXPECT_LE(difference(output->image(), first).max, 1) << s.name;
    }
    // A refused gradient leaves the computed ramp in place.
    EXPECT_THROW(p->setColorGradientTexture(rgbaTexture({257, 1})), MVInvalidArgumentException);
    EXPECT_TRUE(p->colorGradientIsGreyRamp());
}

TEST_P(MVBWTonalityProcessorTest, StructureAddsLocalContrastAgainstTheSmoothCopy) {
    const cv::Mat image = photoLikeImage({96, 64});
    auto p = make(image);
    p->process();
    // The clone keeps this picture while later passes draw into the same output.
    const cv::Mat flat = output->image().clone();
    p->setStructure(1);
    p->process();
    const cv::Mat crisp = output->image().clone();
    p->setStructure(-1);
    p->process();
    const cv::Mat soft = output->image().clone();
    auto contrast = [](const cv::Mat& m) {
        cv::Mat g, lap;
        cv::cvtColor(m, g, cv::COLOR_RGBA2GRAY);
        // The float result keeps negative responses, which a byte image would clip to zero before
        // the absolute value is taken.
        cv::Laplacian(g, lap, CV_32F);
        return cv::mean(cv::abs(lap))[0];
    };
    EXPECT_GT(contrast(crisp), 1.3 * contrast(flat));
    EXPECT_LT(contrast(soft), 0.8 * contrast(flat));
}

TEST_P(MVBWTonalityProcessorTest, PartialAndScreenDrawsMatchTheWholeDraw) {
    const cv::Mat image = photoLikeImage({120, 80});
    auto p = make(image);
    p->setStructure(0.6);
    p->setContrast(0.4);
    p->process();
    const cv::Mat whole = output->image().clone();
    // Blue cannot pass for a grey result, so matching pixels must come from the partial draw and
    // not from the whole one before it.
    output->clearWithColor({0, 0, 1, 1});
    p->processInRect({30, 20, 50, 40});
    EXPECT_LE(difference(output->image()(cv::Rect(30, 20, 50, 40)), whole(cv::Rect(30, 20, 50, 40))).max, 1);

    auto screen = rgbaTexture({50, 40});
    MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen([&] {
        // The framebuffer and the rectangle are both 50 by 40, so each screen pixel shows one
        // output pixel without scaling.
        p->processToFramebufferWithSize({50, 40}, {30, 20, 50, 40});
    });
    cv::Mat shown;
    // A screen draw stores its rows bottom first, so they are turned over before the comparison.
    cv::flip(screen->image(), shown, 0);
    EXPECT_LE(difference(shown, whole(cv::Rect(30, 20, 50, 40))).max, 1);
}

}  // namespace
