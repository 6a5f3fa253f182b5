#include "MVEngine/processors/effects/MVSelectiveAdjustProcessor.h"

#include <algorithm>
#include <functional>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

const char* const kRanges[] = {"red", "orange", "yellow", "green", "cyan", "blue"};
const char* const kKinds[] = {"Saturation", "Luminance", "Hue"};

std::vector<std::string> parameterNames() {
    std::vector<std::string> names;
    for (const char* range : kRanges)
        for (const char* kind : kKinds) names.push_back(std::string(range) + kind);
    return names;
}

class MVSelectiveAdjustProcessorTest : public GPUTest {
protected:
    std::shared_ptr<MVSelectiveAdjustProcessor> make(const cv::Mat& image) {
        input = MVMMTexture::makeWithImage(image);
        output = MVMMTexture::makeWithPropertiesOf(*input);
        return std::make_shared<MVSelectiveAdjustProcessor>(input, output);
    }
    static std::map<std::string, double> uniforms(const MVSelectiveAdjustProcessor& p) {
        std::map<std::string, double> values;
        for (const std::string& name : parameterNames()) values[name] = p.objectForKeyedSubscript(name).doubleValue();
        return values;
    }
    std::shared_ptr<MVTexture> input, output;
};
INSTANTIATE_GPU_TEST(MVSelectiveAdjustProcessorTest);

TEST_P(MVSelectiveAdjustProcessorTest, StartsNeutralAndItsDefaultsLeaveThePhoto) {
    const cv::Mat image = photoLikeImage({64, 48});
    auto p = make(image);
    for (const auto& [name, value] : uniforms(*p)) EXPECT_EQ(value, name.ends_with("Hue") ? 0 : 1) << name;
    EXPECT_TRUE(p->classIsPassthroughForDefaultInputModel());
    EXPECT_TRUE(p->inputModel().empty());
    p->resetInputModel();
    p->process();
    EXPECT_LE(difference(output->image(), image).max, 1);
}

TEST_P(MVSelectiveAdjustProcessorTest, RemapsEachValueIntoItsOwnUniformOnly) {
    auto p = make(photoLikeImage({16, 16}));
    for (auto [x, v] : {std::pair{-1.0, 0.0}, {-0.5, 0.5}, {0.5, 1.75}, {1.0, 2.5}}) {
        p->setRedSaturation(x);
        EXPECT_NEAR(p->objectForKeyedSubscript("redSaturation").doubleValue(), v, 1e-7) << x;
    }
    for (auto [x, v] : {std::pair{-1.0, 2.0 / 3}, {1.0, 1.5}}) {
        p->setGreenLuminance(x);
        EXPECT_NEAR(p->objectForKeyedSubscript("greenLuminance").doubleValue(), v, 1e-6) << x;
    }
    for (auto [x, v] : {std::pair{1.0, 0.25}, {-0.4, -0.1}}) {
        p->setCyanHue(x);
        EXPECT_NEAR(p->objectForKeyedSubscript("cyanHue").doubleValue(), v, 1e-7) << x;
    }

    auto before = uniforms(*p);
    const pf::Dictionary model;
    p->setYellowHue(0.2);
    EXPECT_EQ(p->yellowHue(), 0.2);
    auto after = uniforms(*p);
    EXPECT_NEAR(after["yellowHue"], 0.05, 1e-7);
    after.erase("yellowHue");
    before.erase("yellowHue");
    EXPECT_EQ(after, before);

    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { p->setBlueLuminance(1.01); }),
                    "blueLuminance <= self.maxBlueLuminance");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { p->setOrangeHue(-1.5); }),
                    "orangeHue >= self.minOrangeHue");
    EXPECT_EQ(p->blueLuminance(), 0);
    EXPECT_EQ(p->objectForKeyedSubscript("blueLuminance").doubleValue(), 1);
}

TEST_P(MVSelectiveAdjustProcessorTest, TheHSVCopyMatchesOpenCVAndFollowsTheInput) {
    const cv::Mat image = photoLikeImage({64, 48});
    auto p = make(image);
    EXPECT_FALSE(p->auxiliaryTextures().contains("hsvTexture"));
    p->process();
    const auto hsv = p->auxiliaryTextures().at("hsvTexture");
    EXPECT_EQ(p->hsvTextureGenerationID(), input->generationID());

    // OpenCV's full-range HSV: hue over 0..255 for the whole circle, as the copy keeps it.
    cv::Mat rgb, reference;
    cv::cvtColor(image, rgb, cv::COLOR_RGBA2RGB);
    cv::cvtColor(rgb, reference, cv::COLOR_RGB2HSV_FULL);
    const cv::Mat copy = hsv->image();
    int worstHue = 0, worstOther = 0;
    for (int y = 0; y < copy.rows; ++y)
        for (int x = 0; x < copy.cols; ++x) {
            const cv::Vec4b c = copy.at<cv::Vec4b>(y, x);
            const cv::Vec3b r = reference.at<cv::Vec3b>(y, x);
            const int dh = std::abs(c[0] - r[0]);
            if (r[1] > 10) worstHue = std::max(worstHue, std::min(dh, 256 - dh));
            worstOther = std::max({worstOther, std::abs(c[1] - r[1]), std::abs(c[2] - r[2])});
        }
    EXPECT_LE(worstHue, 2);
    EXPECT_LE(worstOther, 1);

    p->setRedHue(0.5);
    p->process();
    EXPECT_EQ(p->auxiliaryTextures().at("hsvTexture"), hsv);
    input->load(photoLikeImage({64, 48}, 2));
    p->process();
    EXPECT_NE(p->auxiliaryTextures().at("hsvTexture"), hsv);
}

TEST_P(MVSelectiveAdjustProcessorTest, ChangesOnlyTheRangeItIsGiven) {
    // Pure red, green and blue stripes, and a grey one.
    cv::Mat image(16, 64, CV_8UC4);
    image(cv::Rect(0, 0, 16, 16)).setTo(cv::Scalar(200, 40, 40, 255));
    image(cv::Rect(16, 0, 16, 16)).setTo(cv::Scalar(40, 200, 40, 255));
    image(cv::Rect(32, 0, 16, 16)).setTo(cv::Scalar(40, 40, 200, 255));
    image(cv::Rect(48, 0, 16, 16)).setTo(cv::Scalar(120, 120, 120, 255));
    auto p = make(image);
    const cv::Rect red(2, 2, 12, 12), green(18, 2, 12, 12), blue(34, 2, 12, 12), grey(50, 2, 12, 12);

    p->setRedSaturation(-1);
    p->process();
    cv::Mat result = output->image();
    EXPECT_EQ(result.at<cv::Vec4b>(8, 8), cv::Vec4b(200, 200, 200, 255));
    for (const cv::Rect& r : {green, blue, grey}) EXPECT_LE(difference(result(r), image(r)).max, 1) << r;

    p->setRedSaturation(0);
    p->setGreenLuminance(-1);
    p->process();
    result = output->image();
    // The value scaled by 2/3 in the measure of the saturation (0.8), the saturation kept.
    const double factor = 1 + (2.0 / 3 - 1) * 0.8;
    const cv::Vec4b darker = result.at<cv::Vec4b>(8, 24);
    EXPECT_NEAR(darker[1], 200 * factor, 1.5);
    EXPECT_NEAR(darker[0], 40 * factor, 1.5);
    for (const cv::Rect& r : {red, blue, grey}) EXPECT_LE(difference(result(r), image(r)).max, 1) << r;

    p->setGreenLuminance(0);
    p->setBlueHue(-1);  // a quarter turn back: blue (240) to 150, a green cyan
    p->process();
    result = output->image();
    const cv::Vec4b turned = result.at<cv::Vec4b>(8, 40);
    EXPECT_NEAR(turned[0], 40, 1.5);
    EXPECT_NEAR(turned[1], 200, 1.5);
    EXPECT_NEAR(turned[2], 120, 1.5);
    for (const cv::Rect& r : {red, green, grey}) EXPECT_LE(difference(result(r), image(r)).max, 1) << r;
}

TEST_P(MVSelectiveAdjustProcessorTest, PartialAndScreenDrawsMatchTheWholeDraw) {
    const cv::Mat image = photoLikeImage({120, 80});
    auto p = make(image);
    p->setRedSaturation(0.7);
    p->setBlueHue(-0.5);
    p->setGreenLuminance(0.4);
    p->process();
    const cv::Mat whole = output->image().clone();
    output->clearWithColor({0, 0, 1, 1});
    p->processInRect({30, 20, 50, 40});
    EXPECT_LE(difference(output->image()(cv::Rect(30, 20, 50, 40)), whole(cv::Rect(30, 20, 50, 40))).max, 1);

    auto screen = rgbaTexture({50, 40});
    MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen([&] {
        p->processToFramebufferWithSize({50, 40}, {30, 20, 50, 40});
    });
    cv::Mat shown;
    cv::flip(screen->image(), shown, 0);
    EXPECT_LE(difference(shown, whole(cv::Rect(30, 20, 50, 40))).max, 1);
}

// The variant with the factor table runs where float textures are sampled (OpenGL ES 3), the
// packed one for opaque RGBA8 inputs only; each draws what the full program draws, frame by frame
// of a drag, for opaque and translucent inputs.
TEST_P(MVSelectiveAdjustProcessorTest, FasterProgramsAreChosenWhereTheyApplyAndDrawAsTheFullOne) {
    const bool floatTables = GetParam() >= 3;
    cv::Mat translucent = photoLikeImage({96, 64}, 3);
    for (int y = 0; y < translucent.rows; ++y)
        for (int x = 0; x < translucent.cols; ++x) {
            auto& c = translucent.at<cv::Vec4b>(y, x);
            // Premultiplied, with a transparent column and a ramp of alpha.
            const int alpha = x < 4 ? 0 : 60 + (x * 195) / translucent.cols;
            c = cv::Vec4b(uchar(c[0] * alpha / 255), uchar(c[1] * alpha / 255), uchar(c[2] * alpha / 255),
                          uchar(alpha));
        }
    struct Case {
        const char* name;
        cv::Mat image;
        bool packed;
    };
    const Case cases[] = {{"opaque", photoLikeImage({96, 64}, 5), true}, {"translucent", translucent, false}};
    for (const Case& c : cases) {
        auto p = make(c.image);
        auto fullOutput = MVMMTexture::makeWithPropertiesOf(*input);
        auto full = std::make_shared<MVSelectiveAdjustProcessor>(input, fullOutput);
        full->setSpecializesProgram(false);
        for (double value : {0.8, -0.6, 1.0}) {
            for (auto* q : {p.get(), full.get()}) {
                q->setRedSaturation(value);
                q->setOrangeLuminance(-value);
                q->setGreenHue(value);
                q->setBlueSaturation(-value);
                q->setCyanLuminance(value);
                q->process();
            }
            std::vector<std::string> expected;
            if (c.packed) expected.emplace_back("MV_PACKED_COLOR");
            if (floatTables) expected.emplace_back("MV_RANGE_TABLE");
            EXPECT_EQ(p->programDefines(), expected) << c.name;
            EXPECT_EQ(p->packedColorTexture() != nullptr, c.packed) << c.name;
            if (c.packed) {
                // Byte for byte the input's colour and the HSV copy's hue.
                cv::Mat expected = c.image.clone();
                const cv::Mat hsv = p->auxiliaryTextures().at("hsvTexture")->image();
                const int hueToAlpha[] = {0, 3};
                cv::mixChannels(&hsv, 1, &expected, 1, hueToAlpha, 1);
                EXPECT_EQ(difference(p->packedColorTexture()->image(), expected).max, 0) << c.name;
            }
            const Difference d = difference(output->image(), fullOutput->image());
            EXPECT_LE(d.max, 1) << c.name << " at " << value << ": " << d;
        }
    }

    // A float input (rendered into on OpenGL ES 3 only) is not packed.
    if (!floatTables) return;
    cv::Mat floats;
    photoLikeImage({32, 32}).convertTo(floats, CV_32FC4, 1.0 / 255);
    auto p = make(floats);
    p->process();
    EXPECT_EQ(p->packedColorTexture(), nullptr);
}

// A photograph whose hues are folded into a few degrees on either side of red's 0: neighbouring
// pixels sit across the wrap, with the photo's own saturation (at least a third) and value.
cv::Mat photoWithHuesAcrossZero(cv::Size size) {
    const cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/fruits.jpg").string(), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty());
    if (bgr.empty()) return cv::Mat(size, CV_8UC4, cv::Scalar(200, 0, 7, 255));
    cv::Mat resized, hsv;
    cv::resize(bgr, resized, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, hsv, cv::COLOR_BGR2HSV_FULL);
    for (int y = 0; y < hsv.rows; ++y)
        for (int x = 0; x < hsv.cols; ++x) {
            cv::Vec3b& p = hsv.at<cv::Vec3b>(y, x);
            // Hue bytes 1 to 3 (1.4 to 4.2 degrees) or 252 to 254 (354 to 358 degrees).
            p[0] = uchar((p[0] & 1) ? 1 + (p[0] >> 1) % 3 : 254 - (p[0] >> 1) % 3);
            p[1] = std::max<uchar>(p[1], 85);
            p[2] = std::max<uchar>(p[2], 40);
        }
    cv::Mat rgb, rgba;
    cv::cvtColor(hsv, rgb, cv::COLOR_HSV2RGB_FULL);
    cv::cvtColor(rgb, rgba, cv::COLOR_RGB2RGBA);
    return rgba;
}

// Magnified on a screen, a pixel between two reds on either side of 0 degrees is red: the ranges
// far from red (green and cyan) change nothing there, as they change nothing in the whole pass.
// Every program (the full one, the table and the packed texture) and a translucent input.
TEST_P(MVSelectiveAdjustProcessorTest, MagnifiedRedsAcrossZeroDegreesStayOutOfOtherRanges) {
    const cv::Mat opaque = photoWithHuesAcrossZero({96, 64});
    cv::Mat translucent = opaque.clone();
    for (int y = 0; y < translucent.rows; ++y)
        for (int x = 0; x < translucent.cols; ++x) {
            auto& c = translucent.at<cv::Vec4b>(y, x);
            const int alpha = 120 + (x * 135) / translucent.cols;
            c = cv::Vec4b(uchar(c[0] * alpha / 255), uchar(c[1] * alpha / 255), uchar(c[2] * alpha / 255),
                          uchar(alpha));
        }
    const cv::Rect2d rect(10, 8, 64, 48);
    const cv::Size screenSize(128, 96);
    const auto onScreen = [&](MVSelectiveAdjustProcessor& q) {
        auto screen = rgbaTexture(screenSize);
        MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen(
            [&] { q.processToFramebufferWithSize(cv::Size2d(screenSize), rect); });
        return screen->image();
    };
    for (const auto& [name, image] : {std::pair{"opaque", opaque}, std::pair{"translucent", translucent}}) {
        for (bool specialises : {true, false}) {
            SCOPED_TRACE(testing::Message() << name << (specialises ? ", specialised" : ", full program"));
            auto neutral = make(image);
            neutral->setSpecializesProgram(specialises);
            const cv::Mat expected = onScreen(*neutral);
            auto p = make(image);
            p->setSpecializesProgram(specialises);
            p->setGreenSaturation(-1);
            p->setGreenLuminance(-1);
            p->setGreenHue(1);
            p->setCyanSaturation(1);
            p->setCyanLuminance(-1);
            p->setCyanHue(-1);
            // The whole pass leaves the photo.
            p->process();
            ASSERT_LE(difference(output->image(), image).max, 1);
            const cv::Mat shown = onScreen(*p);
            const Difference d = difference(shown, expected);
            EXPECT_LE(d.max, 2) << d;
        }
    }
}

// Entry i of the table holds the factors of hue byte i: a range's own values at its centre
// (red at 0, green at 120 degrees = byte 85, blue at 240 = byte 170), halfway mixes between.
TEST_P(MVSelectiveAdjustProcessorTest, TheFactorTableWeighsTheRangesOfEachHueByte) {
    auto p = make(photoLikeImage({8, 8}));
    EXPECT_EQ(p->rangeFactorsTable().at<cv::Vec4f>(0, 123), cv::Vec4f(1, 1, 0, 1));
    p->setRedSaturation(1);
    p->setGreenLuminance(1);
    p->setBlueHue(-1);
    p->setCyanHue(1);
    const cv::Mat table = p->rangeFactorsTable();
    ASSERT_EQ(table.size(), cv::Size(256, 1));
    const auto entry = [&](int i) { return table.at<cv::Vec4f>(0, i); };
    EXPECT_NEAR(entry(0)[0], 2.5, 1e-6);
    EXPECT_NEAR(entry(255)[0], 2.5, 1e-5);  // a whole turn: red again
    // A byte short of a turn: red's weight 1 - 3/255 (a third of a turn from blue), blue's the rest.
    EXPECT_NEAR(entry(254)[0], 2.5 - 4.5 / 255, 1e-5);
    EXPECT_NEAR(entry(85)[1], 1.5, 1e-6);
    EXPECT_NEAR(entry(85)[0], 1, 1e-6);
    EXPECT_NEAR(entry(170)[2], -0.25, 1e-6);
    // Between green (byte 85) and cyan (127.5) the weights move linearly from one to the other.
    const double cyanWeight = (106 / 255.0 - 1.0 / 3) / (1.0 / 6);
    EXPECT_NEAR(entry(106)[2], 0.25 * cyanWeight, 1e-5);
    EXPECT_NEAR(entry(106)[1], 1.5 * (1 - cyanWeight) + cyanWeight, 1e-5);
}

}  // namespace
