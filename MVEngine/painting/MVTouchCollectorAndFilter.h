#pragma once

#include <memory>

#include "MVEngine/painting/MVTouchCollectorMultiFilter.h"

// Accepts a point when every member accepts it, asking them in order and stopping at the first
// that rejects; an empty list accepts every point.
class MVTouchCollectorAndFilter : public MVTouchCollectorMultiFilter {
public:
    using MVTouchCollectorMultiFilter::MVTouchCollectorMultiFilter;
    static std::shared_ptr<MVTouchCollectorAndFilter> filterWithFilters(Filters filters) {
        return std::make_shared<MVTouchCollectorAndFilter>(std::move(filters));
    }

    bool acceptNewPoint(const MVPainterPoint& newPoint, const MVPainterPoint& oldPoint) const override;
};
