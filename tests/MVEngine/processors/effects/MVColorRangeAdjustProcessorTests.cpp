/*
 * Exercises a processor that recolours tones near a chosen range colour, weighted by a mask
 * rendered at a quarter of the output's resolution. The tests load an image into an input texture,
 * set parameters, call process() and read the output texture back. Setters either write a uniform
 * at once or mark the colour matrix or the mask as stale, and process() brings the stale parts up
 * to date before drawing. Setting the centre also picks the range colour from the input, so the
 * order in which parameters are set matters. The matrix is compared with a separate computation in
 * doubles.
 */
#include "MVEngine/processors/effects/MVColorRangeAdjustProcessor.h"

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "MVEngine/processors/masks/MVDualMaskProcessor.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

// One NaN coordinate makes a centre invalid, while two together mean that there is no centre.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class MVColorRangeAdjustProcessorTest : public GPUTest {
protected:
    // Replaces both texture members, so a test that calls this twice must first keep its own
    // pointer to the earlier output.
    std::shared_ptr<MVColorRangeAdjustProcessor> make(const cv::Mat& image) {
        input = MVMMTexture::makeWithImage(image);
        output = MVMMTexture::makeWithPropertiesOf(*input);
        return std::make_shared<MVColorRangeAdjustProcessor>(input, output);
    }
    static double uniform(const MVColorRangeAdjustProcessor& p, const char* name) {
        return p.objectForKeyedSubscript(name).doubleValue();
    }
    std::shared_ptr<MVTexture> input, output;
};
INSTANTIATE_GPU_TEST(MVColorRangeAdjustProcessorTest);

// (r, g, b) -> (y, i, q) as Python's colorsys.rgb_to_yiq gives them: an independent, slightly
// rounded form of the NTSC coefficients.
const struct {
    // The values differ from the matrices in referenceTransform by at most 0.004 (blue's Y, 0.11
    // against 0.114), which is why the comparison below allows 0.006.
    double rgb[3], yiq[3];
} kColorsysYIQ[] = {
    {{1, 0, 0}, {0.3, 0.599, 0.213}},
    {{0, 1, 0}, {0.59, -0.2773, -0.5251}},
    {{0, 0, 1}, {0.11, -0.3217, 0.3121}},
    {{0.2, 0.5, 0.8}, {0.443, -0.27621, 0.02973}},
};

// The transform in doubles: RGB -> YIQ, scale I and Q by s, turn them by t, back, times e.
cv::Matx33d referenceTransform(double hue, double saturation, double exposure) {
    const cv::Matx33d toYIQ(0.299, 0.587, 0.114, 0.596, -0.274, -0.322, 0.212, -0.523, 0.311);
    const cv::Matx33d toRGB(1, 0.9563, 0.621, 1, -0.2721, -0.6474, 1, -1.107, 1.7046);
    // Saturation is stretched unevenly around zero: -1 gives 0, -0.4 gives 0.6, 0 gives 1 and 1
    // gives 3. Exposure is a power of seven, so 0 gives a factor of 1.
    const double s = saturation < 0 ? 1 + saturation : 1 + 2 * saturation, e = std::pow(7, exposure);
    const double t = hue * std::numbers::pi;
    const cv::Matx33d turn(1, 0, 0, 0, std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t));
    return e * toRGB * turn * cv::Matx33d(1, 0, 0, 0, s, 0, 0, 0, s) * toYIQ;
}

// Covers all sixteen entries: the 3 by 3 colour part against the reference, the rest against the
// identity. glm indexes by column first and cv::Matx by row first, hence the swapped indices.
double largestDeviation(const glm::mat4& m, const cv::Matx33d& reference) {
    double largest = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            largest = std::max(largest, std::abs(m[column][row] - reference(row, column)));
    // A nonzero entry here would add a constant to the colour or make w depend on it.
    for (int k = 0; k < 3; ++k) largest = std::max({largest, std::abs(double(m[3][k])), std::abs(double(m[k][3]))});
    return std::max(largest, std::abs(m[3][3] - 1.0));
}

TEST_P(MVColorRangeAdjustProcessorTest, TheColourSpaceTablesMatchColorsysAndMakeARoundTrip) {
    for (const auto& c : kColorsysYIQ) {
        const glm::vec4 yiq = MVAdjustProcessor::rgbToYIQ() * glm::vec4(c.rgb[0], c.rgb[1], c.rgb[2], 1);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(yiq[k], c.yiq[k], 0.006) << k;
        // Starts from the computed YIQ, not from the table, so the table's rounding does not enter
        // and the tolerance can be tighter.
        const glm::vec4 back = MVAdjustProcessor::yiqToRGB() * yiq;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], c.rgb[k], 0.002) << k;
    }
}

TEST_P(MVColorRangeAdjustProcessorTest, TonalTransformFollowsHueSaturationAndExposure) {
    auto p = make(photoLikeImage({16, 16}));
    // At the defaults the round trip differs from the identity by at most 0.0013.
    EXPECT_LE(largestDeviation(p->tonalTransform(), cv::Matx33d::eye()), 0.0013);

    const struct {
        double hue, saturation, exposure;
    } cases[] = {{0, 0, 0}, {0.3, 0, 0}, {-0.7, 0.5, 0}, {0, -1, 0}, {0, 1, 0.5}, {1, 0, -1}, {0.2, -0.4, 1}};
    for (const auto& c : cases) {
        // One processor serves all the cases, so all three parameters are set again to keep the
        // previous case from leaking in.
        p->setHue(c.hue);
        p->setSaturation(c.saturation);
        p->setExposure(c.exposure);
        EXPECT_LE(largestDeviation(p->tonalTransform(), referenceTransform(c.hue, c.saturation, c.exposure)), 2e-5)
            << c.hue << ", " << c.saturation << ", " << c.exposure;
    }

    // Saturation -1: every row of the colour part is the luma weights.
    p->setHue(0);
    p->setExposure(0);
    p->setSaturation(-1);
    const glm::mat4 grey = p->tonalTransform();
    for (int row = 0; row < 3; ++row) {
        EXPECT_NEAR(grey[0][row], 0.299, 1e-5);
        EXPECT_NEAR(grey[1][row], 0.587, 1e-5);
        EXPECT_NEAR(grey[2][row], 0.114, 1e-5);
    }
    EXPECT_NEAR(MVColorRangeAdjustProcessor::remapExposure(1), 7, 1e-12);
    EXPECT_NEAR(MVColorRangeAdjustProcessor::remapExposure(-1), 1.0 / 7, 1e-12);
    // 1 + 2 * 1 is exact in floating point, so this needs no tolerance, unlike the powers of seven
    // above.
    EXPECT_EQ(MVColorRangeAdjustProcessor::remapSaturation(1), 3);

    // A half turn either way is the same turn.
    p->setSaturation(0.3);
    p->setHue(1);
    // Kept as a copy, then handed over below with its indices swapped, because the reference is
    // filled row by row.
    const glm::mat4 plus = p->tonalTransform();
    p->setHue(-1);
    EXPECT_LE(
        largestDeviation(p->tonalTransform(), cv::Matx33d(plus[0][0], plus[1][0], plus[2][0], plus[0][1], plus[1][1],
                                                          plus[2][1], plus[0][2], plus[1][2], plus[2][2])),
        1e-6);
}

TEST_P(MVColorRangeAdjustProcessorTest, UniformsFollowTheirParametersAndTheMatrixIsBuiltOncePerRun) {
    auto p = make(photoLikeImage({16, 16}));
    // The slope changes at zero: edge0 is 1 + 0.75 * fuzziness below it and 1 + fuzziness above.
    // So -0.5 gives 0.625 and 0.5 gives 1.5.
    const struct { double fuzziness, edge0; } edges[] = {{-1, 0.25}, {-0.5, 0.625}, {0, 1}, {0.5, 1.5}, {1, 2}};
    for (const auto& e : edges) {
        p->setFuzziness(e.fuzziness);
        EXPECT_NEAR(uniform(*p, "edge0"), e.edge0, 1e-7);
    }
    // The uniform holds the square root of each channel, so 0.25 becomes 0.5 and 0.64 becomes 0.8.
    p->setRangeColor({0.25f, 0.64f, 1});
    const MVVector3 root = MVVector3Value(p->objectForKeyedSubscript("rangeColor"));
    EXPECT_NEAR(root.x, 0.5, 1e-6);
    EXPECT_NEAR(root.y, 0.8, 1e-6);
    EXPECT_NEAR(root.z, 1, 1e-6);

    // The first run clears the stale flag, so that the checks below can tell which setters raise
    // it again.
    p->process();
    EXPECT_FALSE(p->shouldUpdateTonalTransform());
    const auto matrixBefore = GLKMatrix4Value(p->objectForKeyedSubscript("tonalTransform"));
    // Contrast goes straight to its own uniform and is no part of the colour matrix, so the matrix
    // stays valid.
    p->setContrast(-0.4);
    EXPECT_NEAR(uniform(*p, "detailsBoost"), -0.4, 1e-7);
    EXPECT_FALSE(p->shouldUpdateTonalTransform());
    p->setMaskColor({0, 1, 0});
    p->setRenderingMode(2);
    p->setDisableRangeAttenuation(true);
    EXPECT_EQ(uniform(*p, "mode"), 2);
    EXPECT_EQ(p->objectForKeyedSubscript("disableRangeAttenuation").boolValue(), true);
    EXPECT_FALSE(p->shouldUpdateTonalTransform());

    // Two changes before a run raise one flag; the next process() builds the matrix once, from the
    // last value, 0.4.
    p->setHue(0.2);
    p->setHue(0.4);
    EXPECT_TRUE(p->shouldUpdateTonalTransform());
    // Not written until the next run.
    EXPECT_EQ(GLKMatrix4Value(p->objectForKeyedSubscript("tonalTransform")), matrixBefore);
    p->process();
    EXPECT_FALSE(p->shouldUpdateTonalTransform());
    EXPECT_EQ(GLKMatrix4Value(p->objectForKeyedSubscript("tonalTransform")), p->tonalTransform());
}

TEST_P(MVColorRangeAdjustProcessorTest, TheCentrePicksTheRangeColourAndIsCheckedBeforeAnythingIsStored) {
    // Rows come first here, so the image is 20 wide and 6 high, and at(3, 10) below is the pixel
    // at x = 10, y = 3. Channels are in RGBA order, which makes the background blue.
    cv::Mat image(6, 20, CV_8UC4, cv::Scalar(0, 0, 255, 255));
    image.at<cv::Vec4b>(3, 10) = cv::Vec4b(51, 102, 153, 255);
    image.at<cv::Vec4b>(5, 19) = cv::Vec4b(255, 204, 0, 255);
    auto p = make(image);
    int told = 0;
    auto observation = p->observe("rangeColor", pf::ObservingOptions::New, [&](const pf::KeyValueChange&) { ++told; });

    // The fractions are dropped to find the pixel: (10.7, 3.2) reads column 10, row 3, whose 51,
    // 102, 153 are 0.2, 0.4, 0.6 of 255.
    p->setCenter({10.7f, 3.2f});
    EXPECT_EQ(p->rangeColor(), (MVVector3{0.2f, 0.4f, 0.6f}));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(p->center(), (MVVector2{10.7f, 3.2f}));
    // The mask gets the centre times 0.25 on both axes, fraction kept. The factor is fixed even
    // where the mask's size is rounded: a 20 by 6 output has a 5 by 2 mask.
    EXPECT_EQ(p->dualMaskProcessor()->center(), (MVVector2{10.7f * 0.25f, 3.2f * 0.25f}));
    // The far edges belong to the last column and row.
    p->setCenter({20, 6});
    EXPECT_EQ(p->rangeColor(), (MVVector3{1, 0.8f, 0}));
    EXPECT_EQ(told, 2);

    // The run clears the need for a new mask, so a refused centre that touched the mask would show
    // in the loop.
    p->process();
    const pf::Dictionary model = p->inputModel();
    const MVVector2 maskCentre = p->dualMaskProcessor()->center();
    // These lie just past what is accepted: 20 and 6 passed above, 20.5 and 6.01 do not. The last
    // has a single NaN, which does not count as no centre.
    for (MVVector2 outside : {MVVector2{-1, 5}, MVVector2{20.5f, 1}, MVVector2{3, 6.01f}, MVVector2{kNaN, 2}}) {
        EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { p->setCenter(outside); }),
                        "appears to be outside the bounds of the input texture");
        EXPECT_EQ(p->inputModel(), model);
        EXPECT_EQ(p->dualMaskProcessor()->center(), maskCentre);
        EXPECT_FALSE(p->needsDualMaskProcessing());
    }
    // Refused centres send no notice either; the count is still that of the two accepted ones.
    EXPECT_EQ(told, 2);

    // No centre: stored, nothing else moves.
    p->setCenter({kNaN, kNaN});
    // NaN is unequal to itself, so the stored centre cannot be checked with ==.
    EXPECT_TRUE(std::isnan(p->center().x) && std::isnan(p->center().y));
    EXPECT_EQ(p->rangeColor(), (MVVector3{1, 0.8f, 0}));
    EXPECT_EQ(p->dualMaskProcessor()->center(), maskCentre);
    EXPECT_FALSE(p->needsDualMaskProcessing());
}

TEST_P(MVColorRangeAdjustProcessorTest, ResettingAppliesTheKeysInTheirDeclaredOrder) {
    // The centre (which picks the colour at (0, 0), green here) comes before the range colour, so
    // every reset ends with the default range colour, whatever order a dictionary would give.
    auto p = make(cv::Mat(8, 8, CV_8UC4, cv::Scalar(0, 255, 0, 255)));
    const MVKeySet& keys = *MVColorRangeAdjustProcessor::inputModelPropertyKeys();
    // If the range colour were applied first, resetting the centre would pick green over it.
    EXPECT_LT(std::find(keys.begin(), keys.end(), "center"), std::find(keys.begin(), keys.end(), "rangeColor"));
    // A new processor also starts with the default red, although its centre lies over a green
    // pixel.
    EXPECT_EQ(p->rangeColor(), (MVVector3{1, 0, 0}));
    p->setCenter({3, 3});
    EXPECT_EQ(p->rangeColor(), (MVVector3{0, 1, 0}));
    for (int i = 0; i < 3; ++i) {
        p->resetInputModel();
        EXPECT_EQ(p->rangeColor(), (MVVector3{1, 0, 0}));
        EXPECT_EQ(p->center(), (MVVector2{0, 0}));
    }
}

TEST_P(MVColorRangeAdjustProcessorTest, ExtremeAspectRatiosWork) {
    for (cv::Size size : {cv::Size(4000, 1), cv::Size(1, 4000)}) {
        const cv::Mat image = photoLikeImage(size);
        auto p = make(image);
        p->process();
        // The long side shrinks to 1000 while the side of 1 stays 1 instead of dropping to 0,
        // which would leave an empty mask.
        EXPECT_EQ(p->dualMaskTexture()->size().area(), 1000) << size;
        EXPECT_EQ(p->auxiliaryTextures().at("detailsTexture")->size(), cv::Size2d(size)) << size;
        EXPECT_LE(difference(output->image(), image).max, 1) << size;
    }
}

TEST_P(MVColorRangeAdjustProcessorTest, ACentreOverAColourOutOfRangeIsRefusedWhole) {
    // Floats above 1: the colour under the centre cannot be a range colour, so the centre is
    // refused before the mask moves.
    cv::Mat floats(4, 4, CV_32FC4, cv::Scalar(0.25, 0.5, 0.5, 1));
    // Only the red channel at (2, 2) exceeds the limit of 1, so the centre is inside the bounds
    // and is refused for its colour alone.
    floats.at<cv::Vec4f>(2, 2) = cv::Vec4f(2, 0.5, 0.5, 1);
    input = MVMMTexture::makeWithImage(floats);
    output = MVMMTexture::makeWithPropertiesOf(*input);
    MVColorRangeAdjustProcessor p(input, output);
    p.setCenter({0, 0});
    const pf::Dictionary model = p.inputModel();
    const MVVector2 maskCentre = p.dualMaskProcessor()->center();
    // The accepted centre above may have marked the mask as stale; lowering the flag by hand lets
    // the last check show that the refused one did not raise it.
    p.setNeedsDualMaskProcessing(false);
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        p.setCenter({2, 2});
                    }),
                    "rangeColor <= self.maxRangeColor");
    EXPECT_EQ(p.inputModel(), model);
    EXPECT_EQ(p.dualMaskProcessor()->center(), maskCentre);
    EXPECT_FALSE(p.needsDualMaskProcessing());
}

TEST_P(MVColorRangeAdjustProcessorTest, MaskAndDetailsAreMadeOnlyWhenStale) {
    // A quarter of each side, with fractions going up: 10 and 6 give 2.5 and 1.5, which become 3
    // and 2.
    EXPECT_EQ(MVColorRangeAdjustProcessor::dualMaskSizeForOutputSize({10, 6}), cv::Size2d(3, 2));
    EXPECT_EQ(MVColorRangeAdjustProcessor::dualMaskSizeForOutputSize({2, 2}), cv::Size2d(1, 1));
    EXPECT_EQ(MVColorRangeAdjustProcessor::dualMaskSizeForOutputSize({4000, 1}), cv::Size2d(1000, 1));

    const cv::Mat image = photoLikeImage({48, 32});
    auto p = make(image);
    EXPECT_EQ(p->dualMaskTexture()->size(), cv::Size2d(12, 8));
    // The mask's texture exists from construction, but the details are made by the first run.
    EXPECT_FALSE(p->auxiliaryTextures().contains("detailsTexture"));
    p->process();
    const auto details = p->auxiliaryTextures().at("detailsTexture");
    EXPECT_EQ(details->size(), cv::Size2d(48, 32));
    EXPECT_EQ(p->inputTextureGenerationID(), input->generationID());
    // An unchanged generation ID after another run shows that the mask's pixels were not rendered
    // again.
    const std::string mask = p->dualMaskTexture()->generationID();
    p->process();
    EXPECT_EQ(p->auxiliaryTextures().at("detailsTexture"), details);
    EXPECT_EQ(p->dualMaskTexture()->generationID(), mask);

    // New content changes the input's generation ID, which makes the details stale. The mask
    // depends on its shape and place, not on the input's pixels, so it is kept.
    input->load(photoLikeImage({48, 32}, 5));
    p->process();
    EXPECT_NE(p->auxiliaryTextures().at("detailsTexture"), details);
    EXPECT_EQ(p->dualMaskTexture()->generationID(), mask);
}

TEST_P(MVColorRangeAdjustProcessorTest, AdjustsOnlyColoursNearTheRangeColour) {
    // Left half pure red, right half pure blue, with a grey ramp below.
    cv::Mat image(32, 64, CV_8UC4, cv::Scalar(220, 20, 20, 255));
    image(cv::Rect(32, 0, 32, 32)).setTo(cv::Scalar(20, 20, 220, 255));
    auto p = make(image);
    // The defaults change nothing (within a level).
    p->process();
    EXPECT_LE(difference(output->image(), image).max, 1);

    // A constant mask weighs all pixels alike, which leaves closeness to the range colour as the
    // only thing that separates the two halves.
    p->setMaskType(MVDualMaskTypeConstant);
    p->setCenter({5, 5});
    EXPECT_EQ(p->rangeColor(), (MVVector3{220 / 255.0f, 20 / 255.0f, 20 / 255.0f}));
    p->setSaturation(-1);
    p->process();
    const cv::Mat result = output->image();
    // The red side turns grey (its luma), the blue side stays.
    const cv::Vec4b red = result.at<cv::Vec4b>(16, 10);
    // 65.78 + 11.74 + 2.28 = 79.8, so the red side should land near level 80 in all three
    // channels.
    const double luma = 0.299 * 220 + 0.587 * 20 + 0.114 * 20;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(red[c], luma, 3) << c;
    // Starts eight columns past the border at x = 32, so pixels beside the edge are not judged.
    const cv::Rect blueSide(40, 0, 24, 32);
    EXPECT_LE(difference(result(blueSide), image(blueSide)).max, 1);

    // Without the range attenuation both sides turn grey.
    p->setDisableRangeAttenuation(true);
    p->process();
    const cv::Vec4b blue = output->image().at<cv::Vec4b>(16, 50);
    // The expected luma is 5.98 + 11.74 + 25.08 = 42.8. Comparing red with blue afterwards
    // confirms that the pixel is grey.
    EXPECT_NEAR(blue[0], 0.299 * 20 + 0.587 * 20 + 0.114 * 220, 3);
    EXPECT_NEAR(blue[0], blue[2], 2);
}

// On a half-float input the centre picks the colour as on bytes, and the adjustment is the same.
TEST_P(MVColorRangeAdjustProcessorTest, WorksOnAHalfFloatInputAsOnBytes) {
    cv::Mat bytes(32, 64, CV_8UC4, cv::Scalar(220, 20, 20, 255));
    bytes(cv::Rect(32, 0, 32, 32)).setTo(cv::Scalar(20, 20, 220, 255));
    bytes(cv::Rect(0, 24, 64, 8)).setTo(cv::Scalar(90, 140, 60, 255));
    cv::Mat floats, halves;
    // Bytes go to floats and then to halves, with 255 becoming 1, as the picked colours below
    // confirm.
    MVConvertToSameDepth(bytes, &floats, CV_32FC4);
    MVConvertToSameDepth(floats, &halves, CV_16UC4);
    ASSERT_EQ(halves.type(), CV_16UC4);
    auto reference = make(bytes);
    // The member is about to be replaced, and this pointer keeps the byte processor's output
    // within reach for the comparison.
    auto referenceOutput = output;

    input = MVMMTexture::makeWithImage(halves);
    output = MVMMTexture::makeWithPropertiesOf(*input);
    std::shared_ptr<MVColorRangeAdjustProcessor> p;
    ASSERT_NO_THROW(p = std::make_shared<MVColorRangeAdjustProcessor>(input, output));
    // The default centre, the first pixel, picked the red.
    for (const auto& [centre, colour] : {std::pair{MVVector2{0, 0}, cv::Vec3f(220, 20, 20)},
                                         std::pair{MVVector2{40.5f, 3.5f}, cv::Vec3f(20, 20, 220)},
                                         std::pair{MVVector2{12, 28}, cv::Vec3f(90, 140, 60)}}) {
        p->setCenter(centre);
        const MVVector3 picked = p->rangeColor();
        // Halves between 0.5 and 1 are about 0.0005 apart, so 220 / 255 cannot be stored exactly,
        // but its error stays well within this tolerance.
        EXPECT_NEAR(picked.x, colour[0] / 255, 1e-3);
        EXPECT_NEAR(picked.y, colour[1] / 255, 1e-3);
        EXPECT_NEAR(picked.z, colour[2] / 255, 1e-3);
    }
    // Picking a colour only reads the input, so it is checked everywhere; drawing needs a context
    // that can render to half-float textures.
    if (!context->canRenderToHalfFloatTextures()) return;
    for (auto* q : {reference.get(), p.get()}) {
        q->setMaskType(MVDualMaskTypeConstant);
        q->setCenter({5, 5});
        q->setSaturation(-1);
        q->setHue(0.25);
        q->process();
    }
    cv::Mat result;
    MVConvertToSameDepth(output->image(), &result, CV_8UC4);
    EXPECT_LE(difference(result, referenceOutput->image()).max, 1);
    // Guards against an empty success: two outputs that both left the image alone would also match
    // each other.
    EXPECT_GT(difference(result, bytes).max, 50) << "the red side changed";
}

TEST_P(MVColorRangeAdjustProcessorTest, PartialAndScreenDrawsMatchTheWholeDraw) {
    const cv::Mat image = photoLikeImage({120, 80});
    auto p = make(image);
    p->setCenter({60, 40});
    p->setDiameter(70);
    p->setHue(0.3);
    p->setContrast(0.5);
    p->setFuzziness(1);
    p->process();
    // Cloned because the output is cleared and drawn into again below.
    const cv::Mat whole = output->image().clone();
    // Wipes the first result, so matching pixels inside the rectangle must come from the partial
    // draw.
    output->clearWithColor({0, 0, 1, 1});
    p->processInRect({30, 20, 50, 40});
    EXPECT_LE(difference(output->image()(cv::Rect(30, 20, 50, 40)), whole(cv::Rect(30, 20, 50, 40))).max, 1);
    // The target is only as large as the part drawn: the 50 by 40 region at (30, 20) fills it at
    // its own scale.
    auto screen = rgbaTexture({50, 40});
    MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen([&] {
        p->processToFramebufferWithSize({50, 40}, {30, 20, 50, 40});
    });
    cv::Mat shown;
    // The screen draw comes out upside down compared with the texture draw; flip code 0 reverses
    // the rows to bring both into the same orientation.
    cv::flip(screen->image(), shown, 0);
    EXPECT_LE(difference(shown, whole(cv::Rect(30, 20, 50, 40))).max, 1);
}

}  // namespace
