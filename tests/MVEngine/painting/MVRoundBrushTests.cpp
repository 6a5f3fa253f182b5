/*
 * Checks the round brush from its dab image up to the pixels it leaves on a canvas. The dab images
 * are compared with a falloff computed on the CPU, and painted spots are read back from a render
 * target. Hardness and mode are set at once but take effect on the texture and the shader program
 * only when a stroke starts, so tests that draw call startNewStrokeAtPoint after changing them.
 * Drawing must also leave the context's state as it found it, whatever that was.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

using painttest::pointAt;
using painttest::reasonOf;

namespace {

class MVRoundBrushTests : public gputest::GPUTest3 {
protected:
    std::shared_ptr<MVRoundBrush> brush = nullptr;
    void SetUp() override {
        // The base SetUp must come first, since making the brush also creates its texture and
        // program, which need a GL context. The fixed seed keeps the brush's random source the
        // same between runs.
        GPUTest3::SetUp();
        brush = MVBrush::make<MVRoundBrush>(MVRandom::randomWithSeed(1));
    }
};

float at(const cv::Mat& half, int row, int col) {
    // The image holds raw 16-bit half floats in an unsigned type, so the bits are converted here;
    // reading them as integers would give meaningless values.
    return MVFloatFromHalf(half.at<std::uint16_t>(row, col));
}

// The falloff written out from its definition: a Gaussian of 0.3 radius widened by the softness,
// times a rim that falls over one pixel around the radius.
double falloff(int d, int row, int col, double hardness) {
    // The radius in pixels leaves a one-pixel empty border: for d = 256, c is 127 and the disc is
    // centred on 128, with only rows and columns 1 to 254 able to hold paint.
    const int c = d / 2 - 1;
    if (row < 1 || col < 1 || row > 2 * c || col > 2 * c) return 0;
    const double x = (col + 0.5 - (c + 1)) / c, y = (row + 0.5 - (c + 1)) / c;
    const double radiusInPixels = std::sqrt(x * x + y * y) * c;
    // At hardness 1 the exponent is zero, so the Gaussian is 1 throughout and only the rim shapes
    // the dab.
    const double gaussian = std::exp(-(x * x + y * y) * (1 - hardness) / (2 * 0.3 * 0.3));
    // For c = 127 the rim is 1 up to a radius of 126.5, 0.5 at 127 and 0 from 127.5 on.
    const double rim = std::clamp(c + 0.5 - radiusInPixels, 0.0, 1.0);
    return gaussian * rim;
}

}  // namespace

TEST_F(MVRoundBrushTests, NewBrushHasAHardMipmappedDabAndPaintMode) {
    EXPECT_EQ(brush->hardness(), 1);
    EXPECT_EQ(brush->mode(), MVRoundBrushModePaint);
    EXPECT_FALSE(brush->shouldUpdateBrush());
    ASSERT_TRUE(brush->texture());
    EXPECT_EQ(brush->texture()->size(), cv::Size2d(256, 256));
    // Levels 0 to 3 halve the size from 256 through 128 and 64 to 32, which is why the falloff
    // test takes diameters 256 and 32, the two ends of the chain.
    EXPECT_EQ(brush->texture()->maxMipmapLevel(), 3);
    EXPECT_EQ(brush->texture()->pixelFormat(), MVGLPixelFormat(MVGLPixelFormatR16Float));
    EXPECT_EQ(brush->adjustableProperties(),
              (std::vector<std::string>{"scale", "spacing", "opacity", "flow", "hardness"}));
    EXPECT_EQ(brush->program()->objectForKeyedSubscript("mode").doubleValue(), 0);

    // Made by name, as brush models make their kind, it is just as ready to paint.
    auto named = std::dynamic_pointer_cast<MVRoundBrush>(MVRoundBrush::staticClass().make());
    ASSERT_TRUE(named);
    EXPECT_TRUE(named->texture() && named->program() && named->drawer());
    EXPECT_EQ(named->texture()->size(), cv::Size2d(256, 256));
}

TEST_F(MVRoundBrushTests, DabImagesMatchTheFalloffAtEveryHardness) {
    for (double hardness : {0.0, 0.3, 1.0}) {
        brush->setHardness(hardness);
        for (std::uint32_t d : {256u, 32u}) {
            cv::Mat image = brush->createBrushMatForDiameter(d);
            ASSERT_EQ(image.type(), CV_16UC1);
            ASSERT_EQ(image.rows, int(d));
            for (int row = 0; row < int(d); ++row)
                for (int col = 0; col < int(d); ++col) {
                    const double expected = falloff(int(d), row, col, hardness);
                    const float stored = at(image, row, col);
                    // Truncated to half precision: never above, within one step below.
                    ASSERT_LE(stored, float(expected) * (1 + 1e-6f)) << row << "," << col << " h " << hardness;
                    // A half float keeps 11 significant bits, so truncation loses less than 1/1024
                    // of the value. The extra 6e-8 is about the smallest positive half, for values
                    // too tiny to keep full precision.
                    ASSERT_GE(stored, expected * (1 - 1.0 / 1024) - 6e-8) << row << "," << col << " h " << hardness;
                }
            // The outermost rows and columns are empty; the four centre pixels agree.
            EXPECT_EQ(cv::countNonZero(image.row(0)) + cv::countNonZero(image.col(0)) +
                          cv::countNonZero(image.row(d - 1)) + cv::countNonZero(image.col(d - 1)),
                      0);
            const int m = int(d) / 2;
            // With an even diameter the centre falls between pixels: for 256, pixels 127 and 128
            // both lie half a pixel from it, so opposite ones must match.
            EXPECT_EQ(at(image, m - 1, m - 1), at(image, m, m));
            EXPECT_EQ(at(image, m - 1, m), at(image, m, m - 1));
        }
    }
}

TEST_F(MVRoundBrushTests, HardDabIsAFlatDiscWithALinearRim) {
    cv::Mat image = brush->createBrushMatForDiameter(256);
    for (int row = 0; row < 256; ++row)
        for (int col = 0; col < 256; ++col) {
            // Pixel centres sit at half positions, hence the 0.5. Radii between 126.5 and 127.5
            // form the rim and are not checked here.
            const double r = std::hypot(row + 0.5 - 128, col + 0.5 - 128);
            if (r <= 126.5) {
                ASSERT_EQ(at(image, row, col), 1.0f) << row << "," << col;
            }
            if (r >= 127.5) {
                ASSERT_EQ(at(image, row, col), 0.0f) << row << "," << col;
            }
        }
    brush->setHardness(0);
    cv::Mat soft = brush->createBrushMatForDiameter(256);
    const float centre = at(soft, 127, 127);
    // The pixel centre is 0.5 off in both axes, and 0.18 is 2 * 0.3 * 0.3. The result is about
    // 0.9998, so even the softest dab is almost full at its middle.
    const double expected = std::exp(-(2 * std::pow(0.5 / 127, 2)) * 1 / 0.18);
    EXPECT_NEAR(centre, expected, 1e-3);
    // Half of such a diameter, less one, leaves a radius of zero or below, so no pixel is painted,
    // yet an image of the requested size must still come back.
    for (std::uint32_t tiny : {1u, 2u, 3u}) {
        cv::Mat image = brush->createBrushMatForDiameter(tiny);
        EXPECT_EQ(image.rows, int(tiny));
        EXPECT_EQ(cv::countNonZero(image), 0);
    }
}

TEST_F(MVRoundBrushTests, HardnessRebuildsTheDabOnlyAtTheNextStrokeStart) {
    auto original = brush->texture();
    // Setting the value it already has must not mark the dab for rebuilding.
    brush->setHardness(1);
    EXPECT_FALSE(brush->shouldUpdateBrush());
    brush->setHardness(0.5);
    EXPECT_TRUE(brush->shouldUpdateBrush());
    EXPECT_EQ(brush->texture(), original);
    brush->setMode(MVRoundBrushModeEraseDirect);
    // The program still holds the paint mode's 0 although the brush has been switched to erasing;
    // the stroke start below moves it to 1. A change in mid-stroke thus cannot alter the rest of
    // that stroke.
    EXPECT_EQ(brush->program()->objectForKeyedSubscript("mode").doubleValue(), 0);
    brush->startNewStrokeAtPoint(pointAt(0, 0));
    EXPECT_FALSE(brush->shouldUpdateBrush());
    EXPECT_NE(brush->texture(), original);
    EXPECT_EQ(brush->program()->objectForKeyedSubscript("mode").doubleValue(), 1);
    auto rebuilt = brush->texture();
    brush->setMode(MVRoundBrushModeBlend);
    brush->startNewStrokeAtPoint(pointAt(0, 0));
    EXPECT_EQ(brush->texture(), rebuilt);  // the mode never rebuilds the dab

    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { brush->setHardness(1.5); }),
                    "hardness <= self.maxHardness");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { brush->setHardness(-0.5); }),
                    "-[MVRoundBrush _verifyHardness:]");
    // The refused values leave no trace: the hardness stays at the last good one and no rebuild is
    // pending.
    EXPECT_EQ(brush->hardness(), 0.5);
    EXPECT_FALSE(brush->shouldUpdateBrush());
}

// Each mode blends its dab in a state of its own: over an opaque canvas the disc is painted,
// erased or blended, and the corners of the dab's square, outside the disc, keep the canvas,
// whatever blending the owner left on the context.
TEST_F(MVRoundBrushTests, PaintsARoundSpotInEachModeWhateverTheContextHolds) {
    brush->setBaseDiameter(40);
    brush->setIntensity({1, 0.5f, 0, 1});
    const cv::Vec4b canvas(51, 102, 153, 255);
    struct Case {
        unsigned mode;
        double opacity;
        cv::Vec4b centre;
    };
    // Over the canvas (51, 102, 153, 255), painting at opacity 0.5 averages the two colours: (255
    // + 51) / 2 = 153, (127.5 + 102) / 2 = 115 rounded, 153 / 2 = 77 rounded. Erasing at 0.5
    // halves all four channels, alpha included, giving 26, 51, 77 and 128.
    const Case cases[] = {
        {MVRoundBrushModePaint, 1, {255, 128, 0, 255}},   {MVRoundBrushModePaint, 0.5, {153, 115, 77, 255}},
        {MVRoundBrushModeEraseDirect, 1, {0, 0, 0, 0}},   {MVRoundBrushModeEraseDirect, 0.5, {26, 51, 77, 128}},
        {MVRoundBrushModeEraseIndirect, 1, {0, 0, 0, 0}}, {MVRoundBrushModeEraseIndirect, 0.5, {26, 51, 77, 128}},
        {MVRoundBrushModeBlend, 1, {255, 128, 0, 255}},   {MVRoundBrushModeBlend, 0.5, {153, 115, 77, 255}},
    };
    for (const auto& ambient : drawertest::hostileAmbientStates()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << ambient.name << ", mode " << c.mode << ", opacity " << c.opacity);
            // A fresh target for each case keeps one case's paint or erasure out of the next.
            drawertest::Target target({100, 100}, {0.2f, 0.4f, 0.6f, 1});
            brush->setMode(c.mode);
            brush->setOpacity(c.opacity);
            brush->startNewStrokeAtPoint(pointAt(50, 50));
            context->executeAndPreserveState([&](MVGLContext& current) {
                ambient.set(current);
                // Taken after the ambient state is set, so the comparison covers the draw alone;
                // the enclosing call then puts back the state that the ambient setter changed.
                const MVGLContextValues before = current.valuesForCurrentState();
                brush->drawPoint(*pointAt(50, 50), target.fbo);
                EXPECT_TRUE(drawertest::sameState(current.valuesForCurrentState(), before));
            });
            cv::Mat image = target.image();
            EXPECT_LE(drawertest::channelDistance(image.at<cv::Vec4b>(50, 50), c.centre), 2);
            // Inside the dab's square, outside its disc, and well outside the square.
            EXPECT_LE(drawertest::channelDistance(image.at<cv::Vec4b>(32, 32), canvas), 1);
            EXPECT_LE(drawertest::channelDistance(image.at<cv::Vec4b>(5, 5), canvas), 1);
        }
    }
}

// Large dabs (at least twice the dab texture) skip the sampler's level-of-detail work: the pixels
// are those the trilinear texture gives, for every mode, at any angle and sub-pixel position.
TEST_F(MVRoundBrushTests, LargeDabsPaintTheSamePixelsAsTrilinearSampling) {
    brush->setHardness(0.5);
    brush->setIntensity({0.8f, 0.2f, 0.1f, 0.9f});
    brush->setOpacity(0.7);
    brush->startNewStrokeAtPoint(pointAt(300, 300));
    MVRotatedRects dabs;
    // Sizes run from 512, exactly twice the 256 texture and so the smallest that counts as large,
    // up to 902. The fractional centres and growing angles keep texels from lining up with pixels.
    for (int i = 0; i < 5; ++i)
        dabs.push_back(MVRotatedRect::squareWithCenter({280.3 + 17.7 * i, 300.6 - 9.1 * i}, 512 + 97.5 * i, 0.37 * i));
    // Pairs each dab with a source rect covering the whole dab texture, so both lists have the
    // same length.
    const MVRotatedRects sources(dabs.size(), MVRotatedRect::rect(pf::Rect::make(0, 0, 256, 256)));
    for (unsigned mode :
         {MVRoundBrushModePaint, MVRoundBrushModeEraseDirect, MVRoundBrushModeEraseIndirect, MVRoundBrushModeBlend}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        brush->setMode(mode);
        brush->startNewStrokeAtPoint(pointAt(300, 300));
        drawertest::Target painted({600, 600}, {0.2f, 0.4f, 0.6f, 1});
        drawertest::Target trilinear({600, 600}, {0.2f, 0.4f, 0.6f, 1});
        brush->drawRects(dabs, painted.fbo, sources);
        // Whatever filter the draw used, the texture must be trilinear again afterwards; the
        // reference drawing below relies on that.
        EXPECT_EQ(brush->texture()->minFilterInterpolation(), MVTextureInterpolationLinearMipmapLinear);
        // The reference goes around the brush to its drawer, with the texture as it stands.
        brush->drawer()->drawRotatedRects(dabs, trilinear.fbo, sources);
        const cv::Mat image = painted.image();
        // Makes sure something was painted, since two untouched targets would also be equal in the
        // comparison that follows.
        EXPECT_GT(cv::norm(image, cv::Mat(image.size(), CV_8UC4, cv::Scalar(51, 102, 153, 255)), cv::NORM_INF), 0);
        // The norm is the largest difference in any channel of any pixel, so zero demands
        // identical images.
        EXPECT_EQ(cv::norm(image, trilinear.image(), cv::NORM_INF), 0);
    }
}
