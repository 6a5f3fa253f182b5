/*
 * Checks how the bristle brush lays out its bristles, paints them into a mipmapped dab texture and
 * stamps that dab on a target. The tests take bristlesForCurrentProperties as the reference for
 * the painted texels, so it has to give the same bristles on repeated calls. Changing a property
 * marks the dab for a redraw; startNewStrokeAtPoint carries the redraw out and clears the mark.
 * The fixture makes a new brush from a fixed seed for each test, so property changes do not carry
 * over between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/painting/brushes/MVBristleBrush.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

using painttest::pointAt;
using painttest::reasonOf;

namespace {

class MVBristleBrushTests : public gputest::GPUTest3 {
protected:
    std::shared_ptr<MVBristleBrush> brush;
    void SetUp() override {
        GPUTest3::SetUp();
        brush = MVBrush::make<MVBristleBrush>(MVRandom::randomWithSeed(5));
    }
    // Reads one mipmap level back from the GPU. Relies on the brush's texture being an
    // MVGLTexture, the type through which single levels are read.
    cv::Mat level(int l) { return std::dynamic_pointer_cast<MVGLTexture>(brush->texture())->imageAtLevel(l); }
};

// The matrix must have one 16-bit channel: the stored bits are taken as an integer and then
// converted. The row comes before the column.
float half(const cv::Mat& m, int y, int x) {
    return MVFloatFromHalf(m.at<std::uint16_t>(y, x));
}

}  // namespace

TEST_F(MVBristleBrushTests, DefaultsGiveFiveSmallBristlesOnAHalfFloatMipmappedDab) {
    EXPECT_TRUE(brush->shouldUpdateBrush());
    EXPECT_EQ(brush->shape(), 0u);
    EXPECT_EQ(brush->bristles(), 5u);
    EXPECT_EQ(brush->thickness(), 0.2);
    EXPECT_EQ(brush->spacing(), 0.01);
    EXPECT_EQ(brush->texture()->pixelFormat(), MVGLPixelFormat(MVGLPixelFormatR16Float));
    EXPECT_EQ(brush->texture()->size(), cv::Size2d(256, 256));
    // 256 halves to 1 in eight steps, hence levels 0 to 8 and nine framebuffers, one for each
    // level.
    EXPECT_EQ(brush->texture()->maxMipmapLevel(), 8);
    EXPECT_EQ(brush->brushFbos().size(), 9u);
    EXPECT_EQ(brush->bristleTexture()->pixelFormat(), MVGLPixelFormat(MVGLPixelFormatRGBA16Float));
    EXPECT_EQ(brush->bristleTexture()->maxMipmapLevel(), 6);
    EXPECT_EQ(brush->adjustableProperties(),
              (std::vector<std::string>{"scale", "spacing", "flow", "opacity", "angle", "bristles", "thickness"}));

    const auto bristles = brush->bristlesForCurrentProperties();
    ASSERT_EQ(bristles.size(), 5u);
    for (const auto& bristle : bristles) {
        // 5.12 equals 128 * 0.2 / 5, and the largest radius below, 125.44, is 128 - 5.12 / 2, so
        // the outermost bristle ends at the edge of the dab.
        EXPECT_NEAR(bristle->rect().size.width, 5.12, 1e-12);
        const double r = std::hypot(bristle->center().x - 128, bristle->center().y - 128);
        EXPECT_GE(r, 5.12 - 1e-9);
        EXPECT_LE(r, 125.44 + 1e-9);
    }
}

TEST_F(MVBristleBrushTests, RadiusBoundsPerShapeAndThickness) {
    struct Case {
        unsigned shape, bristles;
        double thickness, min, max;
    };
    // The first three rows share one bristle size: point halves the upper bound of blunt (62.72),
    // fan raises the lower bound to a quarter of it (31.36). The flat point row has so wide a
    // bristle that its lower bound, 128, passes its upper bound, 32.
    const std::vector<Case> cases = {
        {MVBristleBrushShapeRoundBlunt, 5, 0.2, 5.12, 125.44}, {MVBristleBrushShapeRoundPoint, 5, 0.2, 5.12, 62.72},
        {MVBristleBrushShapeRoundFan, 5, 0.2, 31.36, 125.44},  {MVBristleBrushShapeFlatBlunt, 2, 2, 32, 64},
        {MVBristleBrushShapeFlatPoint, 2, 2, 128, 32},         {MVBristleBrushShapeFlatFan, 2, 2, 16, 64},
    };
    for (const auto& c : cases) {
        brush->setShape(c.shape);
        brush->setBristles(c.bristles);
        brush->setThickness(c.thickness);
        const auto bounds = brush->radiusBoundsForCurrentShape();
        EXPECT_NEAR(bounds.first, c.min, 1e-9) << c.shape;
        EXPECT_NEAR(bounds.second, c.max, 1e-9) << c.shape;
        // Reversed point bounds still give radii between the two.
        for (const auto& bristle : brush->bristlesForCurrentProperties()) {
            const double r = std::hypot(bristle->center().x - 128, bristle->center().y - 128);
            // Ordering the bounds first lets the flat point row check for radii from 32 to 128.
            EXPECT_GE(r, std::min(c.min, c.max) - 1e-9) << c.shape;
            EXPECT_LE(r, std::max(c.min, c.max) + 1e-9) << c.shape;
        }
    }
}

TEST_F(MVBristleBrushTests, FlatShapesKeepBristlesNearTheVerticalAxis) {
    for (unsigned shape : {3u, 4u, 5u}) {
        brush->setShape(shape);
        // 30 is the largest count the setter accepts, so it gives the most angles to check for
        // each shape.
        brush->setBristles(30);
        for (const auto& bristle : brush->bristlesForCurrentProperties()) {
            const double dx = bristle->center().x - 128, dy = bristle->center().y - 128;
            // Angle from the vertical axis, on either side of the centre.
            const double fromAxis = std::atan(std::abs(dx) / std::abs(dy));
            // The absolute values fold the four quadrants into one: dx = 10, dy = -20 gives
            // atan(0.5) = 0.46, within the limit of pi / 6 = 0.52.
            EXPECT_LE(fromAxis, std::numbers::pi / 6 + 1e-9) << shape;
        }
    }
    // A shape past the six takes angle 0 without a draw, which places every bristle straight
    // below the centre (larger y).
    MVRandom random(1);
    brush->setShape(17);
    EXPECT_EQ(brush->randomAngleForCurrentShape(random), 0);
    // An equal state to a fresh generator of the same seed shows that no number was drawn.
    EXPECT_EQ(random.currentEngineState(), MVRandom(1).currentEngineState());
    for (const auto& bristle : brush->bristlesForCurrentProperties()) {
        EXPECT_DOUBLE_EQ(bristle->center().x, 128);
        EXPECT_GT(bristle->center().y, 128);
    }
}

TEST_F(MVBristleBrushTests, RedrawPaintsEveryLevelTheSameWayWithoutTheBrushGenerator) {
    const auto stateBefore = brush->random()->currentEngineState();
    brush->startNewStrokeAtPoint(pointAt(0, 0));
    EXPECT_FALSE(brush->shouldUpdateBrush());
    // A redraw may happen at the start of any stroke. If it drew from the brush's generator, the
    // random values of the dabs that follow would depend on whether a redraw was due.
    EXPECT_EQ(brush->random()->currentEngineState(), stateBefore);

    std::vector<cv::Mat> first;
    for (int l = 0; l <= 8; ++l) first.push_back(level(l));
    // The levels down to 16 pixels hold paint; below that the bristles are smaller than a texel.
    for (int l = 0; l <= 4; ++l) EXPECT_GT(cv::countNonZero(first[l]), 0) << "level " << l;

    // Level 0 against the bristles: 1 at every bristle centre (the tip's centre samples are 1),
    // nothing far from every bristle, and never above 1.
    const auto bristles = brush->bristlesForCurrentProperties();
    for (const auto& bristle : bristles) {
        // The texel whose centre is nearest the bristle's centre.
        const int x = int(std::lround(bristle->center().x - 0.5)), y = int(std::lround(bristle->center().y - 0.5));
        // Texel x has its centre at x + 0.5, hence the half subtracted before rounding: a bristle
        // at 100.3 gives 99.8 and so texel 100, whose centre is 0.2 away.
        EXPECT_NEAR(half(first[0], y, x), 1.0, 0.1);
    }
    double maximum = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const float v = half(first[0], y, x);
            maximum = std::max<double>(maximum, v);
            // A bristle 5.12 wide reaches at most 3.62 from its centre, along its diagonal, so a
            // distance of 6 leaves over two texels for filtering.
            bool near = false;
            for (const auto& bristle : bristles)
                near = near || std::hypot(x + 0.5 - bristle->center().x, y + 0.5 - bristle->center().y) < 6;
            if (!near) {
                // An assertion, so that a wrong dab stops at its first texel instead of reporting
                // up to 65536 failures.
                ASSERT_EQ(v, 0.0f) << x << "," << y;
            }
        }
    EXPECT_LE(maximum, 1.0 + 1e-3);

    // Other properties and back, over levels filled with something else: every level is cleared
    // and drawn to the same texels again.
    for (const auto& fbo : brush->brushFbos()) fbo->clearWithColor({0.5f, 0.5f, 0.5f, 0.5f});
    // Both calls change the value, so the redraw mark stays set even though the count ends where
    // it began.
    brush->setBristles(9);
    brush->setBristles(5);
    EXPECT_TRUE(brush->shouldUpdateBrush());
    brush->startNewStrokeAtPoint(pointAt(0, 0));
    for (int l = 0; l <= 8; ++l) EXPECT_TRUE(gputest::sameImages(first[l], level(l))) << "level " << l;
}

TEST_F(MVBristleBrushTests, SettersMarkARedrawOnlyForNewValidValues) {
    brush->startNewStrokeAtPoint(pointAt(0, 0));
    brush->setBristles(5);
    brush->setThickness(0.2);
    brush->setShape(0);
    EXPECT_FALSE(brush->shouldUpdateBrush());

    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { brush->setBristles(31); }),
                    "bristles <= self.maxBristles");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { brush->setBristles(1); }),
                    "bristles >= self.minBristles");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { brush->setThickness(2.5); }),
                    "thickness <= self.maxThickness");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { brush->setThickness(0.05); }),
                    "-[MVBristleBrush _verifyThickness:]");
    // A refused value leaves both the old value and the redraw mark as they were.
    EXPECT_EQ(brush->bristles(), 5u);
    EXPECT_EQ(brush->thickness(), 0.2);
    EXPECT_FALSE(brush->shouldUpdateBrush());

    // As brush models set them: by key.
    ASSERT_TRUE(brush->setValueForKey(pf::Value(12u), "bristles").ok());
    EXPECT_TRUE(brush->shouldUpdateBrush());
    // Validation by key reports a bad value through its status, where the setter throws, and
    // stores nothing: the count stays at 12.
    EXPECT_FALSE(brush->validateValueForKey(pf::Value(40u), "bristles").ok());
    EXPECT_EQ(brush->bristles(), 12u);
}

TEST_F(MVBristleBrushTests, PaintsItsBristlesAlongAStroke) {
    brush->setBaseDiameter(64);
    // Starting the stroke paints the dab texture that drawPoint then stamps.
    brush->startNewStrokeAtPoint(pointAt(48, 48));
    drawertest::Target target({96, 96});
    (void)brush->drawPoint(*pointAt(48, 48), target.fbo);
    const cv::Mat image = target.image();
    // The dab is the bristle cluster scaled to 64 pixels: paint near each bristle, none at the
    // corners.
    for (const auto& bristle : brush->bristlesForCurrentProperties()) {
        // The 64-pixel dab covers 16 to 80 on the target and shrinks the 256-texel texture by 4,
        // so a bristle at 200 lands at 16 + 50 = 66.
        const int x = int(16 + bristle->center().x / 4), y = int(16 + bristle->center().y / 4);
        EXPECT_GT(image.at<cv::Vec4b>(y, x)[3], 100) << x << "," << y;
    }
    // This pixel is inside the dab's square but about 43 from its centre, while the bristles end
    // at 32.
    EXPECT_EQ(image.at<cv::Vec4b>(17, 17)[3], 0);
}
