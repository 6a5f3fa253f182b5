/*
 * Hands the same two points to the members in turn, so their order affects cost, not the answer.
 */
#include "MVEngine/painting/MVTouchCollectorAndFilter.h"

bool MVTouchCollectorAndFilter::acceptNewPoint(const MVPainterPoint& newPoint, const MVPainterPoint& oldPoint) const {
    for (const auto& filter : filters())
        if (!filter->acceptNewPoint(newPoint, oldPoint)) return false;
    return true;
}
