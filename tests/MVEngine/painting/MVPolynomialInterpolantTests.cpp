/*
 * Checks the linear, Catmull-Rom and degenerate interpolants and their factories, using small key
 * frame classes that carry a single interpolated number. Each test builds a window of frames, fits
 * an interpolant to it, then reads coefficients, single values, batches of values or whole new
 * frames. Keys run from 0 to 1 across the interval; plain numbers may be asked for outside it,
 * while the linear test expects whole frames to be refused there. The expected numbers are small
 * enough to be worked out by hand from the coefficients.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "MVEngine/painting/MVPolynomialInterpolantFactory.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

namespace {

// Key frames with one named value, read and written by key-value coding (the default path).
class Sample : public MVInterpolatableObject {
    PF_CLASS(Sample, MVInterpolatableObject)
public:
    PF_PROPERTY(double, value, Value, 0.0)
    PF_PROPERTY(double, untouched, Untouched, 7.0)
    const std::vector<std::string>& propertiesToInterpolate() const override {
        // Static because the method returns a reference, which must outlive the call. The list
        // leaves out "untouched", so tests can see what happens to a property that is not
        // interpolated.
        static const std::vector<std::string> names = {"value"};
        return names;
    }
    static std::shared_ptr<Sample> with(double v) {
        auto s = std::make_shared<Sample>();
        s->setValue(v);
        return s;
    }
};

class DerivedSample : public Sample {
    PF_CLASS(DerivedSample, Sample)
};

// Has a "value" property just as Sample does but is not derived from it, so a window mixing the
// two can be turned down only for its class, not for a lacking property.
class OtherSample : public MVInterpolatableObject {
    PF_CLASS(OtherSample, MVInterpolatableObject)
public:
    PF_PROPERTY(double, value, Value, 0.0)
    const std::vector<std::string>& propertiesToInterpolate() const override {
        static const std::vector<std::string> names = {"value"};
        return names;
    }
};

MVKeyFrames frames(std::initializer_list<double> values) {
    MVKeyFrames result;
    for (double v : values) result.push_back(Sample::with(v));
    return result;
}

double valueOf(const std::shared_ptr<MVInterpolatableObject>& frame) {
    // The frame must be a Sample or derived from it; for another class the cast gives null, and
    // the call would dereference it.
    return std::dynamic_pointer_cast<Sample>(frame)->value();
}

}  // namespace

TEST(MVPolynomialInterpolantTests, LinearInterpolatesExtrapolatesAndBuildsKeyFramesOnlyInsideTheInterval) {
    auto interpolant = MVLinearInterpolant::interpolantWithKeyFrames(frames({2, 6}));
    // Coefficients run from the highest power down: frames 2 and 6 give 4 * key + 2. Key 0.25
    // gives 3, key 2 gives 10 and key -1 gives -2, the last two by extrapolation.
    EXPECT_EQ(interpolant->coefficients().at("value"), (std::vector<double>{4, 2}));
    EXPECT_DOUBLE_EQ(interpolant->valueOfPropertyNamed("value", 0.25), 3);
    EXPECT_DOUBLE_EQ(interpolant->valueOfPropertyNamed("value", 2), 10);
    EXPECT_DOUBLE_EQ(interpolant->valueOfPropertyNamed("value", -1), -2);

    auto made = interpolant->valueAtKeyAs<Sample>(0.5);
    ASSERT_TRUE(made);
    EXPECT_DOUBLE_EQ(made->value(), 4);
    // Properties that are not interpolated keep what the class's initialiser gives them.
    EXPECT_DOUBLE_EQ(made->untouched(), 7);
    // The frame built at a key is a new object, so changing it cannot alter the key frames the
    // curve was fitted to.
    EXPECT_NE(made.get(), interpolant->keyFrames()[0].get());

    // One condition covers both ends of the interval, so a key that is too large also reports text
    // beginning with "key >= 0".
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>([&] { interpolant->valueAtKey(2); }), "key >= 0");
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>([&] { interpolant->valueAtKey(-0.01); }),
                    "key >= 0");
}

TEST(MVPolynomialInterpolantTests, CatmullRomCoefficientsAndValuesOfTheDocumentedCases) {
    auto ramp = MVCatmullRomInterpolant::interpolantWithKeyFrames(frames({0, 1, 2, 3}));
    // The curve runs between the two middle frames, with the outer two shaping its slope. Here the
    // cubic and square terms vanish and leave key + 1, so key 0 gives the second frame's 1 and key
    // 1 the third frame's 2.
    EXPECT_EQ(ramp->coefficients().at("value"), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_DOUBLE_EQ(ramp->valueOfPropertyNamed("value", 0), 1);
    EXPECT_DOUBLE_EQ(ramp->valueOfPropertyNamed("value", 1), 2);
    EXPECT_DOUBLE_EQ(ramp->valueOfPropertyNamed("value", 0.5), 1.5);

    auto step = MVCatmullRomInterpolant::interpolantWithKeyFrames(frames({0, 0, 1, 1}));
    // The cubic is -t^3 + 1.5 t^2 + 0.5 t. At t = 0.5 that is -0.125 + 0.375 + 0.25 = 0.5, halfway
    // up the step.
    EXPECT_EQ(step->coefficients().at("value"), (std::vector<double>{-1, 1.5, 0.5, 0}));
    EXPECT_DOUBLE_EQ(step->valueOfPropertyNamed("value", 0.5), 0.5);

    // Fitted in single precision: key 0 gives p1 rounded to a float.
    auto tenth = MVCatmullRomInterpolant::interpolantWithKeyFrames(frames({0, 0.1, 0.2, 0.3}));
    EXPECT_EQ(tenth->valueOfPropertyNamed("value", 0), 0.10000000149011612);
    EXPECT_NE(tenth->valueOfPropertyNamed("value", 0), 0.1);
}

TEST(MVPolynomialInterpolantTests, CatmullRomMatchesThePublishedFormulaAtSamplePoints) {
    // A fixed seed repeats the same windows on each run, so a failure can be reproduced.
    std::mt19937 engine(11);
    std::uniform_real_distribution<double> values(-100, 100);
    for (int trial = 0; trial < 20; ++trial) {
        double p0 = values(engine), p1 = values(engine), p2 = values(engine), p3 = values(engine);
        auto interpolant = MVCatmullRomInterpolant::interpolantWithKeyFrames(frames({p0, p1, p2, p3}));
        // The step 0.125 is exact in binary, so the sum reaches 1.0 without drift and the end of
        // the interval is tested too.
        for (double t = 0; t <= 1.0; t += 0.125) {
            // The uniform Catmull-Rom spline as it is usually published.
            double expected = 0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                                     (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
            // The tolerance leaves room for the single-precision fit, as the expected value is
            // computed in double from inputs of up to 100 in size.
            EXPECT_NEAR(interpolant->valueOfPropertyNamed("value", t), expected, 1e-4) << "t = " << t;
        }
        auto many = interpolant->valuesOfPropertyNamed("value", std::vector<double>{0.0, 0.3, 1.0});
        ASSERT_EQ(many.size(), 3u);
        // Compared exactly, not within a tolerance: asking for many keys at once must give the
        // same bits as asking for one.
        EXPECT_EQ(many[1], interpolant->valueOfPropertyNamed("value", 0.3));
    }
}

TEST(MVPolynomialInterpolantTests, DegenerateIsConstantEverywhereAndZeroForUnknownNames) {
    auto interpolant = MVDegenerateInterpolant::interpolantWithKeyFrames(frames({5}));
    for (double key : {-3.0, 0.0, 0.4, 1.0, 12.0}) EXPECT_EQ(interpolant->valueOfPropertyNamed("value", key), 5);
    // Sample does hold 7 in this property, yet the answer is 0, because names outside
    // propertiesToInterpolate are unknown to the interpolant.
    EXPECT_EQ(interpolant->valueOfPropertyNamed("untouched", 0.5), 0);
    EXPECT_TRUE(interpolant->coefficients().empty());
    EXPECT_EQ(interpolant->valuesOfPropertyNamed("value", std::vector<double>{0, 9}), (std::vector<double>{5, 5}));
    EXPECT_DOUBLE_EQ(valueOf(interpolant->valueAtKey(1)), 5);
}

TEST(MVPolynomialInterpolantTests, ManyKeysWithNoKeysOrNoCoefficients) {
    auto interpolant = MVLinearInterpolant::interpolantWithKeyFrames(frames({1, 3}));
    EXPECT_TRUE(interpolant->valuesOfPropertyNamed("value", std::vector<double>{}).empty());
    // An unknown name still yields one zero per key, so the result keeps the length of the key
    // list; only an empty key list gives an empty result.
    EXPECT_EQ(interpolant->valuesOfPropertyNamed("missing", std::vector<double>{0.1, 0.2}),
              (std::vector<double>{0, 0}));
    EXPECT_EQ(interpolant->valueOfPropertyNamed("missing", 0.5), 0);
}

TEST(MVPolynomialInterpolantTests, WindowsAreCheckedWhenMade) {
    using painttest::reasonOf;
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([] {
                        // Catmull-Rom needs exactly four frames, so three are refused when the
                        // interpolant is made, before a value can be asked for.
                        MVCatmullRomInterpolant::interpolantWithKeyFrames(frames({0, 1, 2}));
                    }),
                    "keyFrames.size() == windowSize()");
    MVKeyFrames mixed = frames({0, 1});
    mixed[1] = std::make_shared<OtherSample>();
    auto unrelated = std::make_shared<DerivedSample>();
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { MVLinearInterpolant::interpolantWithKeyFrames(mixed); }),
                    "isKindOfClass");
    // A frame of a class derived from the first frame's class belongs; the reverse does not.
    EXPECT_NO_THROW(MVLinearInterpolant::interpolantWithKeyFrames({Sample::with(0), unrelated}));
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        // The first frame sets the class the others are held to, and a plain
                        // Sample is not a DerivedSample. The same two frames in the other order
                        // are accepted, so order matters.
                        MVLinearInterpolant::interpolantWithKeyFrames({unrelated, Sample::with(0)});
                    }),
                    "isKindOfClass");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        MVLinearInterpolant::interpolantWithKeyFrames({Sample::with(0), nullptr});
                    }),
                    "object != nullptr");
}

TEST(MVPolynomialInterpolantTests, FactoriesAnswerTheirKindsWindows) {
    struct Case {
        std::shared_ptr<MVPolynomialInterpolantFactory> factory;
        std::size_t frames;
        MVRange range;
        const char* className;
    };
    const Case cases[] = {
        {std::make_shared<MVLinearInterpolantFactory>(), 2, {0, 2}, "MVLinearInterpolant"},
        {std::make_shared<MVCatmullRomInterpolantFactory>(), 4, {1, 2}, "MVCatmullRomInterpolant"},
        {std::make_shared<MVDegenerateInterpolantFactory>(), 1, {0, 1}, "MVDegenerateInterpolant"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.factory->expectedKeyFrames(), c.frames);
        EXPECT_EQ(c.factory->rangeOfIntervalInWindow(), c.range);
        MVKeyFrames window;
        // Each frame's value is its own index, so an interpolated value tells directly which frame
        // a key lands on.
        for (std::size_t i = 0; i < c.frames; ++i) window.push_back(Sample::with(double(i)));
        auto interpolant = c.factory->interpolantWithKeyFrames(window);
        EXPECT_EQ(interpolant->className(), c.className);
        // Keys 0 and 1 lie at the frames the range names.
        EXPECT_DOUBLE_EQ(interpolant->valueOfPropertyNamed("value", 0), double(c.range.location));
        // For Catmull-Rom the range {1, 2} puts key 1 at frame 1 + 2 - 1 = 2. For the degenerate
        // kind {0, 1} gives 0 + 1 - 1 = 0, so both keys land on its one frame.
        EXPECT_DOUBLE_EQ(interpolant->valueOfPropertyNamed("value", 1), double(c.range.location + c.range.length - 1));
    }
}
