#pragma once

#include <memory>

#include "MVEngine/painting/MVTouchCollectorFilter.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/Object.h"

// Which positions of the points a distance filter measures.
enum MVTouchCollectorDistanceType : unsigned {
    // Canvas-view points.
    MVTouchCollectorDistanceTypeScreen = 0,
    // Content pixels; every other value measures these too.
    MVTouchCollectorDistanceTypeContent = 1,
};

// Accepts a point that lies strictly farther than the minimal distance from the old one.
class MVTouchCollectorDistanceFilter : public pf::Object, public MVTouchCollectorFilter {
public:
    // The distance must be 0 or more.
    MVTouchCollectorDistanceFilter(unsigned type, double minimalDistance);
    static std::shared_ptr<MVTouchCollectorDistanceFilter> filterWithMinimalScreenDistance(double minimalDistance) {
        return std::make_shared<MVTouchCollectorDistanceFilter>(MVTouchCollectorDistanceTypeScreen, minimalDistance);
    }
    static std::shared_ptr<MVTouchCollectorDistanceFilter> filterWithMinimalContentDistance(double minimalDistance) {
        return std::make_shared<MVTouchCollectorDistanceFilter>(MVTouchCollectorDistanceTypeContent, minimalDistance);
    }

    unsigned type() const { return type_; }
    void setType(unsigned type) { type_ = type; }
    double minimalDistance() const { return minimalDistance_; }
    void setMinimalDistance(double distance) { minimalDistance_ = distance; }

    pf::Point positionForPoint(const MVPainterPoint& point) const;
    bool acceptNewPoint(const MVPainterPoint& newPoint, const MVPainterPoint& oldPoint) const override;

private:
    unsigned type_;
    double minimalDistance_;
};
