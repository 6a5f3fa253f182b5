/*
 * Paints dabs with a QVEffectsBrush and compares the pixels read back with a reference: formulas
 * computed here on the CPU, Cairo, values worked out by hand, or a second brush. In the formula
 * and Cairo comparisons the tip is first drawn once in normal mode on a transparent canvas, and
 * that readback serves as the source colour, so tip and target pass through the same drawing path.
 * The fixture's brush keeps its texture, mode, tint and generator state between calls inside a
 * test, so the order of setters and dabs matters. Tint changes in particular reach the shader only
 * at a refresh, such as the start of a stroke.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVProgram.h"
#include "MVKit/MVException.h"
#include "app/features/brushes/brushes/QVEffectsBrush.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"
#include "tests/app/features/brushes/brushes/BrushTestSupport.h"

using qvbrushtest::Canvas;
using qvbrushtest::drawDab;
using qvbrushtest::maximalDifference;
using qvbrushtest::premultipliedNoise;

namespace {

namespace w3c {

// The separable blend functions B(Cb, Cs) of W3C Compositing and Blending Level 1, for
// straight colours.
double multiply(double b, double s) { return b * s; }
// Also the upper half of hardLight, so a change here moves hard light and overlay too.
double screen(double b, double s) { return b + s - b * s; }
// The source picks the branch, and both branches give b at s = 0.5, so there is no jump. With b =
// 0.4 and s = 0.75 the result is screen(0.4, 0.5) = 0.9 - 0.2 = 0.7.
double hardLight(double b, double s) { return s <= 0.5 ? multiply(b, 2 * s) : screen(b, 2 * s - 1); }
// Darkens below s = 0.5 and lightens above it; at exactly 0.5 the factor 1 - 2s is zero and the
// backdrop comes back unchanged.
double softLight(double b, double s) {
    if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
    // The polynomial replaces the square root for dark backdrops, where the root is very steep.
    // The two meet at b = 0.25: ((4 - 12) * 0.25 + 4) * 0.25 = 0.5 = sqrt(0.25).
    const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
    return b + (2 * s - 1) * (d - b);
}
// The order of the two early returns decides the corner b = 1, s = 0, which gives 1.
double colorBurn(double b, double s) {
    if (b == 1) return 1;
    // Keeps the division below from running with a zero source.
    if (s == 0) return 0;
    // The min keeps the result from going negative: b = 0.8, s = 0.5 gives 1 - 0.4 = 0.6, while b
    // = 0.4, s = 0.5 would reach 1 - 1.2 and is held at 0.
    return 1 - std::min(1.0, (1 - b) / s);
}

// Works on one channel of straight colour in 0..1; composite does the division by alpha and the
// weighting around it.
double blend(int mode, double b, double s) {
    switch (mode) {
        case QVBrushBlendModeNormal: return s;
        case QVBrushBlendModeDarken: return std::min(b, s);
        case QVBrushBlendModeMultiply: return multiply(b, s);
        case QVBrushBlendModeHardLight: return hardLight(b, s);
        case QVBrushBlendModeSoftLight: return softLight(b, s);
        case QVBrushBlendModeLighten: return std::max(b, s);
        case QVBrushBlendModeScreen: return screen(b, s);
        case QVBrushBlendModeColorBurn: return colorBurn(b, s);
        // Overlay is hard light with the arguments swapped, so the backdrop picks the branch: b =
        // 0.25, s = 0.6 gives multiply(0.6, 0.5) = 0.3.
        case QVBrushBlendModeOverlay: return hardLight(s, b);
        // Where backdrop and source are opaque, the plus operators add and clamp.
        case QVBrushBlendModePlusLighter: return std::min(1.0, b + s);
        case QVBrushBlendModePlusDarker: return std::max(0.0, b + s - 1);
    }
    // An unlisted mode falls back to normal.
    return s;
}

// Source-over with blending, on premultiplied 8-bit pixels: Cs' = (1 - ab) Cs + ab B(Cb, Cs),
// co = as Cs' + (1 - as) cb, ao = as + ab (1 - as).
cv::Vec4d composite(int mode, cv::Vec4b backdrop, cv::Vec4b source) {
    // The result stays in 0..255 but is not rounded, so callers compare with a tolerance or round
    // it themselves. Example for multiply: an opaque backdrop of 102 (0.4) under a source of 64 at
    // alpha 128 (straight 0.5) has B = 0.2 and gives 128 * 0.2 + 127 * 0.4 = 76.4.
    const double ab = backdrop[3] / 255.0, as = source[3] / 255.0;
    cv::Vec4d out;
    for (int c = 0; c < 3; ++c) {
        // Blend functions take straight colours, so alpha is divided out first. A pixel with zero
        // alpha has no colour to recover and uses 0, which has no effect because its alpha also
        // weights it by zero below.
        const double cb = ab > 0 ? backdrop[c] / 255.0 / ab : 0, cs = as > 0 ? source[c] / 255.0 / as : 0;
        // Where the backdrop is transparent, ab = 0 leaves the source colour unblended. This is
        // what lets a dab on a clear canvas reproduce the tip itself.
        const double mixed = (1 - ab) * cs + ab * blend(mode, cb, cs);
        // The backdrop term uses the stored byte directly, since it is already premultiplied; only
        // the mixed colour still needs its factor as.
        out[c] = 255 * (as * mixed + (1 - as) * backdrop[c] / 255.0);
    }
    out[3] = 255 * (as + ab * (1 - as));
    return out;
}

}  // namespace w3c

// Holds one brush per test, made from a fixed seed so that random tip choices repeat from run to
// run.
class QVEffectsBrushTests : public gputest::GPUTest3 {
protected:
    std::shared_ptr<QVEffectsBrush> brush;
    void SetUp() override {
        GPUTest3::SetUp();
        // The GPU fixture is set up first because making the brush already creates its program.
        brush = MVBrush::make<QVEffectsBrush>(MVRandom::randomWithSeed(7));
    }
    // Reads the value the program currently holds under that name, which shows whether a setter
    // has refreshed the program or only changed the brush.
    double uniform(const char* name) { return brush->program()->objectForKeyedSubscript(name).doubleValue(); }

    // The tip as one dab draws it on a transparent target: the source of every comparison, so that
    // the comparisons do not depend on how the drawer orients the tip.
    cv::Mat drawnTip(const cv::Mat& tip) {
        // The tip stays set on the brush after the call, and callers rely on it: they draw their
        // next dabs without setting a texture again. The mode, by contrast, is saved and put back.
        brush->setSingleTexture(MVTexture::textureWithImage(tip));
        Canvas clear(cv::Mat(tip.size(), CV_8UC4, cv::Scalar::all(0)));
        const auto mode = brush->blendMode();
        brush->setBlendMode(QVBrushBlendMode(QVBrushBlendModeNormal));
        // The dab is a square with the tip's width as its side, so the tip must be square to cover
        // the canvas exactly.
        drawDab(*brush, clear, {tip.cols / 2.0, tip.rows / 2.0}, tip.cols);
        brush->setBlendMode(mode);
        return clear.image();
    }
};

// A dab at {8, 8} with side 16 covers a target of this size exactly, so every pixel can be
// compared.
const cv::Size kSize(16, 16);

TEST_F(QVEffectsBrushTests, NewBrushIsNormalUntintedWhiteAndKeepsItsProgramsNames) {
    EXPECT_EQ(brush->blendMode(), QVBrushBlendMode(QVBrushBlendModeNormal));
    EXPECT_FALSE(brush->tinted());
    // The uniform refresh at creation reads the tint, which fixes the default.
    EXPECT_TRUE(brush->tintColorIsSet());
    EXPECT_EQ(brush->tintColor(), (MVVector3{1, 1, 1}));
    EXPECT_EQ(brush->minTintColor(), (MVVector3{0, 0, 0}));
    EXPECT_EQ(brush->maxTintColor(), (MVVector3{1, 1, 1}));
    EXPECT_EQ(uniform("blendMode"), 0);
    EXPECT_EQ(uniform("useTintColor"), 0);
    // Going through MVBrush first makes this a run-time check of the interface, as code holding
    // only a base pointer would do it; a direct cast from the derived pointer would be settled at
    // compile time.
    EXPECT_TRUE(dynamic_cast<QVBrushWithBlendMode*>(static_cast<MVBrush*>(brush.get())));
    EXPECT_TRUE(dynamic_cast<QVBrushWithTintColor*>(static_cast<MVBrush*>(brush.get())));
    // Made by name, as brush models make it.
    auto named = std::dynamic_pointer_cast<QVEffectsBrush>(QVEffectsBrush::staticClass().make());
    ASSERT_TRUE(named && named->program() && named->drawer());
}

TEST_F(QVEffectsBrushTests, ModesAndTintsRefreshTheProgramOnlyWhenTheyChange) {
    auto program = brush->program();
    // Plants a marker that no blend mode uses. If it survives the setter, the program was not
    // written.
    program->setObjectForKeyedSubscript(pf::Value(42.0), "blendMode");
    brush->setBlendMode(QVBrushBlendMode(QVBrushBlendModeNormal));
    EXPECT_EQ(uniform("blendMode"), 42) << "an equal mode refreshes nothing";
    brush->setBlendMode(QVBrushBlendMode(QVBrushBlendModeScreen));
    EXPECT_EQ(uniform("blendMode"), QVBrushBlendModeScreen);
    EXPECT_THROW(brush->setBlendMode(QVBrushBlendMode(11)), MVInvalidArgumentException);
    // The rejected value must leave the previous mode in place.
    EXPECT_EQ(brush->blendMode(), QVBrushBlendMode(QVBrushBlendModeScreen));

    brush->setTinted(true);
    EXPECT_EQ(uniform("useTintColor"), 0) << "tinting waits for the next refresh";
    // Starting a stroke is the refresh that carries the tinted flag into the program.
    brush->startNewStrokeAtPoint(painttest::pointAt(1, 1));
    EXPECT_EQ(uniform("useTintColor"), 1);

    // Both bounds are inclusive, so pure black and pure white pass. Unlike the tinted flag, each
    // colour reaches the program at once.
    for (MVVector3 accepted : {MVVector3{0, 0, 0}, MVVector3{1, 1, 1}, MVVector3{0.2f, 0.5f, 1}}) {
        brush->setTintColor(accepted);
        EXPECT_EQ(MVVector3Value(brush->program()->objectForKeyedSubscript("tintColor")), accepted);
    }
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>([&] { brush->setTintColor({-0.01f, 0, 0}); }),
                    "tintColor >= self.minTintColor");
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>([&] { brush->setTintColor({0, 1.5f, 0}); }),
                    "tintColor <= self.maxTintColor");
    // Still the last accepted colour: both rejected calls stopped before storing anything.
    EXPECT_EQ(brush->tintColor(), (MVVector3{0.2f, 0.5f, 1}));
}

// Every mode against the W3C formulas on the CPU, over a translucent backdrop with a translucent
// tip (the plus operators, whose W3C definitions add premultiplied values, agree with a blend only
// where both are opaque: they are compared on opaque pixels).
TEST_F(QVEffectsBrushTests, ElevenModesMatchTheW3CFormulas) {
    for (bool opaque : {false, true}) {
        const cv::Mat backdrop = premultipliedNoise(kSize, 11, opaque);
        // Besides returning the reference source, this call leaves the tip on the brush for the
        // dabs in the loop below.
        const cv::Mat tip = drawnTip(premultipliedNoise(kSize, 12, opaque));
        for (const QVBrushBlendMode& mode : QVBrushBlendMode::fields()) {
            const int m = static_cast<int>(mode.value());
            if (!opaque && (m == QVBrushBlendModePlusLighter || m == QVBrushBlendModePlusDarker)) continue;
            // A new canvas for each mode, so that every mode blends with the untouched backdrop
            // and not with the previous result.
            Canvas canvas(backdrop);
            brush->setBlendMode(mode);
            drawDab(*brush, canvas, {8, 8}, 16);
            const cv::Mat painted = canvas.image();
            // One maximum per mode gives one failure message instead of one per pixel. Because of
            // the ceil, a difference of 0.3 counts as 1 and 1.1 counts as 2, so the check accepts
            // at most one full level.
            int worst = 0;
            for (int y = 0; y < kSize.height; ++y)
                for (int x = 0; x < kSize.width; ++x) {
                    const cv::Vec4d expected = w3c::composite(m, backdrop.at<cv::Vec4b>(y, x), tip.at<cv::Vec4b>(y, x));
                    for (int c = 0; c < 4; ++c)
                        worst = std::max(worst, int(std::ceil(std::abs(painted.at<cv::Vec4b>(y, x)[c] - expected[c]))));
                }
            EXPECT_LE(worst, 1) << *mode.name() << (opaque ? " opaque" : " translucent");
        }
    }
}

// Cairo's operators of the same names (pixman's integer arithmetic: within two levels).
TEST_F(QVEffectsBrushTests, ModesMatchCairosOperators) {
    // Plus darker is absent because Cairo has no operator for it; PlusDarkerByHand covers that
    // mode.
    const struct {
        int mode;
        cairo_operator_t op;
    } table[] = {
        {QVBrushBlendModeNormal, CAIRO_OPERATOR_OVER},         {QVBrushBlendModeDarken, CAIRO_OPERATOR_DARKEN},
        {QVBrushBlendModeMultiply, CAIRO_OPERATOR_MULTIPLY},   {QVBrushBlendModeHardLight, CAIRO_OPERATOR_HARD_LIGHT},
        {QVBrushBlendModeSoftLight, CAIRO_OPERATOR_SOFT_LIGHT}, {QVBrushBlendModeLighten, CAIRO_OPERATOR_LIGHTEN},
        {QVBrushBlendModeScreen, CAIRO_OPERATOR_SCREEN},       {QVBrushBlendModeColorBurn, CAIRO_OPERATOR_COLOR_BURN},
        {QVBrushBlendModeOverlay, CAIRO_OPERATOR_OVERLAY},     {QVBrushBlendModePlusLighter, CAIRO_OPERATOR_ADD},
    };
    for (bool opaque : {false, true}) {
        const cv::Mat backdrop = premultipliedNoise(kSize, 21, opaque);
        const cv::Mat tip = drawnTip(premultipliedNoise(kSize, 22, opaque));
        for (const auto& row : table) {
            // Cairo's ADD sums premultiplied values, alpha included: two alphas of 128 saturate at
            // 255, while source-over gives about 192. The two agree only on opaque pixels.
            if (!opaque && row.mode == QVBrushBlendModePlusLighter) continue;
            // Cairo's ARGB32 is premultiplied BGRA in memory on this machine's byte order.
            cv::Mat cairoTarget, cairoSource;
            cv::cvtColor(backdrop, cairoTarget, cv::COLOR_RGBA2BGRA);
            cv::cvtColor(tip, cairoSource, cv::COLOR_RGBA2BGRA);
            // The surfaces borrow the matrices' memory and do not own it, so cairoTarget and
            // cairoSource must outlive them.
            cairo_surface_t* target = cairo_image_surface_create_for_data(
                cairoTarget.data, CAIRO_FORMAT_ARGB32, kSize.width, kSize.height, int(cairoTarget.step));
            cairo_surface_t* source = cairo_image_surface_create_for_data(
                cairoSource.data, CAIRO_FORMAT_ARGB32, kSize.width, kSize.height, int(cairoSource.step));
            cairo_t* cr = cairo_create(target);
            cairo_set_operator(cr, row.op);
            cairo_set_source_surface(cr, source, 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
            // Finishes pending drawing, so that the pixels in cairoTarget are complete before they
            // are read directly.
            cairo_surface_flush(target);
            cairo_surface_destroy(source);
            cairo_surface_destroy(target);
            cv::Mat expected;
            // Reading after the surfaces are destroyed is fine because the matrix owns the pixels.
            cv::cvtColor(cairoTarget, expected, cv::COLOR_BGRA2RGBA);

            Canvas canvas(backdrop);
            brush->setBlendMode(QVBrushBlendMode(row.mode));
            drawDab(*brush, canvas, {8, 8}, 16);
            EXPECT_LE(maximalDifference(canvas.image(), expected), 2)
                << *QVBrushBlendMode(row.mode).name() << (opaque ? " opaque" : " translucent");
        }
    }
}

TEST_F(QVEffectsBrushTests, PlusDarkerByHand) {
    // Backdrop (0.8, 0.4, 0.2) opaque; the source (0.6, 0.3, 0.1) opaque, then at half alpha.
    // B = max(0, b + s - 1) = (0.4, 0, 0); at half alpha the result is half B and half the backdrop:
    // (0.6, 0.2, 0.1).
    const cv::Mat backdrop(kSize, CV_8UC4, cv::Scalar(204, 102, 51, 255));
    // The fractional tip values are rounded to bytes, so the second tip is stored as (76, 38, 13,
    // 128). Its red is then 128 * 0.394 + 127 * 0.8 = 152, one below the ideal 153, which the
    // tolerance of one level allows.
    brush->setBlendMode(QVBrushBlendMode(QVBrushBlendModePlusDarker));
    const struct {
        cv::Scalar tip;
        cv::Vec4b expected;
    } cases[] = {
        {cv::Scalar(153, 76.5, 25.5, 255), cv::Vec4b(102, 0, 0, 255)},
        {cv::Scalar(76.5, 38.25, 12.75, 127.5), cv::Vec4b(153, 51, 26, 255)},
    };
    for (const auto& c : cases) {
        brush->setSingleTexture(MVTexture::textureWithImage(cv::Mat(kSize, CV_8UC4, c.tip)));
        Canvas canvas(backdrop);
        drawDab(*brush, canvas, {8, 8}, 16);
        // The tip and the backdrop are both uniform, so one pixel in the middle stands for the
        // whole dab.
        const cv::Vec4b got = canvas.image().at<cv::Vec4b>(8, 8);
        EXPECT_LE(drawertest::channelDistance(got, c.expected), 1) << got << " expected " << c.expected;
    }
}

// Overlapping dabs of one call each see what the ones before them left, under any blending the
// context holds around them, and only the dab's square changes.
TEST_F(QVEffectsBrushTests, OverlappingDabsCompoundUnderAnyAmbientStateAndStayInsideTheirSquares) {
    const cv::Mat backdrop = premultipliedNoise({32, 32}, 31, true);
    // A single colour makes the source the same at every pixel, so neither the tip's orientation
    // nor its sampling matters, and half's first pixel can serve for all of them below.
    const cv::Mat half(kSize, CV_8UC4, cv::Scalar(64, 128, 191, 255));
    brush->setSingleTexture(MVTexture::textureWithImage(half));
    brush->setBlendMode(QVBrushBlendMode(QVBrushBlendModeMultiply));
    // These match the dabs centred at {12, 12} and {20, 20} below. They share the 8 by 8 square
    // from (12, 12), where the second multiply must act on the result of the first.
    const cv::Rect first(4, 4, 16, 16), second(12, 12, 16, 16);
    cv::Mat expected = backdrop.clone();
    for (const cv::Rect& square : {first, second})
        for (int y = square.y; y < square.br().y; ++y)
            for (int x = square.x; x < square.br().x; ++x) {
                const cv::Vec4d v = w3c::composite(QVBrushBlendModeMultiply, expected.at<cv::Vec4b>(y, x),
                                                   half.at<cv::Vec4b>(0, 0));
                // Rounding to bytes after each square mirrors the 8-bit target, whose stored
                // result is what the second dab reads.
                for (int c = 0; c < 4; ++c) expected.at<cv::Vec4b>(y, x)[c] = cv::saturate_cast<std::uint8_t>(v[c]);
            }
    for (const auto& ambient : drawertest::hostileAmbientStates()) {
        Canvas canvas(backdrop);
        // The snapshot is taken after the ambient state is set, so the later comparison checks
        // that drawRects hands back the caller's state and not some default.
        const MVGLContextValues before = [&] {
            ambient.set(*context);
            return context->valuesForCurrentState();
        }();
        // Both dabs go into one call on purpose: the second has to see the first without a new
        // call in between.
        brush->drawRects({MVRotatedRect::squareWithCenter({12, 12}, 16, 0), MVRotatedRect::squareWithCenter({20, 20}, 16, 0)},
                         canvas.fbo, brush->sourceRectsWithCount(2));
        EXPECT_TRUE(drawertest::sameState(before, context->valuesForCurrentState())) << ambient.name;
        // Resets these settings so that they no longer apply to the image read here or to the
        // canvas of the next round.
        context->setColorMask({true, true, true, true});
        context->setDepthTestEnabled(false);
        context->setStencilTestEnabled(false);
        context->setBlendEnabled(false);
        // Compares the whole image. Outside the two squares expected is still the backdrop, so
        // paint that leaks past a dab fails here too.
        EXPECT_LE(maximalDifference(canvas.image(), expected), 1) << ambient.name;
    }
}

TEST_F(QVEffectsBrushTests, TintPaintsTheTipsShapeInTheTintAndMasksTakeWhitePaint) {
    const cv::Mat tip = premultipliedNoise(kSize, 41);
    brush->setSingleTexture(MVTexture::textureWithImage(tip));
    brush->setTintColor({1, 0.5f, 0});
    brush->setTinted(true);
    // Carries the tint into the program; without it the dab would still be drawn untinted.
    brush->startNewStrokeAtPoint(painttest::pointAt(8, 8));
    Canvas canvas(cv::Mat(kSize, CV_8UC4, cv::Scalar::all(0)));
    drawDab(*brush, canvas, {8, 8}, 16);
    const cv::Mat painted = canvas.image();
    // Runs after the tinted image was read, since it changes the brush: it turns tinting off,
    // refreshes through a new stroke and draws the plain tip, whose alpha gives the expected
    // shape.
    const cv::Mat drawn = [&] {
        brush->setTinted(false);
        brush->startNewStrokeAtPoint(painttest::pointAt(8, 8));
        return drawnTip(tip);
    }();
    for (int y = 0; y < kSize.height; ++y)
        for (int x = 0; x < kSize.width; ++x) {
            // Only the tip's alpha counts, its own colours are dropped. For alpha 200 the
            // premultiplied tint (1, 0.5, 0) gives (200, 100, 0, 200).
            const int alpha = drawn.at<cv::Vec4b>(y, x)[3];
            const cv::Vec4b expected(cv::saturate_cast<std::uint8_t>(alpha), cv::saturate_cast<std::uint8_t>(alpha * 0.5),
                                     0, cv::saturate_cast<std::uint8_t>(alpha));
            ASSERT_LE(drawertest::channelDistance(painted.at<cv::Vec4b>(y, x), expected), 1) << x << "," << y;
        }

    // A one-channel mask m under a dab of coverage c: normal gives c + m (1 - c), multiply by
    // white leaves m, screen by white gives 1.
    const cv::Mat coverage(kSize, CV_8UC4, cv::Scalar(0, 0, 0, 128));
    // The tip is black on purpose. Normal mode then gives 128 + 49.8 = 177.8 only if the mask is
    // painted with white; using the tip's own colour would give 49.8. Screen reaches the same
    // 177.8, and multiply leaves 100.
    brush->setSingleTexture(MVTexture::textureWithImage(coverage));
    const struct {
        int mode;
        double expected;
    } cases[] = {{QVBrushBlendModeNormal, 128 + 100 * (1 - 128 / 255.0)},
                 {QVBrushBlendModeMultiply, 100},
                 {QVBrushBlendModeScreen, 100 + 128 * (1 - 100 / 255.0)}};
    for (const auto& c : cases) {
        // Each mode starts again from a fresh mask of 100.
        auto mask = MVMMTexture::makeWithImage(cv::Mat(kSize, CV_8UC1, cv::Scalar(100)));
        auto fbo = MVFbo::fboWithTexture(mask);
        brush->setBlendMode(QVBrushBlendMode(c.mode));
        brush->drawRects({MVRotatedRect::squareWithCenter({8, 8}, 16, 0)}, fbo, brush->sourceRectsWithCount(1));
        EXPECT_NEAR(mask->image().at<std::uint8_t>(8, 8), c.expected, 1) << c.mode;
    }
}

// Several tips picked at random: a replay from the saved generator state paints the same pixels.
TEST_F(QVEffectsBrushTests, ReplayFromTheSavedRandomStatePaintsTheSamePixels) {
    brush->setTextures({MVTexture::textureWithImage(premultipliedNoise({8, 8}, 51)),
                        MVTexture::textureWithImage(premultipliedNoise({8, 8}, 52)),
                        MVTexture::textureWithImage(premultipliedNoise({8, 8}, 53))});
    brush->setBlendMode(QVBrushBlendMode(QVBrushBlendModeSoftLight));
    const cv::Mat backdrop = premultipliedNoise({64, 64}, 54, true);
    MVRotatedRects dabs;
    // Centres are about 3 apart with sides of 9, so neighbours overlap and the order and choice of
    // tips both show in the pixels.
    for (int i = 0; i < 24; ++i) dabs.push_back(MVRotatedRect::squareWithCenter({6.0 + 2.3 * i, 8.0 + 1.9 * i}, 9, 0.3 * i));
    // Must be saved before the first paint, because choosing tips advances the generator.
    const auto state = brush->randomState();
    auto paint = [&] {
        Canvas canvas(backdrop);
        brush->drawRects(dabs, canvas.fbo, brush->sourceRectsWithCount(dabs.size()));
        return canvas.image();
    };
    const cv::Mat live = paint();
    // Painting again without restoring the state has to differ. Otherwise the equality at the end
    // would hold even if the saved state were ignored.
    const cv::Mat otherTips = paint();
    EXPECT_GT(maximalDifference(live, otherTips), 0) << "the generator moved on: other tips";
    ASSERT_TRUE(brush->setRandomState(*state));
    EXPECT_EQ(maximalDifference(live, paint()), 0);
}

// A context without framebuffer fetch: the brush reads a working copy of the target, refreshed
// under each dab, and paints the pixels the fetching brush paints: overlapping, rotated dabs, one
// reaching past the target's edge, on colour and on a mask.
TEST_F(QVEffectsBrushTests, WithoutFramebufferFetchAWorkingCopyPaintsTheSame) {
    std::set<std::string> extensions = context->supportedExtensions();
    // Also proves the context had the extension; without it both brushes would take the same path
    // and the comparison would show nothing.
    ASSERT_TRUE(extensions.erase(QVEffectsBrush::kFramebufferFetchExtension));
    context->setSupportedExtensions(extensions);
    // The brush settles how it reads the target when it is made, so it has to be created while the
    // reduced list is in force. It keeps copying after the next line removes the override.
    auto copying = MVBrush::make<QVEffectsBrush>(MVRandom::randomWithSeed(7));
    context->setSupportedExtensions(std::nullopt);
    EXPECT_FALSE(copying->readsTargetThroughFetch());
    EXPECT_TRUE(brush->readsTargetThroughFetch());

    std::vector<std::shared_ptr<MVTexture>> tips = {MVTexture::textureWithImage(premultipliedNoise({8, 8}, 91)),
                                                    MVTexture::textureWithImage(premultipliedNoise({8, 8}, 92))};
    MVRotatedRects dabs;
    // The centres run from (4, 6) to about (38.1, 30.2) with a half side of 5.5, so on the 40 by
    // 36 target the first dab starts at x = -1.5 and the last passes the right edge.
    for (int i = 0; i < 12; ++i) dabs.push_back(MVRotatedRect::squareWithCenter({4.0 + 3.1 * i, 6.0 + 2.2 * i}, 11, 0.4 * i));
    for (const QVBrushBlendMode& mode : QVBrushBlendMode::fields()) {
        for (bool mask : {false, true}) {
            cv::Mat images[2];
            int k = 0;
            // Index 0 receives the fetching brush's image and index 1 the copying one's.
            for (const auto& kind : {brush, copying}) {
                kind->setTextures(tips);
                kind->setBlendMode(mode);
                // Both brushes start from the same generator state in every round, so they choose
                // the same tips and only the way of reading the target differs.
                ASSERT_TRUE(kind->setRandomState(*MVBrushRandomState::randomStateWithSeed(5, *kind)));
                const cv::Mat backdrop = mask ? cv::Mat(cv::Size(40, 36), CV_8UC1, cv::Scalar(90))
                                              : premultipliedNoise({40, 36}, 93, false);
                Canvas canvas(backdrop);
                kind->drawRects(dabs, canvas.fbo, kind->sourceRectsWithCount(dabs.size()));
                images[k++] = canvas.image();
            }
            // No tolerance here: the two paths must agree to the byte, in every mode.
            EXPECT_LE(maximalDifference(images[0], images[1]), 0) << *mode.name() << (mask ? " mask" : "");
        }
    }
}

// Devices without OpenGL ES 3 run the same stage: the fetch extension serves GLSL ES 1.00 on both.
class QVEffectsBrushVersionTests : public gputest::GPUTest {};

// This fixture has no brush of its own, so the test makes one and repeats the steps of drawnTip by
// hand, while the new brush is still in normal mode.
TEST_P(QVEffectsBrushVersionTests, BlendsOverTheTargetOnEveryVersion) {
    auto brush = MVBrush::make<QVEffectsBrush>(MVRandom::randomWithSeed(7));
    const cv::Mat backdrop = premultipliedNoise(kSize, 81, true);
    const cv::Mat tip = premultipliedNoise(kSize, 82, true);
    brush->setSingleTexture(MVTexture::textureWithImage(tip));
    Canvas drawnTip(cv::Mat(kSize, CV_8UC4, cv::Scalar::all(0)));
    drawDab(*brush, drawnTip, {8, 8}, 16);
    const cv::Mat source = drawnTip.image();
    for (int mode : {QVBrushBlendModeMultiply, QVBrushBlendModeColorBurn}) {
        brush->setBlendMode(QVBrushBlendMode(mode));
        Canvas canvas(backdrop);
        drawDab(*brush, canvas, {8, 8}, 16);
        const cv::Mat painted = canvas.image();
        for (int y = 0; y < kSize.height; ++y)
            for (int x = 0; x < kSize.width; ++x) {
                const cv::Vec4d expected = w3c::composite(mode, backdrop.at<cv::Vec4b>(y, x), source.at<cv::Vec4b>(y, x));
                // An assertion rather than an expectation, so the first wrong channel ends the
                // test instead of reporting hundreds of pixels.
                for (int c = 0; c < 4; ++c) ASSERT_NEAR(painted.at<cv::Vec4b>(y, x)[c], expected[c], 1.0) << mode;
            }
    }
}

// Runs the test once for each of the two context versions, 2 and 3.
INSTANTIATE_TEST_SUITE_P(Versions, QVEffectsBrushVersionTests, ::testing::Values(2u, 3u), gputest::versionName);

}  // namespace
