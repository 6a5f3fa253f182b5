/*
 * Subtracts the old timestamp from the new one with its sign kept, so a point stamped earlier is
 * rejected, as is an equal stamp when the minimum is 0.
 */
#include "MVEngine/painting/MVTouchCollectorTimeIntervalFilter.h"

#include "MVEngine/painting/MVPainterPoint.h"
#include "MVKit/MVAssert.h"

MVTouchCollectorTimeIntervalFilter::MVTouchCollectorTimeIntervalFilter(double minimalTimeInterval)
    : minimalTimeInterval_(minimalTimeInterval) {
    MVParameterAssert(minimalTimeInterval >= 0);
}

bool MVTouchCollectorTimeIntervalFilter::acceptNewPoint(const MVPainterPoint& newPoint,
                                                        const MVPainterPoint& oldPoint) const {
    return newPoint.timestamp() - oldPoint.timestamp() > minimalTimeInterval_;
}
