/*
 * Builds a finished two-point stroke in its constructor: a linear interpolant between the points
 * becomes a segment, which is wrapped in one that caps its points. The operations that would
 * extend the stroke fail.
 */
#include "app/features/brushes/strokes/QVPainterLimitedStroke.h"

#include "MVKit/MVAssert.h"

namespace {

// Checks the start point inside the initializer list, so the assertion comes before the base class
// is handed the point.
std::shared_ptr<MVPainterPoint> limitedStrokeStart(std::shared_ptr<MVPainterPoint> startingPoint) {
    MVParameterAssert(startingPoint);
    return startingPoint;
}

}  // namespace

QVPainterLimitedStroke::QVPainterLimitedStroke(std::shared_ptr<MVPainterPoint> startingPoint,
                                               std::shared_ptr<MVPainterPoint> endPoint,
                                               std::uint64_t maximumNumberOfPoints)
    : MVPainterStroke(std::make_shared<MVLinearInterpolantFactory>(), limitedStrokeStart(startingPoint)) {
    MVParameterAssert(endPoint);
    auto interpolant = MVLinearInterpolantFactory().interpolantWithKeyFrames({startingPoint, endPoint});
    // The wrapper goes both into the field and into the base class's list below, so both refer to
    // one segment.
    segment_ = std::make_shared<QVPainterLimitedStrokeSegment>(MVPainterStrokeSegment::segment(0, 0, interpolant),
                                                               maximumNumberOfPoints);
    // The stroke's geometry check (before the painter replays it) walks these.
    setControlPoints({std::move(startingPoint), std::move(endPoint)});
    setMutableSegments({segment_});
}

std::shared_ptr<MVPainterStrokeSegment> QVPainterLimitedStroke::addSegmentTo(const std::shared_ptr<MVPainterPoint>&) {
    MVMethodNotImplemented();
}

void QVPainterLimitedStroke::addPointAt(const std::shared_ptr<MVPainterPoint>&) {
    MVMethodNotImplemented();
}
