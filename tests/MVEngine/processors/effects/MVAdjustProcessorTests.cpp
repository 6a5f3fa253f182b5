/*
 * Checks an image adjustment processor by setting parameters, letting it build its lookup tables,
 * colour matrix and derived textures, and comparing these and the drawn pixels with values worked
 * out on the CPU. A setter either writes a number uniform at once or raises a flag; preprocess()
 * rebuilds what is flagged, binds it and clears the flags, and process() does the same work and
 * then draws. A test that reads a table must therefore call one of the two after its last setter.
 * The fixture holds the input and output textures of the processor made last, and small reference
 * functions recompute the colour matrix and the HSL conversion in doubles.
 */
#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "MVEngine/processors/effects/MVLocalContrastDetails.h"

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVMaskableProgramFactory.h"
#include "MVEngine/processors/filters/MVColorConversionProcessor.h"
#include "MVEngine/processors/effects/MVColorGradient.h"
#include "MVEngine/processors/effects/MVCurve.h"
#include "platform/foundation/Json.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

using Curve = cv::Mat_<uchar>;

// The published NTSC YIQ coefficients, rows acting on column vectors.
constexpr double kRGBToYIQ[3][3] = {{0.299, 0.587, 0.114}, {0.596, -0.274, -0.322}, {0.212, -0.523, 0.311}};
// These rounded coefficients are not the exact inverse of the matrix above, so the round trip is
// only close to the identity: red from red comes to 0.299 + 0.9563 x 0.596 + 0.621 x 0.212 =
// 1.0006.
constexpr double kYIQToRGB[3][3] = {{1, 0.9563, 0.621}, {1, -0.2721, -0.6474}, {1, -1.107, 1.7046}};

// The colour matrix worked out in doubles, as rows: RGB -> YIQ, turn (I, Q) by hue x pi, add the
// temperature and tint shifts, scale the chroma by the saturation factor, YIQ -> RGB.
struct Affine {
    // Indexed [row][column], the transpose of glm's [column][row], so comparisons with a glm
    // matrix have to swap the indices.
    double m[3][3];
    // Added after the product, in units where a full channel is 1, not 255.
    double t[3];
};
Affine referenceColorMatrix(double hue, double saturation, double temperature, double tint) {
    // The two slopes meet at factor 1 when saturation is 0: -1 gives 0 (grey), 1 gives 2.5.
    const double s = saturation < 0 ? 1 + saturation : 1 + 1.5 * saturation;
    const double a = hue * std::numbers::pi;
    // YIQ of a colour x: Y = r0.x, I' = s (c I - d Q + 0.3 temperature), Q' = s (d I + c Q + 0.3 tint).
    double yiq[3][3];
    // The shift is scaled by s but not turned by the hue. At saturation -1 it vanishes with the
    // rest of the chroma, so temperature and tint then have no effect.
    double shift[3] = {0, s * 0.3 * temperature, s * 0.3 * tint};
    for (int k = 0; k < 3; ++k) {
        yiq[0][k] = kRGBToYIQ[0][k];
        yiq[1][k] = s * (std::cos(a) * kRGBToYIQ[1][k] - std::sin(a) * kRGBToYIQ[2][k]);
        yiq[2][k] = s * (std::sin(a) * kRGBToYIQ[1][k] + std::cos(a) * kRGBToYIQ[2][k]);
    }
    // Has to start at zero, because the loops below only add to it.
    Affine result{};
    for (int row = 0; row < 3; ++row) {
        // The product YIQ-to-RGB times the adjusted RGB-to-YIQ, so one matrix takes RGB straight
        // to RGB.
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j) result.m[row][k] += kYIQToRGB[row][j] * yiq[j][k];
        // The shift is made in YIQ, so it passes through the same inverse as the colours before it
        // can be added in RGB.
        for (int j = 0; j < 3; ++j) result.t[row] += kYIQToRGB[row][j] * shift[j];
    }
    return result;
}

// HSL to RGB by the textbook formula (hue, saturation, lightness in 0..1).
MVVector3 referenceHSLToRGB(double h, double s, double l) {
    // The spread between the largest and the smallest channel. It shrinks to 0 at lightness 0 and
    // 1, where only black and white are possible.
    const double c = (1 - std::abs(2 * l - 1)) * s;
    // The sector of the colour wheel, 0 up to but not including 6. The remainder makes hue 1 the
    // same red as hue 0.
    const double hp = std::fmod(h * 6, 6);
    // The middle channel, which rises and falls across each pair of sectors: 0 at hp 0, c at hp 1,
    // 0 again at hp 2.
    const double x = c * (1 - std::abs(std::fmod(hp, 2) - 1));
    double r = 0, g = 0, b = 0;
    if (hp < 1)
        r = c, g = x;
    else if (hp < 2)
        r = x, g = c;
    else if (hp < 3)
        g = c, b = x;
    else if (hp < 4)
        g = x, b = c;
    else if (hp < 5)
        r = x, b = c;
    else
        r = c, b = x;
    // Lifts the three channels equally so that the largest and smallest average to l.
    const double m = l - c / 2;
    return {static_cast<float>(r + m), static_cast<float>(g + m), static_cast<float>(b + m)};
}

// Tabulates f as a 1 x 256 curve. Results outside 0..255 are clamped, not wrapped, so doubling
// takes 200 to 255 and tests may pass functions that overshoot.
Curve curveOf(const std::function<int(int)>& f) {
    Curve curve(1, 256);
    for (int v = 0; v < 256; ++v) curve(0, v) = cv::saturate_cast<uchar>(f(v));
    return curve;
}

cv::Mat uniformImage(cv::Size size, cv::Scalar rgba) {
    return cv::Mat(size, CV_8UC4, rgba);
}

// Every level 0..255 in each channel, in shifted orders so that the channels differ.
cv::Mat levelsImage() {
    // 16 x 64 is 1024 pixels, four runs of the 256 levels. The steps 7 and 13 are odd and so share
    // no factor with 256, which is why green and blue also meet each level once per run.
    cv::Mat image(16, 64, CV_8UC4);
    for (int i = 0; i < 1024; ++i) {
        image.at<cv::Vec4b>(i / 64, i % 64) =
            cv::Vec4b(static_cast<uchar>(i % 256), static_cast<uchar>((i * 7 + 30) % 256),
                      static_cast<uchar>((i * 13 + 200) % 256), 255);
    }
    return image;
}

// The fixture for these tests. Its helpers read the processor through the same names the shader
// inputs use, so renaming a uniform or a texture input breaks the tests that look it up.
class MVAdjustProcessorTest : public GPUTest {
protected:
    // Replaces the fixture's input and output, so a second call within a test leaves those members
    // pointing at the newer processor's textures. The output copies the input's properties, which
    // lets results be compared with the source pixel by pixel.
    std::shared_ptr<MVAdjustProcessor> make(const cv::Mat& image) {
        input = MVMMTexture::makeWithImage(image);
        output = MVMMTexture::makeWithPropertiesOf(*input);
        return std::make_shared<MVAdjustProcessor>(input, output);
    }
    // Returns null when nothing is bound under the name, which lets a test tell a texture that has
    // not been built yet from one that has.
    static std::shared_ptr<MVTexture> bound(const MVAdjustProcessor& processor, const std::string& name) {
        auto found = processor.auxiliaryTextures().find(name);
        return found == processor.auxiliaryTextures().end() ? nullptr : found->second;
    }
    // Runs preprocess() first, since setters only flag the table. As a side effect it clears the
    // update flags and may change which tone buffer is bound.
    static cv::Mat toneTable(MVAdjustProcessor& processor) {
        processor.preprocess();
        return bound(processor, "toneLUT")->image();
    }
    static cv::Mat channel(const cv::Mat& image, int c) {
        cv::Mat one;
        cv::extractChannel(image, one, c);
        return one;
    }
    // Reads the value last written to the uniform and does not preprocess, so a result that
    // changes straight after a setter shows that the setter wrote it.
    static double uniform(const MVAdjustProcessor& processor, const std::string& name) {
        return processor.objectForKeyedSubscript(name).doubleValue();
    }

    std::shared_ptr<MVTexture> input, output;
};
INSTANTIATE_GPU_TEST(MVAdjustProcessorTest);

// A new processor has its four update flags raised and no derived texture bound, so the first
// preprocess() builds everything. The details table is a single channel, unlike the tone and
// gradient tables.
TEST_P(MVAdjustProcessorTest, AtTheDefaultsEveryTableIsTheIdentityAndTheColourMatrixNearlySo) {
    auto processor = make(photoLikeImage({64, 48}));
    EXPECT_EQ(processor->inputModel(), processor->defaultInputModel());
    EXPECT_TRUE(processor->classIsPassthroughForDefaultInputModel());
    EXPECT_TRUE(processor->shouldUpdateToneLUT() && processor->shouldUpdateDetailsLUT() &&
                processor->shouldUpdateColorGradient() && processor->shouldUpdateTonalTransform());
    EXPECT_EQ(bound(*processor, "detailsTexture"), nullptr);
    EXPECT_EQ(bound(*processor, "detailsLUT"), nullptr);

    processor->preprocess();
    EXPECT_FALSE(processor->shouldUpdateToneLUT() || processor->shouldUpdateDetailsLUT() ||
                 processor->shouldUpdateColorGradient() || processor->shouldUpdateTonalTransform());

    cv::Mat ramp(1, 256, CV_8UC4), grey(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v) {
        ramp.at<cv::Vec4b>(0, v) = cv::Vec4b(v, v, v, 255);
        grey.at<uchar>(0, v) = static_cast<uchar>(v);
    }
    EXPECT_TRUE(sameImages(bound(*processor, "toneLUT")->image(), ramp));
    EXPECT_TRUE(sameImages(bound(*processor, "detailsLUT")->image(), grey));
    EXPECT_TRUE(sameImages(bound(*processor, "colorGradientTexture")->image(), ramp));
    // The accessor and the binding must be the same object, not merely equal pictures, or later
    // in-place writes would miss the texture the shader reads.
    EXPECT_EQ(bound(*processor, "detailsLUT"), processor->detailsLUT());
    EXPECT_EQ(bound(*processor, "colorGradientTexture"), processor->colorGradientTexture());

    const glm::mat4 matrix = GLKMatrix4Value(processor->objectForKeyedSubscript("tonalTransform"));
    // The tolerance comes from the rounded YIQ coefficients. The worst entry is blue from green:
    // 0.587 + 1.107 x 0.274 - 1.7046 x 0.523 = -0.00119, just inside 0.0012.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(matrix[column][row], row == column ? 1 : 0, 0.0012) << row << ", " << column;
    EXPECT_EQ(uniform(*processor, "blackPoint"), 0);
    // The uniform is 1 plus the white point shift, so a shift of 0 reads as 1, while the black
    // point is the shift itself.
    EXPECT_EQ(uniform(*processor, "whitePoint"), 1);
    EXPECT_EQ(uniform(*processor, "sharpen"), 0);
    EXPECT_EQ(uniform(*processor, "detailsBoost"), 0);
}

TEST_P(MVAdjustProcessorTest, AtTheDefaultsTheOutputIsTheInputWithinOneLevel) {
    const cv::Mat image = photoLikeImage({160, 120});
    auto processor = make(image);
    // The defaults still go through the nearly-identity matrix. A green of 255 lowers blue by
    // about 255 x 0.0012 = 0.3 of a level, so one level of difference is allowed.
    processor->process();
    Difference d = difference(output->image(), image);
    EXPECT_LE(d.max, 1) << d;

    // After a round of edits, going back to the defaults rebuilds every table to the identity.
    processor->setBrightness(0.4);
    processor->setSaturation(-0.7);
    processor->setShadows(0.6);
    processor->setLightsSaturation(0.8);
    processor->setSharpen(0.5);
    processor->setGreyCurve(curveOf([](int v) { return 255 - v; }));
    processor->process();
    // Proves that the edits really changed the picture; without it the comparison after the reset
    // could pass on a processor that ignored them.
    EXPECT_GT(difference(output->image(), image).mean, 10);
    processor->resetInputModel();
    EXPECT_EQ(processor->inputModel(), processor->defaultInputModel());
    processor->process();
    d = difference(output->image(), image);
    EXPECT_LE(d.max, 1) << d;
}

TEST_P(MVAdjustProcessorTest, ToneTableFollowsExposureOffsetBrightnessAndContrast) {
    auto processor = make(uniformImage({8, 8}, {0, 0, 0, 255}));
    const Curve identity = MVCurve::identity();
    const Curve positiveBrightness = MVCurve::positiveBrightness(), negativeBrightness = MVCurve::negativeBrightness();
    const Curve positiveContrast = MVCurve::positiveContrast();
    // Each row sets four parameters and gives the tone table they should produce. Exposure
    // multiplies by 4 to its power, so 1 gives 4v and -1 gives v / 4. Offset is added afterwards
    // in units of 255, so 0.2 adds 51; at exposure -1 an offset of 1 still gives 255 throughout,
    // where scaling the sum would not. Brightness 0.5 is an even blend of the identity and the
    // positive curve.
    const struct {
        const char* name;
        double brightness, contrast, exposure, offset;
        std::function<double(int)> expected;  // exact value before rounding
    } cases[] = {
        {"exposure 1", 0, 0, 1, 0, [](int v) { return std::min(4.0 * v, 255.0); }},
        {"exposure -1", 0, 0, -1, 0, [](int v) { return v / 4.0; }},
        {"offset -1", 0, 0, 0, -1, [](int) { return 0.0; }},
        {"offset 1 at exposure -1", 0, 0, -1, 1, [](int) { return 255.0; }},
        {"offset 0.2", 0, 0, 0, 0.2, [](int v) { return std::min(v + 51.0, 255.0); }},
        {"brightness just below 0", -0.0001, 0, 0, 0, [](int v) { return double(v); }},
        {"brightness 0.5", 0.5, 0, 0, 0, [&](int v) { return 0.5 * identity(0, v) + 0.5 * positiveBrightness(0, v); }},
        {"brightness -1", -1, 0, 0, 0, [&](int v) { return double(negativeBrightness(0, v)); }},
        {"contrast 1 then brightness 1", 1, 1, 0, 0,
         [&](int v) { return double(positiveBrightness(0, positiveContrast(0, v))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All four are set in each round, zeros included, so nothing carries over from the row
        // before.
        processor->setBrightness(c.brightness);
        processor->setContrast(c.contrast);
        processor->setExposure(c.exposure);
        processor->setOffset(c.offset);
        const cv::Mat table = toneTable(*processor);
        for (int v = 0; v < 256; ++v) {
            const cv::Vec4b entry = table.at<cv::Vec4b>(0, v);
            // Half a level accepts either neighbour when the exact value is a tie, such as 2 / 4 =
            // 0.5, and otherwise demands the nearest level.
            ASSERT_LE(std::abs(entry[0] - c.expected(v)), 0.5) << "entry " << v << " is " << int(entry[0]);
            ASSERT_EQ(entry[1], entry[0]);
            ASSERT_EQ(entry[2], entry[0]);
            ASSERT_EQ(entry[3], 255);
        }
    }
    // The exposure steps named for the table.
    processor->setBrightness(0);
    processor->setContrast(0);
    processor->setOffset(0);
    processor->setExposure(-1);
    const cv::Mat table = toneTable(*processor);
    // 255 / 4 = 63.75 rounds up to 64, which a truncating conversion would miss; 100 / 4 is
    // exactly 25.
    EXPECT_EQ(table.at<cv::Vec4b>(0, 255)[0], 64);
    EXPECT_EQ(table.at<cv::Vec4b>(0, 100)[0], 25);
}

// The curves are chosen so that the order shows. For red at 200, doubling clamps to 255 and
// inverting gives 0; the other way round, 255 - 200 = 55 would double to 110.
TEST_P(MVAdjustProcessorTest, ChannelCurvesApplyBeforeTheGreyCurve) {
    auto processor = make(uniformImage({8, 8}, {0, 0, 0, 255}));
    const Curve doubling = curveOf([](int v) { return 2 * v; });
    const Curve inverting = curveOf([](int v) { return 255 - v; });
    const Curve halving = curveOf([](int v) { return v / 2; });
    processor->setRedCurve(doubling);
    processor->setBlueCurve(halving);
    processor->setGreyCurve(inverting);
    cv::Mat table = toneTable(*processor);
    for (int v = 0; v < 256; ++v) {
        const cv::Vec4b entry = table.at<cv::Vec4b>(0, v);
        ASSERT_EQ(entry[0], 255 - std::min(2 * v, 255)) << v;
        // Green was never given a curve, so only the inversion acts on it.
        ASSERT_EQ(entry[1], 255 - v) << v;
        // The integer division rounds down exactly as the halving curve does, so the expected
        // value needs no tolerance.
        ASSERT_EQ(entry[2], 255 - v / 2) << v;
        ASSERT_EQ(entry[3], 255) << v;
    }

    // A grey curve of all zeros blacks out every channel, whatever the channel curves say.
    processor->setGreyCurve(Curve(1, 256, uchar(0)));
    table = toneTable(*processor);
    // Alpha stays 255: the grey curve acts on the three colour channels only.
    cv::Mat expected(1, 256, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    EXPECT_TRUE(sameImages(table, expected));
}

// The tone table lives in two textures used in turn: an update writes the one that is not bound,
// then binds it. The flag tells which buffer the next update will write, so it is already true
// after the first update has filled A.
TEST_P(MVAdjustProcessorTest, ToneUpdatesAlternateBetweenTheTwoBuffersOncePerPreprocess) {
    auto processor = make(uniformImage({8, 8}, {0, 0, 0, 255}));
    ASSERT_NE(processor->toneLUTA(), processor->toneLUTB());
    processor->preprocess();
    EXPECT_EQ(bound(*processor, "toneLUT"), processor->toneLUTA());
    EXPECT_TRUE(processor->shouldUseToneLUTTextureB());

    processor->setBrightness(0.5);
    // Setting twice before one preprocess() must cost a single swap. If each setter swapped, the
    // binding would come back to A and the check below would fail.
    processor->setBrightness(0.5);
    EXPECT_TRUE(processor->shouldUpdateToneLUT());
    processor->preprocess();
    EXPECT_EQ(bound(*processor, "toneLUT"), processor->toneLUTB());
    EXPECT_FALSE(processor->shouldUseToneLUTTextureB());
    // The buffer the previous draw read was not written.
    EXPECT_EQ(processor->toneLUTA()->image().at<cv::Vec4b>(0, 100), cv::Vec4b(100, 100, 100, 255));
    EXPECT_NE(processor->toneLUTB()->image().at<cv::Vec4b>(0, 100), cv::Vec4b(100, 100, 100, 255));

    // Nothing flagged: no update, the binding stays.
    processor->preprocess();
    EXPECT_EQ(bound(*processor, "toneLUT"), processor->toneLUTB());

    // A third update returns to A, so the buffers are reused in turn and not created afresh.
    processor->setContrast(0.2);
    processor->preprocess();
    EXPECT_EQ(bound(*processor, "toneLUT"), processor->toneLUTA());
}

TEST_P(MVAdjustProcessorTest, NumberInputsAreWrittenWhenTheirParametersAreSet) {
    auto processor = make(uniformImage({8, 8}, {0, 0, 0, 255}));
    processor->setDetails(0);
    processor->setShadows(-0.5);
    // Shadows below zero add nothing to the boost, so with details 0 it stays 0.
    EXPECT_NEAR(uniform(*processor, "detailsBoost"), 0, 1e-12);
    processor->setShadows(0.5);
    processor->setDetails(0.2);
    // The boost is 0.9 x details + 0.1 x shadows for positive shadows: 0.9 x 0.2 + 0.1 x 0.5 =
    // 0.23. Shadows thus feed this number as well as the details table.
    EXPECT_NEAR(uniform(*processor, "detailsBoost"), 0.23, 1e-6);
    processor->setDetails(-1);
    // The shadows of 0.5 still count: 0.1 x 0.5 - 0.9 x 1 = -0.85.
    EXPECT_NEAR(uniform(*processor, "detailsBoost"), 0.05 - 0.9, 1e-6);

    processor->setWhitePointShift(-1);
    // 1 + (-1) = 0, so a white point shift of -1 brings the white point down to black.
    EXPECT_EQ(uniform(*processor, "whitePoint"), 0);
    processor->setBlackPointShift(0.25);
    EXPECT_EQ(uniform(*processor, "blackPoint"), 0.25);
    processor->setSharpen(1);
    EXPECT_EQ(uniform(*processor, "sharpen"), 4);

    // Those setters raise no table flags; the table parameters raise theirs and write nothing.
    processor->preprocess();
    processor->setDetails(0.5);
    processor->setSharpen(0.5);
    EXPECT_FALSE(processor->shouldUpdateToneLUT() || processor->shouldUpdateDetailsLUT() ||
                 processor->shouldUpdateColorGradient() || processor->shouldUpdateTonalTransform());
    // Pairs a setter with the flag it must raise. The lambdas capture by reference, so the flag is
    // read when it is called and not when the array is built.
    const struct {
        std::function<void()> set;
        std::function<bool()> flag;
    } flags[] = {
        {[&] { processor->setOffset(0.1); }, [&] { return processor->shouldUpdateToneLUT(); }},
        {[&] { processor->setFillLight(0.1); }, [&] { return processor->shouldUpdateDetailsLUT(); }},
        {[&] { processor->setShadows(0.1); }, [&] { return processor->shouldUpdateDetailsLUT(); }},
        {[&] { processor->setBalance(0.1); }, [&] { return processor->shouldUpdateColorGradient(); }},
        {[&] { processor->setTint(0.1); }, [&] { return processor->shouldUpdateTonalTransform(); }},
    };
    for (const auto& f : flags) {
        f.set();
        EXPECT_TRUE(f.flag());
        // Clears the flag for the next row. Fill light and shadows share one flag, so without this
        // the shadows row would pass on the flag fill light had left up.
        processor->preprocess();
        EXPECT_FALSE(f.flag());
    }
}

TEST_P(MVAdjustProcessorTest, RefusesValuesOutOfRangeAndKeepsTheOldOnes) {
    auto processor = make(uniformImage({8, 8}, {0, 0, 0, 255}));
    // Values away from the default are stored first, so that keeping the old value can be told
    // apart from falling back to the default.
    processor->setSaturation(0.5);
    processor->setFillLight(0.5);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The exception's reason has to contain the failed condition as text, so these strings depend
    // on the wording and parameter names in the range checks. NaN is caught by the lower bound,
    // because any ordered comparison with NaN is false.
    const struct {
        std::function<void()> set;
        const char* condition;
    } cases[] = {
        {[&] { processor->setSaturation(1.0000001); }, "saturation <= self.maxSaturation"},
        {[&] { processor->setFillLight(-0.1); }, "fillLight >= self.minFillLight"},
        {[&] { processor->setSharpen(-0.01); }, "sharpen >= self.minSharpen"},
        {[&] { processor->setBalance(1.5); }, "balance <= self.maxBalance"},
        {[&] { processor->setDarksHue(nan); }, "darksHue >= self.minDarksHue"},
        {[&] { processor->setBrightness(-1.01); }, "brightness >= self.minBrightness"},
    };
    for (const auto& c : cases) EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(c.set), c.condition);
    EXPECT_EQ(processor->saturation(), 0.5);
    EXPECT_EQ(processor->fillLight(), 0.5);
    EXPECT_EQ(processor->sharpen(), 0);
    EXPECT_EQ(processor->darksHue(), 0);
    EXPECT_EQ(processor->minExposure(), -1);
    EXPECT_EQ(processor->maxLightsHue(), 1);
}

TEST_P(MVAdjustProcessorTest, CurvesAreCheckedAndCopied) {
    auto processor = make(uniformImage({8, 8}, {0, 0, 0, 255}));
    const struct {
        std::function<void(const Curve&)> set;
        const char* message;
    } setters[] = {
        {[&](const Curve& c) { processor->setGreyCurve(c); }, "Grey curve should be 1x256 CV_8U matrix"},
        {[&](const Curve& c) { processor->setRedCurve(c); }, "Red curve should be 1x256 CV_8U matrix"},
        {[&](const Curve& c) { processor->setGreenCurve(c); }, "Green curve should be 1x256 CV_8U matrix"},
        {[&](const Curve& c) { processor->setBlueCurve(c); }, "Blue curve should be 1x256 CV_8U matrix"},
    };
    for (const auto& s : setters) {
        // The first two shapes also hold 256 values, so a check of the element count alone would
        // let them through. The last is an empty curve.
        for (const Curve& bad : {Curve(2, 128, uchar(1)), Curve(256, 1, uchar(1)), Curve(1, 255, uchar(1)), Curve()})
            EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { s.set(bad); }), s.message);
    }
    // An RGB table seen as one channel is three times too wide.
    const cv::Mat rgb(1, 256, CV_8UC3, cv::Scalar(1, 2, 3));
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { processor->setRedCurve(rgb); }),
                    "Red curve should be 1x256 CV_8U matrix");
    // The refused calls must leave the stored curve untouched.
    EXPECT_TRUE(sameImages(processor->greyCurve(), MVAdjustProcessor::defaultCurve()));

    // Clears the flags raised at construction, so that the flag checked below can only come from
    // setGreyCurve().
    processor->preprocess();
    Curve mine = curveOf([](int v) { return v / 2; });
    processor->setGreyCurve(mine);
    EXPECT_TRUE(processor->shouldUpdateToneLUT());
    // OpenCV matrix headers share their pixels, so storing the header alone would let this write
    // reach the processor. Entry 200 must still read 200 / 2 = 100, not 7.
    mine.setTo(7);
    EXPECT_EQ(processor->greyCurve()(0, 200), 100);
    // A view into a wider matrix is copied as the curve it shows.
    cv::Mat wide(3, 300, CV_8U, cv::Scalar(9));
    // The view starts at column 10 of row 1, so its 256 values lie inside a row of 300.
    processor->setBlueCurve(wide(cv::Rect(10, 1, 256, 1)));
    EXPECT_EQ(processor->blueCurve().rows, 1);
    EXPECT_EQ(processor->blueCurve()(0, 255), 9);
}

// Sends the parameters through JSON text and into a second processor, where they must compare
// equal. That needs the curves stored as plain arrays of whole numbers and the doubles to survive
// being written and parsed.
TEST_P(MVAdjustProcessorTest, InputModelCarriesCurvesAsLevelArraysThroughJSON) {
    auto processor = make(uniformImage({8, 8}, {0, 0, 0, 255}));
    processor->setRedCurve(curveOf([](int v) { return 255 - v; }));
    processor->setHue(-0.25);
    processor->setBalance(0.75);

    const pf::Dictionary model = processor->inputModel();
    // The count covers the whole stored model, so adding or removing a parameter means changing
    // this number.
    ASSERT_EQ(model.size(), 24u);
    auto text = pf::Json::write(pf::Value(model));
    ASSERT_TRUE(text.ok()) << text.error().localizedDescription();
    auto parsed = pf::Json::parse(*text);
    ASSERT_TRUE(parsed.ok());

    auto other = std::make_shared<MVAdjustProcessor>(input, output);
    // Lowers the flags first, so that the one checked after setInputModel() shows that loading a
    // model marks the tables for rebuilding.
    other->preprocess();
    other->setInputModel(parsed->dictionary());
    EXPECT_EQ(other->inputModel(), model);
    EXPECT_EQ(other->redCurve()(0, 10), 245);
    EXPECT_EQ(other->hue(), -0.25);
    EXPECT_TRUE(other->shouldUpdateToneLUT());

    // Damaged stored curves are refused by name, and the stored curve stays.
    pf::Array shortCurve(255, pf::Value(1LL));
    pf::Array outOfRange = MVAdjustProcessor::arrayFromCurve(MVAdjustProcessor::defaultCurve());
    outOfRange[3] = pf::Value(256LL);
    pf::Array fractional = MVAdjustProcessor::arrayFromCurve(MVAdjustProcessor::defaultCurve());
    fractional[3] = pf::Value(2.5);
    pf::Array notNumbers(256, pf::Value(std::string("x")));
    for (const pf::Array& bad : {shortCurve, outOfRange, fractional, notNumbers}) {
        // Both routes have to refuse: validation reports failure in its result, while the setter
        // throws.
        EXPECT_FALSE(other->validateValueForKey(pf::Value(bad), "greenCurve").ok());
        EXPECT_ANY_THROW((void)other->setValueForKey(pf::Value(bad), "greenCurve"));
    }
    // A well-formed array is accepted for any of these curves, here red's for green. Validation
    // only checks and does not store, so the green curve below is still the default.
    EXPECT_TRUE(other->validateValueForKey(*model.find(pf::Value("redCurve")), "greenCurve").ok());
    EXPECT_TRUE(sameImages(other->greenCurve(), MVAdjustProcessor::defaultCurve()));
}

TEST_P(MVAdjustProcessorTest, DetailsTableIsFillLightThenShadowsThenHighlights) {
    auto processor = make(uniformImage({8, 8}, {0, 0, 0, 255}));
    const Curve fill = MVCurve::fillLight();
    const struct {
        double fillLight, shadows, highlights;
        Curve shadowsCurve, highlightsCurve;
    } cases[] = {
        {1, 1, -1, MVCurve::positiveShadows(), MVCurve::negativeHighlights()},
        {1, -1, 1, MVCurve::negativeShadows(), MVCurve::positiveHighlights()},
    };
    // At 1 and -1 each stage is its full curve with no blending, so the three lookups can be
    // chained exactly. The nested indices read from the inside out: fill light, then shadows, then
    // highlights.
    for (const auto& c : cases) {
        processor->setFillLight(c.fillLight);
        processor->setShadows(c.shadows);
        processor->setHighlights(c.highlights);
        processor->preprocess();
        const cv::Mat table = processor->detailsLUT()->image();
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ(table.at<uchar>(0, v), c.highlightsCurve(0, c.shadowsCurve(0, fill(0, v)))) << v;
    }
    // The texture is written in place, not replaced.
    const auto texture = processor->detailsLUT();
    processor->setShadows(0);
    processor->setHighlights(0);
    processor->setFillLight(0.5);
    processor->preprocess();
    EXPECT_EQ(processor->detailsLUT(), texture);
    const cv::Mat table = texture->image();
    // With shadows and highlights back at 0, only fill light acts, as an even mix of the identity
    // and its curve. Half a level covers the rounding.
    for (int v = 0; v < 256; ++v) ASSERT_LE(std::abs(table.at<uchar>(0, v) - (0.5 * v + 0.5 * fill(0, v))), 0.5) << v;
}

TEST_P(MVAdjustProcessorTest, SplitToningGradientPlacesItsPointsByBalanceAndTintsByHue) {
    auto processor = make(uniformImage({8, 8}, {0, 0, 0, 255}));
    // The inner points sit at 0.35 and 0.65 plus 0.15 x balance, so balance 1 gives 0.5 and 0.8.
    // They keep their distance of 0.3 and so cannot cross.
    const struct { double balance, dark, light; } balances[] = {{1, 0.5, 0.8}, {-1, 0.2, 0.5}, {0, 0.35, 0.65}};
    for (const auto& b : balances) {
        processor->setBalance(b.balance);
        // Read without a preprocess(): the gradient follows the parameters at once, and only its
        // texture waits for the update.
        const auto points = processor->colorGradient()->controlPoints();
        ASSERT_EQ(points.size(), 4u);
        EXPECT_EQ(points[0]->position(), 0);
        EXPECT_NEAR(points[1]->position(), b.dark, 1e-12);
        EXPECT_NEAR(points[2]->position(), b.light, 1e-12);
        EXPECT_EQ(points[3]->position(), 1);
    }

    processor->setBalance(0);
    processor->setLightsSaturation(1);
    processor->setLightsHue(0);
    processor->preprocess();
    const auto texture = bound(*processor, "colorGradientTexture");
    EXPECT_EQ(texture, processor->colorGradientTexture());
    // The last entry is HSL (0, 0.5, 0.9): the channels are 0.95, 0.85 and 0.85, or 242.25 and
    // 216.75 in levels. With no lights saturation the same entry is pure white.
    EXPECT_EQ(texture->image().at<cv::Vec4b>(0, 255), cv::Vec4b(242, 217, 217, 255));

    // A new gradient is a new texture.
    processor->setDarksSaturation(1);
    processor->setDarksHue(1.0 / 3);
    processor->preprocess();
    EXPECT_NE(bound(*processor, "colorGradientTexture"), texture);
    // The darks point, at lightness 0.35, is green at half saturation.
    const MVVector3 dark = referenceHSLToRGB(1.0 / 3, 0.5, 0.35);
    // Position 0.35 falls at 0.35 x 255 = 89.25, so entry 89 is the nearest. The expected colour
    // is (0.175, 0.525, 0.175), about (45, 134, 45); the two levels of tolerance cover rounding
    // and the small distance from the point.
    const cv::Vec4b atDark = bound(*processor, "colorGradientTexture")->image().at<cv::Vec4b>(0, 89);
    EXPECT_NEAR(atDark[0], dark.x * 255, 2);
    EXPECT_NEAR(atDark[1], dark.y * 255, 2);
    EXPECT_NEAR(atDark[2], dark.z * 255, 2);
}

TEST_P(MVAdjustProcessorTest, HSLConversionMatchesTheTextbookFormula) {
    // Includes a grey (saturation 0), hues lying exactly on sector borders (0, 1/6 and 0.5) and
    // one just before the wheel wraps (0.99).
    const double values[][3] = {{0, 0.5, 0.9},    {0, 0, 0.35},   {0.5, 1, 0.5},      {0.25, 0.3, 0.2},
                                {0.8, 0.5, 0.65}, {0.99, 1, 0.8}, {1.0 / 6, 0.4, 0.5}};
    for (const auto& v : values) {
        const MVVector3 got =
            MVAdjustProcessor::hslToRgb({static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])});
        const MVVector3 expected = referenceHSLToRGB(v[0], v[1], v[2]);
        EXPECT_NEAR(got.x, expected.x, 1e-5) << v[0] << " " << v[1] << " " << v[2];
        EXPECT_NEAR(got.y, expected.y, 1e-5) << v[0] << " " << v[1] << " " << v[2];
        EXPECT_NEAR(got.z, expected.z, 1e-5) << v[0] << " " << v[1] << " " << v[2];
    }
    // Worked by hand, so it does not lean on the reference function: the spread is (1 - 0.8) x 0.5
    // = 0.1, and red is 0.9 + 0.1 / 2.
    EXPECT_NEAR(MVAdjustProcessor::hslToRgb({0, 0.5f, 0.9f}).x, 0.95, 1e-6);
}

TEST_P(MVAdjustProcessorTest, ColourMatrixIsTheYIQRoundTripWithHueShiftsAndSaturation) {
    auto processor = make(uniformImage({8, 8}, {0, 0, 0, 255}));
    // Each shift is tried alone, then a half turn of hue, then mixtures. In the row with
    // saturation -1 the full temperature and tint must cancel out.
    const struct {
        double hue, saturation, temperature, tint;
    } cases[] = {{0, 0, 0, 0},          {0, 0, 1, 0},    {0, 0, 0, -1},         {1, 0, 0, 0},
                 {-0.3, 0.6, 0.2, 0.4}, {0.5, -1, 1, 1}, {0.1, -0.4, -0.5, 0.2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hue << " " << c.saturation << " " << c.temperature << " " << c.tint);
        processor->setHue(c.hue);
        processor->setSaturation(c.saturation);
        processor->setTemperature(c.temperature);
        processor->setTint(c.tint);
        processor->preprocess();
        const glm::mat4 m = GLKMatrix4Value(processor->objectForKeyedSubscript("tonalTransform"));
        const Affine expected = referenceColorMatrix(c.hue, c.saturation, c.temperature, c.tint);
        for (int row = 0; row < 3; ++row) {
            // glm takes the column first and the reference takes the row first. The small
            // tolerance covers single precision against the reference's doubles.
            for (int column = 0; column < 3; ++column) EXPECT_NEAR(m[column][row], expected.m[row][column], 2e-6);
            // Column 3 holds the added colour.
            EXPECT_NEAR(m[3][row], expected.t[row], 2e-6);
            // Here the loop variable walks the columns, checking that the bottom row is 0, 0, 0, 1
            // and the transform stays affine.
            EXPECT_EQ(m[row][3], 0);
        }
        EXPECT_EQ(m[3][3], 1);
    }
    // Temperature alone adds a fixed colour, to five places.
    processor->setHue(0);
    processor->setSaturation(0);
    processor->setTint(0);
    processor->setTemperature(1);
    processor->preprocess();
    const glm::mat4 warm = GLKMatrix4Value(processor->objectForKeyedSubscript("tonalTransform"));
    EXPECT_NEAR(warm[3][0], 0.28689, 5e-6);
    EXPECT_NEAR(warm[3][1], -0.08163, 5e-6);
    EXPECT_NEAR(warm[3][2], -0.33210, 5e-6);
}

TEST_P(MVAdjustProcessorTest, DerivedTexturesFollowTheInputsContent) {
    // Odd sides on purpose: halving rounds up, so 101 x 51 becomes 51 x 26.
    const cv::Mat image = photoLikeImage({101, 51});
    auto processor = make(image);
    processor->process();
    const auto details = bound(*processor, "detailsTexture");
    const auto lowResolution = bound(*processor, "lowResolutionSourceTexture");
    ASSERT_TRUE(details && lowResolution);
    EXPECT_EQ(lowResolution->size(), cv::Size2d(51, 26));
    EXPECT_EQ(lowResolution->pixelFormat().value(), MVGLPixelFormatRGBA8Unorm);
    EXPECT_EQ(details->size(), cv::Size2d(101, 51));
    EXPECT_EQ(details->pixelFormat().value(), MVGLPixelFormatR16Float);
    // The processor remembers which generation of the input its derived textures were built from;
    // this is what can tell it later that they are out of date.
    EXPECT_EQ(processor->inputTextureGenerationID(), input->generationID());

    // The details are OpenCV's equalisation (clip limit 3, 8 x 8 tiles) of the GPU's luminance less
    // that luminance, smoothed, in half floats.
    auto luminance = MVTexture::byteRedTextureWithSize({101, 51});
    // The luminance is taken through the GPU conversion and not cv::cvtColor, because equalisation
    // can magnify a one-level rounding difference past the tolerance below.
    MVColorConversionProcessor conversion(input, luminance);
    conversion.setMode(MVColorConversionModeRGBToLuminance);
    conversion.process();
    cv::Mat equalised;
    cv::createCLAHE(3.0, cv::Size(8, 8))->apply(luminance->image(), equalised);
    cv::Mat grey, target;
    luminance->image().convertTo(grey, CV_32F, 1.0 / 255);
    equalised.convertTo(target, CV_32F, 1.0 / 255);
    // The difference can be negative, so it is worked out in floats, and an 8-bit texture could
    // not hold it.
    cv::Mat smoothed = target - grey;
    // The kernel size is left to OpenCV to derive from the sigma of 2. The border mode matters,
    // since another one would change the values along the edges.
    cv::GaussianBlur(smoothed, smoothed, cv::Size(), 2, 2, cv::BORDER_REFLECT);
    EXPECT_LE(difference(MVLocalContrastDetails::floatImageOfTexture(*details), smoothed).max, 1e-3);
    // The half-size copy is a bicubic reduction.
    cv::Mat reduced;
    cv::resize(image, reduced, {51, 26}, 0, 0, cv::INTER_CUBIC);
    Difference d = difference(lowResolution->image(), reduced);
    EXPECT_LE(d.max, 1) << d;

    // Drawing again without changes rebuilds nothing.
    processor->process();
    // The same objects, not just equal contents: a second draw must not repeat the equalisation.
    EXPECT_EQ(bound(*processor, "detailsTexture"), details);
    EXPECT_EQ(bound(*processor, "lowResolutionSourceTexture"), lowResolution);

    // New contents in the input are seen by the next draw.
    input->load(uniformImage({101, 51}, {200, 40, 40, 255}));
    processor->process();
    // The pointers above still own the old textures, so a new one cannot take the same address and
    // this comparison is reliable.
    EXPECT_NE(bound(*processor, "detailsTexture"), details);
    EXPECT_NE(bound(*processor, "lowResolutionSourceTexture"), lowResolution);
    EXPECT_EQ(processor->inputTextureGenerationID(), input->generationID());
    EXPECT_LE(
        difference(bound(*processor, "lowResolutionSourceTexture")->image(), uniformImage({51, 26}, {200, 40, 40, 255}))
            .max,
        1);
}

TEST_P(MVAdjustProcessorTest, ThinInputsGiveHalfSizeCopiesOfAtLeastOneTexel) {
    for (cv::Size size : {cv::Size(1, 40), cv::Size(300, 1), cv::Size(1, 1)}) {
        auto processor = make(uniformImage(size, {10, 20, 30, 255}));
        processor->process();
        const auto lowResolution = bound(*processor, "lowResolutionSourceTexture");
        ASSERT_TRUE(lowResolution);
        // Rounding up keeps a side of 1 at 1, where plain halving would ask for an empty texture:
        // 1 x 40 gives 1 x 20, and 1 x 1 stays as it is.
        EXPECT_EQ(lowResolution->size(), cv::Size2d((size.width + 1) / 2, (size.height + 1) / 2));
        EXPECT_LE(difference(output->image(), uniformImage(size, {10, 20, 30, 255})).max, 1);
    }
}

// What the pass does with the tables, against the same tables applied on the CPU (cv::LUT and
// cv::transform of the colour matrix).
TEST_P(MVAdjustProcessorTest, RendersTheToneTableAndTheColourMatrixAsTheCPUWould) {
    const cv::Mat image = levelsImage();
    auto processor = make(image);
    processor->setExposure(0.3);
    processor->setContrast(0.4);
    processor->setBrightness(-0.2);
    processor->setSaturation(0.5);
    processor->setTemperature(0.2);
    processor->setHue(0.1);
    // Integer arithmetic, so 100 maps to 10000 / 255 = 39. A curve on green alone also shows up
    // channels that were swapped.
    processor->setGreenCurve(curveOf([](int v) { return v * v / 255; }));
    processor->process();

    const cv::Mat table = bound(*processor, "toneLUT")->image();
    cv::Mat toned;
    // With a four-channel table, cv::LUT looks up each channel in its own column; alpha 255 meets
    // the table's 255 and is unchanged.
    cv::LUT(image, table, toned);
    const glm::mat4 m = GLKMatrix4Value(processor->objectForKeyedSubscript("tonalTransform"));
    cv::Matx34f matrix;
    // The picture here is in levels, so only the added column is scaled by 255. The 3 x 3 part is
    // a ratio and is the same in both units.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) matrix(row, column) = m[column][row] * (column == 3 ? 255 : 1);
    cv::Mat rgb, transformed, expected;
    cv::cvtColor(toned, rgb, cv::COLOR_RGBA2RGB);
    // Floats keep results below 0 or above 255 until the final conversion, which rounds and clamps
    // once.
    rgb.convertTo(rgb, CV_32FC3);
    cv::transform(rgb, transformed, matrix);
    transformed.convertTo(expected, CV_8UC3);
    cv::cvtColor(expected, expected, cv::COLOR_RGB2RGBA);

    Difference d = difference(output->image(), expected);
    // Two levels allow for the shader and OpenCV rounding differently along the way; the bound on
    // the mean catches a small but steady offset that this maximum would let through.
    EXPECT_LE(d.max, 2) << d;
    EXPECT_LE(d.mean, 0.6) << d;
}

TEST_P(MVAdjustProcessorTest, BlackAndWhitePointsStretchTheLevelsAndNeverDivideByNothing) {
    cv::Mat image(1, 256, CV_8UC4);
    for (int v = 0; v < 256; ++v) image.at<cv::Vec4b>(0, v) = cv::Vec4b(v, v, v, 255);
    auto processor = make(image);
    // Makes a pixel read its own level alone, with no blending from the neighbouring levels of the
    // ramp.
    setNearest(input);
    processor->setBlackPointShift(0.2);
    processor->setWhitePointShift(-0.2);
    processor->process();
    cv::Mat result = output->image();
    for (int v = 0; v < 256; ++v) {
        // Black is 0.2 and white is 1 - 0.2 = 0.8, so the range is 0.6 wide. Level 51 goes to 0,
        // 204 to 255, and 128 to (0.502 - 0.2) / 0.6 x 255, about 128.
        const double expected = std::clamp((v / 255.0 - 0.2) / 0.6, 0.0, 1.0) * 255;
        ASSERT_LE(std::abs(result.at<cv::Vec4b>(0, v)[0] - expected), 1.5) << v;
    }

    // Points that meet or cross make a threshold at the black point, not NaN or a negative.
    for (auto [black, white] : {std::pair{0.5, -0.5}, {0.6, -0.6}, {1.0, -1.0}}) {
        processor->setBlackPointShift(black);
        processor->setWhitePointShift(white);
        processor->process();
        result = output->image();
        for (int v = 0; v < 256; ++v) {
            const int level = result.at<cv::Vec4b>(0, v)[0];
            const double x = v / 255.0;
            // Levels less than one step above the black point are left unchecked. At 0.5, level
            // 127 must be 0 and 129 must be 255, while 128, at 0.502, may be either. At a black
            // point of 1 the whole ramp must be 0.
            if (x <= black) {
                ASSERT_EQ(level, 0) << v << " at black point " << black;
            } else if (x >= black + 1.0 / 255) {
                ASSERT_EQ(level, 255) << v << " at black point " << black;
            }
        }
    }
}

TEST_P(MVAdjustProcessorTest, SharpeningOvershootsEdgesAndLeavesFlatAreas) {
    cv::Mat image(64, 64, CV_8UC4, cv::Scalar(64, 64, 64, 255));
    image(cv::Rect(32, 0, 32, 64)).setTo(cv::Scalar(192, 192, 192, 255));
    auto processor = make(image);
    processor->setSharpen(1);
    processor->process();
    const cv::Mat result = output->image();
    double low, high;
    // The picture is grey, so one channel is enough.
    cv::minMaxLoc(channel(result, 0), &low, &high);
    // The input holds only 64 and 192, so values beyond them can come only from overshoot; 14
    // levels on each side is the least accepted.
    EXPECT_LT(low, 50);
    EXPECT_GT(high, 206);
    // Far from the edge nothing moves.
    EXPECT_LE(difference(result(cv::Rect(0, 0, 24, 64)), image(cv::Rect(0, 0, 24, 64))).max, 1);
    EXPECT_LE(difference(result(cv::Rect(40, 0, 24, 64)), image(cv::Rect(40, 0, 24, 64))).max, 1);
}

TEST_P(MVAdjustProcessorTest, DetailsPullTowardsTheEqualisedLuminanceOrSoften) {
    const cv::Mat image = photoLikeImage({128, 96});
    auto processor = make(image);
    // A draw at the defaults builds and binds the details texture, which the reference below
    // needs.
    processor->process();
    auto luminanceOf = [](const cv::Mat& rgba) {
        cv::Mat grey;
        cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
        return toFloat(grey);
    };
    // Where the smooth local-contrast difference takes the luminance, in levels.
    const cv::Mat equalised =
        luminanceOf(image) + 255 * MVLocalContrastDetails::floatImageOfTexture(*bound(*processor, "detailsTexture"));
    auto distanceToEqualised = [&](const cv::Mat& rgba) { return cv::norm(luminanceOf(rgba), equalised, cv::NORM_L1); };
    // The summed size of the Laplacian, which is 0 on flat areas and grows with fine texture, so
    // softening has to lower it.
    auto roughness = [&](const cv::Mat& rgba) {
        cv::Mat laplacian;
        cv::Laplacian(luminanceOf(rgba), laplacian, CV_32F);
        return cv::norm(laplacian, cv::NORM_L1);
    };

    processor->setDetails(1);
    processor->process();
    // Both distances are measured to the same target, so the ratio says how much of the way the
    // draw went, whatever the contrast of the picture.
    EXPECT_LT(distanceToEqualised(output->image()), 0.3 * distanceToEqualised(image));

    processor->setDetails(-1);
    processor->process();
    EXPECT_LT(roughness(output->image()), 0.7 * roughness(image));
}

TEST_P(MVAdjustProcessorTest, SplitToningTintsTheDarksWithTheirHue) {
    cv::Mat image(1, 256, CV_8UC4);
    for (int v = 0; v < 256; ++v) image.at<cv::Vec4b>(0, v) = cv::Vec4b(v, v, v, 255);
    auto processor = make(image);
    setNearest(input);
    processor->setDarksSaturation(1);
    processor->setDarksHue(0);
    processor->process();
    const cv::Mat result = output->image();
    // Around the dark point (0.35) the greys turn red; white stays white.
    const cv::Vec4b dark = result.at<cv::Vec4b>(0, 90);
    EXPECT_GT(dark[0], dark[1] + 20);
    // Hue 0 is pure red, so green and blue have to stay equal; a difference would mean the hue had
    // drifted.
    EXPECT_EQ(dark[1], dark[2]);
    // The darks parameters move only the dark point. The ends of the gradient stay black and
    // white, so both ends of the ramp come through exactly.
    EXPECT_EQ(result.at<cv::Vec4b>(0, 255), cv::Vec4b(255, 255, 255, 255));
    EXPECT_EQ(result.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 0, 255));
}

TEST_P(MVAdjustProcessorTest, PartialAndScreenDrawsMatchTheWholeDrawInsideTheirRectangle) {
    const cv::Mat image = photoLikeImage({120, 80});
    auto processor = make(image);
    processor->setContrast(0.5);
    processor->setDetails(0.6);
    processor->setSharpen(0.4);
    processor->process();
    // A copy, because the output is cleared and drawn again before the comparison.
    const cv::Mat whole = output->image().clone();
    // Blue marks the pixels the partial draw did not touch, which the check at the corner relies
    // on.
    output->clearWithColor({0, 0, 1, 1});
    // The rectangle is x, y, width, height. Details and sharpening depend on surrounding pixels,
    // so the part matches the whole only if it is still worked out from the full input.
    processor->processInRect({30, 20, 50, 40});
    const cv::Mat part = output->image();
    EXPECT_LE(difference(part(cv::Rect(30, 20, 50, 40)), whole(cv::Rect(30, 20, 50, 40))).max, 1);
    EXPECT_EQ(part.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 255, 255));

    // The screen path draws the same rectangle at 1:1 into the bound framebuffer, bottom row first.
    auto screen = rgbaTexture({50, 40});
    MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen([&] {
        processor->processToFramebufferWithSize({50, 40}, {30, 20, 50, 40});
    });
    cv::Mat shown;
    // Reverses the rows, since the first row read back is the bottom one of the drawn picture.
    cv::flip(screen->image(), shown, 0);
    EXPECT_LE(difference(shown, whole(cv::Rect(30, 20, 50, 40))).max, 1);
}

TEST_P(MVAdjustProcessorTest, AMaskingFactoryMixesTheUnchangedColourBackIn) {
    const cv::Mat image = photoLikeImage({64, 48});
    // Fills the fixture's textures by hand, because make() has no way to pass a program factory.
    input = MVMMTexture::makeWithImage(image);
    output = MVMMTexture::makeWithPropertiesOf(*input);
    MVMaskableProgramFactory factory("color");
    MVAdjustProcessor masked(input, output, factory);
    masked.setBrightness(0.8);
    masked.setSaturation(-1);
    // One channel: 0 on the left half and 255 on the right, so both extremes are tested in a
    // single draw.
    cv::Mat mask(48, 64, CV_8U, cv::Scalar(0));
    mask(cv::Rect(32, 0, 32, 48)).setTo(255);
    masked.setAuxiliaryTexture(MVMMTexture::makeWithImage(mask), kMVMaskableProgramMaskUniformName);
    masked.process();
    const cv::Mat result = output->image().clone();

    // The same input and settings without a mask, drawn to its own texture, give the reference for
    // the masked-in half.
    auto plainOutput = MVMMTexture::makeWithPropertiesOf(*input);
    MVAdjustProcessor plain(input, plainOutput);
    plain.setBrightness(0.8);
    plain.setSaturation(-1);
    plain.process();

    const cv::Rect left(0, 0, 32, 48), right(32, 0, 32, 48);
    // Mask 0 keeps the input and 255 gives the full adjustment.
    EXPECT_LE(difference(result(left), image(left)).max, 1);
    EXPECT_LE(difference(result(right), plainOutput->image()(right)).max, 1);
    // Shows that the adjustment is large, so the left half matching the input is the work of the
    // mask and not of an edit too weak to see.
    EXPECT_GT(difference(result(right), image(right)).mean, 10);
}

}  // namespace
