/*
 * Requires non-null members at construction, because the AND and OR filters call each one without
 * a check; the combining rule is left to their overrides.
 */
#include "MVEngine/painting/MVTouchCollectorMultiFilter.h"

#include "MVKit/MVAssert.h"

MVTouchCollectorMultiFilter::MVTouchCollectorMultiFilter(Filters filters) : filters_(std::move(filters)) {
    for (const auto& filter : filters_) MVParameterAssert(filter);
}

bool MVTouchCollectorMultiFilter::acceptNewPoint(const MVPainterPoint&, const MVPainterPoint&) const {
    MVAssert(false,
             "[MVTouchCollectorMultiFilter acceptNewPoint:withOldPoint:] is an abstract method that should be "
             "overriden by subclasses");
}
