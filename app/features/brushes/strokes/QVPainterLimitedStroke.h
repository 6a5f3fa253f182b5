#pragma once

#include <cstdint>
#include <memory>

#include "MVEngine/painting/MVPainterStroke.h"
#include "app/features/brushes/strokes/QVPainterLimitedStrokeSegment.h"

// A ready-made straight stroke from one painter point to another that paints at most a given
// number of dab positions, whatever the brush's diameter and spacing (a scatter effect may still
// put several dabs around one position): the sample strokes of the brush overlay. Its one item is
// a linear segment capped by QVPainterLimitedStrokeSegment, so the dabs start at the start point,
// lie evenly along the line and stop short of the end when the cap is reached. Painted with the
// painter's replay like any recorded stroke; it cannot grow.
class QVPainterLimitedStroke : public MVPainterStroke {
    PF_CLASS(QVPainterLimitedStroke, MVPainterStroke)
public:
    // Both points must be given (parameter assertions "startingPoint" and "endPoint").
    QVPainterLimitedStroke(std::shared_ptr<MVPainterPoint> startingPoint, std::shared_ptr<MVPainterPoint> endPoint,
                           std::uint64_t maximumNumberOfPoints);

    const std::shared_ptr<QVPainterLimitedStrokeSegment>& segment() const { return segment_; }
    std::vector<MVPainterStrokeItem> segments() const override { return {segment_}; }
    const std::shared_ptr<MVPainterPoint>& startingPoint() const override { return segment_->startPoint(); }

    // Not supported: they fail as abstract operations, and the stroke stays as it was.
    std::shared_ptr<MVPainterStrokeSegment> addSegmentTo(const std::shared_ptr<MVPainterPoint>& point) override;
    void addPointAt(const std::shared_ptr<MVPainterPoint>& point) override;
    std::shared_ptr<MVPainterStrokeSegment> addClosingSegment() override { return nullptr; }

private:
    std::shared_ptr<QVPainterLimitedStrokeSegment> segment_;
};
