/*
 * The tests set up a two-colour tint over an image, draw it on the GPU and hold the pixels to a
 * CPU reference, to the untouched photo or to another draw of the same settings. The tint is
 * confined by a half-size mask that a nested processor renders, so many checks ask whether that
 * mask was rendered again, and over which area. The fixture keeps the input and output textures
 * that a test reads back after a draw. Pixel checks allow a small difference in levels for 8-bit
 * rounding, while comparisons between two masks demand equality.
 */
#include "MVEngine/processors/effects/MVDuoProcessor.h"

#include <cmath>
#include <functional>
#include <limits>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVMaskableProgramFactory.h"
#include "MVEngine/processors/masks/MVDualMaskProcessor.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {
// Its own namespace: the helpers below have common names, and builds may merge sources.
namespace mv_duo_processor_tests {

// Kept as doubles for the setters that take a number. Centres are float vectors, so tests cast
// these constants before using them there.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

class MVDuoProcessorTest : public GPUTest {
protected:
    // Stores both textures in the fixture, since tests read the drawn pixels through output after
    // process(). A second call replaces them, so a test that needs two processors at once must
    // hold the other's output itself.
    std::shared_ptr<MVDuoProcessor> make(const cv::Mat& image) {
        input = MVMMTexture::makeWithImage(image);
        output = MVMMTexture::makeWithPropertiesOf(*input);
        return std::make_shared<MVDuoProcessor>(input, output);
    }
    std::shared_ptr<MVTexture> input, output;
};
INSTANTIATE_GPU_TEST(MVDuoProcessorTest);

// The duo tone as the processor's header describes it, per pixel on the CPU: the ramp from the
// blue colour to the red one by luminance, blended with the mode, mixed in by alpha x opacity.
cv::Mat referenceDuo(const cv::Mat& rgba, MVVector4 blue, MVVector4 red, int mode, double opacity) {
    cv::Mat result(rgba.size(), CV_8UC4);
    for (int y = 0; y < rgba.rows; ++y)
        for (int x = 0; x < rgba.cols; ++x) {
            const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
            const double b[3] = {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
            // Luminance picks the place on the ramp: a black pixel gives 0 and takes the blue
            // colour, a white one gives 1 and takes the red colour. Channel 0 is red, as the
            // weights show.
            const double l = 0.299 * b[0] + 0.587 * b[1] + 0.114 * b[2];
            const double tint[4] = {blue.x + (red.x - blue.x) * l, blue.y + (red.y - blue.y) * l,
                                    blue.z + (red.z - blue.z) * l, blue.w + (red.w - blue.w) * l};
            // The alpha of the two colours is ramped like their channels. With alphas 1 and 0.8, a
            // luminance of 0.5 gives 0.9, and an opacity of 0.5 then gives a weight of 0.45.
            const double w = tint[3] * opacity;
            cv::Vec4b out;
            for (int c = 0; c < 3; ++c) {
                const double s = tint[c];
                // Mode 2 multiplies and mode 6 screens: a base of 0.5 and a tint of 0.4 give 0.2
                // and 0.7. Any other mode falls through to the plain tint, which is right for mode
                // 0 alone, so callers pass just 0, 2 and 6. A test of another mode needs its
                // formula added here first.
                const double blended = mode == 2 ? b[c] * s : mode == 6 ? b[c] + s - b[c] * s : s;
                // The cast rounds and clamps to a byte. A base of 0.5, a blend of 0.2 and a weight
                // of 0.5 make 0.35, that is 89.25, stored as 89.
                out[c] = cv::saturate_cast<uchar>(255 * (b[c] + (blended - b[c]) * w));
            }
            out[3] = p[3];
            result.at<cv::Vec4b>(y, x) = out;
        }
    return result;
}

TEST_P(MVDuoProcessorTest, StartsAtItsDefaultsAndRendersTheMaskOnlyAfterAChange) {
    auto duo = make(photoLikeImage({40, 30}));
    EXPECT_EQ(duo->center(), (MVVector2{0, 0}));
    EXPECT_EQ(duo->diameter(), 0);
    EXPECT_EQ(duo->angle(), 0);
    EXPECT_EQ(duo->maskType(), 0u);
    EXPECT_EQ(duo->spread(), 0);
    EXPECT_EQ(duo->blueColor(), (MVVector4{0, 0, 1, 1}));
    EXPECT_EQ(duo->redColor(), (MVVector4{1, 0, 0, 1}));
    EXPECT_EQ(duo->blendMode(), 0u);
    EXPECT_EQ(duo->opacity(), 0);
    EXPECT_FALSE(duo->classIsPassthroughForDefaultInputModel());
    EXPECT_EQ(MVVector4Value(duo->objectForKeyedSubscript("blueColor")), (MVVector4{0, 0, 1, 1}));
    EXPECT_EQ(MVVector4Value(duo->objectForKeyedSubscript("redColor")), (MVVector4{1, 0, 0, 1}));
    EXPECT_EQ(duo->dualMaskTexture()->size(), cv::Size2d(20, 15));
    EXPECT_EQ(duo->auxiliaryTextures().at("dualMaskTexture"), duo->dualMaskProcessor()->outputTexture());
    // Odd sizes round up, 41 to 21 and 31 to 16, and a side of 1 stays 1, so the mask never loses
    // a side to halving.
    EXPECT_EQ(MVDuoProcessor::dualMaskSizeForOutputSize({41, 31}), cv::Size2d(21, 16));
    EXPECT_EQ(MVDuoProcessor::dualMaskSizeForOutputSize({4000, 1}), cv::Size2d(2000, 1));

    // The generation ID is the witness of a mask render: a new value means the mask texture was
    // drawn, the same value that it was left alone.
    auto maskGeneration = [&] { return duo->dualMaskTexture()->generationID(); };
    // A new processor owes a first mask render although no setter has run yet.
    EXPECT_TRUE(duo->needsDualMaskProcessing());
    std::string before = maskGeneration();
    duo->process();
    EXPECT_NE(maskGeneration(), before);
    EXPECT_FALSE(duo->needsDualMaskProcessing());

    // No change: no mask render. Effect parameters: none either.
    before = maskGeneration();
    duo->process();
    duo->setBlendMode(3);
    duo->setBlendMode(6);
    duo->setOpacity(0.5);
    duo->setRedColor({1, 1, 0, 1});
    duo->process();
    EXPECT_EQ(maskGeneration(), before);

    // Three mask changes, one render.
    duo->setCenter({10, 10});
    duo->setDiameter(12);
    duo->setAngle(0.3);
    // The setters only mark the mask as due. The render waits for process(), which is how three
    // changes can cost a single one.
    EXPECT_TRUE(duo->needsDualMaskProcessing());
    duo->process();
    const std::string once = maskGeneration();
    EXPECT_NE(once, before);
    duo->process();
    EXPECT_EQ(maskGeneration(), once);
}

TEST_P(MVDuoProcessorTest, MaskGeometryIsHalvedForTheMaskAndReadBackInInputPixels) {
    auto duo = make(photoLikeImage({64, 48}));
    duo->setCenter({101, 51});
    // Half of an odd coordinate keeps its fraction, 101 to 50.5. Rounding it would make the centre
    // read back as 100 or 102.
    EXPECT_EQ(duo->dualMaskProcessor()->center(), (MVVector2{50.5f, 25.5f}));
    EXPECT_EQ(duo->center(), (MVVector2{101, 51}));
    duo->setDiameter(300);
    EXPECT_EQ(duo->dualMaskProcessor()->diameter(), 150);
    EXPECT_EQ(duo->diameter(), 300);
    // Type, angle and spread do not depend on the mask's scale, so they reach the mask unchanged,
    // unlike centre and diameter.
    duo->setMaskType(MVDualMaskTypeMirror);
    EXPECT_EQ(duo->dualMaskProcessor()->maskType(), MVDualMaskTypeMirror);
    duo->setAngle(-1.25);
    EXPECT_EQ(duo->dualMaskProcessor()->angle(), -1.25);
    duo->setSpread(-0.5);
    EXPECT_EQ(duo->dualMaskProcessor()->spread(), -0.5);
    // The dual mask's "no centre" passes through and is not applied by the mask.
    duo->setCenter({static_cast<float>(kNaN), static_cast<float>(kNaN)});
    // NaN is unequal to itself, so the centre cannot be checked with EXPECT_EQ as above.
    EXPECT_TRUE(std::isnan(duo->center().x) && std::isnan(duo->center().y));
    EXPECT_EQ(MVDuoProcessor::blackWithAlpha(0.3), (MVVector4{0, 0, 0, 0.3f}));
    EXPECT_EQ(MVDuoProcessor::whiteWithAlpha(0.7), (MVVector4{1, 1, 1, 0.7f}));
}

TEST_P(MVDuoProcessorTest, RefusedValuesLeaveTheProcessorAndItsMaskAsTheyWere) {
    auto duo = make(photoLikeImage({32, 32}));
    // Values away from the defaults, so that a refused setter that reset something would show in
    // the model.
    duo->setCenter({8, 9});
    duo->setDiameter(10);
    duo->setAngle(0.5);
    duo->setSpread(0.25);
    duo->setMaskType(MVDualMaskTypeLinear);
    duo->setOpacity(0.4);
    duo->setBlendMode(4);
    // Renders the mask now, so that needsDualMaskProcessing() is false before the first case.
    // Otherwise the check that a refused value does not mark the mask as due could not hold.
    duo->process();
    const pf::Dictionary model = duo->inputModel();
    const pf::Dictionary maskModel = duo->dualMaskProcessor()->inputModel();
    const float nan = static_cast<float>(kNaN), infinity = static_cast<float>(kInfinity);

    // Each case pairs a refused call with the condition its exception must quote. A NaN spread is
    // expected to fail at the lower bound, since any ordered comparison with NaN is false.
    const struct {
        const char* condition;
        std::function<void()> set;
    } cases[] = {
        {"spread <= self.maxSpread", [&] { duo->setSpread(1.5); }},
        {"spread >= self.minSpread", [&] { duo->setSpread(kNaN); }},
        {"opacity <= self.maxOpacity", [&] { duo->setOpacity(1.2); }},
        {"blueColor <= self.maxBlueColor",
         [&] {
             duo->setBlueColor({0, 0, 1, 1.01f});
         }},
        {"redColor >= self.minRedColor",
         [&] {
             duo->setRedColor({-0.1f, 0, 0, 1});
         }},
        {"blendMode <= kMaxBlendMode", [&] { duo->setBlendMode(11); }},
        {"maskType <= kMaxMaskType", [&] { duo->setMaskType(4); }},
        {"isValidCenter(center)",
         [&] {
             duo->setCenter({infinity, 3});
         }},
        {"isValidCenter(center)",
         [&] {
             // One NaN coordinate is refused, although a centre with both coordinates NaN is
             // accepted as "no centre".
             duo->setCenter({nan, 3});
         }},
        {"diameter >= 0", [&] { duo->setDiameter(-1); }},
        {"std::isfinite(diameter)", [&] { duo->setDiameter(kNaN); }},
        {"std::isfinite(diameter)", [&] { duo->setDiameter(kInfinity); }},
        {"std::isfinite(angle)", [&] { duo->setAngle(kInfinity); }},
        {"std::isfinite(angle)", [&] { duo->setAngle(kNaN); }},
    };
    for (const auto& c : cases) {
        EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(c.set), c.condition);
        // The cases run on one processor, so a value that slipped through would also fail the
        // comparisons of the cases after it.
        EXPECT_EQ(duo->inputModel(), model) << c.condition;
        EXPECT_EQ(duo->dualMaskProcessor()->inputModel(), maskModel) << c.condition;
        EXPECT_FALSE(duo->needsDualMaskProcessing()) << c.condition;
    }
    // The literal is a float on purpose: opacity is kept in single precision, and 0.4f widened to
    // double is not equal to 0.4.
    EXPECT_EQ(duo->objectForKeyedSubscript("opacity").doubleValue(), 0.4f);
    EXPECT_EQ(duo->objectForKeyedSubscript("blendMode").doubleValue(), 4);

    // A stored model is checked key by key before its setter runs.
    for (const char* key : {"maskType", "blendMode"}) {
        pf::Dictionary stored = model;
        stored.set(pf::Value(key), pf::Value(std::uint64_t{99}));
        EXPECT_FALSE(duo->validateValueForKey(pf::Value(std::uint64_t{99}), key).ok()) << key;
        EXPECT_THROW(duo->setInputModel(stored), MVInvalidArgumentException) << key;
        EXPECT_EQ(duo->maskType(), MVDualMaskTypeLinear);
        EXPECT_EQ(duo->blendMode(), 4u);
    }
}

TEST_P(MVDuoProcessorTest, TintsTheWholeImageUnderAConstantMaskAsTheCPUWould) {
    const cv::Mat image = photoLikeImage({64, 48});
    auto duo = make(image);
    duo->setMaskType(MVDualMaskTypeConstant);
    // The unequal alphas make the mixing weight vary with luminance, from 1 in black to 0.8 in
    // white at full opacity, so the ramp of the alpha is tested along with that of the colours.
    const MVVector4 blue{0.1f, 0.2f, 0.6f, 1}, red{0.9f, 0.7f, 0.1f, 0.8f};
    duo->setBlueColor(blue);
    duo->setRedColor(red);

    // Opacity 0 leaves the photo as it is.
    duo->process();
    // Opacity has not been set yet, so this draw uses its default of 0.
    EXPECT_LE(difference(output->image(), image).max, 1);

    const struct {
        int mode;
        double opacity;
    } cases[] = {{0, 1}, {0, 0.5}, {2, 1}, {6, 0.75}};
    for (const auto& c : cases) {
        duo->setBlendMode(c.mode);
        duo->setOpacity(c.opacity);
        duo->process();
        const Difference d = difference(output->image(), referenceDuo(image, blue, red, c.mode, c.opacity));
        EXPECT_LE(d.max, 2) << "mode " << c.mode << ", opacity " << c.opacity;
    }
}

// The program compiled for the one blend mode draws what the program that picks the mode from a
// uniform draws, for every mode, and follows a change of mode.
TEST_P(MVDuoProcessorTest, TheProgramOfOneBlendModeDrawsAsTheProgramOfEveryMode) {
    const cv::Mat image = photoLikeImage({64, 48});
    auto duo = make(image);
    duo->setCenter({32, 24});
    duo->setDiameter(40);
    duo->setOpacity(0.9);
    duo->setBlueColor({0.1f, 0.3f, 0.8f, 1});
    duo->setRedColor({0.95f, 0.6f, 0.05f, 0.9f});
    for (std::uint64_t mode = 0; mode <= MVDuoProcessor::kMaxBlendMode; ++mode) {
        duo->setBlendMode(mode);
        duo->setSpecializesProgram(false);
        duo->process();
        // Cloned because the next process() draws into the same output, and the comparison needs
        // the pixels of both programs.
        const cv::Mat full = output->image().clone();
        duo->setSpecializesProgram(true);
        duo->process();
        // The mode is written as a float literal, for example "MV_BLEND_MODE 6.0" for mode 6.
        EXPECT_EQ(duo->programDefines(), std::vector<std::string>{"MV_BLEND_MODE " + std::to_string(mode) + ".0"});
        EXPECT_LE(difference(output->image(), full).max, 1) << "mode " << mode;
        // Each mode changes the photo somewhere, so a variant stuck on another mode shows.
        EXPECT_GT(difference(full, image).max, 8) << "mode " << mode;
    }
}

TEST_P(MVDuoProcessorTest, ARadialMaskConfinesTheTint) {
    const cv::Mat image = photoLikeImage({80, 80});
    auto duo = make(image);
    duo->setCenter({40, 40});
    duo->setDiameter(30);
    duo->setSpread(-1);
    duo->setOpacity(1);
    duo->process();
    const cv::Mat result = output->image();
    const cv::Mat tinted = referenceDuo(image, duo->blueColor(), duo->redColor(), 0, 1);
    // Both areas keep clear of the mask's edge, 15 pixels from (40, 40). The centre square reaches
    // about 7 pixels out, and the corner square comes no nearer than about 39.
    const cv::Rect centre(35, 35, 10, 10), corner(0, 0, 12, 12);
    EXPECT_LE(difference(result(centre), tinted(centre)).max, 2);
    EXPECT_LE(difference(result(corner), image(corner)).max, 1);
}

TEST_P(MVDuoProcessorTest, PartialAndScreenDrawsMatchTheWholeDraw) {
    const cv::Mat image = photoLikeImage({120, 80});
    auto duo = make(image);
    duo->setCenter({60, 40});
    duo->setDiameter(60);
    duo->setOpacity(0.8);
    duo->setBlendMode(8);
    duo->process();
    const cv::Mat whole = output->image().clone();
    // Overwrites the whole draw with a flat colour. Without it, a partial draw that did nothing
    // would leave the earlier pixels in place and pass.
    output->clearWithColor({0, 0, 1, 1});
    duo->processInRect({30, 20, 50, 40});
    EXPECT_LE(difference(output->image()(cv::Rect(30, 20, 50, 40)), whole(cv::Rect(30, 20, 50, 40))).max, 1);

    auto screen = rgbaTexture({50, 40});
    MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen([&] {
        // The framebuffer has the size of the rectangle, so output pixels map one to one and can
        // be compared with the crop.
        duo->processToFramebufferWithSize({50, 40}, {30, 20, 50, 40});
    });
    cv::Mat shown;
    // An on-screen draw lands in the texture with its rows upside down, so they are flipped about
    // the horizontal axis before the comparison.
    cv::flip(screen->image(), shown, 0);
    EXPECT_LE(difference(shown, whole(cv::Rect(30, 20, 50, 40))).max, 1);
}

// A screen draw after the mask moved renders the mask under the drawn rectangle alone, and shows
// what a whole render shows; the next whole draw renders the rest.
TEST_P(MVDuoProcessorTest, AScreenDrawAfterAMaskMoveRendersTheVisibleMaskAlone) {
    const cv::Mat image = photoLikeImage({160, 120});
    auto duo = make(image);
    duo->setDiameter(50);
    duo->setOpacity(0.8);
    duo->setCenter({40, 40});
    duo->process();
    // Taken before the centre moves, because the next draw changes part of this same mask texture.
    const cv::Mat oldMask = duo->dualMaskTexture()->image().clone();

    duo->setCenter({100, 70});
    const cv::Rect2d visible(70, 50, 60, 40);
    auto screen = rgbaTexture({60, 40});
    MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen([&] { duo->processToFramebufferWithSize({60, 40}, visible); });
    cv::Mat shown;
    cv::flip(screen->image(), shown, 0);
    // The mask still counts as due, because just a part of it follows the new centre. Clearing the
    // flag here would let a later whole draw use the stale rest.
    EXPECT_TRUE(duo->needsDualMaskProcessing());
    const cv::Rect maskRect = duo->dualMaskRectForOutputRect(visible);
    // Halving the visible rectangle gives (35, 25) and 30 x 20. A margin of two mask pixels on
    // every side makes it (33, 23) and 34 x 24.
    EXPECT_EQ(maskRect, cv::Rect(33, 23, 34, 24));
    // Away from the drawn rectangle the mask is still the old one.
    const cv::Mat partMask = duo->dualMaskTexture()->image().clone();
    EXPECT_EQ(difference(partMask(cv::Rect(0, 0, 30, 20)), oldMask(cv::Rect(0, 0, 30, 20))).max, 0);

    auto reference = MVMMTexture::makeWithPropertiesOf(*input);
    // A new processor with the same model has no earlier mask to reuse, so its whole render is the
    // reference for both the mask and the picture. It draws into a texture of its own, which
    // leaves output to the processor under test.
    MVDuoProcessor fresh(input, reference);
    fresh.setInputModel(duo->inputModel());
    fresh.process();
    const cv::Mat whole = reference->image();
    EXPECT_LE(difference(partMask(maskRect), fresh.dualMaskTexture()->image()(maskRect)).max, 0);
    EXPECT_LE(difference(shown, whole(cv::Rect(visible))).max, 1);
    // The mask moved into the drawn rectangle, so the draw shows a change.
    EXPECT_GT(difference(shown, image(cv::Rect(visible))).max, 8);

    // A second draw of the same rectangle renders nothing more; a whole draw renders the rest.
    const std::string generation = duo->dualMaskTexture()->generationID();
    MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen([&] { duo->processToFramebufferWithSize({60, 40}, visible); });
    // The mask is still due as a whole, yet nothing is drawn: the part already rendered is
    // remembered for this rectangle.
    EXPECT_EQ(duo->dualMaskTexture()->generationID(), generation);
    duo->process();
    EXPECT_FALSE(duo->needsDualMaskProcessing());
    // The mask completed in two steps must equal the one rendered in a single step, with no seam
    // where the parts meet.
    EXPECT_LE(difference(duo->dualMaskTexture()->image(), fresh.dualMaskTexture()->image()).max, 0);
    EXPECT_LE(difference(output->image(), whole).max, 1);
}

TEST_P(MVDuoProcessorTest, AMaskingFactoryMixesTheUnchangedColourBackIn) {
    const cv::Mat image = photoLikeImage({64, 48});
    // Sets the fixture's textures by hand, because make() builds the processor without a program
    // factory.
    input = MVMMTexture::makeWithImage(image);
    output = MVMMTexture::makeWithPropertiesOf(*input);
    MVMaskableProgramFactory factory("color");
    MVDuoProcessor masked(input, output, factory);
    masked.setMaskType(MVDualMaskTypeConstant);
    masked.setOpacity(1);
    cv::Mat mask(48, 64, CV_8U, cv::Scalar(0));
    // The left half stays 0 and must show the photo, the right half is 255 and must show the full
    // tint. The dual mask is constant here, so this mask alone decides where the tint appears.
    mask(cv::Rect(32, 0, 32, 48)).setTo(255);
    masked.setAuxiliaryTexture(MVMMTexture::makeWithImage(mask), kMVMaskableProgramMaskUniformName);
    masked.process();
    const cv::Mat result = output->image();
    const cv::Mat tinted = referenceDuo(image, masked.blueColor(), masked.redColor(), 0, 1);
    const cv::Rect left(0, 0, 32, 48), right(32, 0, 32, 48);
    EXPECT_LE(difference(result(left), image(left)).max, 1);
    EXPECT_LE(difference(result(right), tinted(right)).max, 2);
}

}  // namespace mv_duo_processor_tests
}  // namespace
