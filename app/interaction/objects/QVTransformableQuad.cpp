/*
 * Turns the begin, step and end calls of a pan, a rotation and a pinch into new corners for one
 * quad, and answers the geometry questions that snapping asks of it. A began call settles which
 * corners a pan may move and sets the gesture's bit; the matching ended call clears that bit
 * again. A step has MVQuad build a transformed copy and takes over its corners through one shared
 * helper, so the object itself stays the same. A separate function derives a larger or smaller
 * quad by moving the edges of a given one.
 */
#include "app/interaction/objects/QVTransformableQuad.h"

#include <cmath>
#include <numbers>

#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVGeometry.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/interaction/movement/QVObjectMovementBehaviorGesture.h"

QVTransformableQuad::QVTransformableQuad(const MVQuadCorners& corners) : MVQuad(corners) {}

std::shared_ptr<MVQuad> QVTransformableQuad::copy() const {
    auto quad = std::make_shared<QVTransformableQuad>(corners());
    quad->perspectiveTransform_ = perspectiveTransform_;
    quad->regionToUpdate_ = regionToUpdate_;
    quad->coordinateConverter_ = coordinateConverter_;
    quad->setMaximalCornerSnapDistance(maximalCornerSnapDistance());
    quad->activeGestures_ = activeGestures_;
    quad->setSnappableVerticesConversionFactor(snappableVerticesConversionFactor());
    return quad;
}

// The region starts at 0, so a quad put in perspective mode is not snapped until a gesture or a
// caller has set the region to all corners.
bool QVTransformableQuad::snappingAllowed() const {
    return !perspectiveTransform_ || regionToUpdate_ == MVQuadCornerRegionAll;
}

double QVTransformableQuad::snappableAngle() const {
    // The difference in y is negated because content y grows downwards. An edge from (0, 0) to (0,
    // 10) gives atan2(-10, 0) = -π/2, which becomes 3π/2 after the shift below.
    const float dx = float(v1().x - v0().x), dy = float(v1().y - v0().y);
    const double angle = double(std::atan2(-dy, dx));
    constexpr double twoPi = 2 * std::numbers::pi;
    double reduced = std::fmod(angle, twoPi);
    if (reduced < 0) reduced += twoPi;
    // Adding 2π to a tiny negative angle such as -1e-20 rounds to exactly 2π, which lies outside
    // the half-open range; the clamp turns it into the largest double below 2π.
    return std::clamp(reduced, 0.0, std::nextafter(twoPi, 0.0));
}

std::vector<pf::Point> QVTransformableQuad::snappableVertices() const {
    const double factor = snappableVerticesConversionFactor();
    if (factor != 1) {
        // When no scaled quad comes back, the unscaled corners below are used, so the result has
        // corners in either case.
        if (auto scaled = copyWithScaling(factor)) {
            const auto& c = scaled->corners();
            return {c.begin(), c.end()};
        }
    }
    return {corners().begin(), corners().end()};
}

void QVTransformableQuad::adoptCornersOf(const std::shared_ptr<MVQuad>& quad) {
    // Null stands for a transformation that gave no valid quad; skipping it is what leaves the old
    // corners in place.
    if (quad) updateWithCorners(quad->corners());
}

void QVTransformableQuad::translate(pf::Point translation) {
    adoptCornersOf(copyWithTranslation(translation));
}

void QVTransformableQuad::scale(double factor, pf::Point aroundPoint) {
    adoptCornersOf(copyWithScaling(factor, aroundPoint));
}

void QVTransformableQuad::rotateByAngle(double angle, pf::Point aroundPoint) {
    adoptCornersOf(copyWithRotation(angle, aroundPoint));
}

void QVTransformableQuad::objectTranslationBeganAtLocation(pf::Point location) {
    MVAssert(!(activeGestures_ & QVObjectMovementBehaviorGestureTranslation), "A translation is already running");
    // With a rotation or pinch running, the region is kept and not looked up again: a finger near
    // a corner would otherwise narrow the movement to that corner in the middle of the gesture.
    if (activeGestures_ != 0)
        MVAssert(regionToUpdate_ == MVQuadCornerRegionAll, "A running rotation or scaling moves the whole quad");
    else
        computeSelectedObjectRegionAtLocation(location);
    activeGestures_ |= QVObjectMovementBehaviorGestureTranslation;
    // This must follow the region lookup above, because only a drag of less than the whole quad is
    // announced on the bus.
    if (regionToUpdate_ != MVQuadCornerRegionAll)
        QVEventBus::post(QVGestureEvent::gestureBegan(QVGestureEvent::ObjectTransform));
}

void QVTransformableQuad::objectTranslated(pf::Point translation, pf::Point) {
    adoptCornersOf(copyWithTranslation(translation, regionToUpdate_));
}

void QVTransformableQuad::objectTranslationEndedAtLocation(pf::Point) {
    activeGestures_ &= ~unsigned(QVObjectMovementBehaviorGestureTranslation);
    if (regionToUpdate_ != MVQuadCornerRegionAll)
        QVEventBus::post(QVGestureEvent::gestureEnded(QVGestureEvent::ObjectTransform));
}

void QVTransformableQuad::objectRotationBeganAtLocation(pf::Point, double) {
    regionToUpdate_ = MVQuadCornerRegionAll;
    activeGestures_ |= QVObjectMovementBehaviorGestureRotation;
}

void QVTransformableQuad::objectRotated(double angle, pf::Point location) {
    // The rotation itself does not read the region. Setting it matters to a pan running alongside,
    // whose next step then moves all four corners, and to snappingAllowed.
    regionToUpdate_ = MVQuadCornerRegionAll;
    rotateByAngle(angle, location);
}

void QVTransformableQuad::objectRotationEndedAtLocation(pf::Point) {
    activeGestures_ &= ~unsigned(QVObjectMovementBehaviorGestureRotation);
}

void QVTransformableQuad::objectScalingBeganAtLocation(pf::Point, double) {
    regionToUpdate_ = MVQuadCornerRegionAll;
    activeGestures_ |= QVObjectMovementBehaviorGestureScaling;
}

void QVTransformableQuad::objectScaled(double factor, pf::Point location) {
    regionToUpdate_ = MVQuadCornerRegionAll;
    // Scaling about a point on the outline keeps that point fixed, whereas a distant anchor would
    // also push the quad away from the fingers or pull it towards them.
    const pf::Point anchor =
        projectAnchorPointOntoQuad_ && !MVQuad::containsPoint(location) ? pointOnEdgeClosestToPoint(location) : location;
    scale(factor, anchor);
}

void QVTransformableQuad::objectScalingEndedAtLocation(pf::Point) {
    activeGestures_ &= ~unsigned(QVObjectMovementBehaviorGestureScaling);
}

void QVTransformableQuad::computeSelectedObjectRegionAtLocation(pf::Point location) {
    regionToUpdate_ = perspectiveTransform_ ? regionAtLocation(location) : unsigned(MVQuadCornerRegionAll);
}

// Distances are compared squared, which spares the roots, and the limit is inclusive: with d = 50,
// a corner 30 across and 40 down from the location gives 2500 <= 2500 and is chosen.
unsigned QVTransformableQuad::regionAtLocation(pf::Point location) const {
    const double d = convertedMaximalCornerSnapDistance();
    unsigned nearest = 0;
    double nearestSquared = std::numeric_limits<double>::infinity();
    for (unsigned i = 0; i < 4; ++i) {
        const pf::Point delta = corners()[i] - location;
        const double squared = delta.x * delta.x + delta.y * delta.y;
        if (squared < nearestSquared) {
            nearestSquared = squared;
            nearest = i;
        }
    }
    return nearestSquared <= d * d ? cornerRegionForCornerWithIndex(nearest) : unsigned(MVQuadCornerRegionAll);
}

// Converts two view points that lie the snap distance apart and measures the gap between the
// results, so the canvas's scroll offset cancels out and its zoom remains. If view x maps to 2x +
// 10, a distance of 50 gives the points 10 and 110, hence 100 content pixels.
double QVTransformableQuad::convertedMaximalCornerSnapDistance() const {
    auto converter = coordinateConverter_.lock();
    if (!converter) return maximalCornerSnapDistance();
    const pf::Point a = convertPointFromViewToContent(*converter, pf::Point{0, 0});
    const pf::Point b = convertPointFromViewToContent(*converter, pf::Point{maximalCornerSnapDistance(), 0});
    const float dx = float(a.x - b.x), dy = float(a.y - b.y);
    return double(std::sqrt(dx * dx + dy * dy));
}

unsigned QVTransformableQuad::cornerRegionForCornerWithIndex(unsigned index) {
    MVParameterAssert(index <= 3, "A quad has four corners");
    return 1u << index;
}

std::shared_ptr<MVQuad> qv_quadFromSimpleQuadWithOffset(const std::shared_ptr<const MVQuad>& quad, double offset) {
    MVParameterAssert(quad, "The quad must not be null");
    MVParameterAssert(!quad->isSelfIntersecting(), "The quad must not be self-intersecting");
    struct FloatPoint {
        float x, y;
    };
    FloatPoint p[4];
    for (int i = 0; i < 4; ++i) p[i] = {float(quad->corners()[i].x), float(quad->corners()[i].y)};
    FloatPoint n[4];
    for (int i = 0; i < 4; ++i) {
        const FloatPoint& a = p[i];
        const FloatPoint& b = p[(i + 1) % 4];
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // The edge direction turned by a quarter and stretched to the offset. For the edge (0, 0)
        // to (10, 0) and offset 1 it is (0, -1), which points out of a quad whose corners run
        // clockwise on screen; a negative offset flips it.
        n[i] = {float(offset) * (dy / length), float(offset) * (-dx / length)};
    }
    auto point = [](const FloatPoint& q, const FloatPoint& d) { return pf::Point{double(q.x + d.x), double(q.y + d.y)}; };
    MVQuadCorners corners;
    for (int k = 0; k < 4; ++k) {
        const int l = (k + 1) % 4, m = (k + 2) % 4;
        // Corner l is shared by edges k and l, so it lands where those two moved edges cross. For
        // the square (0, 0), (10, 0), (10, 10), (0, 10) and offset 1, k = 0 crosses y = -1 with x
        // = 11 and puts corner 1 at (11, -1).
        pf::Point corner = MVIntersectionPointOfLines(point(p[k], n[k]), point(p[l], n[k]), point(p[l], n[l]),
                                                      point(p[m], n[l]));
        // NaN in both coordinates marks lines without a single crossing, as when three corners lie
        // in a row. Both edges then have the same normal, so the shared corner moved along it lies
        // on both moved edges.
        if (std::isnan(corner.x) && std::isnan(corner.y)) corner = point(p[l], n[k]);
        corners[l] = corner;
    }
    return MVQuad::safeQuadWithCorners(corners);
}
