/*
 * Measures the straight-line distance between two points in the coordinate space that the type
 * selects, and compares it with a minimum.
 */
#include "MVEngine/painting/MVTouchCollectorDistanceFilter.h"

#include <cmath>

#include "MVEngine/painting/MVPainterPoint.h"
#include "MVKit/MVAssert.h"

MVTouchCollectorDistanceFilter::MVTouchCollectorDistanceFilter(unsigned type, double minimalDistance)
    : type_(type), minimalDistance_(minimalDistance) {
    MVParameterAssert(minimalDistance >= 0);
}

pf::Point MVTouchCollectorDistanceFilter::positionForPoint(const MVPainterPoint& point) const {
    return type_ != MVTouchCollectorDistanceTypeScreen ? point.contentPosition() : point.screenPosition();
}

bool MVTouchCollectorDistanceFilter::acceptNewPoint(const MVPainterPoint& newPoint,
                                                    const MVPainterPoint& oldPoint) const {
    const pf::Point a = positionForPoint(oldPoint), b = positionForPoint(newPoint);
    // From (0, 0) to (3, 4) is 5, which a minimum of 5 rejects; a minimum of 0 rejects just an
    // unchanged position.
    return std::hypot(b.x - a.x, b.y - a.y) > minimalDistance_;
}
