// The painter's touch handling: strokes grown from a canvas view's touches through a collector.
#include <cmath>

#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/painting/MVPainter.h"
#include "MVEngine/painting/MVPainterPoint.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "MVEngine/painting/MVPainterStrokeSegment.h"
#include "MVEngine/painting/MVSlidingWindowFilter.h"
#include "MVEngine/painting/MVTouchCollectorDistanceFilter.h"
#include "MVEngine/painting/MVTouchCollectorOrFilter.h"
#include "MVEngine/painting/MVTouchCollectorTimeIntervalFilter.h"
#include "MVKit/MVAssert.h"

std::vector<double> MVPainter::touchRadiusKernel() {
    constexpr int size = 11;
    constexpr double peak = 0.07978845608028654;  // 1 / (σ √(2π)) for σ = 5; the normalisation removes it
    std::vector<double> kernel;
    double sum = 0;
    for (int i = 0; i < size; ++i) {
        const double offset = i - (size - 1);
        kernel.push_back(peak * std::exp(-0.02 * offset * offset));
        sum += kernel.back();
    }
    // Weights that sum to 1 leave a steady radius unchanged.
    for (double& weight : kernel) weight /= sum;
    return kernel;
}

std::shared_ptr<MVTouchCollector> MVPainter::touchDelegateForMVView() {
    if (!touchCollector_) touchCollector_ = createTouchCollector();
    return touchCollector_;
}

std::shared_ptr<MVTouchCollector> MVPainter::createTouchCollector() {
    auto collector = std::make_shared<MVTouchCollector>();
    // shared_from_this needs the painter to be owned by a shared_ptr already, so this cannot run
    // from the constructor.
    collector->setDelegate(std::static_pointer_cast<MVPainter>(shared_from_this()));
    collector->setFilter(createDefaultTouchCollectorFilter());
    return collector;
}

// The two limits are joined by or, so a touch that satisfies one of them is enough.
std::shared_ptr<MVTouchCollectorFilter> MVPainter::createDefaultTouchCollectorFilter() {
    return MVTouchCollectorOrFilter::filterWithFilters(
        {MVTouchCollectorTimeIntervalFilter::filterWithMinimalTimeInterval(0.3),
         MVTouchCollectorDistanceFilter::filterWithMinimalScreenDistance(5.0)});
}

void MVPainter::createTouchRadiusFilterIfNeeded() {
    if (!touchRadiusFilter_) touchRadiusFilter_ = MVSlidingWindowFilter::filterWithKernel(touchRadiusKernel());
}

// Works on a copy, so the collector's point keeps its own coordinates. Each call pushes one radius
// into the sliding filter, so call it once per touch and in touch order.
std::shared_ptr<MVPainterPoint> MVPainter::pointForTargetCoordinateSystem(const MVPainterPoint& point) {
    auto mapped = point.copy();
    auto delegate = this->delegate();
    if (delegate) {
        if (auto transform = delegate->alternativeCoordinateSystemTransform()) {
            // An affine map: with a = d = 2, b = c = 0, tx = 10 and ty = 0, the point (3, 4) goes
            // to (16, 8).
            const pf::Point p = mapped->contentPosition();
            mapped->setContentPosition({transform->a * p.x + transform->c * p.y + transform->tx,
                                        transform->b * p.x + transform->d * p.y + transform->ty});
        }
        if (auto zoom = delegate->alternativeZoomScale()) mapped->setZoomScale(*zoom);
    }
    createTouchRadiusFilterIfNeeded();
    mapped->setTouchRadius(touchRadiusFilter_->pushValueAndFilter(point.touchRadius()));
    return mapped;
}

void MVPainter::mvTouchCollectorStartedStrokeAt(MVTouchCollector&, const std::shared_ptr<MVPainterPoint>& point) {
    MVAssert(!currentStroke_, "started a stroke, but stroke is already in progress");
    startStrokeAt(pointForTargetCoordinateSystem(*point));
}

void MVPainter::startStrokeAt(const std::shared_ptr<MVPainterPoint>& point) {
    // The owner may swap the brush here; the brush it leaves in place supplies the factory.
    if (auto delegate = this->delegate()) delegate->mvPainterWillBeginStroke(*this);
    // The brush's own factory wins; the painter's is the fallback.
    auto factory = brush_->splineFactory() ? brush_->splineFactory() : splineFactory_;
    currentStroke_ = MVPainterStroke::stroke(factory, point);
    brush_->startNewStrokeAtPoint(point);
}

void MVPainter::mvTouchCollectorCollectedStrokeTouch(MVTouchCollector&, const std::shared_ptr<MVPainterPoint>& point) {
    MVAssert(currentStroke_, "collected stroke touch, but no stroke in progress");
    auto segment = currentStroke_->addSegmentTo(pointForTargetCoordinateSystem(*point));
    // No segment comes back while the spline still waits for more points, so this touch paints
    // nothing yet.
    if (!segment) return;
    std::shared_ptr<MVPainterPoint> drawn;
    const auto rects = brush_->drawStrokeSegment(*segment, lastDrawnPoint_, fboForPainting(), &drawn);
    // Stays null when the segment laid no dab; the earlier dab then remains the place the next
    // segment continues from.
    if (drawn) lastDrawnPoint_ = drawn;
    if (!rects.empty()) reportPaintedRects(rects);
}

void MVPainter::mvTouchCollectorCollectedTimerTouch(MVTouchCollector&, const std::shared_ptr<MVPainterPoint>& point) {
    MVAssert(currentStroke_, "collected timer touch, but no stroke in progress");
    // Without the airbrush the touch is dropped before mapping, so its radius does not enter the
    // filter either.
    if (airbrush_) drawSinglePoint(pointForTargetCoordinateSystem(*point));
}

// By value: the point may be one of the stroke's own control points, which adding moves.
void MVPainter::drawSinglePoint(std::shared_ptr<MVPainterPoint> point) {
    // Recorded in the stroke as well as painted, so painting the stroke again later repeats this
    // dab.
    currentStroke_->addPointAt(point);
    const auto rects = brush_->drawPoint(*point, fboForPainting());
    lastDrawnPoint_ = point;
    reportPaintedRects(rects);
}

// Cancelling skips the closing stretch and the tap mark but takes back nothing: paint already laid
// is merged and the stroke is stored as usual.
void MVPainter::mvTouchCollectorFinishedStroke(MVTouchCollector&, bool cancelled) {
    MVAssert(currentStroke_, "finished a stroke, but no stroke in progress");
    if (!cancelled) {
        // The stroke ends where the finger lifted: the stretch a spline's window still held back
        // is painted now.
        if (auto closing = currentStroke_->addClosingSegment()) {
            std::shared_ptr<MVPainterPoint> drawn;
            const auto rects = brush_->drawStrokeSegment(*closing, lastDrawnPoint_, fboForPainting(), &drawn);
            if (drawn) lastDrawnPoint_ = drawn;
            if (!rects.empty()) reportPaintedRects(rects);
        }
    }
    // Every completed touch leaves a mark, a tap included.
    if (!cancelled && !lastDrawnPoint_) drawSinglePoint(currentStroke_->startingPoint());
    endStroke();
}

void MVPainter::endStroke() {
    mutableStrokes_.push_back(currentStroke_);
    // The next stroke's radii must not be averaged with this one's.
    if (touchRadiusFilter_) touchRadiusFilter_->clear();
    lastDrawnPoint_.reset();
    currentStroke_.reset();
    // Merged before the delegate hears of the end, so it finds the finished canvas and no stroke
    // in progress.
    mergeStrokeCanvasWithPainterCanvasIfNecessary();
    if (auto delegate = this->delegate()) delegate->mvPainterDidFinishStroke(*this, mutableStrokes_.back());
}

void MVPainter::reportPaintedRects(const std::vector<std::shared_ptr<MVRotatedRect>>& rects) {
    // Noted first, so the region to merge is up to date before the delegate runs.
    notePaintedRects(rects);
    if (auto delegate = this->delegate()) delegate->mvPainterDidPaintInRotatedRects(*this, rects);
}
