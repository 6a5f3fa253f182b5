#pragma once

#include <memory>

#include "platform/runtime/Object.h"

class MVBrush;
class MVLinearInterpolantFactory;
class MVPainterPoint;
class MVPainterStroke;

// What to paint without touches: a stroke and the brush to paint it with.
class MVPaintingDirections : public pf::Object {
public:
    // Both are required (parameter assertions, the brush first).
    static std::shared_ptr<MVPaintingDirections> directionsWithBrush(std::shared_ptr<MVBrush> brush,
                                                                     std::shared_ptr<MVPainterStroke> stroke);
    // A new stroke of the shared linear factory starting at the point; both are required.
    static std::shared_ptr<MVPaintingDirections> directionsWithBrushLinearStrokeStartingAt(
        std::shared_ptr<MVBrush> brush, const std::shared_ptr<MVPainterPoint>& point);
    // One factory for the whole process, made on first use (safe for concurrent first calls).
    static const std::shared_ptr<MVLinearInterpolantFactory>& linearFactory();

    const std::shared_ptr<MVBrush>& brush() const { return brush_; }
    void setBrush(std::shared_ptr<MVBrush> brush) { brush_ = std::move(brush); }
    const std::shared_ptr<MVPainterStroke>& stroke() const { return stroke_; }
    void setStroke(std::shared_ptr<MVPainterStroke> stroke) { stroke_ = std::move(stroke); }

private:
    std::shared_ptr<MVBrush> brush_;
    std::shared_ptr<MVPainterStroke> stroke_;
};
