#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MVEngine/painting/MVInterpolatableObject.h"
#include "platform/graphics/Point.h"

// One sample of a painting touch, or a position along an interpolated stroke: everything a brush
// needs to stamp the same dab again. Scalars that cannot be negative store 0 for a negative value
// or a NaN. Equal only to itself.
class MVPainterPoint : public MVInterpolatableObject {
    PF_CLASS(MVPainterPoint, MVInterpolatableObject)
public:
    MVPainterPoint() = default;

    static std::shared_ptr<MVPainterPoint> point() { return std::make_shared<MVPainterPoint>(); }
    // A point stamped with the current time of the shared clock.
    static std::shared_ptr<MVPainterPoint> pointWithCurrentTimestamp();
    // A point holding the given values, each stored through its setter. Every name must be one of
    // propertiesToInterpolate() (parameter assertion).
    static std::shared_ptr<MVPainterPoint> pointWithInterpolatedProperties(const MVInterpolatedProperties& properties);

    // Seconds on the host's monotonic clock.
    double timestamp() const { return timestamp_; }
    void setTimestamp(double value) { timestamp_ = nonNegative(value); }
    // Zoom of the canvas when the point was taken.
    double zoomScale() const { return zoomScale_; }
    void setZoomScale(double value) { zoomScale_ = nonNegative(value); }
    // Screen points.
    double touchRadius() const { return touchRadius_; }
    void setTouchRadius(double value) { touchRadius_ = nonNegative(value); }
    double touchRadiusTolerance() const { return touchRadiusTolerance_; }
    void setTouchRadiusTolerance(double value) { touchRadiusTolerance_ = nonNegative(value); }
    // Arc length from the start of the stroke, in content pixels.
    double distanceFromStart() const { return distanceFromStart_; }
    void setDistanceFromStart(double value) { distanceFromStart_ = nonNegative(value); }
    // The dab's diameter at this point, in content pixels.
    double diameter() const { return diameter_; }
    void setDiameter(double value) { diameter_ = nonNegative(value); }
    // In the canvas view's coordinates (screen points).
    pf::Point screenPosition() const { return screenPosition_; }
    void setScreenPosition(pf::Point p) { screenPosition_ = p; }
    // In content pixels; all stroke geometry uses this one.
    pf::Point contentPosition() const { return contentPosition_; }
    void setContentPosition(pf::Point p) { contentPosition_ = p; }

    // Single coordinates, so that interpolation can address them by name; not clamped.
    double contentPositionX() const { return contentPosition_.x; }
    void setContentPositionX(double x) { contentPosition_.x = x; }
    double contentPositionY() const { return contentPosition_.y; }
    void setContentPositionY(double y) { contentPosition_.y = y; }
    double screenPositionX() const { return screenPosition_.x; }
    void setScreenPositionX(double x) { screenPosition_.x = x; }
    double screenPositionY() const { return screenPosition_.y; }
    void setScreenPositionY(double y) { screenPosition_.y = y; }

    // contentPositionX, contentPositionY, screenPositionX, screenPositionY, timestamp, zoomScale,
    // touchRadius, touchRadiusTolerance, diameter. The distance from the start is not interpolated:
    // whoever asks for an interpolated point sets it.
    const std::vector<std::string>& propertiesToInterpolate() const override;
    double valueOfInterpolatedProperty(const std::string& name) const override;
    std::shared_ptr<MVInterpolatableObject> objectWithInterpolatedProperties(
        const MVInterpolatedProperties& properties) const override;

    // A new point of this point's class with every stored value, the distance and diameter too.
    virtual std::shared_ptr<MVPainterPoint> copy() const;
    std::string description() const override;

    static void describe(pf::ClassDescription<MVPainterPoint>& d);

protected:
    // A new, plain point of the receiver's class (subclasses with fields of their own override it).
    virtual std::shared_ptr<MVPainterPoint> makeEmpty() const { return std::make_shared<MVPainterPoint>(); }

private:
    static double nonNegative(double value) { return value > 0 ? value : 0; }

    double timestamp_ = 0;
    double zoomScale_ = 1;
    double touchRadius_ = 1;
    double touchRadiusTolerance_ = 1;
    double distanceFromStart_ = 0;
    double diameter_ = 0;
    pf::Point screenPosition_;
    pf::Point contentPosition_;
};
