/*
 * Builds paths from polylines and rewrites existing paths point by point. The polyline builders
 * first compute two helper points per vertex or segment in single precision, then walk those
 * arrays by the same index as the polyline. Inspection and the matrix copy both run over
 * forEachElement and hand each element to a function that switches on its type. A zero radius
 * sends both rounded and circled builders back to the plain polyline.
 */
#include "MVKit/MVCGPath.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>

#include "MVKit/MVAssert.h"

namespace {

pf::Point widened(MVVector2 v) {
    return {v.x, v.y};
}

float length(MVVector2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

MVVector2 operator-(MVVector2 a, MVVector2 b) {
    return {a.x - b.x, a.y - b.y};
}
MVVector2 operator+(MVVector2 a, MVVector2 b) {
    return {a.x + b.x, a.y + b.y};
}
MVVector2 operator*(MVVector2 a, float s) {
    return {a.x * s, a.y * s};
}

// The unit vector of v, or zero for a vector too short to have a direction.
MVVector2 direction(MVVector2 v) {
    // Dividing by a length near zero would give NaN or huge values. With a zero result, callers
    // that add direction times radius simply stay on the vertex.
    const float l = length(v);
    if (static_cast<double>(l) < 1e-8) return {0, 0};
    return {v.x / l, v.y / l};
}

pf::Point mapPoint(const float* m, pf::Point p) {
    const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
    // q is the projective divisor. For an affine matrix m[2] and m[5] are 0 and m[8] is 1, so q is
    // 1 and nothing changes; a translation by (10, 20) sits in m[6] and m[7] and takes (1, 2) to
    // (11, 22).
    const float q = m[2] * x + m[5] * y + m[8];
    return {(m[0] * x + m[3] * y + m[6]) / q, (m[1] * x + m[4] * y + m[7]) / q};
}

}  // namespace

void MVCGPathInspectWithBlock(const pf::Path& path, const MVCGPathInspectionBlock& block) {
    MVParameterAssert(block);
    path.forEachElement([&](const pf::PathElement& element) { MVCGPathIteration(block, element); });
}

void MVCGPathIteration(const MVCGPathInspectionBlock& block, const pf::PathElement& element) {
    // Every known type returns from inside the switch, so the assertion after it is reached only
    // by a value outside the five.
    switch (element.type) {
        case pf::PathElementType::MoveToPoint:
        case pf::PathElementType::AddLineToPoint:
        case pf::PathElementType::AddQuadCurveToPoint:
        case pf::PathElementType::AddCurveToPoint:
        case pf::PathElementType::CloseSubpath:
            block(static_cast<std::int32_t>(element.type),
                  std::vector<pf::Point>(element.points.begin(), element.points.end()));
            return;
    }
    MVAssert(false, "Invalid element type.");
}

void MVRecomputePoints(const MVRecomputePointsContext& context, const pf::PathElement& element) {
    // The context merely borrows the path and the matrix; both must outlive the walk. Elements are
    // appended to the path in the order they arrive, so it has to be fed a whole path from its
    // start.
    const float* m = glm::value_ptr(*context.matrix);
    pf::Path& path = *context.path;
    const auto& p = element.points;
    switch (element.type) {
        case pf::PathElementType::MoveToPoint:
            path.moveTo(mapPoint(m, p[0]));
            return;
        case pf::PathElementType::AddLineToPoint:
            path.lineTo(mapPoint(m, p[0]));
            return;
        case pf::PathElementType::AddQuadCurveToPoint:
            path.quadCurveTo(mapPoint(m, p[0]), mapPoint(m, p[1]));
            return;
        case pf::PathElementType::AddCurveToPoint:
            path.curveTo(mapPoint(m, p[0]), mapPoint(m, p[1]), mapPoint(m, p[2]));
            return;
        case pf::PathElementType::CloseSubpath:
            path.closeSubpath();
            return;
    }
    MVAssert(false, "Invalid element type.");
}

pf::Path MVCGPathCreateCopyByTransformingPath(const pf::Path& path, const glm::mat3& matrix) {
    pf::Path mapped;
    const MVRecomputePointsContext context{&mapped, &matrix};
    path.forEachElement([&](const pf::PathElement& element) { MVRecomputePoints(context, element); });
    return mapped;
}

pf::Path MVCGPathCreateCopyFittingRect(const pf::Path& path, const pf::Rect& rect) {
    // The box includes curve control points, so a curve that doesn't reach its control points
    // fills less than the whole rectangle.
    const pf::Rect box = path.controlPointBoundingBox();
    if (box.isNull()) return path;
    // A box without width or height would scale by an infinite or undefined factor.
    const double sx = box.size.width != 0 ? rect.size.width / box.size.width : 1;
    const double sy = box.size.height != 0 ? rect.size.height / box.size.height : 1;
    // The order matters: the box goes to the origin first, so that scaling doesn't shift it, and
    // to its destination last. Fitting box (10, 10, 20, 40) into (0, 0, 100, 100) gives scales 5
    // and 2.5, and the corner (30, 50) goes to (20, 40) and then to (100, 100).
    const pf::AffineTransform fit =
        pf::AffineTransform::makeTranslation(-box.origin.x, -box.origin.y)
            .concatenating(pf::AffineTransform::makeScale(sx, sy))
            .concatenating(pf::AffineTransform::makeTranslation(rect.origin.x, rect.origin.y));
    return path.transformed(fit);
}

pf::Path MVCGPathCreateWithPolyline(const MVPolyline2& polyline, bool closed) {
    pf::Path path;
    if (polyline.empty()) return path;
    path.moveTo(widened(polyline[0]));
    for (std::size_t i = 1; i < polyline.size(); ++i) path.lineTo(widened(polyline[i]));
    if (closed) path.closeSubpath();
    return path;
}

void MVComputeSmootheningControlPoints(const MVPolyline2& polyline, double smootheningRadius, MVPolyline2* prev,
                                       MVPolyline2* next) {
    // Both arrays must start empty because points are appended: entry i has to belong to vertex i.
    MVParameterAssert(!prev->size());
    MVParameterAssert(!next->size());
    const std::size_t kNumberOfCorners = polyline.size();
    for (std::size_t i = 0; i < kNumberOfCorners; ++i) {
        const MVVector2 p = polyline[i];
        // Neighbours wrap around, as if the polyline were closed. For an open one the entries of
        // the first and last vertex are therefore meaningless, and the caller leaves them unused.
        const MVVector2 before = polyline[i == 0 ? kNumberOfCorners - 1 : i - 1];
        const MVVector2 after = polyline[(i + 1) % kNumberOfCorners];
        const float inLength = length(p - before), outLength = length(after - p);
        const MVVector2 inDirection = direction(p - before), outDirection = direction(after - p);
        // Half the shorter edge is the limit, so the roundings at the two ends of an edge can meet
        // but not overlap. For vertex (10, 0) between (0, 0) and (10, 4) with radius 3, the edges
        // are 10 and 4 long, r becomes 2, and the points are (8, 0) and (10, 2).
        double r = 0.5f * std::min(inLength, outLength);
        r = std::min(r, smootheningRadius);
        const float radius = static_cast<float>(r);
        prev->push_back(p - inDirection * radius);
        next->push_back(p + outDirection * radius);
    }
    MVAssert(prev->size() == kNumberOfCorners);
    MVAssert(next->size() == kNumberOfCorners);
}

pf::Path MVCGPathCreateWithControlPoints(const MVPolyline2& polyline, bool closed, double smootheningRadius) {
    MVParameterAssert(polyline.size() > 1);
    MVParameterAssert(smootheningRadius >= 0);
    // Two points have no corner to round between them.
    if (smootheningRadius == 0 || polyline.size() == 2) return MVCGPathCreateWithPolyline(polyline, closed);

    MVPolyline2 prev, next;
    MVComputeSmootheningControlPoints(polyline, smootheningRadius, &prev, &next);
    const std::size_t n = polyline.size();
    pf::Path path;
    if (closed) {
        // Starts just past vertex 0, since its corner is drawn last. With three vertices m runs 1,
        // 2, 0, and the final curve ends on next[0], exactly where the path began.
        path.moveTo(widened(next[0]));
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t m = (i + 1) % n;
            path.lineTo(widened(prev[m]));
            path.quadCurveTo(widened(polyline[m]), widened(next[m]));
        }
        path.closeSubpath();
    } else {
        path.moveTo(widened(polyline[0]));
        // Only inner vertices are rounded; with four points m is 1 and 2. Writing m + 1 < n avoids
        // subtracting from an unsigned size.
        for (std::size_t m = 1; m + 1 < n; ++m) {
            path.lineTo(widened(prev[m]));
            path.quadCurveTo(widened(polyline[m]), widened(next[m]));
        }
        path.lineTo(widened(polyline[n - 1]));
    }
    return path;
}

void MVComputeGapControlPoints(const MVPolyline2& polyline, double circleRadius, MVPolyline2* start, MVPolyline2* end) {
    // Entry i describes the segment from vertex i to the next one, and the last entry is the
    // segment back to the first vertex. Whatever the arrays held before is discarded.
    const std::size_t kNumberOfCorners = polyline.size();
    start->assign(kNumberOfCorners, MVVector2{});
    end->assign(kNumberOfCorners, MVVector2{});
    MVParameterAssert(start->size() == kNumberOfCorners);
    MVParameterAssert(end->size() == kNumberOfCorners);
    for (std::size_t i = 0; i < kNumberOfCorners; ++i) {
        const MVVector2 p = polyline[i], q = polyline[(i + 1) % kNumberOfCorners];
        const MVVector2 d = q - p;
        // Two equal vertices have no direction between them: the segment stays a point (and is
        // left out) instead of becoming NaN.
        const MVVector2 unit = direction(d);
        // Segment (0, 0) to (10, 0) with radius 2 becomes (2, 0) to (8, 0). If it is only 3 long,
        // the radius drops to 1.5 and both ends meet at (1.5, 0), so the ends can't cross over.
        const float radius = static_cast<float>(std::min<double>(0.5f * length(d), circleRadius));
        (*start)[i] = p + unit * radius;
        (*end)[i] = q - unit * radius;
    }
}

pf::Path MVCGPathCreateWithControlPointsAndCirclesAroundVertices(const MVPolyline2& polyline, bool closed,
                                                                 double circleRadius) {
    MVParameterAssert(polyline.size() > 1);
    MVParameterAssert(circleRadius >= 0);
    // Without circles the result is one connected outline, not the separate segments built below.
    if (circleRadius == 0) return MVCGPathCreateWithPolyline(polyline, closed);

    MVPolyline2 start, end;
    MVComputeGapControlPoints(polyline, circleRadius, &start, &end);
    // An open polyline ignores the wrap-around entry at the end of the arrays.
    const std::size_t segments = closed ? polyline.size() : polyline.size() - 1;
    pf::Path path;
    for (std::size_t i = 0; i < segments; ++i) {
        // Segments that shrank to a point are skipped here, yet their vertices still get circles
        // in the loop below.
        if (static_cast<double>(length(start[i] - end[i])) < 1e-8) continue;
        path.moveTo(widened(start[i]));
        path.lineTo(widened(end[i]));
        path.closeSubpath();
    }
    for (const MVVector2& vertex : polyline)
        path.addEllipseInRect(
            pf::Rect::make(vertex.x - circleRadius, vertex.y - circleRadius, 2 * circleRadius, 2 * circleRadius));
    return path;
}
