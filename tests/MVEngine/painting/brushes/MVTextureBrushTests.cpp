/*
 * These tests draw dabs with the single-tip and multi-tip brushes into small off-screen targets,
 * read the pixels back and compare them with colours worked out by hand. Setters are tested for
 * what they refuse as well as for what they store, so a refused tip must leave the earlier state
 * in place. A multi-tip brush also consumes random numbers while drawing, and its tests compare
 * the generator's state with a reference generator advanced by the same number of calls. Dab
 * positions and pixel reads share one layout, so the two helpers for them have to change together.
 */
#include <gtest/gtest.h>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/brushes/MVMultiTextureBrush.h"
#include "MVEngine/painting/brushes/MVSingleTextureBrush.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

using painttest::pointAt;
using painttest::reasonOf;

namespace {

class MVTextureBrushTests : public gputest::GPUTest3 {};

// A tip of one colour (RGBA), straight unless premultiplied by the caller.
std::shared_ptr<MVTexture> tip(cv::Scalar bgra, int size = 8) {
    // The four numbers fill the pixels in the order given, alpha last, and centreOf reads them
    // back in that order, so an expected pixel repeats the numbers of its tip.
    return MVTexture::textureWithImage(cv::Mat(size, size, CV_8UC4, bgra));
}

// A tip with one 8-bit channel, used where a brush must refuse anything that is not RGBA.
std::shared_ptr<MVTexture> redTip() {
    return MVTexture::textureWithImage(cv::Mat(8, 8, CV_8UC1, cv::Scalar(255)));
}

// Dabs of diameter 10 every 40 pixels along a row: far enough apart to be told apart.
MVRotatedRects rowOfDabs(int count) {
    MVRotatedRects rects;
    // Dab i is centred at x = 20 + 40 * i and reaches 5 pixels to each side. Dab 2, for example,
    // covers x from 95 to 105, which leaves 30 empty pixels before dab 3, and nine dabs end at
    // 345, inside a target 400 wide.
    for (int i = 0; i < count; ++i) rects.push_back(MVRotatedRect::squareWithCenter({20.0 + 40 * i, 20}, 10, 0));
    return rects;
}

// Reads the pixel at the centre of a dab from rowOfDabs. OpenCV takes the row first, so dab 2 is
// row 20, column 100.
cv::Vec4b centreOf(const drawertest::Target& target, int dab) {
    return target.image().at<cv::Vec4b>(20, 20 + 40 * dab);
}

}  // namespace

TEST_F(MVTextureBrushTests, NewBrushesStampTheWhiteInitialTipAsAFullSquare) {
    auto single = MVBrush::make<MVSingleTextureBrush>(MVRandom::randomWithSeed(1));
    auto multi = MVBrush::make<MVMultiTextureBrush>(MVRandom::randomWithSeed(1));
    // Both brushes run through the base class pointer, so the same defaults are required of each.
    for (const std::shared_ptr<MVTextureBrush>& brush :
         {std::shared_ptr<MVTextureBrush>(single), std::shared_ptr<MVTextureBrush>(multi)}) {
        EXPECT_EQ(brush->texture()->size(), cv::Size2d(1, 1));
        EXPECT_EQ(brush->texture()->pixelFormat(), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        EXPECT_EQ(brush->spacing(), 2);
        EXPECT_EQ(brush->adjustableProperties(),
                  (std::vector<std::string>{"scale", "spacing", "flow", "opacity", "angle"}));
        // A diameter of 20 around (32, 32) covers pixels 22 to 41 in both directions, which is the
        // square the checks below expect.
        brush->setBaseDiameter(20);
        drawertest::Target target({64, 64});
        (void)brush->drawPoint(*pointAt(32, 32), target.fbo);
        const cv::Mat image = target.image();
        const cv::Mat inside = drawertest::awayFromEdges(
            [] {
                cv::Mat m(64, 64, CV_8U, cv::Scalar(0));
                m(cv::Rect(22, 22, 20, 20)).setTo(255);
                return m;
            }(),
            1);
        // One pixel taken off each side of the 20 by 20 square leaves 18 by 18, which shows that
        // the helper trims by the margin asked for.
        EXPECT_EQ(drawertest::countOf(inside), 18 * 18);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const cv::Vec4b pixel = image.at<cv::Vec4b>(y, x);
                const bool in = x >= 22 && x < 42 && y >= 22 && y < 42;
                // The comparison is exact up to the border: column 22 must be filled and column 21
                // empty. ASSERT ends the test at the first wrong pixel instead of reporting up to
                // 4096 of them.
                ASSERT_EQ(pixel, in ? cv::Vec4b(255, 255, 255, 255) : cv::Vec4b(0, 0, 0, 0)) << x << "," << y;
            }
    }
    EXPECT_EQ(multi->textures().size(), 1u);
    EXPECT_EQ(multi->textures().front(), multi->texture());
}

TEST_F(MVTextureBrushTests, TipsMustBeRGBAOfOneSizeAndRefusalsKeepThePreviousTips) {
    auto single = MVBrush::make<MVSingleTextureBrush>(MVRandom::randomWithSeed(1));
    const auto before = single->texture();
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { single->setTexture(redTip()); }), "RGBA");
    // This compares pointers, so the brush must still hold the very same texture object after the
    // refusal.
    EXPECT_EQ(single->texture(), before);
    auto rgba = tip({255, 0, 0, 255});
    single->setSingleTexture(rgba);
    EXPECT_EQ(single->texture(), rgba);

    auto multi = MVBrush::make<MVMultiTextureBrush>(MVRandom::randomWithSeed(1));
    const auto a = tip({255, 0, 0, 255}), b = tip({0, 0, 255, 255});
    multi->setTextures({a, b});
    struct Case {
        std::string name;
        std::vector<std::shared_ptr<MVTexture>> tips;
        std::string reason;
    };
    // In the last two cases the first tip is acceptable and the second is not, so a check of the
    // first tip alone would let them through.
    const std::vector<Case> cases = {
        {"empty", {}, "textures.size()"},
        {"one channel", {tip({0, 0, 0, 255}), redTip()}, "RGBA"},
        {"two sizes", {tip({0, 0, 0, 255}, 8), tip({0, 0, 0, 255}, 16)}, "all textures should have the same size"},
    };
    for (const auto& c : cases) {
        EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { multi->setTextures(c.tips); }), c.reason) << c.name;
        // The list and the single current tip are both checked after every refusal, since a setter
        // that stored one of them before validating would leave the two out of step.
        EXPECT_EQ(multi->textures(), (std::vector<std::shared_ptr<MVTexture>>{a, b})) << c.name;
        EXPECT_EQ(multi->texture(), a) << c.name;
    }

    // The base of both cannot take a single tip by itself.
    struct Bare : MVTextureBrush {};
    // Bare overrides nothing, so the call ends in the base implementation. The message is checked
    // too, because making the brush happens inside the same lambda and could throw for another
    // reason.
    EXPECT_CONTAINS(reasonOf<MVInternalInconsistencyException>([] {
                        auto bare = MVBrush::make<Bare>(MVRandom::randomWithSeed(1));
                        bare->setSingleTexture(nullptr);
                    }),
                    "is an abstract method");
}

TEST_F(MVTextureBrushTests, MultiTextureBrushPicksATipPerDabFromItsOwnGenerator) {
    auto brush = MVBrush::make<MVMultiTextureBrush>(MVRandom::randomWithSeed(7));
    const auto red = tip({0, 0, 255, 255}), green = tip({0, 255, 0, 255}), blue = tip({255, 0, 0, 255});
    brush->setTextures({red, green, blue});
    // The state has to be taken before the first draw, because drawing advances the generator and
    // the replay below must start from the same point.
    const auto state = brush->randomState();
    drawertest::Target target({400, 40});
    const auto rects = rowOfDabs(9);
    brush->drawRects(rects, target.fbo, brush->sourceRectsWithCount(rects.size()));

    // The same choices from a generator in the same state, one number per dab.
    MVRandom reference(7);
    const std::vector<cv::Vec4b> colors = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}};
    // Each pass takes one number from 0 to 2 and uses it as an index into the colours, which stand
    // in the same order as the tips. Both generators start from seed 7, so dab i must show the
    // choice made in pass i.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(centreOf(target, i), colors[reference.randomUnsignedIntegerBelow(3)]) << i;
    // Equal states mean the brush took nine numbers for nine dabs and none besides.
    EXPECT_EQ(brush->random()->currentEngineState(), reference.currentEngineState());

    // Restored, the brush takes the same tips again.
    drawertest::Target again({400, 40});
    ASSERT_TRUE(brush->setRandomState(*state).ok());
    brush->drawRects(rects, again.fbo, brush->sourceRectsWithCount(rects.size()));
    EXPECT_TRUE(gputest::sameImages(target.image(), again.image()));

    // One tip: still one number per dab.
    brush->setSingleTexture(red);
    MVRandom single(99);
    ASSERT_TRUE(brush->random()->resetToState(*MVRandom(99).engineState()).ok());
    brush->drawRects(rects, target.fbo, brush->sourceRectsWithCount(rects.size()));
    // A number below 1 can only be 0, yet it is still requested nine times, so that the reference
    // advances just as the brush does when it has a single tip to choose from.
    for (int i = 0; i < 9; ++i) (void)single.randomUnsignedIntegerBelow(1);
    EXPECT_EQ(brush->random()->currentEngineState(), single.currentEngineState());

    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(
                        [&] { brush->drawRects(rects, target.fbo, brush->sourceRectsWithCount(2)); }),
                    "targetRects.size() == sourceRects.size()");
}

TEST_F(MVTextureBrushTests, DabColoursReachTheMultiTextureBrushAndStayForTheFollowingDabs) {
    auto brush = MVBrush::make<MVMultiTextureBrush>(MVRandom::randomWithSeed(3));
    drawertest::Target target({400, 40});
    auto rects = rowOfDabs(3);
    // Only the middle dab carries a colour. The first is drawn before it and stays white like the
    // initial tip, while the third has none of its own and keeps the red, so the order of the
    // rects affects the result.
    rects[1]->setColor(pf::Color::rgba(1, 0, 0, 1));
    brush->drawRects(rects, target.fbo, brush->sourceRectsWithCount(rects.size()));
    EXPECT_EQ(centreOf(target, 0), cv::Vec4b(255, 255, 255, 255));
    EXPECT_EQ(centreOf(target, 1), cv::Vec4b(255, 0, 0, 255));
    EXPECT_EQ(centreOf(target, 2), cv::Vec4b(255, 0, 0, 255));
}

TEST_F(MVTextureBrushTests, TipsLeaveTheShaderPremultipliedAndOneChannelTargetsTakeTheirCoverage) {
    auto brush = MVBrush::make<MVSingleTextureBrush>(MVRandom::randomWithSeed(1));
    const auto rects = rowOfDabs(1);
    // Straight half-transparent orange, and the same premultiplied and marked so.
    brush->setTexture(tip({0, 128, 255, 128}));
    drawertest::Target straight({64, 40});
    brush->drawRects(rects, straight.fbo, brush->sourceRectsWithCount(1));
    EXPECT_FALSE(brush->program()->objectForKeyedSubscript("singleChannelTarget").boolValue());
    brush->setTexture(tip({0, 64, 128, 128}));
    // The flag has to go with the premultiplied tip; multiplied a second time, its 64 would drop
    // to about 32.
    brush->setPremultipliedAlpha(true);
    drawertest::Target premultiplied({64, 40});
    brush->drawRects(rects, premultiplied.fbo, brush->sourceRectsWithCount(1));
    // One step of difference per channel is allowed for rounding in the multiplication.
    EXPECT_LE(drawertest::channelDistance(centreOf(straight, 0), cv::Vec4b(0, 64, 128, 128)), 1);
    EXPECT_LE(drawertest::channelDistance(centreOf(premultiplied, 0), centreOf(straight, 0)), 1);

    // A mask: the tip's coverage lands in the one channel.
    auto mask = MVMMTexture::make({64, 40}, MVGLPixelFormat(MVGLPixelFormatR8Unorm));
    auto maskFbo = MVFbo::fboWithTexture(mask);
    maskFbo->clearWithColor({0, 0, 0, 0});
    brush->drawRects(rects, maskFbo, brush->sourceRectsWithCount(1));
    // The same brush drew to an RGBA target before, so drawing itself must switch this flag to
    // suit the target.
    EXPECT_TRUE(brush->program()->objectForKeyedSubscript("singleChannelTarget").boolValue());
    // The tip's first channel is 0 and its alpha is 128, so a value near 128 shows that alpha was
    // written and not the first colour channel.
    EXPECT_NEAR(mask->image().at<std::uint8_t>(20, 20), 128, 1);
    EXPECT_EQ(mask->image().at<std::uint8_t>(5, 5), 0);
}

TEST_F(MVTextureBrushTests, PremultipliedSwitchRefreshesUniformsOnlyOnAChange) {
    auto brush = MVBrush::make<MVSingleTextureBrush>(MVRandom::randomWithSeed(1));
    // The 0.25 is written straight into the program as a marker. Setting the flag to the value it
    // already has must leave the marker alone, while a real change refreshes the uniforms and puts
    // the brush's own opacity of 1 back.
    brush->program()->setObjectForKeyedSubscript(pf::Value(0.25), "opacity");
    brush->setPremultipliedAlpha(false);
    EXPECT_FLOAT_EQ(brush->program()->objectForKeyedSubscript("opacity").doubleValue(), 0.25);
    brush->setPremultipliedAlpha(true);
    EXPECT_FLOAT_EQ(brush->program()->objectForKeyedSubscript("opacity").doubleValue(), 1);
    EXPECT_TRUE(brush->program()->objectForKeyedSubscript("premultiplied").boolValue());
}
