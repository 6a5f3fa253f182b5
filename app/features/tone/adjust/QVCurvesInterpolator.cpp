/*
 * Turns a dictionary of control points into a table of 256 curve samples and a byte version of it.
 * A new dictionary is validated first, then stored, then its keys are sorted, the slope at each
 * point is solved for, and the curve is evaluated at each sample position. Both tables are rebuilt
 * on every change of points, so reading them costs no computation. The static steps hold no state
 * and rely on the checks made before them.
 */
#include "app/features/tone/adjust/QVCurvesInterpolator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "MVKit/MVAssert.h"
#include "app/foundation/localization/QVError.h"

namespace {
// The share of the spline's deviation from the polyline that the curve keeps.
constexpr double kCurvesSplineWeight = 0.65;
// Tied to the divisor 255.0 in updateCurveValues: the last index, 255, must land exactly on x = 1.
constexpr int kCurvesSampleCount = 256;

// Tests the value after narrowing to float, as the curve reads it: 1e300 is finite as a double but
// becomes infinite here and is refused.
bool qvCurvesIsFiniteNumber(const pf::Value& value) {
    return value.isNumber() && std::isfinite(value.floatValue());
}
}  // namespace

QVCurvesInterpolator::QVCurvesInterpolator(const pf::Dictionary& controlPoints) {
    MVParameterAssert(controlPoints.size() >= 2, "Cubic interpolator should recieve at least two control points.");
    setControlPoints(controlPoints);
}

pf::Status QVCurvesInterpolator::validationStatus(const pf::Dictionary& controlPoints) {
    if (controlPoints.size() < 2)
        return qv_errorWithCode(QVErrorCodeInvalidData, "A tone curve needs at least two control points, not " +
                                                            std::to_string(controlPoints.size()));
    // Runs before the sort below, because a NaN key would break the ordering that std::stable_sort
    // requires.
    for (const auto& [x, y] : controlPoints)
        if (!qvCurvesIsFiniteNumber(x) || !qvCurvesIsFiniteNumber(y))
            return qv_errorWithCode(QVErrorCodeInvalidData,
                                    "Tone curve point " + x.description() + ": " + y.description() +
                                        " is not a pair of finite numbers");
    // Sorting by double and comparing neighbours as floats is enough, since narrowing never
    // reverses an order. Keys 0.5 and 0.500000001 both narrow to 0.5 and are refused.
    const auto keys = sortedKeys(controlPoints);
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (!(keys[i - 1].floatValue() < keys[i].floatValue()))
            return qv_errorWithCode(QVErrorCodeInvalidData, "Tone curve points " + keys[i - 1].description() +
                                                                " and " + keys[i].description() +
                                                                " share one x");
    return {};
}

void QVCurvesInterpolator::setControlPoints(const pf::Dictionary& controlPoints) {
    MVParameterAssert(controlPoints.size() >= 2, "Cubic interpolator should recieve at least two control points.");
    const pf::Status status = validationStatus(controlPoints);
    MVParameterAssert(status.ok(), "Control points are not a curve: %s",
                      status.ok() ? "" : status.error().localizedDescription().c_str());
    // Reached only once validation has passed, since updateCurveValues divides by the distances
    // between neighbouring keys.
    controlPoints_ = controlPoints;
    updateCurveValues();
}

std::vector<pf::Value> QVCurvesInterpolator::sortedKeys(const pf::Dictionary& controlPoints) {
    std::vector<pf::Value> keys = controlPoints.keys();
    std::stable_sort(keys.begin(), keys.end(),
                     [](const pf::Value& a, const pf::Value& b) { return a.doubleValue() < b.doubleValue(); });
    return keys;
}

// Solves one linear equation per point for the slopes. For (0, 0), (0.5, 0.75), (1, 1) the rows
// are 4k0 + 2k1 = 9, 2k0 + 8k1 + 2k2 = 12 and 2k1 + 4k2 = 3, giving slopes 1.75, 1 and 0.25.
std::vector<double> QVCurvesInterpolator::derivatives(const std::vector<double>& xs, const std::vector<double>& ys) {
    MVParameterAssert(xs.size() == ys.size(), "xs and ys should have the same size");
    MVParameterAssert(xs.size() >= 2, "Cubic interpolator should recieve at least two control points.");
    const int n = static_cast<int>(xs.size());
    cv::Mat_<double> a = cv::Mat_<double>::zeros(n, n);
    cv::Mat_<double> b = cv::Mat_<double>::zeros(n, 1);
    auto h = [&](int i) { return xs[i + 1] - xs[i]; };
    auto d = [&](int i) { return ys[i + 1] - ys[i]; };
    // The first and last rows set the second derivative to zero at the ends. With two points they
    // are the whole system, and the loop does not run.
    a(0, 0) = 2 / h(0);
    a(0, 1) = 1 / h(0);
    b(0) = 3 * d(0) / (h(0) * h(0));
    // Each inner row makes the second derivatives of the two neighbouring segments agree at their
    // shared point, so the curvature has no jump there.
    for (int i = 1; i < n - 1; ++i) {
        a(i, i - 1) = 1 / h(i - 1);
        a(i, i) = 2 * (1 / h(i - 1) + 1 / h(i));
        a(i, i + 1) = 1 / h(i);
        b(i) = 3 * (d(i - 1) / (h(i - 1) * h(i - 1)) + d(i) / (h(i) * h(i)));
    }
    a(n - 1, n - 2) = 1 / h(n - 2);
    a(n - 1, n - 1) = 2 / h(n - 2);
    b(n - 1) = 3 * d(n - 2) / (h(n - 2) * h(n - 2));
    cv::Mat_<double> k;
    // With positive widths each diagonal entry exceeds the sum of the others in its row, so the
    // matrix has an inverse.
    cv::solve(a, b, k, cv::DECOMP_LU);
    return std::vector<double>(k.begin(), k.end());
}

double QVCurvesInterpolator::splineAt(double x, const std::vector<double>& xs, const std::vector<double>& ys,
                                      const std::vector<double>& ks) {
    if (x < xs.front()) return ys.front();
    if (x > xs.back()) return ys.back();
    // Finds the segment ending at the first point not below x. The search skips the first point,
    // so x = xs.front() falls in segment 1 with t = 0 and i - 1 stays a valid index.
    const std::size_t i = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::lower_bound(xs.begin() + 1, xs.end(), x) - xs.begin()));
    const double h = xs[i] - xs[i - 1];
    const double t = (x - xs[i - 1]) / h;
    const double d = ys[i] - ys[i - 1];
    // a and b measure how far the end slopes, scaled to the segment, differ from the straight
    // line. With the points above at x = 0.25, a = 0.125 and b = 0.25, so linear is 0.375, cubic
    // 0.421875 and the blend about 0.4055.
    const double a = ks[i - 1] * h - d;
    const double b = d - ks[i] * h;
    const double linear = (1 - t) * ys[i - 1] + t * ys[i];
    const double cubic = linear + t * (1 - t) * ((1 - t) * a + t * b);
    const double blended = (1 - kCurvesSplineWeight) * linear + kCurvesSplineWeight * cubic;
    // A spline can overshoot its points, for example beside a steep step, so the result is cut to
    // the valid range.
    return std::clamp(blended, 0.0, 1.0);
}

void QVCurvesInterpolator::updateCurveValues() {
    std::vector<double> xs, ys;
    for (const pf::Value& key : sortedKeys(controlPoints_)) {
        xs.push_back(static_cast<double>(key.floatValue()));
        // Looked up with the original key, not the narrowed x, which might not match any entry.
        ys.push_back(static_cast<double>(controlPoints_.get(key).floatValue()));
    }
    const std::vector<double> ks = derivatives(xs, ys);
    // Fresh matrices are filled and then assigned, so a cv::Mat copy taken earlier keeps its old
    // samples instead of changing underneath its holder.
    cv::Mat_<double> curve(1, kCurvesSampleCount);
    for (int j = 0; j < kCurvesSampleCount; ++j) curve(j) = splineAt(static_cast<double>(j) / 255.0, xs, ys, ks);
    // Scaled and rounded in double precision, so that a sample a hair above a half level (a float
    // read y such as 0.3f × 255 = 76.500003) rounds up as the exact value does.
    cv::Mat_<uchar> bytes(1, kCurvesSampleCount);
    // saturate_cast also limits flat ends whose y lies outside [0, 1], which splineAt returns
    // unclamped: 1.2 × 255 = 306 becomes 255.
    for (int j = 0; j < kCurvesSampleCount; ++j) bytes(j) = cv::saturate_cast<uchar>(curve(j) * 255.0);
    curveValues_ = curve;
    byteCurveValues_ = bytes;
}
