#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

// One tone curve of the adjust feature, from its control points to 256 samples.
//
// A curve's control points are a dictionary from x to y, both numbers in [0, 1] in normal use;
// keys are unique and every reader sorts them by value. Keys and values are read as 32-bit floats
// and widened, so they carry single precision into the computation. The curve is a natural cubic
// spline in slope form blended 35 % with the polyline through the same points, clamped to [0, 1]
// between the first and last point and flat (the end point's y) beyond them, sampled at
// x = j / 255 for j = 0 … 255.
//
// Only curves the spline can take are accepted: at least two points, every key and value a finite
// number, and no two keys that meet as 32-bit floats (they would make an interval of no width).
// A refused dictionary raises a parameter assertion before anything is stored, so the previous
// points and both curves stay. Data from outside (presets, stored projects) is checked with
// `validationStatus` first and never reaches the assertion.
class QVCurvesInterpolator {
public:
    // The control points must be accepted (see above).
    explicit QVCurvesInterpolator(const pf::Dictionary& controlPoints);

    // Stores a copy and recomputes both curves, or raises and keeps everything.
    void setControlPoints(const pf::Dictionary& controlPoints);
    const pf::Dictionary& controlPoints() const { return controlPoints_; }

    // 1 × 256 doubles in [0, 1]: sample j is the curve at j / 255. Shared with the interpolator:
    // callers copy before writing.
    const cv::Mat_<double>& curveValues() const { return curveValues_; }
    // 1 × 256 bytes: each sample × 255 in double precision, rounded to nearest (halves to even) and
    // saturated.
    const cv::Mat_<uchar>& byteCurveValues() const { return byteCurveValues_; }

    // Why a dictionary cannot be a curve (fewer than two points, an entry that is not a finite
    // number, keys meeting as floats), or success.
    static pf::Status validationStatus(const pf::Dictionary& controlPoints);

    // --- The steps, for tests and the editing model.
    // Keys sorted ascending by numeric value.
    static std::vector<pf::Value> sortedKeys(const pf::Dictionary& controlPoints);
    // The slopes at the points of the natural spline through (xs, ys); xs strictly increasing.
    static std::vector<double> derivatives(const std::vector<double>& xs, const std::vector<double>& ys);
    // The blended, clamped curve at x (flat outside [xs.front(), xs.back()], unclamped there).
    static double splineAt(double x, const std::vector<double>& xs, const std::vector<double>& ys,
                           const std::vector<double>& ks);

private:
    void updateCurveValues();

    pf::Dictionary controlPoints_;
    cv::Mat_<double> curveValues_;
    cv::Mat_<uchar> byteCurveValues_;
};
