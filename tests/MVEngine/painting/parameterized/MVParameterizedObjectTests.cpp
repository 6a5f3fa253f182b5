/*
 * These tests cover curves that are evaluated by a parameter, from the smallest part to the
 * largest. Factories fit primitive polynomials to values, a compound object holds one primitive
 * per key, a reparameterization maps another scale such as arc length onto 0 to 1, and a stack
 * joins pieces whose ranges touch. The sampler at the end evaluates a stack at the members of a
 * set of values. Most expected numbers can be worked out by hand, while the splines are compared
 * with a separately written formula and a numerical integration. Refusals are matched by message
 * text, and for the stack also by checking that nothing changed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "MVEngine/painting/MVPainterPoint.h"
#include "MVEngine/painting/parameterized/MVCompoundParameterizedObjectFactory.h"
#include "MVEngine/painting/parameterized/MVParameterizedObjectStack.h"
#include "MVEngine/painting/parameterized/MVReparameterizedObject.h"
#include "MVEngine/painting/parameterized/MVSampler.h"
#include "MVKit/MVPeriodicFloatSet.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

using painttest::reasonOf;

namespace {

// Runs f and returns the reason of the invalid-argument exception it throws. An exception of
// another type is not caught here and fails the test through the framework. When nothing is
// thrown, ADD_FAILURE records it and lets the function return, which the fatal macros cannot do in
// a function that returns a value.
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const MVInvalidArgumentException& e) {
        return e.reason();
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

// Coefficients go from the highest power down to the constant, so {4, 3} stands for 4t + 3.
std::shared_ptr<const MVPrimitiveParameterizedObject> polynomial(std::vector<double> coefficients) {
    return MVPrimitivePolynomialInterpolant::withCoefficients(std::move(coefficients));
}

// A curve of keys x and y from straight polynomials, over 0 to 1 unless other primitives are given.
std::shared_ptr<MVCompoundParameterizedObject> curve(std::vector<double> x, std::vector<double> y) {
    // For example, curve({3, 0}, {4, 0}) is the straight line (3t, 4t), which has length 5 between
    // 0 and 1.
    return MVCompoundParameterizedObject::withMapping(
        {{"x", polynomial(std::move(x))}, {"y", polynomial(std::move(y))}});
}

// A compound object over [lo, hi] for stack pieces: x reads the parametric value back.
class RangePiece final : public MVParameterizedValueObject {
public:
    // The bounds are only reported and never enforced, so a piece also answers outside its range
    // and can be built with no length at all, as some refusal tests need. The offset marks the
    // piece: with an offset of 100 the parameter 2 reads back as 102, which shows which piece of a
    // stack gave the answer.
    RangePiece(double lo, double hi, MVParameterizationKeys keys = {"x"}, double offset = 0)
        : lo_(lo), hi_(hi), keys_(std::move(keys)), offset_(offset) {}
    MVParametricMapping mappingForParametricValue(double v) const override {
        MVParametricMapping m;
        for (const auto& k : keys_) m[k] = v + offset_;
        return m;
    }
    // This goes through floatsForParametricValues and so through floatForParametricValue, which
    // keeps single and batch results in agreement.
    MVParametricMappings mappingForParametricValues(const std::vector<double>& values) const override {
        MVParametricMappings m;
        for (const auto& k : keys_) m[k] = floatsForParametricValues(values, k);
        return m;
    }
    // The key is ignored, so every key of a piece has the same value and an unknown key is not
    // refused.
    double floatForParametricValue(double v, const std::string&) const override { return v + offset_; }
    std::vector<double> floatsForParametricValues(const std::vector<double>& values,
                                                  const std::string& k) const override {
        std::vector<double> r;
        for (double v : values) r.push_back(floatForParametricValue(v, k));
        return r;
    }
    const MVParameterizationKeys& parameterizationKeys() const override { return keys_; }
    double minParametricValue() const override { return lo_; }
    double maxParametricValue() const override { return hi_; }

private:
    double lo_, hi_;
    MVParameterizationKeys keys_;
    double offset_;
};

// Power-form evaluation, the way a polynomial library writes it out: sum of c_i t^(n-1-i).
double powerForm(const std::vector<double>& c, double t) {
    double sum = 0;
    // The exponent falls from n - 1 to 0: {4, 3} at t = 2 gives 4 * 2 + 3 * 1 = 11. Since i stays
    // below the size, the unsigned subtraction cannot wrap, and pow(0, 0) is 1, so the constant
    // term survives at t = 0.
    for (std::size_t i = 0; i < c.size(); ++i) sum += c[i] * std::pow(t, double(c.size() - 1 - i));
    return sum;
}

}  // namespace

TEST(MVPrimitiveParameterizedObjectTests, FactoriesFitTheirFormsAndRefuseWrongCounts) {
    MVPrimitiveLinearInterpolantFactory linear;
    MVPrimitiveDegenerateInterpolantFactory degenerate;
    MVPrimitiveCatmullRomInterpolantFactory catmullRom;

    auto line = std::dynamic_pointer_cast<const MVPrimitivePolynomialInterpolant>(
        linear.primitiveParameterizedObjectsFromValues({3, 7}));
    // The cast gives null for any other class, so the test must stop here before the pointer is
    // used.
    ASSERT_TRUE(line);
    // The line through 3 at t = 0 and 7 at t = 1 has slope 7 - 3 = 4 and constant 3.
    EXPECT_EQ(line->coefficients(), (std::vector<double>{4, 3}));
    // Parameters outside 0 to 1 are extrapolated and not clamped: t = 2 gives 4 * 2 + 3 = 11 and t
    // = -1 gives -1.
    const std::vector<std::pair<double, double>> lineValues = {{0, 3}, {0.5, 5}, {1, 7}, {2, 11}, {-1, -1}};
    for (const auto& pv : lineValues) EXPECT_EQ(line->floatForParametricValue(pv.first), pv.second) << pv.first;

    auto constant = degenerate.primitiveParameterizedObjectsFromValues({5});
    for (double t : {-3.0, 0.0, 0.4, 1.0, 9.0}) EXPECT_EQ(constant->floatForParametricValue(t), 5);
    EXPECT_EQ(constant->minParametricValue(), 0);
    EXPECT_EQ(constant->maxParametricValue(), 1);

    // Fits a spline to four values and returns its coefficients, cubic term first.
    auto fit = [&](std::vector<double> p) {
        return std::dynamic_pointer_cast<const MVPrimitivePolynomialInterpolant>(
                   catmullRom.primitiveParameterizedObjectsFromValues(p))
            ->coefficients();
    };
    // Evenly spaced values leave no cubic or quadratic term, only t + 1, which runs from the
    // second value to the third.
    EXPECT_EQ(fit({0, 1, 2, 3}), (std::vector<double>{0, 0, 1, 1}));
    // From the formula further down, the cubic term is 0.5 * (-3 + 1) = -1, the quadratic 0.5 * (4
    // - 1) = 1.5 and the linear 0.5 * (1 - 0) = 0.5.
    EXPECT_EQ(fit({0, 0, 1, 1}), (std::vector<double>{-1, 1.5, 0.5, 0}));
    // At t = 0 the spline gives its second value. The expected number is 0.1 rounded to single
    // precision, so the comparison pins down that the fit passes through float; a fit kept in
    // double would fail here.
    EXPECT_EQ(catmullRom.primitiveParameterizedObjectsFromValues({0, 0.1, 1, 1})->floatForParametricValue(0),
              0.10000000149011612);
    // Four values go in, but the curve runs only between the second and the third; the outer two
    // just shape its slopes.
    EXPECT_EQ(catmullRom.intrinsicParametricRange(), (MVRange{1, 2}));

    // Against the textbook spline 0.5 (2 p1 + (p2 - p0) t + (2 p0 - 5 p1 + 4 p2 - p3) t^2 +
    // (3 p1 - p0 - 3 p2 + p3) t^3) in power form, inside and outside 0..1 (negative t included).
    const std::vector<double> p = {-2.5, 1.25, 4, -0.75};
    auto spline = catmullRom.primitiveParameterizedObjectsFromValues(p);
    for (double t : {-2.0, -0.5, 0.0, 0.3, 0.77, 1.0, 1.6}) {
        const double expected = 0.5 * (2 * p[1] + (p[2] - p[0]) * t + (2 * p[0] - 5 * p[1] + 4 * p[2] - p[3]) * t * t +
                                       (3 * p[1] - p[0] - 3 * p[2] + p[3]) * t * t * t);
        const double actual = spline->floatForParametricValue(t);
        EXPECT_TRUE(std::isfinite(actual));
        // The bound is loose because the expected value is computed in double from the points,
        // while the fit goes through single precision. The check after it starts from the spline's
        // own coefficients, so only the evaluation can differ and a far tighter bound holds.
        EXPECT_NEAR(actual, expected, 1e-5 * (1 + std::abs(expected))) << t;
        EXPECT_NEAR(
            actual,
            powerForm(std::dynamic_pointer_cast<const MVPrimitivePolynomialInterpolant>(spline)->coefficients(), t),
            1e-12 * (1 + std::abs(expected)));
    }

    EXPECT_CONTAINS(messageOf([&] { (void)linear.primitiveParameterizedObjectsFromValues({1}); }),
                    "Number of provided values (1) doesn't correspond to number of required values (2)");
    EXPECT_CONTAINS(messageOf([&] {
                        (void)catmullRom.primitiveParameterizedObjectsFromValues({1, 2, 3});
                    }),
                    "(3) doesn't correspond to number of required values (4)");
    EXPECT_CONTAINS(messageOf([] { (void)MVPrimitivePolynomialInterpolant::withCoefficients({}); }),
                    "At least one coefficient must be provided.");
}

TEST(MVPrimitiveParameterizedObjectTests, EqualityAndHashFollowTheCoefficients) {
    auto zero = polynomial({0.0});
    auto negativeZero = polynomial({-0.0});
    EXPECT_TRUE(zero->isEqual(*negativeZero));
    // The two zeros compare equal but differ in their sign bit, so a hash over the raw bytes would
    // break the rule that equal objects have equal hashes.
    EXPECT_EQ(zero->hash(), negativeZero->hash());
    // A trailing zero is not padding: {1, 2} is t + 2, while {1, 2, 0} is t^2 + 2t.
    EXPECT_FALSE(polynomial({1, 2})->isEqual(*polynomial({1, 2, 0})));
    EXPECT_TRUE(polynomial({1, 2})->isEqual(*polynomial({1, 2})));
    EXPECT_NE(polynomial({1, 2})->hash(), polynomial({2, 1})->hash());
    // A reparameterization over the same numbers is another class: never equal to a polynomial.
    EXPECT_FALSE(polynomial({1, 2})->isEqual(*MVReparameterization::withMapping({1, 2})));
}

TEST(MVCompoundParameterizedObjectTests, EvaluatesEveryKeyAndChecksItsMapping) {
    auto object = MVCompoundParameterizedObject::withMapping({{"x", polynomial({4, 3})}, {"y", polynomial({5})}});
    // At 0.5 x is 4 * 0.5 + 3 = 5, the same as the constant y.
    EXPECT_EQ(object->mappingForParametricValue(0.5), (MVParametricMapping{{"x", 5}, {"y", 5}}));
    EXPECT_EQ(object->floatsForParametricValues({0, 1}, "x"), (std::vector<double>{3, 7}));
    EXPECT_EQ(object->mappingForParametricValues({0, 1, 2}),
              (MVParametricMappings{{"x", {3, 7, 11}}, {"y", {5, 5, 5}}}));
    // An empty list of parameters still yields every key, each with an empty list, so callers can
    // look a key up without testing for it first.
    EXPECT_EQ(object->mappingForParametricValues({}), (MVParametricMappings{{"x", {}}, {"y", {}}}));
    EXPECT_EQ(object->parameterizationKeys(), (MVParameterizationKeys{"x", "y"}));
    EXPECT_EQ(object->minParametricValue(), 0);
    EXPECT_EQ(object->maxParametricValue(), 1);
    EXPECT_CONTAINS(messageOf([&] { (void)object->floatForParametricValue(0, "z"); }),
                    "No primitive parameterized object specified for given key: \"z\"");

    EXPECT_CONTAINS(messageOf([] { (void)MVCompoundParameterizedObject::withMapping({}); }),
                    "The given mapping must have at least one key");
    // All primitives of one compound must share a range. A polynomial spans 0 to 1, but a
    // reparameterization spans its first to its last breakpoint, here 10 to 20.
    EXPECT_CONTAINS(messageOf([] {
                        (void)MVCompoundParameterizedObject::withMapping(
                            {{"a", polynomial({1})}, {"b", MVReparameterization::withMapping({10, 20})}});
                    }),
                    "Intrinsic parametric ranges [10.000000, 20.000000] of object with key (b) doesn't match range "
                    "[0.000000, 1.000000] of object with key (a)");

    auto same = MVCompoundParameterizedObject::withMapping({{"x", polynomial({4, 3})}, {"y", polynomial({5})}});
    // The second object is built from new primitives, so equality has to compare contents and not
    // pointers.
    EXPECT_TRUE(object->isEqual(*same));
    EXPECT_EQ(object->hash(), same->hash());
    EXPECT_FALSE(object->isEqual(*curve({4, 3}, {6})));
}

TEST(MVCompoundParameterizedObjectTests, FactoryMakesOneCurvePerPainterPointProperty) {
    MVCompoundParameterizedObjectFactory factory(std::make_shared<MVPrimitiveLinearInterpolantFactory>());
    // The count comes from the wrapped primitive factory: a line needs two points.
    EXPECT_EQ(factory.numberOfRequiredInterpolatableObjects(), 2u);
    EXPECT_EQ(factory.intrinsicParametricRange(), (MVRange{0, 2}));
    auto a = painttest::pointAt(10, 20);
    auto b = painttest::pointAt(30, 60);
    b->setTouchRadius(5);
    auto object = factory.parameterizedObjectFromInterpolatableObjects({a, b});
    EXPECT_EQ(object->parameterizationKeys().size(), a->propertiesToInterpolate().size());
    EXPECT_EQ(object->floatForParametricValue(0.25, "contentPositionX"), 15);
    EXPECT_EQ(object->floatForParametricValue(0.5, "contentPositionY"), 40);
    // Only b had its radius set. Halfway to 5 the result is 3, so the radius of a must be 1, as (1
    // + 5) / 2 = 3.
    EXPECT_EQ(object->floatForParametricValue(0.5, "touchRadius"), 3);
    EXPECT_CONTAINS(messageOf([&] {
                        (void)factory.parameterizedObjectFromInterpolatableObjects({a, b, a});
                    }),
                    "Number of provided interpolatable objects (3) does not match number of required values (2)");
}

TEST(MVReparameterizationTests, BreakpointsMapLinearlyAndExtrapolate) {
    // The breakpoints are spread evenly over 0 to 1, so 0, 1 and 3 map to 0, 0.5 and 1. The value
    // 2 lies halfway through the second piece and gives 0.75. Beyond the ends the outer pieces
    // continue with their own slope: 4 gives 1 + 0.5 / 2 = 1.25 and -1 gives -0.5.
    auto r = MVReparameterization::withMapping({0, 1, 3});
    const std::vector<std::pair<double, double>> cases = {{0, 0},    {1, 0.5},   {2, 0.75},  {3, 1},
                                                          {4, 1.25}, {-1, -0.5}, {0.5, 0.25}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(r->floatForParametricValue(c.first), c.second) << c.first;
    EXPECT_EQ(r->minParametricValue(), 0);
    EXPECT_EQ(r->maxParametricValue(), 3);

    // A shift by zero returns the same object, not an equal copy.
    EXPECT_EQ(r->reparameterizationShiftedByOffset(0).get(), r.get());
    EXPECT_EQ(r->reparameterizationShiftedByOffset(2)->mapping(), (std::vector<double>{2, 3, 5}));
    EXPECT_TRUE(r->isEqual(*MVReparameterization::withMapping({0, 1, 3})));
    EXPECT_EQ(r->hash(), MVReparameterization::withMapping({0, 1, 3})->hash());

    EXPECT_CONTAINS(messageOf([] { (void)MVReparameterization::withMapping({5}); }),
                    "Mapping must consist of at least two values.");
    // Every comparison with NaN is false, so a check that only looks for a falling or repeated
    // pair would accept the third list. Each pair has to be shown to rise.
    for (const auto& bad : std::vector<std::vector<double>>{{0, 0, 1}, {1, 0}, {0, std::nan(""), 2}})
        EXPECT_CONTAINS(messageOf([&] { (void)MVReparameterization::withMapping(bad); }),
                        "Mapping must be strictly monotonically increasing");
}

TEST(MVReparameterizationTests, ArcLengthOfAStraightCurve) {
    auto line = curve({3, 0}, {4, 0});
    // Three samples at t = 0, 0.5 and 1 lie 2.5 apart on the line (3t, 4t), and the mapping holds
    // the running sums of those distances.
    EXPECT_EQ(MVReparameterization::arcLengthReparameterizationForObject(*line, 3, 0, "x", "y")->mapping(),
              (std::vector<double>{0, 2.5, 5}));
    // The fourth argument is the length at which counting starts, so every breakpoint moves up by
    // 10.
    auto shifted = MVReparameterization::arcLengthReparameterizationForObject(*line, 3, 10, "x", "y");
    EXPECT_EQ(shifted->mapping(), (std::vector<double>{10, 12.5, 15}));
    auto byLength = MVReparameterizedObject::with(line, shifted);
    // Length 12.5 is the middle breakpoint and maps to t = 0.5, where x is 3 * 0.5 = 1.5.
    EXPECT_DOUBLE_EQ(byLength->floatForParametricValue(12.5, "x"), 1.5);
    // The range is now that of the reparameterization, in units of length, and no longer the
    // line's own 0 to 1.
    EXPECT_EQ(byLength->minParametricValue(), 10);
    EXPECT_EQ(byLength->maxParametricValue(), 15);
    EXPECT_EQ(byLength->parameterizationKeys(), line->parameterizationKeys());
    EXPECT_TRUE(byLength->isEqual(*MVReparameterizedObject::with(curve({3, 0}, {4, 0}), shifted)));

    EXPECT_CONTAINS(
        messageOf([&] { (void)MVReparameterization::arcLengthReparameterizationForObject(*line, 1, 0, "x", "y"); }),
        "The given number of samples must be greater than 1");
    EXPECT_CONTAINS(
        messageOf([&] { (void)MVReparameterization::arcLengthReparameterizationForObject(*line, 3, 0, "x", "q"); }),
        "Key (q) not contained in parameterization keys ({x, y})");
    // A constant curve has pieces of no length.
    EXPECT_CONTAINS(
        messageOf(
            [] { (void)MVReparameterization::arcLengthReparameterizationForObject(*curve({2}, {3}), 4, 0, "x", "y"); }),
        "Mapping must be strictly monotonically increasing");
    EXPECT_CONTAINS(messageOf([] { (void)MVReparameterization::distancesForXCoordinates({}, {}, 0); }),
                    "No x-coordinates provided");
    EXPECT_CONTAINS(messageOf([] {
                        (void)MVReparameterization::distancesForXCoordinates({1, 2}, {1}, 0);
                    }),
                    "Size (2) of x-coordinates doesn't equal size (1) of y-coordinates");
}

TEST(MVReparameterizationTests, SampleListsOfOneOrNoSampleAreDefined) {
    // One sample has no spacing: it lies at the start instead of at 0 × infinity.
    auto line = curve({3, 1}, {4, 2});
    EXPECT_EQ(MVReparameterization::parametricValuesForObject(*line, 1), (std::vector<double>{0}));
    EXPECT_TRUE(MVReparameterization::parametricValuesForObject(*line, 0).empty());
    // Five samples include both ends, so the step is 1 / (5 - 1) = 0.25.
    EXPECT_EQ(MVReparameterization::parametricValuesForObject(*line, 5), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
}

TEST(MVReparameterizationTests, ArcLengthOfACatmullRomCurveMatchesAFineIntegration) {
    // A bent spline: its length by integrating |c'(t)| with Simpson's rule on 20000 steps, and the
    // parameter at which half the length is reached, against the arc-length reparameterization.
    MVPrimitiveCatmullRomInterpolantFactory factory;
    const std::vector<double> px = {0, 10, 60, 70}, py = {0, 50, 20, 90};
    auto x = std::dynamic_pointer_cast<const MVPrimitivePolynomialInterpolant>(
        factory.primitiveParameterizedObjectsFromValues(px));
    auto y = std::dynamic_pointer_cast<const MVPrimitivePolynomialInterpolant>(
        factory.primitiveParameterizedObjectsFromValues(py));
    auto object = MVCompoundParameterizedObject::withMapping({{"x", x}, {"y", y}});
    // The derivative of a cubic whose coefficients run from the highest power down; the constant
    // c[3] drops out.
    auto derivative = [](const std::vector<double>& c, double t) { return 3 * c[0] * t * t + 2 * c[1] * t + c[2]; };
    auto speed = [&](double t) {
        return std::hypot(derivative(x->coefficients(), t), derivative(y->coefficients(), t));
    };
    const int steps = 20000;
    // Entry i holds the length from 0 to t = i / steps, so there is one entry more than there are
    // steps and the first stays 0.
    std::vector<double> cumulative(steps + 1, 0);
    for (int i = 0; i < steps; ++i) {
        const double a = double(i) / steps, b = double(i + 1) / steps;
        // Simpson's rule on one step weighs the speed at both ends once and at the middle four
        // times.
        cumulative[i + 1] = cumulative[i] + (b - a) / 6 * (speed(a) + 4 * speed((a + b) / 2) + speed(b));
    }
    const double length = cumulative.back();

    // The length here is a sum of straight distances between 2000 samples, which must come within
    // a millionth of the integral.
    auto reparameterization = MVReparameterization::arcLengthReparameterizationForObject(*object, 2000, 0, "x", "y");
    EXPECT_NEAR(reparameterization->maxParametricValue(), length, length * 1e-6);
    auto byLength = MVReparameterizedObject::with(object, reparameterization);
    for (double fraction : {0.1, 0.5, 0.9}) {
        const double s = fraction * length;
        // The running lengths never fall, as a binary search requires. It finds the first grid
        // point that reaches length s, at most one step past the exact parameter, and the
        // tolerance of 0.02 below leaves room for that. Each fraction is below 1, so the search
        // cannot run off the end.
        const auto at = std::lower_bound(cumulative.begin(), cumulative.end(), s) - cumulative.begin();
        const double t = double(at) / steps;
        EXPECT_NEAR(byLength->floatForParametricValue(s, "x"), x->floatForParametricValue(t), 0.02) << fraction;
        EXPECT_NEAR(byLength->floatForParametricValue(s, "y"), y->floatForParametricValue(t), 0.02) << fraction;
    }
}

TEST(MVParameterizedObjectStackTests, PiecesAnswerTheirOwnRanges) {
    auto stack = MVParameterizedObjectStack::withParameterizedObject(std::make_shared<RangePiece>(0, 1));
    EXPECT_EQ(stack->indexOfObjectForParametricValue(0.7), 0u);
    EXPECT_EQ(stack->indexOfObjectForParametricValue(-4), 0u);
    // The last remaining piece cannot be popped: the call returns null and the count stays at 1.
    EXPECT_EQ(stack->popParameterizedObject(), nullptr);
    EXPECT_EQ(stack->count(), 1u);

    auto second = std::make_shared<RangePiece>(1, 3, MVParameterizationKeys{"x"}, 100);
    const auto before = stack->parameterizedObjects();
    // Two calls with no push between them compare equal, and the list taken earlier must not
    // follow the push below.
    EXPECT_EQ(stack->parameterizedObjects(), before);
    stack->pushParameterizedObject(second);
    EXPECT_NE(stack->parameterizedObjects(), before);
    EXPECT_EQ(stack->mapping(), (std::vector<double>{0, 1, 3}));
    // A joint belongs to the piece that starts there, so 1 gives index 1, while the end value 3
    // stays with the last piece. Values beyond either end go to the nearest piece.
    const std::vector<std::pair<double, std::size_t>> indices = {{0.5, 0}, {1, 1}, {2, 1}, {3, 1}, {7, 1}, {-5, 0}};
    for (const auto& c : indices) EXPECT_EQ(stack->indexOfObjectForParametricValue(c.first), c.second) << c.first;
    EXPECT_EQ(stack->minParametricValue(), 0);
    EXPECT_EQ(stack->maxParametricValue(), 3);
    // Values from both pieces, in value order.
    EXPECT_EQ(stack->floatsForParametricValues({2, 0.5, 1}, "x"), (std::vector<double>{102, 0.5, 101}));
    EXPECT_EQ(stack->mappingForParametricValues({0.25, 2.5}), (MVParametricMappings{{"x", {0.25, 102.5}}}));

    // Popping hands back the same object that was pushed and takes its end value out of the
    // mapping.
    EXPECT_EQ(stack->popParameterizedObject(), second);
    EXPECT_EQ(stack->mapping(), (std::vector<double>{0, 1}));
}

TEST(MVParameterizedObjectStackTests, RefusedPiecesLeaveTheStackAsItWas) {
    auto stack = MVParameterizedObjectStack::withParameterizedObject(std::make_shared<RangePiece>(0, 1));
    stack->pushParameterizedObject(std::make_shared<RangePiece>(1, 2));
    // Both lists are taken before the refused pushes, so a push that changed one of them before
    // validating the piece would show up.
    const auto mapping = stack->mapping();
    const auto pieces = stack->parameterizedObjects();
    struct Case {
        std::shared_ptr<RangePiece> piece;
        std::string message;
    };
    // Each piece breaks one rule: the first leaves a gap between 2 and 2.5, the second starts at
    // the right place but has no length, and the third fits but has another key.
    const std::vector<Case> cases = {
        {std::make_shared<RangePiece>(2.5, 3),
         "Minimum value (2.5) of intrinsic parametric range of pushed object "
         "must equal maximum value (2) of last object"},
        {std::make_shared<RangePiece>(2, 2),
         "Minimum value (2) of intrinsic parametric range must be smaller than "
         "maximum value (2)"},
        {std::make_shared<RangePiece>(2, 4, MVParameterizationKeys{"y"}),
         "Parameterization keys ({y}) of pushed object must equal those ({x})"},
    };
    for (const auto& c : cases) {
        EXPECT_CONTAINS(messageOf([&] { stack->pushParameterizedObject(c.piece); }), c.message);
        EXPECT_EQ(stack->count(), 2u);
        EXPECT_EQ(stack->mapping(), mapping);
        EXPECT_EQ(stack->parameterizedObjects(), pieces);
    }

    // A first piece of no length: the push is refused before anything changes, not halfway.
    auto empty = MVParameterizedObjectStack::withParameterizedObject(std::make_shared<RangePiece>(1, 1));
    EXPECT_CONTAINS(messageOf([&] { empty->pushParameterizedObject(std::make_shared<RangePiece>(1, 2)); }),
                    "Mapping must be strictly monotonically increasing");
    EXPECT_EQ(empty->count(), 1u);
    EXPECT_EQ(empty->mapping(), (std::vector<double>{1, 1}));
    // The mapping {1, 1} can be reported, but no reparameterization can be built from equal
    // breakpoints, so the result is null and callers have to allow for that.
    EXPECT_EQ(empty->reparameterization(), nullptr);
    EXPECT_EQ(empty->maxParametricValue(), 1);
}

TEST(MVParameterizedObjectStackTests, ReplacementKeepsTheRangeAndMayAddKeys) {
    auto first = curve({1, 0}, {0, 0});
    auto stack = MVParameterizedObjectStack::withParameterizedObject(first);
    auto wider = MVCompoundParameterizedObject::withMapping(
        {{"x", polynomial({2, 0})}, {"y", polynomial({0})}, {"z", polynomial({1})}});
    // The piece to replace is found by equality, since the curve passed here is a new object and
    // not the one in the stack.
    stack->replaceParameterizedObject(*curve({1, 0}, {0, 0}), wider);
    EXPECT_EQ(stack->parameterizationKeys(), (MVParameterizationKeys{"x", "y", "z"}));
    // The old x was t and the new one is 2t, so a value of 1 at 0.5 shows that the replacement is
    // in use.
    EXPECT_EQ(stack->floatForParametricValue(0.5, "x"), 1);

    EXPECT_CONTAINS(
        messageOf([&] {
            // The keys match here, so only the range is at fault: {0, 2} as a mapping spans 0 to
            // 2, while the replaced piece spans 0 to 1.
            stack->replaceParameterizedObject(
                *wider, MVCompoundParameterizedObject::withMapping({{"x", MVReparameterization::withMapping({0, 2})},
                                                                    {"y", MVReparameterization::withMapping({0, 2})},
                                                                    {"z", MVReparameterization::withMapping({0, 2})}}));
        }),
        "Intrinsic parametric range [0, 2] of new object doesn't match the range [0, 1]");
    EXPECT_CONTAINS(messageOf([&] { stack->replaceParameterizedObject(*curve({9}, {9}), first); }),
                    "to replace not found");
    // Keys may be added by a replacement but not dropped, and first lacks z.
    EXPECT_CONTAINS(messageOf([&] { stack->replaceParameterizedObject(*wider, first); }),
                    "Parameterization keys of object to replace ({x, y, z}) don't match those of new object ({x, y})");
}

TEST(MVSamplerTests, SamplesTheSetsMembersInsideTheInterval) {
    auto stack = MVParameterizedObjectStack::withParameterizedObject(std::make_shared<RangePiece>(0, 1));
    // The offset of 100 makes samples taken from the second piece recognisable in the output.
    stack->pushParameterizedObject(std::make_shared<RangePiece>(1, 3, MVParameterizationKeys{"x"}, 100));
    MVPeriodicFloatSet everyHalf(0, 1, 0.5, 0.5);
    auto output = MVSampler::samplesFromParameterizedObject(
        *stack, &everyHalf, {0.25, 2, mv::Interval<double>::Closed, mv::Interval<double>::Open});
    // The interval is closed at 0.25 and open at 2, so 2 is left out although it falls on the same
    // spacing of 0.5.
    EXPECT_EQ(output->sampledParametricValues(), (std::vector<double>{0.5, 1, 1.5}));
    ASSERT_TRUE(output->mappingOfSampledValues());
    // The sample at 1 lies on the joint and is answered by the second piece, hence 101 and not 1.
    EXPECT_EQ(*output->mappingOfSampledValues(), (MVParametricMappings{{"x", {0.5, 101, 101.5}}}));

    auto none = MVSampler::samplesFromParameterizedObject(
        *stack, &everyHalf, {0.6, 0.9, mv::Interval<double>::Closed, mv::Interval<double>::Closed});
    EXPECT_TRUE(none->sampledParametricValues().empty());
    // With no member between 0.6 and 0.9 there is no mapping at all, rather than one with empty
    // lists, so callers must test for it before reading it.
    EXPECT_FALSE(none->mappingOfSampledValues());
    // A null set is accepted and likewise gives no mapping.
    EXPECT_FALSE(MVSampler::samplesFromParameterizedObject(*stack, nullptr, {0, 3, 1, 1})->mappingOfSampledValues());
}
