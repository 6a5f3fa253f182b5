/*
 * Asks until one member accepts; the final empty() test keeps an empty list from rejecting every
 * point.
 */
#include "MVEngine/painting/MVTouchCollectorOrFilter.h"

bool MVTouchCollectorOrFilter::acceptNewPoint(const MVPainterPoint& newPoint, const MVPainterPoint& oldPoint) const {
    for (const auto& filter : filters())
        if (filter->acceptNewPoint(newPoint, oldPoint)) return true;
    return filters().empty();
}
