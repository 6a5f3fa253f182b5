/*
 * Turns a growing list of control points into the items of a stroke, curve segments and single
 * points, placed by arc length from the start. An added point is stored at once, but a factory
 * whose window reaches past its interval yields the curve up to it only when later points arrive,
 * so addClosingSegment has to supply the last stretch. The running length lives in the control
 * points themselves: a new piece writes its end distance into its last point, and the next one
 * starts from there.
 */
#include "MVEngine/painting/MVPainterStroke.h"

#include <cmath>

#include "MVKit/MVAssert.h"
#include "platform/runtime/RuntimeError.h"

MVPainterStroke::MVPainterStroke(std::shared_ptr<MVPolynomialInterpolantFactory> factory,
                                 std::shared_ptr<MVPainterPoint> startingPoint) {
    // Tested before the moves, which empty the parameters. From here on there is at least one
    // control point, which addPointAt relies on when it calls back().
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
    // With 4 key frames and an interval of 2 frames from index 1, the second point gets a linear
    // segment (2 < 3), the third waits (3 < 4), and the fourth brings the curve between the second
    // and third.
    if (count < expected - range.location) {
        chosen = std::make_shared<MVLinearInterpolantFactory>();
    } else if (count < expected) {
        openEnd_ = true;
        return nullptr;
    } else {
        chosen = factory_;
    }
    Points window(controlPoints_.end() - static_cast<std::ptrdiff_t>(chosen->expectedKeyFrames()),
                  controlPoints_.end());
    auto segment = appendSegment(*chosen, window);
    // The window's interval ends before the new point when the window reaches past it.
    const MVRange bounds = chosen->rangeOfIntervalInWindow();
    openEnd_ = bounds.location + bounds.length < chosen->expectedKeyFrames();
    return segment;
}

std::shared_ptr<MVPainterStrokeSegment> MVPainterStroke::appendSegment(const MVPolynomialInterpolantFactory& factory,
                                                                       const Points& window) {
    const MVRange bounds = factory.rangeOfIntervalInWindow();
    auto interpolant = factory.interpolantWithKeyFrames(MVKeyFrames(window.begin(), window.end()));
    const auto& last = window[bounds.location + bounds.length - 1];
    double distance = window[bounds.location]->distanceFromStart();
    const std::size_t count = controlPoints_.size();
    if (std::dynamic_pointer_cast<MVDegenerateInterpolant>(interpolant) && count >= 2)
        distance +=
            pf::distance(controlPoints_[count - 1]->contentPosition(), controlPoints_[count - 2]->contentPosition());

    // The index counts the items already stored, single points included.
    auto segment = MVPainterStrokeSegment::segment(mutableSegments_.size(), distance, interpolant);
    // The next segment reads its start distance from this shared point: a start of 10 and a length
    // of 5 leave 15 here.
    last->setDistanceFromStart(distance + segment->length());
    mutableSegments_.emplace_back(segment);
    return segment;
}

std::shared_ptr<MVPainterStrokeSegment> MVPainterStroke::addClosingSegment() {
    if (!openEnd_) return nullptr;
    // Cleared before the other checks, so a second call in a row adds nothing.
    openEnd_ = false;
    const std::size_t window = factory_->expectedKeyFrames();
    const MVRange bounds = factory_->rangeOfIntervalInWindow();
    const std::size_t through = bounds.location + bounds.length;
    if (through >= window || controlPoints_.size() < through) return nullptr;
    // The interval of the window ends at the last control point, and the frames after it repeat it.
    Points frames(controlPoints_.end() - static_cast<std::ptrdiff_t>(through), controlPoints_.end());
    // For a window of 4 whose interval covers indices 1 and 2, the points A, B, C, D give the
    // frames B, C, D, D, and the interval is the missing stretch from C to D.
    frames.insert(frames.end(), window - through, controlPoints_.back());
    return appendSegment(*factory_, frames);
}

pf::Status MVPainterStroke::validateGeometry() const {
    auto placed = [](const std::shared_ptr<MVPainterPoint>& point) {
        if (!point) return false;
        const pf::Point p = point->contentPosition();
        return std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) <= kMaximalCoordinate &&
               std::abs(p.y) <= kMaximalCoordinate;
    };
    auto refuse = [](const char* message) { return pf::runtimeError(pf::RuntimeErrorCode::InvalidValue, message); };
    // Checked apart from the items, because the newest control point may still wait for its
    // segment.
    for (const auto& point : controlPoints_)
        if (!placed(point)) return refuse("A control point of the stroke lies outside the paintable range");
    for (const auto& item : mutableSegments_) {
        if (const auto* point = std::get_if<std::shared_ptr<MVPainterPoint>>(&item)) {
            // A null point is refused here, unlike a null segment below.
            if (!placed(*point)) return refuse("A point of the stroke lies outside the paintable range");
        } else if (const auto* segment = std::get_if<std::shared_ptr<MVPainterStrokeSegment>>(&item)) {
            const auto& s = *segment;
            if (!s) continue;  // not geometry: painting refuses it on its own
            if (!std::isfinite(s->length()) || !std::isfinite(s->distanceFromStart()) || s->length() < 0 ||
                s->distanceFromStart() < 0 || !placed(s->startPoint()) || !placed(s->endPoint()))
                return refuse("A segment of the stroke is not paintable");
        }
    }
    return {};
}

void MVPainterStroke::addPointAt(const std::shared_ptr<MVPainterPoint>& point) {
    MVParameterAssert(point != nullptr);
    // A reference into the vector: the distance has to be computed before push_back, which may
    // reallocate and leave it dangling.
    const auto& last = controlPoints_.back();
    point->setDistanceFromStart(last->distanceFromStart() +
                                pf::distance(last->contentPosition(), point->contentPosition()));
    controlPoints_.push_back(point);
    mutableSegments_.emplace_back(point);
    // The point is an item of its own, so no curve is left for addClosingSegment to finish.
    openEnd_ = false;
}
