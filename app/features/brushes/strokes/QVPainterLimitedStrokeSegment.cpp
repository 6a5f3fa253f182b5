#include "app/features/brushes/strokes/QVPainterLimitedStrokeSegment.h"

#include "MVKit/MVAssert.h"

namespace {

// The base segment needs an interpolant; the wrapper answers everything from the wrapped one, so
// it is given the wrapped segment's (checked there first so the failure names the segment).
std::shared_ptr<MVPolynomialInterpolant> limitedSegmentInterpolant(const std::shared_ptr<MVPainterStrokeSegment>& segment) {
    MVParameterAssert(segment);
    return segment->interpolant();
}

}  // namespace

QVPainterLimitedStrokeSegment::QVPainterLimitedStrokeSegment(std::shared_ptr<MVPainterStrokeSegment> segment,
                                                             std::uint64_t maximumNumberOfPoints)
    : MVPainterStrokeSegment(0, 0, limitedSegmentInterpolant(segment)),
      segment_(std::move(segment)),
      maximumNumberOfPoints_(maximumNumberOfPoints) {}

std::vector<std::shared_ptr<MVPainterPoint>> QVPainterLimitedStrokeSegment::pointsWithInterval(double interval,
                                                                                               double offset) const {
    auto points = segment_->pointsWithInterval(interval, offset);
    if (points.size() > maximumNumberOfPoints_) points.resize(static_cast<std::size_t>(maximumNumberOfPoints_));
    return points;
}
