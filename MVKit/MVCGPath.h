#pragma once

#include <cstdint>
#include <functional>
#include <glm/mat3x3.hpp>
#include <vector>

#include "MVKit/MVVector.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Rect.h"

// Paths from polylines (plain, with rounded corners, or as separate segments with circles around
// the vertices) and copies of paths through a projective matrix or into a rectangle. Every
// function returns a new path that the caller owns.

using MVPolyline2 = std::vector<MVVector2>;

// The element type (0 to 4, the platform's values) and the element's points: 1, 1, 2, 3 or 0.
using MVCGPathInspectionBlock = std::function<void(std::int32_t type, std::vector<pf::Point> points)>;

// Calls the block with every element of the path, in order. A null block fails a parameter
// assertion.
void MVCGPathInspectWithBlock(const pf::Path& path, const MVCGPathInspectionBlock& block);
void MVCGPathIteration(const MVCGPathInspectionBlock& block, const pf::PathElement& element);

// Every point mapped through the nine floats of the matrix in storage order (GL's column-major
// convention applied to (x, y, 1)), in single precision. Curves are mapped by their control
// points, so under a true perspective they are approximations.
pf::Path MVCGPathCreateCopyByTransformingPath(const pf::Path& path, const glm::mat3& matrix);
struct MVRecomputePointsContext {
    pf::Path* path;
    const glm::mat3* matrix;
};
void MVRecomputePoints(const MVRecomputePointsContext& context, const pf::PathElement& element);

// The path moved and scaled so that its bounding box (control points included) fills the
// rectangle. On an axis where the box has no extent there is nothing to scale: the path is only
// moved to the rectangle's origin on that axis. An empty path gives an empty path.
pf::Path MVCGPathCreateCopyFittingRect(const pf::Path& path, const pf::Rect& rect);

pf::Path MVCGPathCreateWithPolyline(const MVPolyline2& polyline, bool closed);
// Each corner becomes a quadratic curve whose control point is the vertex and whose ends lie on
// the adjacent edges at the radius from it, the radius limited to half the shorter edge. An open
// polyline keeps its end points. At least two points and a radius of at least 0 (parameter
// assertions).
pf::Path MVCGPathCreateWithControlPoints(const MVPolyline2& polyline, bool closed, double smootheningRadius);
// Each segment shortened at both ends by the radius (by at most half its length) as a subpath of
// its own, then a circle of the radius around every vertex. Segments that shrink to a point,
// including those between two equal vertices, are left out.
pf::Path MVCGPathCreateWithControlPointsAndCirclesAroundVertices(const MVPolyline2& polyline, bool closed,
                                                                 double circleRadius);

// Inner steps: one point per vertex in each array.
void MVComputeSmootheningControlPoints(const MVPolyline2& polyline, double smootheningRadius, MVPolyline2* prev,
                                       MVPolyline2* next);
void MVComputeGapControlPoints(const MVPolyline2& polyline, double circleRadius, MVPolyline2* start, MVPolyline2* end);
