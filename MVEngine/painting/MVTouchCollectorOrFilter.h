#pragma once

#include <memory>

#include "MVEngine/painting/MVTouchCollectorMultiFilter.h"

// Accepts a point when any member accepts it, asking them in order and stopping at the first that
// accepts; an empty list accepts every point.
class MVTouchCollectorOrFilter : public MVTouchCollectorMultiFilter {
public:
    using MVTouchCollectorMultiFilter::MVTouchCollectorMultiFilter;
    static std::shared_ptr<MVTouchCollectorOrFilter> filterWithFilters(Filters filters) {
        return std::make_shared<MVTouchCollectorOrFilter>(std::move(filters));
    }

    bool acceptNewPoint(const MVPainterPoint& newPoint, const MVPainterPoint& oldPoint) const override;
};
