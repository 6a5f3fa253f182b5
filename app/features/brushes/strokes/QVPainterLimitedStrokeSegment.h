#pragma once

#include <cstdint>
#include <memory>

#include "MVEngine/painting/MVPainterStrokeSegment.h"

// An engine segment that hands out at most a given number of dab points: the wrapped segment's
// points, cut after the first `maximumNumberOfPoints`, each request on its own. Index, distance
// from the start, length, start point and description are the wrapped segment's. The painter's
// replay takes it as any engine segment.
class QVPainterLimitedStrokeSegment : public MVPainterStrokeSegment {
    PF_CLASS(QVPainterLimitedStrokeSegment, MVPainterStrokeSegment)
public:
    // The segment must be given (parameter assertion "segment").
    QVPainterLimitedStrokeSegment(std::shared_ptr<MVPainterStrokeSegment> segment,
                                  std::uint64_t maximumNumberOfPoints);

    const std::shared_ptr<MVPainterStrokeSegment>& segment() const { return segment_; }
    std::uint64_t maximumNumberOfPoints() const { return maximumNumberOfPoints_; }

    std::vector<std::shared_ptr<MVPainterPoint>> pointsWithInterval(double interval, double offset) const override;
    std::size_t index() const override { return segment_->index(); }
    double distanceFromStart() const override { return segment_->distanceFromStart(); }
    double length() const override { return segment_->length(); }
    const std::shared_ptr<MVPainterPoint>& startPoint() const override { return segment_->startPoint(); }
    std::string description() const override { return segment_->description(); }

private:
    std::shared_ptr<MVPainterStrokeSegment> segment_;
    std::uint64_t maximumNumberOfPoints_;
};
