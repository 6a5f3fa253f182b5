#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrushColorDynamicsEffect.h"
#include "MVEngine/painting/MVBrushRandomState.h"
#include "MVEngine/painting/MVBrushScatterEffect.h"
#include "MVEngine/painting/MVPainter.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVRandom.h"
#include "app/features/brushes/brushes/QVEffectsBrush.h"
#include "app/features/brushes/overlay/QVBrushOverlayDataCreatorImpl.h"
#include "app/features/brushes/overlay/QVBrushOverlayDrawerImpl.h"
#include "app/features/brushes/overlay/QVBrushOverlayLayoutModel.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"
#include "tests/app/features/brushes/brushes/BrushTestSupport.h"

namespace overlaydrawertest {

std::size_t countContaining(CapturingLogTarget& log, const std::string& text) {
    std::size_t n = 0;
    for (const auto& line : log.lines()) n += line.find(text) != std::string::npos;
    return n;
}

constexpr int kStripWidth = 160;
constexpr int kStripHeight = 64;

// An opaque band with a hard vertical edge in the middle, so an edge-avoiding brush has something
// to follow, and a gradient so that a flipped copy would show.
cv::Mat backgroundImage() {
    cv::Mat image(kStripHeight, kStripWidth, CV_8UC4);
    for (int y = 0; y < kStripHeight; ++y)
        for (int x = 0; x < kStripWidth; ++x)
            image.at<cv::Vec4b>(y, x) = x < kStripWidth / 2 ? cv::Vec4b(40, std::uint8_t(y * 3), 90, 255)
                                                       : cv::Vec4b(220, std::uint8_t(255 - y * 3), 30, 255);
    return image;
}

// Two sample strokes across the band, as the data creator places them.
pf::Value sampleStrokes() {
    QVBrushOverlayLayoutModel layout;
    auto box = std::make_shared<QVBrushOverlayStrokeBoxModel>();
    box->setBoxDimensions(MVVector2{0.8f, 0.6f});
    layout.setBoxModel(box);
    layout.setKeyFrames(
        std::vector<std::vector<MVVector2>>{{{0, 0.2f}, {0.3f, 0.8f}, {0.6f, 0.2f}, {1, 0.8f}}, {{0, 1}, {1, 0}}});
    return QVBrushOverlayDataCreatorImpl().strokesFromModel(
        layout, QVBrushOverlayConversionData{1, pf::Rect{{0, 8}, {double(kStripWidth), kStripHeight - 8.0}}});
}

std::shared_ptr<MVRoundBrush> scatteringRoundBrush() {
    auto brush = MVBrush::make<MVRoundBrush>(MVRandom::randomWithSeed(5));
    brush->setBaseDiameter(10);
    brush->setSpacing(0.5);
    brush->setIntensity(MVVector4{1, 1, 1, 1});
    auto scatter = std::make_shared<MVBrushScatterEffect>(MVRandom::randomWithSeed(6));
    scatter->setScatter(2);
    brush->setScatterEffect(scatter);
    return brush;
}

// What the user's brush holds of the settings the panel bends, as far as the brush has them.
struct BrushSettings {
    std::optional<QVBrushBlendMode> blendMode;
    std::optional<MVVector3> tintColor;
    std::optional<bool> tinted;
    std::shared_ptr<MVTexture> inputTexture;
    std::shared_ptr<MVTexture> baseColorTexture;
    std::optional<double> hueJitter;

    static BrushSettings of(MVBrush& brush) {
        BrushSettings s;
        if (auto* b = dynamic_cast<QVBrushWithBlendMode*>(&brush)) s.blendMode = b->blendMode();
        if (auto* t = dynamic_cast<QVBrushWithTintColor*>(&brush)) {
            s.tintColor = t->tintColor();
            s.tinted = t->tinted();
        }
        if (auto* e = dynamic_cast<MVEdgeAvoidingBrush*>(&brush)) s.inputTexture = e->inputTexture();
        if (auto effect = brush.colorDynamicsEffect()) {
            s.baseColorTexture = effect->baseColorTexture();
            s.hueJitter = effect->hueJitter();
        }
        return s;
    }
    bool operator==(const BrushSettings&) const = default;
};

// Brushes that note their settings when a stroke starts, and fail there on demand: the panel's
// changes must be in force while it paints and gone afterwards, whichever way painting ends.
template <class Base>
class Recording : public Base {
public:
    void startNewStrokeAtPoint(const std::shared_ptr<MVPainterPoint>& point) override {
        seen.push_back(BrushSettings::of(*this));
        if (failing) MVAssert(false, "a brush failing mid-paint");
        Base::startNewStrokeAtPoint(point);
    }
    std::vector<BrushSettings> seen;
    bool failing = false;
};

std::shared_ptr<MVBrushColorDynamicsEffect> colorDynamics(double hueJitter, std::shared_ptr<MVTexture> baseColors) {
    auto effect = std::make_shared<MVBrushColorDynamicsEffect>(MVRandom::randomWithSeed(9));
    effect->setHueJitter(hueJitter);
    effect->setBaseColorTexture(std::move(baseColors));
    return effect;
}

std::shared_ptr<Recording<QVEffectsBrush>> recordingEffectsBrush(std::shared_ptr<MVTexture> baseColors) {
    auto brush = MVBrush::make<Recording<QVEffectsBrush>>(MVRandom::randomWithSeed(3));
    brush->setTextures({MVTexture::textureWithImage(qvbrushtest::premultipliedNoise({8, 8}, 51))});
    brush->setBaseDiameter(12);
    brush->setBlendMode(QVBrushBlendMode(QVBrushBlendModeMultiply));
    brush->setTintColor(MVVector3{0.1f, 0.2f, 0.3f});
    brush->setTinted(false);
    brush->setColorDynamicsEffect(colorDynamics(0.7, std::move(baseColors)));
    return brush;
}

std::shared_ptr<Recording<MVEdgeAvoidingBrush>> recordingEdgeBrush(unsigned mode, std::shared_ptr<MVTexture> input) {
    auto brush = MVBrush::make<Recording<MVEdgeAvoidingBrush>>(MVRandom::randomWithSeed(4));
    brush->setBaseDiameter(12);
    brush->setMode(mode);
    brush->setInputTexture(std::move(input));
    brush->setColorDynamicsEffect(colorDynamics(0.4, nullptr));
    return brush;
}

class QVBrushOverlayDrawerTests : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        gputest::GPUTest3::SetUp();
        background = MVTexture::textureWithImage(backgroundImage());
        drawer = QVBrushOverlayDrawerImpl::drawerWithBackgroundTexture(background);
    }
    // The panel's pixels after a repaint.
    cv::Mat painted() {
        drawer->paintStrokes();
        return drawer->overlayTexture()->image().clone();
    }
    std::shared_ptr<MVTexture> background;
    std::shared_ptr<QVBrushOverlayDrawerImpl> drawer;
};

}  // namespace overlaydrawertest

using namespace overlaydrawertest;

TEST_F(QVBrushOverlayDrawerTests, MadeOverABackgroundWithDefaultsAndRangeChecks) {
    EXPECT_EQ(drawer->overlaySize(), cv::Size2d(kStripWidth, kStripHeight));
    EXPECT_EQ(drawer->overlayTexture()->pixelFormat(), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    EXPECT_NE(drawer->overlayTexture(), background);
    EXPECT_EQ(drawer->painter()->mode(), 1u);
    EXPECT_EQ(drawer->opacity(), 1);
    EXPECT_EQ(drawer->tintColor(), (MVVector3{1, 1, 1}));
    EXPECT_EQ(drawer->hueJitter(), 0.2);
    EXPECT_FALSE(drawer->tinted());
    EXPECT_FALSE(drawer->blendMode());
    EXPECT_TRUE(drawer->strokes().isNil());
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>(
                        [] { QVBrushOverlayDrawerImpl::drawerWithBackgroundTexture(nullptr); }),
                    "backgroundTexture");

    drawer->setOpacity(0.25);
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>([&] { drawer->setOpacity(1.5); }),
                    "opacity <= self.maxOpacity");
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>([&] { drawer->setOpacity(-0.1); }),
                    "opacity >= self.minOpacity");
    EXPECT_EQ(drawer->opacity(), 0.25);
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>(
                        [&] { drawer->setTintColor(MVVector3{0.5f, 1.01f, 0}); }),
                    "tintColor <= self.maxTintColor");
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>([&] { drawer->setHueJitter(-0.5); }),
                    "hueJitter >= self.minHueJitter");
    EXPECT_EQ(drawer->tintColor(), (MVVector3{1, 1, 1}));
    EXPECT_EQ(drawer->hueJitter(), 0.2);

    // A list with one element that is not a stroke fails when it is set, not at the next draw.
    const pf::Value strokes = sampleStrokes();
    drawer->setStrokes(strokes);
    pf::Array mixed = strokes.array();
    mixed.push_back(pf::Value(3));
    EXPECT_THROW(drawer->setStrokes(pf::Value(mixed)), MVInvalidArgumentException);
    EXPECT_THROW(drawer->setStrokes(pf::Value(7)), MVInvalidArgumentException);
    EXPECT_TRUE(drawer->strokes() == strokes);
}

// The panel drawn into the framebuffer: the background, untouched by a draw without strokes or
// without a brush, faded by the opacity and laid over the canvas premultiplied.
TEST_F(QVBrushOverlayDrawerTests, DrawsTheBackgroundAloneAtItsOpacityWithoutStrokesOrBrush) {
    const cv::Mat expectedBackground = backgroundImage();
    for (int setup = 0; setup < 2; ++setup) {
        if (setup == 1) {
            drawer->setStrokes(sampleStrokes());
            drawer->setBrush(nullptr);
        }
        for (double opacity : {1.0, 0.5}) {
            drawer->setOpacity(opacity);
            drawertest::Target target(cv::Size(kStripWidth, kStripHeight), MVVector4{0.2f, 0.2f, 0.2f, 1});
            target.fbo->bindAndDrawOnScreen([&] {
                drawer->drawInRect(cv::Rect2d(0, 0, kStripWidth, kStripHeight), cv::Size2d(kStripWidth, kStripHeight));
            });
            EXPECT_EQ(drawertest::maximalDifference(drawer->overlayTexture()->image(), expectedBackground), 0);
            cv::Mat expected;
            cv::addWeighted(expectedBackground, opacity, cv::Mat(expectedBackground.size(), CV_8UC4,
                                                                 cv::Scalar(51, 51, 51, 255)),
                            1 - opacity, 0, expected);
            expected.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 255; });
            EXPECT_LE(drawertest::maximalDifference(target.pictureDrawnOnScreen(), expected), 2)
                << "setup " << setup << " opacity " << opacity;
        }
    }
}

// The strokes are replayed with the brush from each stroke's seed, exactly as a painter replays
// them by hand over a copy of the background; the same settings paint the same sample on every
// draw, and other seeds another one.
TEST_F(QVBrushOverlayDrawerTests, ReplaysEachStrokeFromItsSeedOverTheBackground) {
    auto brush = scatteringRoundBrush();
    const pf::Value strokes = sampleStrokes();
    drawer->setBrush(brush);
    drawer->setStrokes(strokes);
    drawer->setBrushRandomStateSeeds(std::vector<std::uint64_t>{11, 12});
    const cv::Mat first = painted();
    EXPECT_GT(drawertest::maximalDifference(first, backgroundImage()), 100);
    EXPECT_EQ(drawertest::maximalDifference(painted(), first), 0);

    auto copy = background->clone();
    auto painter = MVPainter::painterWithMode(1, copy);
    painter->setBrush(brush);
    const std::vector<std::uint64_t> seeds{11, 12};
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(brush->setRandomState(*MVBrushRandomState::randomStateWithSeed(seeds[i], *brush)).ok());
        ASSERT_TRUE(painter->paintStroke(strokes.array()[i].objectAs<MVPainterStroke>()).ok());
    }
    EXPECT_EQ(drawertest::maximalDifference(copy->image(), first), 0);

    drawer->setBrushRandomStateSeeds(std::vector<std::uint64_t>{21, 22});
    EXPECT_GT(drawertest::maximalDifference(painted(), first), 0);
    // Without seeds every stroke starts from seed 0.
    drawer->setBrushRandomStateSeeds(std::nullopt);
    const cv::Mat unseeded = painted();
    drawer->setBrushRandomStateSeeds(std::vector<std::uint64_t>{0, 0});
    EXPECT_EQ(drawertest::maximalDifference(painted(), unseeded), 0);

    // A seed count that differs from the stroke count is refused before the brush is touched.
    drawer->setBrushRandomStateSeeds(std::vector<std::uint64_t>{1});
    const auto state = brush->randomState();
    EXPECT_CONTAINS(painttest::reasonOf<MVInternalInconsistencyException>([&] { drawer->paintStrokes(); }),
                    "self.strokes.count == self.brushRandomStateSeeds.count");
    EXPECT_TRUE(brush->randomState()->isEqual(*state));
}

// While the sample is painted the brush takes the panel's blend mode and tint, no base-colour
// texture and no hue jitter; afterwards, and also when painting fails part-way, every one of them
// is back as the user left it.
TEST_F(QVBrushOverlayDrawerTests, BendsTheBrushWhilePaintingAndRestoresItOnEveryPath) {
    auto baseColors = MVTexture::textureWithImage(qvbrushtest::premultipliedNoise({16, 16}, 8, true));
    auto brush = recordingEffectsBrush(baseColors);
    drawer->setBrush(brush);
    drawer->setStrokes(sampleStrokes());
    drawer->setBrushRandomStateSeeds(std::vector<std::uint64_t>{1, 2});
    drawer->setBlendMode(QVBrushBlendMode(QVBrushBlendModeScreen));
    drawer->setTinted(true);
    drawer->setTintColor(MVVector3{0.25f, 0.5f, 0.75f});
    const BrushSettings before = BrushSettings::of(*brush);
    const BrushSettings whilePainting{QVBrushBlendMode(QVBrushBlendModeScreen), MVVector3{0.25f, 0.5f, 0.75f}, true, nullptr, nullptr,
                                      0.0};
    for (bool failing : {false, true}) {
        brush->seen.clear();
        brush->failing = failing;
        if (failing)
            EXPECT_THROW(drawer->paintStrokes(), MVInternalInconsistencyException);
        else
            drawer->paintStrokes();
        ASSERT_EQ(brush->seen.size(), failing ? 1u : 2u);
        for (const auto& seen : brush->seen) EXPECT_TRUE(seen == whilePainting) << "failing " << failing;
        EXPECT_TRUE(BrushSettings::of(*brush) == before) << "failing " << failing;
    }
    EXPECT_EQ(brush->colorDynamicsEffect()->baseColorTexture(), baseColors);
    EXPECT_EQ(brush->tintColor(), (MVVector3{0.1f, 0.2f, 0.3f}));

    // Neither blend mode nor tint asked: the brush keeps its own.
    drawer->setBlendMode(std::nullopt);
    drawer->setTinted(false);
    brush->failing = false;
    brush->seen.clear();
    drawer->paintStrokes();
    ASSERT_FALSE(brush->seen.empty());
    EXPECT_EQ(brush->seen[0].blendMode, QVBrushBlendMode(QVBrushBlendModeMultiply));
    EXPECT_EQ(brush->seen[0].tinted, false);

    // A brush whose model takes its base colour from the input texture keeps the panel's jitter.
    drawer->setBaseColorFromInputTexturePredicate([&](const MVBrush& b) { return &b == brush.get(); });
    drawer->setHueJitter(0.35);
    brush->seen.clear();
    drawer->paintStrokes();
    ASSERT_FALSE(brush->seen.empty());
    EXPECT_EQ(brush->seen[0].hueJitter, 0.35);
    EXPECT_EQ(brush->colorDynamicsEffect()->hueJitter(), 0.7);
}

// An edge-avoiding brush in the blend mode follows the background's edges while it paints the
// sample and gets its own input back afterwards, also when painting fails.
TEST_F(QVBrushOverlayDrawerTests, EdgeAvoidingBrushFollowsTheBackgroundAndGetsItsInputBack) {
    auto photo = MVTexture::textureWithImage(qvbrushtest::premultipliedNoise({32, 32}, 2, true));
    auto brush = recordingEdgeBrush(MVRoundBrushModeBlend, photo);
    drawer->setBrush(brush);
    drawer->setStrokes(sampleStrokes());
    drawer->setBrushRandomStateSeeds(std::vector<std::uint64_t>{1, 2});
    for (bool failing : {false, true}) {
        brush->seen.clear();
        brush->failing = failing;
        if (failing)
            EXPECT_THROW(drawer->paintStrokes(), MVInternalInconsistencyException);
        else
            drawer->paintStrokes();
        ASSERT_FALSE(brush->seen.empty());
        EXPECT_EQ(brush->seen[0].inputTexture, background);
        EXPECT_EQ(brush->seen[0].hueJitter, 0.0);
        EXPECT_EQ(brush->inputTexture(), photo) << "failing " << failing;
        EXPECT_EQ(brush->colorDynamicsEffect()->hueJitter(), 0.4);
    }
}

// An edge-avoiding brush that cannot paint the sample (any mode but blending) is reported when
// it is set, and every draw shows the background alone, without raising in the draw pass.
TEST_F(QVBrushOverlayDrawerTests, UnsuitableEdgeAvoidingBrushIsLoggedAndShowsTheBackgroundAlone) {
    const std::string message = "an edge-avoiding brush paints its sample only in the blend mode";
    auto& log = CapturingLogTarget::shared();
    for (unsigned mode : {unsigned(MVRoundBrushModePaint), unsigned(MVRoundBrushModeEraseDirect),
                          unsigned(MVRoundBrushModeEraseIndirect)}) {
        auto brush = recordingEdgeBrush(mode, nullptr);
        const std::size_t logged = countContaining(log, message);
        drawer->setBrush(brush);
        EXPECT_EQ(countContaining(log, message), logged + 1) << "mode " << mode;
        EXPECT_EQ(drawer->brush(), brush);
        drawer->setStrokes(sampleStrokes());
        drawer->setBrushRandomStateSeeds(std::vector<std::uint64_t>{1, 2});
        drawertest::Target target(cv::Size(kStripWidth, kStripHeight));
        EXPECT_NO_THROW(target.fbo->bindAndDraw(
            [&] { drawer->drawInRect(cv::Rect2d(0, 0, kStripWidth, kStripHeight), cv::Size2d(kStripWidth, kStripHeight)); }));
        EXPECT_TRUE(brush->seen.empty());
        EXPECT_EQ(drawertest::maximalDifference(drawer->overlayTexture()->image(), backgroundImage()), 0);
        EXPECT_EQ(brush->mode(), mode);
    }
    const std::size_t logged = countContaining(log, message);
    drawer->setBrush(recordingEdgeBrush(MVRoundBrushModeBlend, nullptr));
    EXPECT_EQ(countContaining(log, message), logged);
    EXPECT_GT(drawertest::maximalDifference(painted(), backgroundImage()), 0);
}
