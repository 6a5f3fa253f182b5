/*
 * Answers questions about points, lines, segments and polylines, mostly with single-precision
 * cross products and projections. The intersection functions rest on one parametric solver and
 * differ in the parameter range they pass or in the checks they add afterwards; a miss travels
 * back through them as the NaN point. The closest-point and distance functions build on one vector
 * from the point to its projection on the line. Inputs are narrowed to float at fixed places, so
 * moving a conversion can change results near the tolerances.
 */
#include "MVKit/MVGeometry.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "MVKit/MVAssert.h"

namespace {

struct Float2 {
    float x, y;
};

Float2 rounded(pf::Point p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// The difference in double, rounded to single precision.
Float2 difference(pf::Point a, pf::Point b) {
    return rounded(a - b);
}

float length(Float2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Stricter than ==: 0.0 and -0.0 count as different, while two NaNs with the same bits count as
// equal.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

pf::Point MVNaNPoint() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
}

bool MVPointIsFound(pf::Point point) {
    return !std::isnan(point.x) || !std::isnan(point.y);
}

MVPointLocation MVPointLocationRelativeToRay(pf::Point point, pf::Point origin, pf::Point direction) {
    MVParameterAssert(direction != pf::Point::zero(), "Parameter direction may not be the zero point.");
    const Float2 p = rounded(point), o = rounded(origin), e = rounded(origin + direction);
    const float first = (o.x * e.y + p.x * o.y) + p.y * e.x;
    const float second = (p.x * e.y + o.y * e.x) + p.y * o.x;
    // Twice the signed area of the triangle. With origin (0, 0) and direction (1, 0) it equals the
    // point's y, so (0, 1), below the ray on screen, gives 1 and lies to the right.
    const float det = first - second;
    if (std::fabs(det) > 1e-6) return det <= 1e-6 ? MVPointLocationLeftOfRay : MVPointLocationRightOfRay;
    // A NaN fails the comparison above and arrives here; it is reported as right of the ray, not
    // as on the line.
    return std::isnan(det) ? MVPointLocationRightOfRay : MVPointLocationOnRayLine;
}

pf::Point MVIntersectionPointOfLinesWithParameterRange(pf::Point p0, pf::Point p1, pf::Point q0, pf::Point q1,
                                                       double lo, double hi) {
    const Float2 r = difference(p1, p0), s = difference(q1, q0);
    const float denom = r.x * s.y - r.y * s.x;
    // Written as a negated >= so that a NaN denominator is turned away together with the nearly
    // parallel lines.
    if (!(std::fabs(denom) >= 1e-6)) return MVNaNPoint();
    const Float2 w = difference(q0, p0);
    const float tNumerator = w.x * s.y - w.y * s.x;
    const float uNumerator = r.y * w.x - r.x * w.y;
    // For p (0, 0) to (2, 0) and q (1, -1) to (1, 1), denom is 4 and both numerators are 2, so t
    // and u are 0.5 and the point is (1, 0).
    const double t = static_cast<double>(tNumerator) / denom;
    const double u = static_cast<double>(uNumerator) / denom;
    // The point is computed in double from the unrounded inputs; only t carries the
    // single-precision error.
    if (lo <= u && u <= hi && lo <= t && t <= hi) return p0 + (p1 - p0) * t;
    return MVNaNPoint();
}

pf::Point MVCrossingPointOfEdges(pf::Point p0, pf::Point p1, pf::Point q0, pf::Point q1) {
    // Drops only contact between exactly equal end points. An end that touches the inside of the
    // other edge can still be found, since the range 0 to 1 is closed.
    if (p0 == q0 || p0 == q1 || p1 == q0 || p1 == q1) return MVNaNPoint();
    return MVIntersectionPointOfLinesWithParameterRange(p0, p1, q0, q1, 0, 1);
}

pf::Point MVIntersectionPointOfLines(pf::Point p0, pf::Point p1, pf::Point q0, pf::Point q1) {
    // The range admits every finite parameter but still rejects an infinite one.
    return MVIntersectionPointOfLinesWithParameterRange(p0, p1, q0, q1, std::numeric_limits<double>::lowest(),
                                                        std::numeric_limits<double>::max());
}

pf::Point MVIntersectionPointOfEdges(pf::Point p0, pf::Point p1, pf::Point q0, pf::Point q1) {
    const pf::Point x = MVIntersectionPointOfLines(p0, p1, q0, q1);
    if (!MVPointIsFound(x)) return MVNaNPoint();
    const double edgeLength = pf::distance(p0, p1);
    // A point on the line is within the segment when neither end is farther away than the edge is
    // long: for (0, 0) to (4, 0), the point (5, 0) is 5 from the first end and is rejected.
    if (pf::distance(x, p0) <= edgeLength && pf::distance(x, p1) <= edgeLength) return x;
    return MVNaNPoint();
}

MVPolyline MVIntersectionPointsOfPolylines(const MVPolyline& a, const MVPolyline& b) {
    MVPolyline points;
    if (a.size() < 2 || b.size() < 2) return points;
    for (std::size_t i = 0; i + 1 < a.size(); ++i) {
        for (std::size_t j = 0; j + 1 < b.size(); ++j) {
            const pf::Point x = MVCrossingPointOfEdges(a[i], a[i + 1], b[j], b[j + 1]);
            // Nothing removes duplicates, so a crossing at an inner vertex may be listed for both
            // edges that meet there.
            if (MVPointIsFound(x)) points.push_back(x);
        }
    }
    return points;
}

MVVector2 MVVectorFromPointToClosestPointOnLine(pf::Point point, pf::Point pointOnLine, pf::Point anotherPointOnLine) {
    MVParameterAssert(pointOnLine != anotherPointOnLine);
    const Float2 p = rounded(point), a = rounded(pointOnLine), b = rounded(anotherPointOnLine);
    const Float2 direction{b.x - a.x, b.y - a.y};
    const float directionLength = length(direction);
    const Float2 n{direction.x / directionLength, direction.y / directionLength};
    const Float2 w{a.x - p.x, a.y - p.y};
    const float along = w.x * n.x + w.y * n.y;
    // Removing the part along the line leaves the perpendicular. For point (1, 3) and the line (0,
    // 0) to (4, 0), w is (-1, -3), along is -1 and the result is (0, -3).
    return {w.x - n.x * along, w.y - n.y * along};
}

pf::Point MVPointOnLineClosestToPoint(pf::Point pointOnLine, pf::Point anotherPointOnLine, pf::Point point) {
    const MVVector2 v = MVVectorFromPointToClosestPointOnLine(point, pointOnLine, anotherPointOnLine);
    return {point.x + v.x, point.y + v.y};
}

double MVDistanceFromLine(pf::Point pointOnLine, pf::Point anotherPointOnLine, pf::Point point) {
    const MVVector2 v = MVVectorFromPointToClosestPointOnLine(point, pointOnLine, anotherPointOnLine);
    return length(MVVector2{v.x, v.y});
}

pf::Point MVPointOnEdgeClosestToPoint(pf::Point p0, pf::Point p1, pf::Point point) {
    MVParameterAssert(p0 != p1);
    const pf::Point c = MVPointOnLineClosestToPoint(p0, p1, point);
    const float edgeLength = length(difference(p0, p1));
    const float d0 = length(difference(p0, c));
    const float d1 = length(difference(p1, c));
    if (d0 <= edgeLength && d1 <= edgeLength) return c;
    // The projection lies beyond one end, and the nearer end is the answer. For the edge (0, 0) to
    // (4, 0) and point (-1, 2), c is (-1, 0), d0 is 1 and d1 is 5, so p0 is returned.
    return d0 <= edgeLength ? p0 : p1;
}

double MVDistanceFromEdge(pf::Point p0, pf::Point p1, pf::Point point) {
    return pf::distance(point, MVPointOnEdgeClosestToPoint(p0, p1, point));
}

MVVector3 MVLineEquationThroughPoints(const MVVector2& p, const MVVector2& q) {
    if (sameBits(p.x, q.x) && sameBits(p.y, q.y)) return {0, 0, 0};
    const float a = q.y - p.y;
    const float b = -(q.x - p.x);
    const bool pIsOrigin = sameBits(p.x, 0.0f) && sameBits(p.y, 0.0f);
    const float l = pIsOrigin ? a * q.x + b * q.y : a * p.x + b * p.y;
    // Points (0, 2) and (2, 0) give a = b = -2 and l = -4, hence (-0.5, -0.5, 1). A line through
    // the origin has l = 0, and dividing by 1 instead avoids a division by zero.
    const float m = l != 0 ? std::fabs(l) : 1.0f;
    return {a / m, b / m, -l / m};
}

MVVector3 MVRGBToYIQ(const MVVector3& rgb) {
    // Column-major, as the matrix is laid out for GL.
    static const float m[9] = {0.299f, 0.596f, 0.212f, 0.587f, -0.274f, -0.523f, 0.114f, -0.322f, 0.311f};
    // Each output takes every third element, one matrix row. White (1, 1, 1) gives about (1, 0,
    // 0).
    return {m[0] * rgb.x + m[3] * rgb.y + m[6] * rgb.z, m[1] * rgb.x + m[4] * rgb.y + m[7] * rgb.z,
            m[2] * rgb.x + m[5] * rgb.y + m[8] * rgb.z};
}
