/*
 * Supplies the geometry of a line or a segment to the state machine of the base module. Zones,
 * snap value and accumulation all go through distanceOf() and closestPointTo(), which pick the
 * line or the edge form by the same flag, so that the distance tested and the point answered
 * belong to the same target.
 */
#include "app/interaction/snapping/QVPointToLineSnapModule.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVGeometry.h"

namespace {
// Two points nearer to each other than this give no dependable direction for a line.
constexpr double kPointToLineSnapEpsilon = 1e-8;
}

QVPointToLineSnapModule::QVPointToLineSnapModule(pf::Point point, pf::Point secondPoint, double snapDistance,
                                                 double releaseDistance, double maximumSnapZoneEnterStepSize)
    : point_(point),
      secondPoint_(secondPoint),
      snapDistance_(snapDistance),
      releaseDistance_(releaseDistance),
      maximumStep_(maximumSnapZoneEnterStepSize) {
    MVParameterAssert(pf::distance(point, secondPoint) > kPointToLineSnapEpsilon,
                      "Provided points are too close to each other.");
    MVParameterAssert(snapDistance > 0, "snapDistance > 0");
    MVParameterAssert(releaseDistance > 0, "releaseDistance > 0");
}

std::shared_ptr<QVPointToLineSnapModule> QVPointToLineSnapModule::withLineThroughPoint(
    pf::Point point, pf::Point secondPoint, double snapDistance, double releaseDistance,
    double maximumSnapZoneEnterStepSize) {
    auto module = std::make_shared<QVPointToLineSnapModule>(point, secondPoint, snapDistance, releaseDistance,
                                                            maximumSnapZoneEnterStepSize);
    module->setUpSnapModule();
    return module;
}

std::shared_ptr<QVPointToLineSnapModule> QVPointToLineSnapModule::withEdgeFromPoint(
    pf::Point point, pf::Point secondPoint, double snapDistance, double releaseDistance,
    double maximumSnapZoneEnterStepSize) {
    auto module = withLineThroughPoint(point, secondPoint, snapDistance, releaseDistance, maximumSnapZoneEnterStepSize);
    // Can follow the set-up in withLineThroughPoint() because the flag is read at every query, not
    // stored in derived geometry.
    module->setUseEdge(true);
    return module;
}

double QVPointToLineSnapModule::distanceOf(pf::Point point) const {
    // The two forms differ beyond the ends: for (0, 0) to (10, 0), the point (13, 4) is 4 from the
    // line but 5 from the edge.
    return useEdge_ ? MVDistanceFromEdge(point_, secondPoint_, point) : MVDistanceFromLine(point_, secondPoint_, point);
}

pf::Point QVPointToLineSnapModule::closestPointTo(pf::Point point) const {
    return useEdge_ ? MVPointOnEdgeClosestToPoint(point_, secondPoint_, point)
                    : MVPointOnLineClosestToPoint(point_, secondPoint_, point);
}

bool QVPointToLineSnapModule::snapZoneContainsValue(const pf::Value& value) const {
    return distanceOf(QVSnapPointFromValue(value)) <= snapDistance_;
}

bool QVPointToLineSnapModule::releaseZoneContainsValue(const pf::Value& value) const {
    return distanceOf(QVSnapPointFromValue(value)) >= releaseDistance_;
}

pf::Value QVPointToLineSnapModule::snapValueForValue(const pf::Value& value) const {
    return QVSnapValueWithPoint(closestPointTo(QVSnapPointFromValue(value)));
}

pf::Value QVPointToLineSnapModule::accumulatedValueDuringSnappingForPreviousValue(const pf::Value& previousValue,
                                                                                  const pf::Value& currentValue) const {
    const pf::Point current = QVSnapPointFromValue(currentValue);
    // Only the offset from the closest point is added. On the line y = 0, previous (5, 3) and
    // current (8, 2) give (5, 5): the slide along x is dropped, and the distance to compare with
    // the release distance grows from 3 to 5. Past the end of an edge the closest point is the end
    // itself, so motion along the edge counts there too.
    return QVSnapValueWithPoint(QVSnapPointFromValue(previousValue) + current - closestPointTo(current));
}

bool QVPointToLineSnapModule::shouldSnapValue(const pf::Value& value, const pf::Value& previousValue) const {
    // The whole step is measured, including its part along the line, so a fast slide close to the
    // line doesn't snap either.
    return pf::distance(QVSnapPointFromValue(value), QVSnapPointFromValue(previousValue)) <= maximumStep_;
}
