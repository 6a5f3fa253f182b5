#pragma once

#include <memory>

#include "MVEngine/painting/MVTouchCollectorFilter.h"
#include "platform/runtime/Object.h"

// Accepts a point taken strictly more than the minimal interval (seconds) after the old one.
class MVTouchCollectorTimeIntervalFilter : public pf::Object, public MVTouchCollectorFilter {
public:
    // The interval must be 0 or more.
    explicit MVTouchCollectorTimeIntervalFilter(double minimalTimeInterval);
    static std::shared_ptr<MVTouchCollectorTimeIntervalFilter> filterWithMinimalTimeInterval(double interval) {
        return std::make_shared<MVTouchCollectorTimeIntervalFilter>(interval);
    }

    double minimalTimeInterval() const { return minimalTimeInterval_; }
    void setMinimalTimeInterval(double interval) { minimalTimeInterval_ = interval; }

    bool acceptNewPoint(const MVPainterPoint& newPoint, const MVPainterPoint& oldPoint) const override;

private:
    double minimalTimeInterval_;
};
