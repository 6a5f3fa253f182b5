#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "MVKit/MVVector.h"
#include "platform/foundation/Result.h"
#include "platform/runtime/Object.h"

class MVTexture;

// A point of a colour ramp: a position in [0, 1] and an RGBA colour (nominally in [0, 1]).
class MVColorGradientControlPoint : public pf::Object {
public:
    // A position outside [0, 1] (or NaN) fails a parameter assertion.
    MVColorGradientControlPoint(double position, MVVector4 colorWithAlpha);
    // Opaque: alpha 1.
    MVColorGradientControlPoint(double position, MVVector3 color);

    static std::shared_ptr<MVColorGradientControlPoint> controlPointWithPosition(double position, MVVector3 color);
    static std::shared_ptr<MVColorGradientControlPoint> controlPointWithPosition(double position,
                                                                                 MVVector4 colorWithAlpha);

    double position() const { return position_; }
    MVVector4 color() const { return color_; }

private:
    double position_;
    MVVector4 color_;
};

// A piecewise-linear RGBA ramp over control points of strictly increasing positions, sampled into a
// 1 x n four-channel 8-bit matrix (column i at position i / (n - 1)) or an n x 1 RGBA texture.
class MVColorGradient : public pf::Object {
public:
    using ControlPoints = std::vector<std::shared_ptr<MVColorGradientControlPoint>>;

    // Runs `validateInputs` (parameter assertions) and keeps the points.
    explicit MVColorGradient(ControlPoints controlPoints);

    // Two points: black at 0 and white at 1, both opaque.
    static std::shared_ptr<MVColorGradient> identityGradient();

    // The checks of the constructor: at least two points, no missing point, positions strictly
    // increasing. Failures are parameter assertions.
    static void validateInputs(const ControlPoints& controlPoints);
    // The same checks as an error, for points that come from stored data.
    static pf::Status validateControlPoints(const ControlPoints& controlPoints);

    const ControlPoints& controlPoints() const { return controlPoints_; }
    // Points that cannot form a ramp are refused with the checks' error and the gradient keeps its
    // previous points (a stored model can carry any array).
    pf::Status setControlPoints(ControlPoints controlPoints);

    // n >= 2 samples (parameter assertion otherwise). Components outside 0..255 saturate.
    cv::Mat matWithSamplingPoints(unsigned numberOfPoints) const;
    // The same matrix in an RGBA8 texture of n x 1; needs a current GL context.
    std::shared_ptr<MVTexture> textureWithSamplingPoints(unsigned numberOfPoints) const;

    // The colour of the line through the two points at `position`, scaled to 0..255 and rounded
    // (halves away from zero); positions outside the pair extrapolate.
    static MVVector4 sampleWithPoint0(const MVColorGradientControlPoint& point0,
                                      const MVColorGradientControlPoint& point1, double position);

private:
    ControlPoints controlPoints_;
};
