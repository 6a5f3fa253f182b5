/*
 * Checks the scatter, shape dynamics and colour dynamics brush effects, which turn a list of dabs
 * into new dabs or colours using random draws. Most tests give the effect a seeded generator and
 * run a second MVRandom with the same seed beside it. Repeating the expected draws on that
 * reference predicts exact results, and comparing engine states at the end proves that the effect
 * made the same number of draws. The order and number of draws are therefore part of the tested
 * behaviour. Where exact values are not predicted, many draws are compared with limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "MVEngine/painting/MVBrushColorDynamicsEffect.h"
#include "MVEngine/painting/MVBrushScatterEffect.h"
#include "MVEngine/painting/MVBrushShapeDynamicsEffect.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

using painttest::reasonOf;

namespace {

// Makes a separate rectangle object for each centre, with no colour set, so that tests can compare
// pointers to tell a copy from its source.
MVRotatedRects dabs(std::initializer_list<pf::Point> centers, pf::Size size = {10, 20}, double angle = 0) {
    MVRotatedRects result;
    for (auto c : centers) result.push_back(MVRotatedRect::rectWithCenter(c, size, angle));
    return result;
}

// The effect gets a generator of its own, so MVRandom(seed) in a test starts from the same state
// and yields the same numbers.
template <class Effect>
std::shared_ptr<Effect> seeded(std::uint64_t seed) {
    return std::make_shared<Effect>(MVRandom::randomWithSeed(seed));
}

// The bounded setters' ranges: a value just past each end raises with the property's own
// condition, each end itself is stored.
template <class Effect>
void expectRange(Effect& effect, void (Effect::*set)(double), double (Effect::*get)() const, const char* name,
                 double min, double max) {
    (effect.*set)(min);
    EXPECT_EQ((effect.*get)(), min) << name;
    (effect.*set)(max);
    EXPECT_EQ((effect.*get)(), max) << name;
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { (effect.*set)(min - 0.01); }),
                    std::string(name) + " >= self.min");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { (effect.*set)(max + 0.01); }),
                    std::string(name) + " <= self.max");
    // Comparisons with NaN are false, so a check written as "value >= min" refuses it. The lower
    // bound is tested first, hence its name in the reason.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { (effect.*set)(std::nan("")); }),
                    std::string(name) + " >= self.min");
    // The last accepted value was max, so the three refused calls must have left it in place.
    EXPECT_EQ((effect.*get)(), max) << name << " changed by a refused value";
}

}  // namespace

TEST(MVBrushScatterEffectTests, DefaultsAndRanges) {
    auto effect = seeded<MVBrushScatterEffect>(1);
    EXPECT_EQ(effect->count(), 1u);
    EXPECT_EQ(effect->scatter(), 0);
    EXPECT_EQ(effect->countJitter(), 0);
    expectRange(*effect, &MVBrushScatterEffect::setScatter, &MVBrushScatterEffect::scatter, "scatter", 0, 10);
    expectRange(*effect, &MVBrushScatterEffect::setCountJitter, &MVBrushScatterEffect::countJitter, "countJitter", 0,
                1);
    // The count runs from 1 to 16. Its ends are probed directly because expectRange takes setters
    // of double.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { effect->setCount(0); }), "count >= self.minCount");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { effect->setCount(17); }), "count <= self.maxCount");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([] { MVBrushScatterEffect(nullptr); }), "random != nullptr");
}

TEST(MVBrushScatterEffectTests, CopiesInOrderWithTheDrawsOfAReferenceGenerator) {
    auto effect = seeded<MVBrushScatterEffect>(9);
    effect->setCount(3);
    effect->setScatter(1);
    auto given = dabs({{50, 50}, {200, 100}}, {10, 20}, 0.3);
    auto copies = effect->scatteredRectsFromRects(given);
    ASSERT_EQ(copies.size(), 6u);
    MVRandom reference(9);
    // Three copies per source come out grouped, so i / 3 finds the source: copies 0 to 2 belong to
    // the first dab, 3 to 5 to the second.
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& source = *given[i / 3];
        // The x draw comes before the y draw; swapping them would break the match. At scatter 1 a
        // dab moves by up to its own width or height: draws of 0.5 and 0.5 shift it by 5 and 10.
        // The shift follows the page axes, even though the dab is turned by 0.3.
        double dx = reference.randomDoubleBetween(-1, 1);
        double dy = reference.randomDoubleBetween(-1, 1);
        EXPECT_DOUBLE_EQ(copies[i]->center().x, source.center().x + dx * 10);
        EXPECT_DOUBLE_EQ(copies[i]->center().y, source.center().y + dy * 20);
        EXPECT_EQ(copies[i]->rect().size, (pf::Size{10, 20}));
        EXPECT_DOUBLE_EQ(copies[i]->angle(), 0.3);
        EXPECT_NE(copies[i], given[i / 3]);
        EXPECT_FALSE(copies[i]->color());
    }
    // No count draw when the range is one number: the generators are still in step.
    EXPECT_EQ(effect->random()->currentEngineState(), reference.currentEngineState());
}

TEST(MVBrushScatterEffectTests, JitteredCountsStayInTheirRange) {
    struct Case {
        unsigned count;
        double jitter;
        unsigned low, high;
    };
    // The jitter is a fraction of the count. For 2 and 0.25 the ends are 1.5 and 2.5, which round
    // up to 2 and 3; for 16 and 1 they are 0 and 32, so a jittered count may exceed the setter's
    // limit of 16.
    const Case cases[] = {{2, 0.25, 2, 3}, {1, 1, 0, 2}, {16, 1, 0, 32}, {5, 0, 5, 5}};
    for (const auto& c : cases) {
        auto effect = seeded<MVBrushScatterEffect>(3);
        effect->setCount(c.count);
        effect->setCountJitter(c.jitter);
        // Both start values lie outside what the cases expect to see at that end, so the first
        // draws replace them. Both ends must really turn up within the 400 draws, and the fixed
        // seed makes that repeatable.
        unsigned seenLow = 1000, seenHigh = 0;
        for (int i = 0; i < 400; ++i) {
            unsigned n = effect->randomCount();
            seenLow = std::min(seenLow, n);
            seenHigh = std::max(seenHigh, n);
        }
        EXPECT_EQ(seenLow, c.low) << c.count << " " << c.jitter;
        EXPECT_EQ(seenHigh, c.high) << c.count << " " << c.jitter;
    }
    auto vanishing = seeded<MVBrushScatterEffect>(4);
    vanishing->setCountJitter(1);
    std::size_t total = 0;
    // Count 1 with jitter 1 allows 0 to 2 copies per dab. 50 rounds of two dabs would give 200
    // copies at most, so a smaller total shows that some dabs got fewer than two.
    for (int i = 0; i < 50; ++i) total += vanishing->scatteredRectsFromRects(dabs({{0, 0}, {1, 1}})).size();
    EXPECT_LT(total, 50u * 2 * 2);
    EXPECT_TRUE(seeded<MVBrushScatterEffect>(1)->scatteredRectsFromRects({}).empty());
}

TEST(MVBrushScatterEffectTests, EffectsMadeWithInitHaveGeneratorsOfTheirOwn) {
    MVBrushScatterEffect a, b;
    ASSERT_NE(a.random(), b.random());
    // The state is saved before a's generator is touched. It is compared by value afterwards, so
    // resetting or drawing from one effect must not disturb the other.
    auto saved = b.random()->engineState();
    a.random()->reset();
    a.scatteredRectsFromRects(dabs({{0, 0}}));
    EXPECT_EQ(*b.random()->engineState(), *saved);
}

TEST(MVBrushShapeDynamicsEffectTests, DefaultsAndRanges) {
    auto effect = seeded<MVBrushShapeDynamicsEffect>(1);
    EXPECT_EQ(effect->sizeJitter(), 0);
    // The two minimums do not start at zero. The limits test below relies on these defaults for
    // its bounds of 20 and 10.
    EXPECT_EQ(effect->minimumDiameter(), 0.5);
    EXPECT_EQ(effect->angleJitter(), 0);
    EXPECT_EQ(effect->roundnessJitter(), 0);
    EXPECT_EQ(effect->minimumRoundness(), 0.25);
    using E = MVBrushShapeDynamicsEffect;
    expectRange(*effect, &E::setSizeJitter, &E::sizeJitter, "sizeJitter", 0, 1);
    expectRange(*effect, &E::setMinimumDiameter, &E::minimumDiameter, "minimumDiameter", 0, 1);
    expectRange(*effect, &E::setAngleJitter, &E::angleJitter, "angleJitter", 0, 1);
    expectRange(*effect, &E::setRoundnessJitter, &E::roundnessJitter, "roundnessJitter", 0, 1);
    expectRange(*effect, &E::setMinimumRoundness, &E::minimumRoundness, "minimumRoundness", 0, 1);
}

TEST(MVBrushShapeDynamicsEffectTests, NoJitterKeepsTheShapeButStillDrawsThreeTimesPerRect) {
    auto effect = seeded<MVBrushShapeDynamicsEffect>(5);
    auto given = dabs({{1, 2}, {3, 4}}, {10, 20}, 0.5);
    // The colour is not carried over to the result, while isEqualToRotatedRect still reports
    // equality, so that comparison covers geometry only.
    given[0]->setColor(pf::Color::white());
    auto changed = effect->dynamicRectsFromRects(given);
    ASSERT_EQ(changed.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(changed[i]->isEqualToRotatedRect(*given[i]));
        EXPECT_NE(changed[i], given[i]);
        EXPECT_FALSE(changed[i]->color());
    }
    MVRandom reference(5);
    // Two rectangles at three draws each make six. Drawing even when a jitter is zero keeps the
    // sequence in step whichever jitters are switched on.
    for (int i = 0; i < 6; ++i) reference.randomDouble();
    EXPECT_EQ(effect->random()->currentEngineState(), reference.currentEngineState());
}

TEST(MVBrushShapeDynamicsEffectTests, JitteredShapesStayWithinTheirLimits) {
    // Each effect has its own seed and a single jitter switched on, so a change in size, height or
    // angle can be put down to that one setting.
    auto sized = seeded<MVBrushShapeDynamicsEffect>(6);
    sized->setSizeJitter(1);
    auto flattened = seeded<MVBrushShapeDynamicsEffect>(7);
    flattened->setRoundnessJitter(1);
    auto turned = seeded<MVBrushShapeDynamicsEffect>(8);
    turned->setAngleJitter(1);
    auto vanishing = seeded<MVBrushShapeDynamicsEffect>(9);
    vanishing->setSizeJitter(1);
    vanishing->setMinimumDiameter(0);
    // These start values fail the checks after the loop, so the draws themselves must reach the
    // extremes.
    double smallest = 40, lowestAngle = 1, highestAngle = 0;
    for (int i = 0; i < 300; ++i) {
        auto dab = MVRotatedRect::squareWithCenter({5, 5}, 40, 0.1);
        auto s = sized->randomRectFromRect(*dab)->rect().size;
        EXPECT_EQ(s.width, s.height);
        // The default minimum diameter of 0.5 puts the lower limit at 0.5 * 40 = 20, which is
        // never reached exactly. Width and height shrink together, so a square stays square.
        EXPECT_GT(s.width, 20);
        EXPECT_LE(s.width, 40);
        auto f = flattened->randomRectFromRect(*dab)->rect().size;
        // Roundness changes the height only. With the default minimum of 0.25 the height stays
        // above 0.25 * 40 = 10.
        EXPECT_EQ(f.width, 40);
        EXPECT_GT(f.height, 10);
        EXPECT_LE(f.height, 40);
        auto t = turned->randomRectFromRect(*dab);
        // Full angle jitter turns a dab by up to half a circle either way from its own angle of
        // 0.1, about its centre.
        EXPECT_GE(t->angle(), 0.1 - std::numbers::pi);
        EXPECT_LT(t->angle(), 0.1 + std::numbers::pi);
        EXPECT_EQ(t->center(), (pf::Point{5, 5}));
        lowestAngle = std::min(lowestAngle, t->angle());
        highestAngle = std::max(highestAngle, t->angle());
        double v = vanishing->randomRectFromRect(*dab)->rect().size.width;
        // Even with a minimum of 0 the width stays above zero, so no dab degenerates to nothing.
        EXPECT_GT(v, 0);
        smallest = std::min(smallest, v);
    }
    EXPECT_LT(lowestAngle, 0);  // turns are not brought into any range
    EXPECT_GT(highestAngle, 3);
    EXPECT_LT(smallest, 2);
}

TEST(MVBrushColorDynamicsEffectTests, DefaultsAndRanges) {
    auto effect = seeded<MVBrushColorDynamicsEffect>(1);
    using E = MVBrushColorDynamicsEffect;
    EXPECT_EQ(effect->hueJitter(), 0);
    EXPECT_EQ(effect->saturationJitter(), 0);
    EXPECT_EQ(effect->brightnessJitter(), 0);
    EXPECT_EQ(effect->secondaryColorJitter(), 0);
    EXPECT_FALSE(effect->secondaryColor());
    EXPECT_FALSE(effect->baseColorTexture());
    expectRange(*effect, &E::setHueJitter, &E::hueJitter, "hueJitter", 0, 1);
    expectRange(*effect, &E::setSaturationJitter, &E::saturationJitter, "saturationJitter", 0, 1);
    expectRange(*effect, &E::setBrightnessJitter, &E::brightnessJitter, "brightnessJitter", 0, 1);
    expectRange(*effect, &E::setSecondaryColorJitter, &E::secondaryColorJitter, "secondaryColorJitter", 0, 1);
}

TEST(MVBrushColorDynamicsEffectTests, NoJitterGivesTheBaseColourAndThreeDrawsPerDab) {
    auto effect = seeded<MVBrushColorDynamicsEffect>(2);
    const pf::Color base = pf::Color::rgba(0.2, 0.6, 0.4, 0.8);
    auto colors = effect->colorsFromRects(dabs({{0.1, 0.1}, {0.5, 0.5}, {0.9, 0.9}}), base);
    ASSERT_EQ(colors.size(), 3u);
    // Red, green and blue are allowed a tiny rounding error, but alpha must come through exactly
    // as given.
    for (const auto& c : colors) {
        EXPECT_NEAR(c.red, base.red, 1e-12);
        EXPECT_NEAR(c.green, base.green, 1e-12);
        EXPECT_NEAR(c.blue, base.blue, 1e-12);
        EXPECT_EQ(c.alpha, base.alpha);
    }
    MVRandom reference(2);
    // Three dabs at three draws each make nine, although no jitter is set. An empty list gives an
    // empty result.
    for (int i = 0; i < 9; ++i) reference.randomDouble();
    EXPECT_EQ(effect->random()->currentEngineState(), reference.currentEngineState());
    EXPECT_TRUE(effect->colorsFromRects({}, base).empty());
}

TEST(MVBrushColorDynamicsEffectTests, HueWrapsAroundTheCircleAndSaturationIsClamped) {
    auto effect = seeded<MVBrushColorDynamicsEffect>(3);
    effect->setHueJitter(0.1);
    effect->setSaturationJitter(1);
    // One reference runs alongside the effect through both base hues and both inner loops, so each
    // dab must consume exactly three draws here or later comparisons go wrong.
    MVRandom reference(3);
    for (double baseHue : {0.95, 0.02}) {
        const pf::Color base = pf::Color::fromHSB(baseHue, 0, 0.5);  // grey: hue is read as 0
        const pf::Color tinted = pf::Color::fromHSB(baseHue, 0.5, 0.5);
        for (int i = 0; i < 50; ++i) {
            double dh = reference.randomDoubleBetween(-0.1, 0.1);
            double ds = reference.randomDoubleBetween(-1, 1);
            // Brightness jitter is zero, but its draw still happens and has to be consumed to stay
            // in step.
            reference.randomDoubleBetween(0, 0);
            auto c = effect->randomColorFromRect(*MVRotatedRect::rect(pf::Rect::zero()), tinted).hsb();
            double expectedHue = baseHue + dh;
            // A jitter of 0.1 crosses an end of the circle at most once: 0.95 + 0.08 = 1.03
            // becomes 0.03, and 0.02 - 0.05 = -0.03 becomes 0.97.
            expectedHue = expectedHue < 0 ? expectedHue + 1 : expectedHue - std::floor(expectedHue);
            // Saturation stops at its ends and does not wrap: 0.5 + 0.7 gives 1, and 0.5 - 0.7
            // gives 0.
            const double saturation = std::clamp(0.5 + ds, 0.0, 1.0);
            EXPECT_NEAR(c.saturation, saturation, 1e-9);
            // A colour without saturation has no hue of its own to read back.
            if (saturation > 1e-9) {
                EXPECT_NEAR(c.hue, expectedHue, 1e-9);
            }
            EXPECT_GE(c.hue, 0);
            EXPECT_LT(c.hue, 1);
        }
        // A grey base: saturation moves from 0 and never goes below it.
        for (int i = 0; i < 50; ++i) {
            // The hue draw is thrown away, as only saturation is compared for the grey base. A
            // saturation draw of -0.4 gives 0, and 0.4 gives 0.4.
            reference.randomDouble();
            double ds = reference.randomDoubleBetween(-1, 1);
            reference.randomDouble();
            auto c = effect->randomColorFromRect(*MVRotatedRect::rect(pf::Rect::zero()), base).hsb();
            EXPECT_NEAR(c.saturation, std::max(0.0, ds), 1e-9);
        }
    }
}

TEST(MVBrushColorDynamicsEffectTests, SecondaryColourIsTakenByAboutHalfTheDabsAtFullJitter) {
    const pf::Color base = pf::Color::rgba(1, 0, 0);
    const pf::Color secondary = pf::Color::rgba(0, 0, 1);
    auto effect = seeded<MVBrushColorDynamicsEffect>(4);
    effect->setSecondaryColor(secondary);
    effect->setSecondaryColorJitter(1);
    MVRotatedRects many;
    for (int i = 0; i < 1000; ++i) many.push_back(MVRotatedRect::rect(pf::Rect::zero()));
    int taken = 0;
    // The other jitters are zero, so blue is near 0 for the base and near 1 for the secondary
    // colour, and 0.5 separates them. With an even chance, about 500 of 1000 are expected with a
    // standard deviation near 16, so the limits lie about five deviations away.
    for (const auto& c : effect->colorsFromRects(many, base)) taken += c.blue > 0.5;
    EXPECT_GT(taken, 420);
    EXPECT_LT(taken, 580);

    auto never = seeded<MVBrushColorDynamicsEffect>(4);
    never->setSecondaryColor(secondary);
    for (const auto& c : never->colorsFromRects(dabs({{0, 0}, {0, 0}}), base)) EXPECT_NEAR(c.red, 1, 1e-12);
    MVRandom reference(4);
    // Once a secondary colour is set, a fourth draw is made per dab, even with its jitter at zero:
    // two dabs make eight draws.
    for (int i = 0; i < 8; ++i) reference.randomDouble();
    EXPECT_EQ(never->random()->currentEngineState(), reference.currentEngineState());
}
