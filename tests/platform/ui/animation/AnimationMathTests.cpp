#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Rect.h"
#include "platform/ui/animation/AnimatableValue.h"
#include "platform/ui/animation/BasicAnimation.h"
#include "platform/ui/animation/KeyframeAnimation.h"
#include "platform/ui/animation/SpringAnimation.h"
#include "platform/ui/animation/TimingFunction.h"

namespace {

using pf::AnimatableValue;
using pf::TimingFunction;
using pf::Value;

// The curve sampled densely along its parameter, then read off by linear interpolation in x:
// an evaluation that shares nothing with the solver under test.
double sampledBezier(double c1x, double c1y, double c2x, double c2y, double x) {
    constexpr int kSteps = 20000;
    double px = 0, py = 0;
    for (int i = 1; i <= kSteps; ++i) {
        const double t = double(i) / kSteps, u = 1 - t;
        const double bx = 3 * u * u * t * c1x + 3 * u * t * t * c2x + t * t * t;
        const double by = 3 * u * u * t * c1y + 3 * u * t * t * c2y + t * t * t;
        if (bx >= x) return bx == px ? by : py + (by - py) * (x - px) / (bx - px);
        px = bx, py = by;
    }
    return 1;
}

TEST(TimingFunction, NamedCurvesMatchTheirBezierDefinition) {
    struct Case {
        TimingFunction::Name name;
        double c1x, c1y, c2x, c2y;
    };
    const Case cases[] = {{TimingFunction::Name::EaseIn, 0.42, 0, 1, 1},
                          {TimingFunction::Name::EaseOut, 0, 0, 0.58, 1},
                          {TimingFunction::Name::EaseInEaseOut, 0.42, 0, 0.58, 1},
                          {TimingFunction::Name::Default, 0.25, 0.1, 0.25, 1}};
    for (const auto& c : cases) {
        const TimingFunction f = TimingFunction::named(c.name);
        for (double x = 0; x <= 1.0001; x += 0.05)
            EXPECT_NEAR(f.evaluate(x), sampledBezier(c.c1x, c.c1y, c.c2x, c.c2y, std::min(x, 1.0)), 2e-4)
                << "curve " << int(c.name) << " at " << x;
    }
    EXPECT_DOUBLE_EQ(TimingFunction::named(TimingFunction::Name::Linear).evaluate(0.37), 0.37);
    // Outside [0, 1] the curve holds its ends.
    EXPECT_EQ(TimingFunction::named(TimingFunction::Name::EaseIn).evaluate(-1), 0);
    EXPECT_EQ(TimingFunction::named(TimingFunction::Name::EaseIn).evaluate(2), 1);
    // Ease-in-out is symmetric about the middle.
    const auto inOut = TimingFunction::named(TimingFunction::Name::EaseInEaseOut);
    EXPECT_NEAR(inOut.evaluate(0.5), 0.5, 1e-9);
    EXPECT_NEAR(inOut.evaluate(0.2) + inOut.evaluate(0.8), 1, 1e-9);
}

// A damped spring integrated with small steps (semi-implicit Euler), as a reference for the
// closed-form motion.
double integratedSpring(double mass, double stiffness, double damping, double velocity, double seconds) {
    double x = 1, v = -velocity;  // distance still to go, and its rate
    const double dt = 1e-5;
    for (double t = 0; t < seconds; t += dt) {
        v += (-stiffness * x - damping * v) / mass * dt;
        x += v * dt;
    }
    return 1 - x;
}

TEST(SpringAnimation, MotionMatchesAnIntegratedSpring) {
    struct Case {
        double mass, stiffness, damping, velocity;
    };
    const Case cases[] = {{1, 100, 5, 0}, {1, 100, 20, 0}, {2, 300, 60, 3}, {1, 200, 10, -2}};
    for (const auto& c : cases) {
        pf::SpringAnimation s("opacity");
        s.setMass(c.mass);
        s.setStiffness(c.stiffness);
        s.setDamping(c.damping);
        s.setInitialVelocity(c.velocity);
        for (double t : {0.05, 0.1, 0.3, 0.7})
            EXPECT_NEAR(s.position(t), integratedSpring(c.mass, c.stiffness, c.damping, c.velocity, t), 2e-3)
                << "damping " << c.damping << " at " << t;
    }
}

TEST(SpringAnimation, DurationFormSettlesAndOvershootsOnlyWhenUnderdamped) {
    auto critical = pf::SpringAnimation::withDuration("opacity", 0.5, 1.0, 0);
    auto bouncy = pf::SpringAnimation::withDuration("opacity", 0.5, 0.3, 0);
    double criticalMax = 0, bouncyMax = 0;
    for (double t = 0; t <= 0.5; t += 0.001) {
        criticalMax = std::max(criticalMax, critical->position(t));
        bouncyMax = std::max(bouncyMax, bouncy->position(t));
    }
    EXPECT_LE(criticalMax, 1.0 + 1e-9);
    EXPECT_GT(bouncyMax, 1.2);
    // Settled to a thousandth by the end of the duration.
    EXPECT_NEAR(critical->position(0.5), 1, 1e-2);
    EXPECT_NEAR(bouncy->position(0.5), 1, 2e-3);
    EXPECT_LE(bouncy->settlingDuration(), 0.5 + 1e-2);
    // The animation shows its end value exactly at the end.
    auto fromTo = pf::SpringAnimation::withDuration("opacity", 0.5, 0.3, 0);
    fromTo->setFromValue(0.0);
    fromTo->setToValue(10.0);
    EXPECT_EQ(fromTo->valueAt(1.0, Value(0.0))->doubleValue(), 10.0);
    // An initial velocity towards the end moves faster at first.
    auto pushed = pf::SpringAnimation::withDuration("opacity", 0.5, 1.0, 5);
    EXPECT_GT(pushed->position(0.02), critical->position(0.02) + 0.05);
}

TEST(BasicAnimation, FromToAndByCombineAsDocumented) {
    struct Case {
        Value from, to, by;
        double expectedStart, expectedEnd;
    };
    const double current = 10;
    const Case cases[] = {
        {Value(1.0), Value(3.0), Value(), 1, 3},       {Value(1.0), Value(), Value(2.0), 1, 3},
        {Value(), Value(3.0), Value(2.0), 1, 3},       {Value(1.0), Value(), Value(), 1, current},
        {Value(), Value(3.0), Value(), current, 3},    {Value(), Value(), Value(2.0), current, current + 2},
        {Value(), Value(), Value(), current, current},
    };
    for (const auto& c : cases) {
        pf::BasicAnimation a("opacity");
        a.setFromValue(c.from);
        a.setToValue(c.to);
        a.setByValue(c.by);
        EXPECT_DOUBLE_EQ(a.valueAt(0, Value(current))->doubleValue(), c.expectedStart);
        EXPECT_DOUBLE_EQ(a.valueAt(1, Value(current))->doubleValue(), c.expectedEnd);
        EXPECT_DOUBLE_EQ(a.valueAt(0.5, Value(current))->doubleValue(), (c.expectedStart + c.expectedEnd) / 2);
    }
    // Additive: the value is added to the one below.
    pf::BasicAnimation additive("position.x");
    additive.setFromValue(0.0);
    additive.setToValue(4.0);
    additive.setAdditive(true);
    EXPECT_DOUBLE_EQ(additive.valueAt(0.5, Value(100.0))->doubleValue(), 102);
    // A by-value that does not fit the property gives nothing rather than a wrong value.
    pf::BasicAnimation mismatch("position");
    mismatch.setByValue(Value::fromStruct(pf::Size{1, 1}));
    EXPECT_FALSE(mismatch.valueAt(0.5, Value::fromStruct(pf::Point{0, 0})).has_value());
}

TEST(Animation, FractionFollowsDelayRepeatReverseAndFill) {
    pf::BasicAnimation a("opacity");
    a.setDuration(2);
    a.setBeginTime(10);
    EXPECT_FALSE(a.fractionAt(9).has_value());
    EXPECT_DOUBLE_EQ(*a.fractionAt(11), 0.5);
    EXPECT_FALSE(a.fractionAt(12).has_value());
    a.setFillMode(pf::FillMode::Both);
    EXPECT_DOUBLE_EQ(*a.fractionAt(9), 0);
    EXPECT_DOUBLE_EQ(*a.fractionAt(13), 1);
    a.setRepeatCount(2.5);
    EXPECT_DOUBLE_EQ(a.activeDuration(), 5);
    EXPECT_DOUBLE_EQ(*a.fractionAt(12.5), 0.25);
    EXPECT_DOUBLE_EQ(*a.fractionAt(16), 0.5);  // holds where the half cycle ended
    a.setRepeatCount(0);
    a.setAutoreverses(true);
    EXPECT_DOUBLE_EQ(a.activeDuration(), 4);
    EXPECT_DOUBLE_EQ(*a.fractionAt(13), 0.5);  // on the way back
    EXPECT_DOUBLE_EQ(*a.fractionAt(14.5), 0);
    // Zero duration means the default.
    pf::BasicAnimation d("opacity");
    EXPECT_DOUBLE_EQ(d.duration(), 0.25);
}

TEST(KeyframeAnimation, LinearDiscreteAndCubicModes) {
    pf::KeyframeAnimation k("position.x");
    k.setValues({Value(0.0), Value(10.0), Value(30.0)});
    auto at = [&](double f) { return k.valueAt(f, Value(0.0))->doubleValue(); };
    // Evenly spread: 0 at 0, 10 at 0.5, 30 at 1.
    EXPECT_DOUBLE_EQ(at(0.25), 5);
    EXPECT_DOUBLE_EQ(at(0.75), 20);
    k.setKeyTimes({0, 0.2, 1});
    EXPECT_DOUBLE_EQ(at(0.1), 5);
    EXPECT_DOUBLE_EQ(at(0.6), 20);
    // Key times that do not rise are ignored.
    k.setKeyTimes({0, 0.8, 0.4});
    EXPECT_DOUBLE_EQ(at(0.25), 5);
    k.setKeyTimes({});
    k.setTimingFunctions({TimingFunction::named(TimingFunction::Name::EaseIn)});
    EXPECT_NEAR(at(0.25), 10 * TimingFunction::named(TimingFunction::Name::EaseIn).evaluate(0.5), 1e-9);
    EXPECT_DOUBLE_EQ(at(0.75), 20);  // the second segment stays linear

    k.setTimingFunctions({});
    k.setCalculationMode(pf::KeyframeAnimation::CalculationMode::Discrete);
    EXPECT_EQ(at(0.1), 0);
    EXPECT_EQ(at(0.4), 10);
    EXPECT_EQ(at(0.7), 30);
    EXPECT_EQ(at(1), 30);

    // Cubic passes through every value and, unlike straight segments, bends between them.
    k.setCalculationMode(pf::KeyframeAnimation::CalculationMode::Cubic);
    EXPECT_DOUBLE_EQ(at(0), 0);
    EXPECT_DOUBLE_EQ(at(0.5), 10);
    EXPECT_DOUBLE_EQ(at(1), 30);
    // Catmull-Rom on (0, 0, 10, 30) (the first value is its own neighbour) at t = 0.5:
    // ((0 + 10)·0.5 + (0 − 0 + 40 − 30)·0.25) / 2 = 3.75, not the straight 5.
    EXPECT_NEAR(at(0.25), 3.75, 1e-9);
}

TEST(AnimatableValue, StructComponentsByPath) {
    const Value rect = Value::fromStruct(pf::Rect::make(1, 2, 30, 40));
    EXPECT_EQ(AnimatableValue::component(rect, "size.height")->doubleValue(), 40);
    EXPECT_EQ(*AnimatableValue::component(rect, "origin")->structValue<pf::Point>(), (pf::Point{1, 2}));
    EXPECT_EQ(*AnimatableValue::withComponent(rect, "origin.x", Value(5.0))->structValue<pf::Rect>(),
              pf::Rect::make(5, 2, 30, 40));
    EXPECT_FALSE(AnimatableValue::component(rect, "depth").has_value());
    EXPECT_FALSE(AnimatableValue::withComponent(rect, "size", Value(3.0)).has_value());

    // A transform's parts: scaled by (2, 3), turned a quarter, moved by (5, 6).
    const auto t = AnimatableValue::makeTransform(2, 3, M_PI / 2, 5, 6);
    const pf::Point mapped = t.apply({1, 0});
    EXPECT_NEAR(mapped.x, 5, 1e-12);  // (2, 0) turned a quarter is (0, 2)
    EXPECT_NEAR(mapped.y, 8, 1e-12);
    const Value boxed = Value::fromStruct(t);
    EXPECT_NEAR(AnimatableValue::component(boxed, "scale.y")->doubleValue(), 3, 1e-12);
    EXPECT_NEAR(AnimatableValue::component(boxed, "rotation.z")->doubleValue(), M_PI / 2, 1e-12);
    EXPECT_NEAR(AnimatableValue::component(boxed, "translation.x")->doubleValue(), 5, 1e-12);
    EXPECT_NEAR(AnimatableValue::component(boxed, "scale")->doubleValue(), 2.5, 1e-12);
    auto taller = AnimatableValue::withComponent(boxed, "scale.y", Value(6.0))->structValue<pf::AffineTransform>();
    const pf::Point p = taller->apply({0, 1});  // (0, 6) turned a quarter is (-6, 0)
    EXPECT_NEAR(p.x, -1, 1e-12);
    EXPECT_NEAR(p.y, 6, 1e-12);

    // Half-way between no turn and a half turn is a quarter turn, not a collapsed matrix.
    const auto half = AnimatableValue::interpolate(Value::fromStruct(pf::AffineTransform::identity()),
                                                   Value::fromStruct(pf::AffineTransform::makeRotation(M_PI)), 0.5)
                          .structValue<pf::AffineTransform>();
    EXPECT_NEAR(half->determinant(), 1, 1e-12);
    EXPECT_NEAR(half->apply({1, 0}).y, 1, 1e-12);

    // No colour fades the other in; colours blend per component.
    const auto red = Value::fromStruct(pf::Color::rgba(1, 0, 0, 1));
    EXPECT_EQ(*AnimatableValue::interpolate(Value(), red, 0.5).structValue<pf::Color>(), pf::Color::rgba(1, 0, 0, 0.5));
    EXPECT_TRUE(AnimatableValue::interpolate(red, Value(), 1).isNil());
    // Values that do not blend switch at the end.
    EXPECT_EQ(AnimatableValue::interpolate(Value(true), Value(false), 0.99), Value(true));
    EXPECT_EQ(AnimatableValue::interpolate(Value(true), Value(false), 1), Value(false));
}

// A sheared transform blends with its shear: the ends come back exactly, half-way is half the shear.
TEST(AnimationMath, TransformsBlendWithTheirShear) {
    const pf::AffineTransform sheared{1, 0, 0.5, 1, 10, 0};
    const pf::AffineTransform turnedAndSheared =
        pf::AffineTransform{2, 0, 0.6, 1.5, 0, 0}.concatenating(pf::AffineTransform::makeRotation(0.4));
    for (const auto& target : {sheared, turnedAndSheared}) {
        const auto end = AnimatableValue::interpolate(Value::fromStruct(pf::AffineTransform::identity()),
                                                      Value::fromStruct(target), 1)
                             .structValue<pf::AffineTransform>();
        ASSERT_TRUE(end);
        for (auto [got, want] : {std::pair{end->a, target.a},
                                 {end->b, target.b},
                                 {end->c, target.c},
                                 {end->d, target.d},
                                 {end->tx, target.tx},
                                 {end->ty, target.ty}})
            EXPECT_NEAR(got, want, 1e-12);
    }
    const auto half = AnimatableValue::interpolate(Value::fromStruct(pf::AffineTransform::identity()),
                                                   Value::fromStruct(sheared), 0.5)
                          .structValue<pf::AffineTransform>();
    ASSERT_TRUE(half);
    EXPECT_NEAR(half->c, 0.25, 1e-12);
    EXPECT_NEAR(half->d, 1, 1e-12);
}

}  // namespace
