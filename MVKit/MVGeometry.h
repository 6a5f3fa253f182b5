#pragma once

#include <vector>

#include "MVKit/MVVector.h"
#include "platform/graphics/Point.h"

// Points, lines and segments in content coordinates (x to the right, y downwards). Several
// functions compute in single precision against fixed tolerances; their results at the tolerance
// boundaries are part of their behaviour, so the arithmetic below is kept as it is on purpose.

// The result of a geometric search that found no point: both coordinates quiet NaN.
pf::Point MVNaNPoint();
// A result counts as found when at least one of its coordinates is a number.
bool MVPointIsFound(pf::Point point);

enum MVPointLocation : unsigned {
    MVPointLocationRightOfRay = 0,
    MVPointLocationLeftOfRay = 1,
    MVPointLocationOnRayLine = 2,
};

using MVPolyline = std::vector<pf::Point>;

// The side of the line through `origin` with `direction` on which `point` lies, as seen on a
// y-down screen facing along the ray. Within 1e-6 of twice the triangle's area the point is on the
// line (the band narrows as the direction grows). A zero direction fails a parameter assertion.
MVPointLocation MVPointLocationRelativeToRay(pf::Point point, pf::Point origin, pf::Point direction);

// The intersection of the lines p0p1 and q0q1 when both line parameters lie in [lo, hi], else the
// NaN point; (nearly) parallel lines never meet.
pf::Point MVIntersectionPointOfLinesWithParameterRange(pf::Point p0, pf::Point p1, pf::Point q0, pf::Point q1,
                                                       double lo, double hi);
// Where the segments meet, end points included; the NaN point when they share an end point exactly.
pf::Point MVCrossingPointOfEdges(pf::Point p0, pf::Point p1, pf::Point q0, pf::Point q1);
// Where the infinite lines meet.
pf::Point MVIntersectionPointOfLines(pf::Point p0, pf::Point p1, pf::Point q0, pf::Point q1);
// Where the segment p0p1 meets the infinite line through q0 and q1.
pf::Point MVIntersectionPointOfEdges(pf::Point p0, pf::Point p1, pf::Point q0, pf::Point q1);
// Every crossing of an edge of `a` with an edge of `b`, by a's edges, then b's.
MVPolyline MVIntersectionPointsOfPolylines(const MVPolyline& a, const MVPolyline& b);

// From `point` to its orthogonal projection on the line through the two points (which must
// differ: parameter assertion), in single precision.
MVVector2 MVVectorFromPointToClosestPointOnLine(pf::Point point, pf::Point pointOnLine, pf::Point anotherPointOnLine);
pf::Point MVPointOnLineClosestToPoint(pf::Point pointOnLine, pf::Point anotherPointOnLine, pf::Point point);
double MVDistanceFromLine(pf::Point pointOnLine, pf::Point anotherPointOnLine, pf::Point point);
// The point of the segment closest to `point`; the end points must differ (parameter assertion).
pf::Point MVPointOnEdgeClosestToPoint(pf::Point p0, pf::Point p1, pf::Point point);
double MVDistanceFromEdge(pf::Point p0, pf::Point p1, pf::Point point);

// (a, b, c) with a·x + b·y + c = 0 through both points, scaled so that |c| = 1 unless the line
// passes through the origin; (0, 0, 0) for two identical points.
MVVector3 MVLineEquationThroughPoints(const MVVector2& p, const MVVector2& q);

MVVector3 MVRGBToYIQ(const MVVector3& rgb);
