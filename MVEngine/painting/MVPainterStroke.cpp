#include "MVEngine/painting/MVPainterStroke.h"

#include "MVKit/MVAssert.h"

MVPainterStroke::MVPainterStroke(std::shared_ptr<MVPolynomialInterpolantFactory> factory,
                                 std::shared_ptr<MVPainterPoint> startingPoint) {
    MVParameterAssert(factory != nullptr);
    MVParameterAssert(startingPoint != nullptr);
    factory_ = std::move(factory);
    controlPoints_.push_back(std::move(startingPoint));
}

std::shared_ptr<MVPainterStrokeSegment> MVPainterStroke::addSegmentTo(const std::shared_ptr<MVPainterPoint>& point) {
    MVParameterAssert(point != nullptr);
    controlPoints_.push_back(point);
    const std::size_t count = controlPoints_.size();
    const std::size_t expected = factory_->expectedKeyFrames();
    const MVRange range = factory_->rangeOfIntervalInWindow();

    std::shared_ptr<MVPolynomialInterpolantFactory> chosen;
    if (count < expected - range.location) {
        chosen = std::make_shared<MVLinearInterpolantFactory>();
    } else if (count < expected) {
        return nullptr;
    } else {
        chosen = factory_;
    }

    const std::size_t window = chosen->expectedKeyFrames();
    const MVRange bounds = chosen->rangeOfIntervalInWindow();
    MVKeyFrames keyFrames(controlPoints_.end() - static_cast<std::ptrdiff_t>(window), controlPoints_.end());
    auto interpolant = chosen->interpolantWithKeyFrames(keyFrames);

    const std::size_t firstBound = count - window + bounds.location;
    const std::size_t lastBound = firstBound + bounds.length - 1;
    double distance = controlPoints_[firstBound]->distanceFromStart();
    if (std::dynamic_pointer_cast<MVDegenerateInterpolant>(interpolant))
        distance += pf::distance(point->contentPosition(), controlPoints_[count - 2]->contentPosition());

    auto segment = MVPainterStrokeSegment::segment(mutableSegments_.size(), distance, interpolant);
    controlPoints_[lastBound]->setDistanceFromStart(distance + segment->length());
    mutableSegments_.emplace_back(segment);
    return segment;
}

void MVPainterStroke::addPointAt(const std::shared_ptr<MVPainterPoint>& point) {
    MVParameterAssert(point != nullptr);
    const auto& last = controlPoints_.back();
    point->setDistanceFromStart(last->distanceFromStart() +
                                pf::distance(last->contentPosition(), point->contentPosition()));
    controlPoints_.push_back(point);
    mutableSegments_.emplace_back(point);
}
