#include "app/features/tone/adjust/QVCurvesInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MVKit/MVException.h"
#include "app/features/tone/adjust/QVCurvesControlPoints.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "platform/runtime/KeyedArchiver.h"
#include "platform/runtime/KeyedUnarchiver.h"
#include "tests/app/features/tone/adjust/QVAdjustTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {
namespace QVCurvesInterpolatorTest_ {

using adjusttest::points;

// 0.35 · polyline + 0.65 · natural cubic spline through float32-rounded points, clamped inside the
// span and flat beyond it, as SciPy and NumPy compute it; then the byte curve by NumPy's rounding.
// One line of 256 doubles and one of 256 bytes per curve.
std::optional<std::vector<double>> scipyCurves(const std::vector<pf::Dictionary>& curves) {
    std::ostringstream script;
    script.precision(17);
    script << "import numpy as np\nfrom scipy.interpolate import CubicSpline\ncurves = [\n";
    for (const auto& curve : curves) {
        script << "  [";
        for (const auto& [x, y] : curve) script << "(" << x.doubleValue() << "," << y.doubleValue() << "),";
        script << "],\n";
    }
    script << R"PY(]
for pts in curves:
    pts = sorted(pts)
    xs = np.array([p[0] for p in pts], dtype=np.float32).astype(np.float64)
    ys = np.array([p[1] for p in pts], dtype=np.float32).astype(np.float64)
    s = CubicSpline(xs, ys, bc_type='natural')
    x = np.arange(256, dtype=np.float64) / 255.0
    v = np.clip(0.35 * np.interp(x, xs, ys) + 0.65 * s(x), 0.0, 1.0)
    v = np.where(x < xs[0], ys[0], np.where(x > xs[-1], ys[-1], v))
    print(' '.join('%.17g' % a for a in v))
    print(' '.join('%d' % b for b in np.clip(np.rint(v * 255.0), 0, 255)))
)PY";
    auto out = adjusttest::runPython(script.str());
    if (!out) return std::nullopt;
    return adjusttest::numbersIn(*out);
}

// Curves through point sets of several kinds (the identity, a bend, raised ends, values past one, a dip) and a few shapes a user draws, against SciPy.
TEST(QVCurvesInterpolatorTest, CurvesMatchSciPysNaturalSplineBlendedWithThePolyline) {
    const std::vector<pf::Dictionary> curves = {
        points({{0, 0}, {1, 1}}),
        points({{0, 0}, {0.5, 0.8}, {1, 1}}),
        points({{0.2, 0.3}, {0.8, 0.6}}),
        points({{0, 0}, {1, 1.2}}),
        points({{0, 0.1}, {0.25, 0.05}, {0.5, 0.5}, {0.75, 0.95}, {1, 0.9}}),
        points({{0, 0}, {0.1, 0.9}, {0.15, 0.1}, {1, 1}}),
        points({{0.05, 1}, {0.6, 0}, {0.95, 0.7}}),
    };
    const auto reference = scipyCurves(curves);
    if (!reference) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 with numpy and scipy is not installed");
    ASSERT_EQ(reference->size(), curves.size() * 512);
    for (std::size_t c = 0; c < curves.size(); ++c) {
        QVCurvesInterpolator interpolator(curves[c]);
        const double* expected = reference->data() + c * 512;
        for (int j = 0; j < 256; ++j) {
            EXPECT_NEAR(interpolator.curveValues()(j), expected[j], 1e-9) << "curve " << c << " sample " << j;
            EXPECT_EQ(interpolator.byteCurveValues()(j), expected[256 + j]) << "curve " << c << " byte " << j;
        }
    }
}

TEST(QVCurvesInterpolatorTest, IdentityAndControlPointsAreReproduced) {
    QVCurvesInterpolator identity(points({{0, 0}, {1, 1}}));
    const auto ks = QVCurvesInterpolator::derivatives({0, 1}, {0, 1});
    EXPECT_NEAR(ks[0], 1, 1e-12);
    EXPECT_NEAR(ks[1], 1, 1e-12);
    for (int j = 0; j < 256; ++j) {
        EXPECT_NEAR(identity.curveValues()(j), j / 255.0, 1e-12);
        EXPECT_EQ(identity.byteCurveValues()(j), j);
    }
    // The curve passes through its middle point, between samples 127 and 128.
    const std::vector<double> xs = {0, 0.5, 1}, ys = {0, static_cast<double>(0.8f), 1};
    EXPECT_NEAR(QVCurvesInterpolator::splineAt(0.5, xs, ys, QVCurvesInterpolator::derivatives(xs, ys)), 0.8, 1e-7);
    // Beyond the span the end points' y as read in single precision, not blended.
    QVCurvesInterpolator inner(points({{0.2, 0.3}, {0.8, 0.6}}));
    EXPECT_EQ(inner.curveValues()(0), static_cast<double>(0.3f));
    EXPECT_EQ(inner.curveValues()(255), static_cast<double>(0.6f));
}

// Everything the spline cannot take is refused before anything is stored: the old points and
// both curves stay, and no curve ever holds a NaN.
TEST(QVCurvesInterpolatorTest, RefusedPointsLeaveThePreviousCurve) {
    QVCurvesInterpolator interpolator(points({{0, 0}, {0.5, 0.8}, {1, 1}}));
    const cv::Mat_<double> before = interpolator.curveValues().clone();
    pf::Dictionary stringKey = points({{0, 0}, {1, 1}});
    stringKey.set(pf::Value("0.5"), pf::Value(0.5));
    pf::Dictionary stringValue = points({{0, 0}});
    stringValue.set(pf::Value(1.0), pf::Value("1"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        pf::Dictionary points;
    } cases[] = {
        {"empty", pf::Dictionary()},
        {"one point", points({{0.5, 0.5}})},
        {"string key", stringKey},
        {"string value", stringValue},
        {"NaN value", points({{0, 0}, {0.5, nan}, {1, 1}})},
        {"infinite key", points({{0, 0}, {inf, 1}})},
        // Distinct as doubles, one x as floats: an interval of no width.
        {"keys meeting as floats", points({{0, 0}, {0.3, 0.2}, {0.3 + 1e-9, 0.6}, {1, 1}})},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(QVCurvesInterpolator::validationStatus(c.points).ok()) << c.name;
        EXPECT_THROW(interpolator.setControlPoints(c.points), MVInvalidArgumentException) << c.name;
        EXPECT_EQ(interpolator.controlPoints(), points({{0, 0}, {0.5, 0.8}, {1, 1}})) << c.name;
        EXPECT_EQ(cv::norm(interpolator.curveValues(), before, cv::NORM_INF), 0) << c.name;
    }
    EXPECT_THROW(QVCurvesInterpolator{points({{0.5, 0.5}})}, MVInvalidArgumentException);
    // Integer and double numbers are both numbers.
    pf::Dictionary mixed;
    mixed.set(pf::Value(0), pf::Value(0));
    mixed.set(pf::Value(0.5), pf::Value(0.7));
    mixed.set(pf::Value(1), pf::Value(1));
    interpolator.setControlPoints(mixed);
    EXPECT_EQ(interpolator.byteCurveValues()(0), 0);
    EXPECT_EQ(interpolator.byteCurveValues()(255), 255);
}

class QVCurvesControlPointsTest : public ::testing::Test {
protected:
    void SetUp() override { QVToneFeaturesRegisterClasses(); }
    static std::shared_ptr<QVCurvesControlPoints> sample() {
        return std::make_shared<QVCurvesControlPoints>(points({{0, 0.1}, {0.25, 0.3}, {1, 1}}), points({{0, 0}, {1, 1}}),
                                     points({{0, 0}, {0.5, 0.4}, {1, 0.9}}), points({{0, 0}, {0.125, 0.2}, {1, 1}}));
    }
};

// The JSON form written here is what Python's json reads, and what Python writes reads back equal.
TEST_F(QVCurvesControlPointsTest, JSONRoundTripsThroughPython) {
    const auto curves = sample();
    auto json = pf::JsonModelAdapter::jsonFromModel(*curves);
    ASSERT_TRUE(json.ok());
    auto text = pf::Json::write(*json);
    ASSERT_TRUE(text.ok());
    const auto back = adjusttest::runPython("import json\nd = json.loads(r'''" + *text + R"PY(''')
out = {}
for name, curve in d.items():
    out[name] = {('%r' % float(k)): float(v) for k, v in curve.items()}
print(json.dumps(out, sort_keys=True))
print(sorted(d['greenControlPoints'].keys()))
)PY");
    if (!back) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    const std::string firstLine = back->substr(0, back->find('\n'));
    EXPECT_NE(back->find("['0', '1']"), std::string::npos) << *back;
    auto parsed = pf::Json::parse(firstLine);
    ASSERT_TRUE(parsed.ok()) << firstLine;
    auto read = pf::JsonModelAdapter::modelFromJson<QVCurvesControlPoints>(*parsed);
    ASSERT_TRUE(read.ok()) << read.error().localizedDescription();
    EXPECT_TRUE((*read)->isEqual(*curves));
    // And the archive the in-feature history keeps.
    auto archived = pf::KeyedArchiver::archivedData(pf::Value(curves));
    ASSERT_TRUE(archived.ok());
    auto unarchived = pf::KeyedUnarchiver::unarchiveObject<QVCurvesControlPoints>(*archived);
    ASSERT_TRUE(unarchived.ok()) << unarchived.error().localizedDescription();
    EXPECT_TRUE((*unarchived)->isEqual(*curves));
}

// Stored curves that the interpolator could not take fail the read with an error: never an
// assertion, never a NaN curve later.
TEST_F(QVCurvesControlPointsTest, BadStoredCurvesAreRefusedWhenRead) {
    const char* identity = R"("redControlPoints": {"0": 0, "1": 1}, "greenControlPoints": {"0": 0, "1": 1},
                              "blueControlPoints": {"0": 0, "1": 1})";
    const struct {
        const char* name;
        std::string grey;
    } cases[] = {
        {"one point", R"({"0.5": 0.5})"},
        {"name not a number", R"({"0": 0, "half": 0.5, "1": 1})"},
        {"value not a number", R"({"0": 0, "0.5": "x", "1": 1})"},
        {"value null", R"({"0": 0, "0.5": null, "1": 1})"},
        {"keys meeting as floats", R"({"0": 0, "0.3": 0.2, "0.300000001": 0.6, "1": 1})"},
        {"one number twice", R"({"0": 0, "0.5": 0.2, "0.50": 0.6, "1": 1})"},
        {"not an object", R"([0, 1])"},
    };
    for (const auto& c : cases) {
        auto json = pf::Json::parse("{\"greyControlPoints\": " + c.grey + ", " + identity + "}");
        ASSERT_TRUE(json.ok()) << c.name;
        auto read = pf::JsonModelAdapter::modelFromJson<QVCurvesControlPoints>(*json);
        EXPECT_FALSE(read.ok()) << c.name;
    }
    auto good = pf::Json::parse(std::string(R"({"greyControlPoints": {"0": 0, "0.5": 0.7, "1": 1}, )") + identity + "}");
    ASSERT_TRUE(good.ok());
    auto read = pf::JsonModelAdapter::modelFromJson<QVCurvesControlPoints>(*good);
    ASSERT_TRUE(read.ok()) << read.error().localizedDescription();
    EXPECT_EQ((*read)->greyControlPoints().get(pf::Value(0.5)).doubleValue(), 0.7);
}

}  // namespace QVCurvesInterpolatorTest_
}  // namespace
