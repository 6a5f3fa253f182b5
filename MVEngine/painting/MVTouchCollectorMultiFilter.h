#pragma once

#include <memory>
#include <vector>

#include "MVEngine/painting/MVTouchCollectorFilter.h"
#include "platform/runtime/Object.h"

// A filter over an ordered list of filters; the AND and OR filters derive from it and decide how
// the members' answers combine. The plain class has no rule of its own: asking it is an error.
class MVTouchCollectorMultiFilter : public pf::Object, public MVTouchCollectorFilter {
public:
    using Filters = std::vector<std::shared_ptr<MVTouchCollectorFilter>>;

    // Keeps its own copy of the list; every member must be present.
    explicit MVTouchCollectorMultiFilter(Filters filters);

    const Filters& filters() const { return filters_; }
    void setFilters(Filters filters) { filters_ = std::move(filters); }

    bool acceptNewPoint(const MVPainterPoint& newPoint, const MVPainterPoint& oldPoint) const override;

private:
    Filters filters_;
};
