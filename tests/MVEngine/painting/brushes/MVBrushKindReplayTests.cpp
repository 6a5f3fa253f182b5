/*
 * Checks two promises across the brush kinds: a stroke can be repainted to the same pixels from a
 * saved random state, and stored settings are applied as a whole or refused as a whole. For the
 * replay, kinds() supplies a factory for each kind, addRandomEffects adds generators with fixed
 * seeds, and the saved state is handed to a second brush built the same way. For the settings, one
 * brush is put in a known good state and then given a series of bad dictionaries, after each of
 * which that state must still hold.
 */
#include <gtest/gtest.h>

#include <functional>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVPainter.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "MVEngine/painting/brushes/MVBristleBrush.h"
#include "MVEngine/painting/brushes/MVBrushConfiguration.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingMultiTextureBrush.h"
#include "MVEngine/painting/brushes/MVSingleTextureBrush.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

using painttest::pointAt;

namespace {

class MVBrushKindReplayTests : public gputest::GPUTest3 {};

// Makes an RGBA tip whose colours vary along x and y, so a turned or mirrored dab looks different.
// The phase tells tips apart: phase 90 starts the first channel at 90 and fills the third with 270
// % 256 = 14. Alpha starts at 128, so no texel is transparent.
std::shared_ptr<MVTexture> gradientTip(int size, int phase) {
    cv::Mat tip(size, size, CV_8UC4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            tip.at<cv::Vec4b>(y, x) = cv::Vec4b(uchar((x * 40 + phase) % 256), uchar((y * 30) % 256),
                                                uchar((phase * 3) % 256), uchar(128 + (x + y) % 128));
    return MVTexture::textureWithImage(tip);
}

// A photo with edges for the edge-avoiding kinds.
std::shared_ptr<MVTexture> stripes() {
    // The image matches the 200 by 120 canvas, rows given first. Bright columns 0 to 19, 40 to 59
    // and so on alternate with dark ones, so the recorded stroke crosses many edges.
    cv::Mat image(120, 200, CV_8UC4, cv::Scalar(20, 40, 60, 255));
    for (int x = 0; x < 200; x += 40) image.colRange(x, x + 20).setTo(cv::Scalar(230, 200, 10, 255));
    return MVTexture::textureWithImage(image);
}

// Every random effect at work on the brush, each with its own generator.
void addRandomEffects(MVBrush& brush) {
    // Bristles need a larger dab to stay wider than a texel.
    brush.setBaseDiameter(dynamic_cast<MVBristleBrush*>(&brush) ? 48 : 18);
    brush.setSpacing(0.4);
    brush.setRandomAnglePerStroke(true);
    // The seeds are fixed here and in kinds(), so two brushes built by the same calls begin with
    // equal generators. The effects' generators are separate from the brush's own, and a saved
    // state has to cover them too.
    auto scatter = std::make_shared<MVBrushScatterEffect>(MVRandom::randomWithSeed(21));
    scatter->setCount(2);
    scatter->setScatter(0.7);
    brush.setScatterEffect(scatter);
    auto shape = std::make_shared<MVBrushShapeDynamicsEffect>(MVRandom::randomWithSeed(22));
    shape->setSizeJitter(0.5);
    shape->setAngleJitter(1);
    brush.setShapeDynamicsEffect(shape);
    // The round edge-avoiding kind paints without these colours, as its own tests check; for it
    // the other effects supply the visible randomness.
    auto colors = std::make_shared<MVBrushColorDynamicsEffect>(MVRandom::randomWithSeed(23));
    colors->setHueJitter(0.4);
    brush.setColorDynamicsEffect(colors);
}

struct Kind {
    std::string name;
    // Builds a new brush on every call. The replay needs two brushes of a kind that share no
    // state, so a cached brush would not do.
    std::function<std::shared_ptr<MVBrush>()> make;
};

std::vector<Kind> kinds() {
    return {
        {"single texture",
         [] {
             auto brush = MVBrush::make<MVSingleTextureBrush>(MVRandom::randomWithSeed(30));
             brush->setTexture(gradientTip(16, 0));
             return std::static_pointer_cast<MVBrush>(brush);
         }},
        {"multi texture",
         [] {
             auto brush = MVBrush::make<MVMultiTextureBrush>(MVRandom::randomWithSeed(31));
             // Tips of one brush share a size; settings that mix 16 and 32 pixels are refused in
             // the test further down.
             brush->setTextures({gradientTip(16, 0), gradientTip(16, 90), gradientTip(16, 170)});
             return std::static_pointer_cast<MVBrush>(brush);
         }},
        {"edge avoiding",
         [] {
             auto brush = MVBrush::make<MVEdgeAvoidingBrush>(MVRandom::randomWithSeed(32));
             brush->setInputTexture(stripes());
             return std::static_pointer_cast<MVBrush>(brush);
         }},
        {"edge avoiding multi texture",
         [] {
             auto brush = MVBrush::make<MVEdgeAvoidingMultiTextureBrush>(MVRandom::randomWithSeed(33));
             brush->setTextures({gradientTip(16, 10), gradientTip(16, 60)});
             brush->setInputTexture(stripes());
             brush->setSigma(0.4);
             return std::static_pointer_cast<MVBrush>(brush);
         }},
        {"bristle",
         [] {
             auto brush = MVBrush::make<MVBristleBrush>(MVRandom::randomWithSeed(34));
             brush->setShape(MVBristleBrushShapeFlatFan);
             brush->setBristles(12);
             brush->setThickness(0.8);
             return std::static_pointer_cast<MVBrush>(brush);
         }},
    };
}

// Six points, all well inside the 200 by 120 canvas. The positions are fixed, so differences
// between two paintings of the stroke come from the brush.
std::shared_ptr<MVPainterStroke> recordedStroke() {
    auto stroke = MVPainterStroke::stroke(std::make_shared<MVCatmullRomInterpolantFactory>(), pointAt(20, 30));
    for (const pf::Point& p : std::vector<pf::Point>{{50, 80}, {90, 40}, {130, 90}, {170, 50}, {185, 95}})
        (void)stroke->addSegmentTo(pointAt(p.x, p.y));
    return stroke;
}

}  // namespace

TEST_F(MVBrushKindReplayTests, EveryKindReplaysARecordedStrokeToTheSamePixels) {
    for (const auto& kind : kinds()) {
        auto canvas = MVMMTexture::make({200, 120}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        auto painter = MVPainter::painterWithMode(1, canvas);
        auto brush = kind.make();
        addRandomEffects(*brush);
        painter->setBrush(brush);
        const auto stroke = recordedStroke();
        // A first stroke moves every generator away from where a new brush starts.
        painter->clearWithColor({0, 0, 0, 0});
        ASSERT_TRUE(painter->paintStroke(stroke).ok()) << kind.name;
        // Taken just before the painting that is kept for comparison. It has to be a snapshot and
        // not a view of the live generators, because two more strokes are painted before it is
        // used.
        const auto state = brush->randomState();
        painter->clearWithColor({0, 0, 0, 0});
        ASSERT_TRUE(painter->paintStroke(stroke).ok()) << kind.name;
        const cv::Mat first = canvas->image();
        // Guards against comparing blank images, which would match trivially. reshape(1) splits
        // the pixels into channels, so the count is of non-zero bytes, out of 96000, and not of
        // pixels.
        EXPECT_GT(cv::countNonZero(first.reshape(1)), 500) << kind.name;

        painter->clearWithColor({0, 0, 0, 0});
        ASSERT_TRUE(painter->paintStroke(stroke).ok()) << kind.name;
        // Without a restored state the same stroke must come out differently; otherwise the match
        // at the end would prove nothing about the state.
        EXPECT_FALSE(gputest::sameImages(first, canvas->image())) << kind.name << ": the generators did not move";

        // A brush rebuilt from scratch and given the saved state paints the same pixels.
        auto rebuilt = kind.make();
        // The effects go on before the state is restored, so that their generators are there to
        // receive it.
        addRandomEffects(*rebuilt);
        ASSERT_TRUE(rebuilt->setRandomState(*state).ok()) << kind.name;
        painter->setBrush(rebuilt);
        painter->clearWithColor({0, 0, 0, 0});
        ASSERT_TRUE(painter->paintStroke(stroke).ok()) << kind.name;
        EXPECT_TRUE(gputest::sameImages(first, canvas->image())) << kind.name;
    }
}

TEST_F(MVBrushKindReplayTests, StoredSettingsApplyWholeOrNotAtAll) {
    std::map<std::string, std::shared_ptr<MVTexture>> library = {
        {"dots", gradientTip(16, 0)},
        {"hatch", gradientTip(16, 80)},
        {"large", gradientTip(32, 0)},
        {"mask", MVTexture::textureWithImage(cv::Mat(16, 16, CV_8UC1, cv::Scalar(255)))}};
    // An unknown name gives a null texture, which applyToBrush reports as code 2.
    const MVBrushConfiguration::TipLoader loader = [&](const std::string& name) -> std::shared_ptr<MVTexture> {
        const auto found = library.find(name);
        return found == library.end() ? nullptr : found->second;
    };
    auto names = [](std::vector<std::string> list) {
        pf::Array array;
        for (auto& n : list) array.push_back(pf::Value(n));
        return pf::Value(array);
    };

    auto brush = MVBrush::make<MVEdgeAvoidingMultiTextureBrush>(MVRandom::randomWithSeed(1));
    pf::Dictionary good;
    good.set(pf::Value("scale"), pf::Value(2.5));
    good.set(pf::Value("sigma"), pf::Value(0.3));
    good.set(pf::Value("textures"), names({"dots", "hatch"}));
    ASSERT_TRUE(MVBrushConfiguration::applyToBrush(*brush, good, loader).ok());
    EXPECT_EQ(brush->scale(), 2.5);
    EXPECT_EQ(brush->sigma(), 0.3);
    // Compares pointers: the brush must hold the very textures the loader returned, in the order
    // of the names.
    EXPECT_EQ(brush->textures(), (std::vector<std::shared_ptr<MVTexture>>{library["dots"], library["hatch"]}));
    // The Gaussian follows the size of the new tips, so it is part of what a refused state must
    // not disturb.
    EXPECT_EQ(brush->gaussianTexture()->size(), cv::Size2d(16, 16));

    struct Case {
        std::string name;
        std::vector<std::pair<std::string, pf::Value>> entries;
        long code;
    };
    // Code 1 stands for a refused key or value, 2 for a tip the loader does not find, 3 for tips
    // the brush cannot take. Several rows pair the bad entry with good ones, such as scale 1.5
    // beside the lost tip: if entries were applied as they are read, the scale would no longer be
    // 2.5.
    const std::vector<Case> cases = {
        {"missing tip", {{"scale", pf::Value(1.5)}, {"textures", names({"dots", "lost"})}}, 2},
        {"scale out of range",
         {{"sigma", pf::Value(0.9)}, {"scale", pf::Value(40.0)}, {"textures", names({"dots"})}},
         1},
        {"sigma out of range", {{"sigma", pf::Value(1.5)}}, 1},
        {"not a number", {{"scale", pf::Value("big")}}, 1},
        {"unknown key", {{"scale", pf::Value(1.5)}, {"wetness", pf::Value(0.5)}}, 1},
        {"tips of two sizes", {{"textures", names({"dots", "large"})}}, 3},
        {"one-channel tip", {{"texture", pf::Value("mask")}}, 3},
        {"no tip", {{"textures", names({})}}, 3},
    };
    // The rows share one brush without resetting it, which works because each refusal has to leave
    // it in the good state.
    for (const auto& c : cases) {
        pf::Dictionary state;
        for (const auto& entry : c.entries) state.set(pf::Value(entry.first), entry.second);
        const auto status = MVBrushConfiguration::applyToBrush(*brush, state, loader);
        ASSERT_FALSE(status.ok()) << c.name;
        EXPECT_EQ(status.error().code(), c.code) << c.name;
        EXPECT_EQ(status.error().domain(), MVBrushConfigurationErrorDomain()) << c.name;
        // Nothing moved: the values and tips of the good state are still in place.
        EXPECT_EQ(brush->scale(), 2.5) << c.name;
        EXPECT_EQ(brush->sigma(), 0.3) << c.name;
        EXPECT_EQ(brush->textures().size(), 2u) << c.name;
        EXPECT_EQ(brush->texture(), library["dots"]) << c.name;
    }

    // Tips for a brush that has none, and several for a brush of one tip, are refused as well.
    auto bristle = MVBrush::make<MVBristleBrush>(MVRandom::randomWithSeed(1));
    pf::Dictionary tipsForBristles;
    tipsForBristles.set(pf::Value("bristles"), pf::Value(9u));
    tipsForBristles.set(pf::Value("texture"), pf::Value("dots"));
    EXPECT_FALSE(MVBrushConfiguration::applyToBrush(*bristle, tipsForBristles, loader).ok());
    // The count of 9 is valid by itself, but the tip beside it makes the whole state fail, so the
    // default of 5 remains.
    EXPECT_EQ(bristle->bristles(), 5u);
    pf::Dictionary bristleState;
    bristleState.set(pf::Value("bristles"), pf::Value(9u));
    bristleState.set(pf::Value("shape"), pf::Value(4u));
    ASSERT_TRUE(MVBrushConfiguration::applyToBrush(*bristle, bristleState, loader).ok());
    EXPECT_EQ(bristle->bristles(), 9u);
    EXPECT_EQ(bristle->shape(), 4u);
    auto single = MVBrush::make<MVSingleTextureBrush>(MVRandom::randomWithSeed(1));
    pf::Dictionary two;
    two.set(pf::Value("textures"), names({"dots", "hatch"}));
    EXPECT_FALSE(MVBrushConfiguration::applyToBrush(*single, two, loader).ok());
    // The brush still has the 1 by 1 texture it was made with, not the first of the two tips.
    EXPECT_EQ(single->texture()->size(), cv::Size2d(1, 1));
}
