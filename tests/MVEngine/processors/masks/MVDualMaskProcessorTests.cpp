/*
 * Tests the dual mask processor from its parameters down to its pixels. The first tests set
 * properties and read the derived uniforms back by name, covering defaults, remapped ranges, NaN
 * centres and refused values. The later ones call process() and sample the one-channel output at
 * points inside and outside each shape. The last runs two processors side by side, one with
 * programs specialised by mask type and one without, and requires identical pixels.
 */
#include "MVEngine/processors/masks/MVDualMaskProcessor.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

class MVDualMaskProcessorTest : public GPUTest {
protected:
    std::shared_ptr<MVTexture> maskTexture(cv::Size size) { return MVTexture::byteRedTextureWithSize(size); }
};
INSTANTIATE_GPU_TEST(MVDualMaskProcessorTest);

MVVector2 vector2(const pf::Value& value) {
    return MVVector2Value(value);
}

TEST_P(MVDualMaskProcessorTest, StartsAtItsDefaultsWithTheirUniformsWritten) {
    MVDualMaskProcessor mask(maskTexture({200, 100}));
    EXPECT_EQ(mask.inputModel(), mask.defaultInputModel());
    EXPECT_EQ(mask.maskType(), MVDualMaskTypeRadial);
    EXPECT_EQ(mask.spread(), 0);
    EXPECT_FALSE(mask.invert());
    EXPECT_FALSE(mask.classIsPassthroughForDefaultInputModel());
    EXPECT_EQ(mask.objectForKeyedSubscript("maskType").doubleValue(), 0);
    EXPECT_EQ(vector2(mask.objectForKeyedSubscript("center")), (MVVector2{0, 0}));
    EXPECT_FLOAT_EQ(mask.objectForKeyedSubscript("shift").floatValue(), -0.5f);
    EXPECT_EQ(mask.objectForKeyedSubscript("spread").floatValue(), 0);
    EXPECT_EQ(vector2(mask.objectForKeyedSubscript("normal")), (MVVector2{1, 0}));
    EXPECT_EQ(mask.objectForKeyedSubscript("invert").intValue(), 0);
    // The pass never reads its output.
    EXPECT_NE(mask.inputTexture(), mask.outputTexture());

    // The expected correction is each side divided by the shorter one, so 200 by 100 gives (2, 1)
    // and a square gives (1, 1).
    const struct {
        cv::Size size;
        MVVector2 correction;
    } corrections[] = {{{200, 100}, {2, 1}}, {{100, 200}, {1, 2}}, {{64, 64}, {1, 1}}};
    for (const auto& c : corrections) {
        MVDualMaskProcessor sized(maskTexture(c.size));
        EXPECT_EQ(vector2(sized.objectForKeyedSubscript("aspectRatioCorrection")), c.correction);
    }
}

TEST_P(MVDualMaskProcessorTest, DerivesItsUniformsFromTheParameters) {
    MVDualMaskProcessor mask(maskTexture({400, 200}));
    auto shift = [&] { return mask.objectForKeyedSubscript("shift").doubleValue(); };
    // For the radial and mirror types the expected shifts fit the diameter divided by 200, the
    // output height here, less 0.5: 100 / 200 - 0.5 = 0. The linear type stays at -0.5 with the
    // same diameter.
    mask.setDiameter(100);
    EXPECT_NEAR(shift(), 0, 1e-7);
    mask.setMaskType(MVDualMaskTypeLinear);
    EXPECT_NEAR(shift(), -0.5, 1e-7);
    mask.setMaskType(MVDualMaskTypeMirror);
    EXPECT_NEAR(shift(), 0, 1e-7);
    // The diameter changes while the constant type holds the shift at 0. It must still be
    // remembered, because returning to radial yields 300 / 200 - 0.5 = 1.
    mask.setMaskType(MVDualMaskTypeConstant);
    mask.setDiameter(300);
    EXPECT_EQ(mask.diameter(), 300);
    EXPECT_NEAR(shift(), 0, 1e-7);
    mask.setMaskType(MVDualMaskTypeRadial);
    EXPECT_NEAR(shift(), 1.0, 1e-7);

    // The uniform is not the property itself: positive spreads are scaled by 1.5, while -1 lands
    // on -0.49, so the two directions have different scales.
    for (auto [spread, remapped] : {std::pair{1.0, 1.5}, {-1.0, -0.49}, {0.5, 0.75}, {0.0, 0.0}}) {
        mask.setSpread(spread);
        EXPECT_NEAR(mask.objectForKeyedSubscript("spread").doubleValue(), remapped, 1e-7);
    }
    // A quarter turn gives a normal of (0, -1), which points up because rows count downwards. The
    // cosine of the rounded angle is not exactly 0, hence the tolerance on x.
    mask.setAngle(std::numbers::pi / 2);
    MVVector2 normal = vector2(mask.objectForKeyedSubscript("normal"));
    EXPECT_NEAR(normal.x, 0, 1e-7);
    EXPECT_FLOAT_EQ(normal.y, -1);

    // The property is in output pixels and the uniform is a fraction of each side: 100 / 400 and
    // 50 / 200 are both 0.25.
    mask.setCenter({100, 50});
    EXPECT_EQ(vector2(mask.objectForKeyedSubscript("center")), (MVVector2{0.25f, 0.25f}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With both coordinates NaN the property takes the value, but the uniform keeps the last
    // usable centre.
    mask.setCenter({nan, nan});
    EXPECT_TRUE(std::isnan(mask.center().x) && std::isnan(mask.center().y));
    EXPECT_EQ(vector2(mask.objectForKeyedSubscript("center")), (MVVector2{0.25f, 0.25f}));
    // One NaN coordinate is not enough to hold the uniform back: x arrives as NaN and y as 100 /
    // 200 = 0.5.
    mask.setCenter({nan, 100});
    MVVector2 passed = vector2(mask.objectForKeyedSubscript("center"));
    EXPECT_TRUE(std::isnan(passed.x));
    EXPECT_EQ(passed.y, 0.5f);

    mask.setInvert(true);
    EXPECT_EQ(mask.objectForKeyedSubscript("invert").intValue(), 1);
}

TEST_P(MVDualMaskProcessorTest, RefusesASpreadOutOfRangeAndKeepsTheOldOne) {
    MVDualMaskProcessor mask(maskTexture({64, 64}));
    // A value other than the default makes it visible that a refused call changes neither the
    // property nor its uniform, still 0.5 * 1.5 = 0.75.
    mask.setSpread(0.5);
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { mask.setSpread(1.0001); }), "spread <= self.maxSpread");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { mask.setSpread(-1.5); }), "spread >= self.minSpread");
    EXPECT_EQ(mask.spread(), 0.5);
    EXPECT_NEAR(mask.objectForKeyedSubscript("spread").doubleValue(), 0.75, 1e-7);
}

TEST_P(MVDualMaskProcessorTest, DefaultValuesCentreARadialMask) {
    MVDualMaskProcessor mask(maskTexture({300, 200}));
    // Moves the angle off 0 first, so the check below shows that the defaults reset it.
    mask.setAngle(1);
    mask.setDefaultValues();
    EXPECT_EQ(mask.center(), (MVVector2{150, 100}));
    // Half of the shorter side, 200 / 2.
    EXPECT_EQ(mask.diameter(), 100);
    EXPECT_EQ(mask.angle(), 0);
    EXPECT_EQ(mask.spread(), 0);
    EXPECT_EQ(mask.maskType(), MVDualMaskTypeRadial);
}

// The rendered shapes: where the mask is full, where it is empty, and that it is measured alike
// along both axes of an oblong output.
TEST_P(MVDualMaskProcessorTest, RendersEachShape) {
    auto output = maskTexture({200, 100});
    MVDualMaskProcessor mask(output);
    mask.setDefaultValues();  // radial, centre (100, 50), diameter 50
    // The lowest spread gives the hardest edge, so samples well away from the border read exactly
    // 0 or 255.
    mask.setSpread(-1);
    mask.process();
    cv::Mat m = output->image();
    // Mat::at takes the row first. With a radius of 25, columns 100 and 115 lie inside the disc
    // and column 140, 40 pixels from the centre, lies outside.
    EXPECT_EQ(m.at<uchar>(50, 100), 255);
    EXPECT_EQ(m.at<uchar>(50, 115), 255);
    EXPECT_EQ(m.at<uchar>(50, 140), 0);
    EXPECT_EQ(m.at<uchar>(0, 0), 0);
    // Circular in pixels: the same weight 25 pixels right of and below the centre.
    EXPECT_NEAR(m.at<uchar>(50, 125), m.at<uchar>(75, 100), 2);
    const int discArea = cv::countNonZero(m > 127);
    // A disc of radius 25 covers about 1963 pixels; the tolerance of 60 allows for the pixels that
    // its border cuts.
    EXPECT_NEAR(discArea, std::numbers::pi * 25 * 25, 60);

    // A wider spread softens the edge: more pixels between empty and full.
    auto partial = [&] { return cv::countNonZero((output->image() > 5) & (output->image() < 250)); };
    const int hardEdge = partial();
    mask.setSpread(1);
    mask.process();
    EXPECT_GT(partial(), 4 * hardEdge);

    mask.setSpread(-1);
    mask.setMaskType(MVDualMaskTypeLinear);
    mask.process();
    m = output->image();
    // At angle 0 the normal points right, so the linear mask is full on that side of the centre.
    EXPECT_EQ(m.at<uchar>(50, 190), 255);
    EXPECT_EQ(m.at<uchar>(50, 10), 0);
    mask.setAngle(std::numbers::pi / 2);  // the normal points up
    mask.process();
    m = output->image();
    EXPECT_EQ(m.at<uchar>(5, 100), 255);
    EXPECT_EQ(m.at<uchar>(95, 100), 0);

    mask.setMaskType(MVDualMaskTypeMirror);
    mask.process();
    // This picture is kept as the plain one that the inverted one is added to below.
    m = output->image();
    EXPECT_EQ(m.at<uchar>(50, 10), 255);  // a horizontal band 50 pixels wide
    EXPECT_EQ(m.at<uchar>(70, 10), 255);
    EXPECT_EQ(m.at<uchar>(90, 10), 0);
    EXPECT_EQ(m.at<uchar>(10, 190), 0);

    mask.setInvert(true);
    mask.process();
    cv::Mat inverted = output->image();
    cv::Mat sum;
    // The sum needs a wider type: in bytes it would saturate at 255 and hide any excess. Each
    // picture is rounded separately, so a total one off 255 is accepted.
    cv::add(m, inverted, sum, cv::noArray(), CV_32S);
    double low, high;
    cv::minMaxLoc(sum, &low, &high);
    EXPECT_GE(low, 254);
    EXPECT_LE(high, 256);

    mask.setMaskType(MVDualMaskTypeConstant);
    mask.setInvert(false);
    mask.process();
    EXPECT_EQ(cv::countNonZero(output->image() != 255), 0);
}

// Each shape is drawn by a program compiled for its type alone; every pixel is what the full
// program, which picks the shape by the uniform, draws, whatever the type, the inversion and the
// order in which the types follow one another on one processor (a drag that changes the type).
TEST_P(MVDualMaskProcessorTest, EachTypeVariantDrawsWhatTheFullProgramDraws) {
    const cv::Size size(160, 90);
    auto specialised = maskTexture(size);
    auto full = maskTexture(size);
    MVDualMaskProcessor variant(specialised);
    MVDualMaskProcessor reference(full);
    reference.setSpecializesProgram(false);
    struct Case {
        std::uint64_t type;
        bool invert;
        const char* define;
    };
    // The order matters: types return after others have been drawn, and constant follows itself
    // with only the inversion changed, so a program left over from an earlier type would show up.
    const Case cases[] = {{MVDualMaskTypeRadial, false, "MV_RADIAL_MASK"},
                          {MVDualMaskTypeLinear, false, "MV_LINEAR_MASK"},
                          {MVDualMaskTypeMirror, true, "MV_MIRROR_MASK"},
                          {MVDualMaskTypeConstant, false, "MV_CONSTANT_MASK"},
                          {MVDualMaskTypeConstant, true, "MV_CONSTANT_MASK"},
                          {MVDualMaskTypeMirror, false, "MV_MIRROR_MASK"},
                          {MVDualMaskTypeRadial, true, "MV_RADIAL_MASK"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.invert ? ", inverted" : ""));
        for (MVDualMaskProcessor* mask : {&variant, &reference}) {
            mask->setMaskType(c.type);
            mask->setCenter({70, 40});
            mask->setDiameter(50);
            mask->setSpread(0.3);
            mask->setAngle(0.6);
            mask->setInvert(c.invert);
            mask->process();
        }
        // Only the type selects the program; inversion adds no define, so it must still work
        // through its uniform.
        EXPECT_EQ(variant.programDefines(), std::vector<std::string>{c.define});
        const cv::Mat drawn = specialised->image(), expected = full->image();
        EXPECT_EQ(cv::countNonZero(drawn != expected), 0);
        // The shape is not uniform, so the comparison sees it.
        if (c.type != MVDualMaskTypeConstant) {
            double low, high;
            cv::minMaxLoc(expected, &low, &high);
            EXPECT_LT(low, 10);
            EXPECT_GT(high, 245);
        }
    }
}

}  // namespace
