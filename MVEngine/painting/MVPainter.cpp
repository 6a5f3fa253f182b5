/*
 * Paints strokes on a canvas texture, either straight onto it or, in mode 0, first into a stroke
 * texture that is laid over the canvas when the stroke ends. Strokes come in two ways: paintStroke
 * paints a recorded one, and the touch methods grow currentStroke_ from a collector's points. Both
 * have the brush draw into fboForPainting, note the painted rects in strokeDirtyRegion_ and end
 * with the merge, which empties the region and those parts of the stroke texture for the next
 * stroke. setUp must run before any painting, as the constructor keeps just the mode and the
 * canvas texture.
 */
#include "MVEngine/painting/MVPainter.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/painting/MVPainterMergeShaderFsh.h"
#include "MVEngine/painting/MVPainterPoint.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "MVEngine/painting/MVPainterStrokeSegment.h"
#include "MVEngine/painting/MVPolynomialInterpolantFactory.h"
#include "MVEngine/painting/MVSlidingWindowFilter.h"
#include "MVEngine/painting/MVTouchCollectorDistanceFilter.h"
#include "MVEngine/painting/MVTouchCollectorOrFilter.h"
#include "MVEngine/painting/MVTouchCollectorTimeIntervalFilter.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVRotatedRect.h"

std::shared_ptr<MVPainter> MVPainter::painterWithMode(unsigned mode, const std::shared_ptr<MVTexture>& canvasTexture) {
    return make<MVPainter>(mode, canvasTexture);
}

MVPainter::MVPainter(unsigned mode, std::shared_ptr<MVTexture> canvasTexture)
    : mode_(mode), canvasTexture_(std::move(canvasTexture)) {
    // Tests the member, because the parameter has been moved from by now.
    MVParameterAssert(canvasTexture_);
}

MVPainter::~MVPainter() = default;

// The order matters: the drawer is made over the stroke texture, and the FBOs wrap both textures.
void MVPainter::setUp() {
    strokeTexture_ = createStrokeTexture();
    strokeDrawer_ = createStrokeDrawer();
    createFbos();
    createDefaultConfiguration();
}

// Outside mode 0 paint goes straight to the canvas, so a single pixel is enough to let the drawer
// and FBO be made alike. In mode 0 the texture matches the canvas and merges pixel to pixel, for
// which nearest sampling suffices.
std::shared_ptr<MVTexture> MVPainter::createStrokeTexture() {
    auto texture = mode_ == 0 ? MVTexture::textureWithPropertiesOf(*canvasTexture_)
                              : MVTexture::textureWithSize({1, 1}, canvasTexture_->pixelFormat(), true);
    texture->setMinFilterInterpolation(MVTextureInterpolationNearest);
    texture->setMagFilterInterpolation(MVTextureInterpolationNearest);
    return texture;
}

std::shared_ptr<MVRectDrawer> MVPainter::createStrokeDrawer() {
    auto program = MVProgram::programWithSources(MVPassthroughShaderVsh::source(), MVPainterMergeShaderFsh::source());
    auto drawer = MVRectDrawer::drawerWithProgram(std::move(program), strokeTexture_);
    drawer->setRenderState(MVRenderState::sourceOver());
    return drawer;
}

void MVPainter::createFbos() {
    auto pool = MVFboPool::currentPool();
    MVAssert(pool, "A painter is made with a GL context current");
    canvasFbo_ = pool->fboWithTexture(canvasTexture_);
    strokeFbo_ = pool->fboWithTexture(strokeTexture_);
    // Starts transparent, so the first merge brings over nothing but paint. The canvas is not
    // cleared and keeps its picture.
    strokeFbo_->clearWithColor({0, 0, 0, 0});
}

void MVPainter::createDefaultConfiguration() {
    brush_ = createDefaultBrush();
    splineFactory_ = createDefaultSplineFactory();
}

std::shared_ptr<MVBrush> MVPainter::createDefaultBrush() {
    return MVBrush::make();
}

std::shared_ptr<MVPolynomialInterpolantFactory> MVPainter::createDefaultSplineFactory() {
    return std::make_shared<MVCatmullRomInterpolantFactory>();
}

void MVPainter::clearWithColor(MVVector4 color) {
    canvasFbo_->clearWithColor(color);
    clearStrokes();
}

// Null when no stroke is stored. Touch strokes are stored by endStroke; paintStroke stores none.
std::shared_ptr<MVPainterStroke> MVPainter::lastStroke() const {
    return mutableStrokes_.empty() ? nullptr : mutableStrokes_.back();
}

const std::shared_ptr<MVFbo>& MVPainter::fboForPainting() const {
    return mode_ != 0 ? canvasFbo_ : strokeFbo_;
}

// The stroke texture holds premultiplied paint; source-over puts it on the canvas as the brush
// would have painted it there directly. The region's rects are disjoint, so no canvas pixel takes
// the stroke twice.
void MVPainter::mergeStrokeCanvasWithPainterCanvasIfNecessary() {
    if (mode_ != 0 || strokeDirtyRegion_.isEmpty()) return;
    // Taken before the region is emptied, as both the draw and the clearing need the list.
    const std::vector<cv::Rect> dirty = strokeDirtyRegion_.rects();
    strokeDirtyRegion_.clear();
    // The stroke texture has the canvas's size, so a rect is the same pixels in both.
    if (dirty.size() == 1) {
        strokeDrawer_->drawRect(cv::Rect2d(dirty.front()), canvasFbo_, cv::Rect2d(dirty.front()));
    } else {
        std::vector<std::shared_ptr<MVRotatedRect>> rects;
        rects.reserve(dirty.size());
        for (const cv::Rect& rect : dirty)
            rects.push_back(MVRotatedRect::rect(pf::Rect::make(rect.x, rect.y, rect.width, rect.height)));
        strokeDrawer_->drawRotatedRects(rects, canvasFbo_, rects);
    }
    // Must follow the draw. Without it the next stroke would lay this one's paint on the canvas
    // again wherever their cells overlap.
    strokeFbo_->clearRectsToZero(dirty);
}

// Grows the region the merge will draw and clear; a painted pixel left out would miss the canvas
// and stay in the stroke texture. Rects come in fractions of the canvas size: were kDirtyCell 16,
// a box from 0.25 to 0.5 on a canvas 1000 pixels wide would cover 250 to 500, widen to 249 to 501
// and snap to 240 to 512.
void MVPainter::notePaintedRects(const std::vector<std::shared_ptr<MVRotatedRect>>& rects) {
    if (mode_ != 0 || rects.empty()) return;
    const cv::Size2d size = strokeTexture_->size();
    const cv::Rect2d canvas(cv::Point2d(), size);
    for (const auto& rect : rects) {
        if (!rect) continue;
        const pf::Rect box = rect->boundingRect();
        // Whole pixels, one more on every side for the dab's anti-aliased rim and its sampling,
        // then whole cells: the region's bands and rects stay few however many small dabs a long
        // slanted stroke lays, and its transparent extra pixels merge and clear to what they were.
        const double left = std::floor((std::floor(box.origin.x * size.width) - 1) / kDirtyCell) * kDirtyCell;
        const double top = std::floor((std::floor(box.origin.y * size.height) - 1) / kDirtyCell) * kDirtyCell;
        const double right =
            std::ceil((std::ceil((box.origin.x + box.size.width) * size.width) + 1) / kDirtyCell) * kDirtyCell;
        const double bottom =
            std::ceil((std::ceil((box.origin.y + box.size.height) * size.height) + 1) / kDirtyCell) * kDirtyCell;
        // Written as negated comparisons so that a NaN box is skipped too.
        if (!(right > left) || !(bottom > top)) continue;
        // Clipping may cut the last cell at the canvas edge; a dab wholly outside leaves no area
        // and is skipped.
        const cv::Rect2d pixels = cv::Rect2d(left, top, right - left, bottom - top) & canvas;
        if (pixels.area() <= 0) continue;
        const pf::Size dab{rect->rect().size.width * size.width, rect->rect().size.height * size.height};
        const std::optional<double> reach = brush_ ? brush_->reachOfDabWithSize(dab) : std::nullopt;
        // Only a dab whose reach spans enough cells is cut into rows; a smaller one, or one whose
        // reach is unknown, notes its whole box.
        if (reach && *reach >= kDiscCells * kDirtyCell) {
            const pf::Point centre = rect->center();
            noteDiscRows(cv::Rect(pixels), {centre.x * size.width, centre.y * size.height}, *reach);
        } else {
            strokeDirtyRegion_.addRect(cv::Rect(pixels));
        }
    }
}

// Row by row of cells, the pixels whose centres lie within the reach, a pixel more on either
// side, grown to whole cells: a large round dab leaves the corners of its box out of the merge.
void MVPainter::noteDiscRows(const cv::Rect& box, cv::Point2d centre, double reach) {
    const int cell = static_cast<int>(kDirtyCell);
    // The box starts on a cell line, so whole steps stay on the grid; the last row may be cut
    // short by the box.
    for (int top = box.y; top < box.y + box.height; top += cell) {
        const int bottom = std::min(top + cell, box.y + box.height);
        // The distance to the row's nearest pixel centre, 0 when the disc's centre lies among
        // them, so the width found is the row's largest. For rows 0 to 16, centre 40 and reach 30
        // it is -24.5, and half comes to about 17.3.
        const double dy = std::clamp(centre.y, top + 0.5, bottom - 0.5) - centre.y;
        const double squared = reach * reach - dy * dy;
        if (squared < 0) continue;
        const double half = std::sqrt(squared);
        const double left = std::floor((std::floor(centre.x - half - 0.5) - 1) / kDirtyCell) * kDirtyCell;
        // One of the 2 turns the last pixel into an exclusive edge; the other is the spare pixel,
        // matching the 1 taken off on the left.
        const double right = std::ceil((std::floor(centre.x + half - 0.5) + 2) / kDirtyCell) * kDirtyCell;
        const cv::Rect row = cv::Rect(cv::Rect2d(left, top, right - left, bottom - top)) & box;
        if (!row.empty()) strokeDirtyRegion_.addRect(row);
    }
}

// Paints a recorded stroke in one go. The delegate is not told of it, and the last dab is held in
// a local, so lastDrawnPoint_ stays as it was.
pf::Status MVPainter::paintStroke(const std::shared_ptr<MVPainterStroke>& stroke) {
    MVParameterAssert(stroke);
    // Checked before the first dab, so a stroke that fails returns its status with the canvas
    // unchanged.
    if (auto status = stroke->validateGeometry(); !status) return status;
    const auto items = stroke->segments();
    if (items.empty()) return {};

    brush_->startNewStrokeAtPoint(stroke->startingPoint());
    std::shared_ptr<MVPainterPoint> lastDrawn;
    for (const auto& item : items) {
        if (const auto* point = std::get_if<std::shared_ptr<MVPainterPoint>>(&item); point && *point) {
            notePaintedRects(brush_->drawPoint(**point, fboForPainting()));
            lastDrawn = *point;
        } else if (const auto* segment = std::get_if<std::shared_ptr<MVPainterStrokeSegment>>(&item);
                   segment && *segment) {
            std::shared_ptr<MVPainterPoint> drawn;
            notePaintedRects(brush_->drawStrokeSegment(**segment, lastDrawn, fboForPainting(), &drawn));
            if (drawn) lastDrawn = drawn;
        } else {
            // A null pointer of either kind ends here too.
            MVAssert(false, "Unsupported segment type");
        }
    }
    // One merge for the whole stroke, after the last item.
    mergeStrokeCanvasWithPainterCanvasIfNecessary();
    return {};
}

// Touches: strokes grown from a canvas view's touches through a collector -------------------

std::vector<double> MVPainter::touchRadiusKernel() {
    constexpr int size = 11;
    constexpr double peak = 0.07978845608028654;  // 1 / (σ √(2π)) for σ = 5; the normalisation removes it
    std::vector<double> kernel;
    double sum = 0;
    for (int i = 0; i < size; ++i) {
        // All offsets lie on one side of the bell, so the last weight is the largest, before and
        // after scaling.
        const double offset = i - (size - 1);
        kernel.push_back(peak * std::exp(-0.02 * offset * offset));
        sum += kernel.back();
    }
    for (double& weight : kernel) weight /= sum;
    return kernel;
}

std::shared_ptr<MVTouchCollector> MVPainter::touchDelegateForMVView() {
    // Made on first use and kept, so repeated calls hand out one collector.
    if (!touchCollector_) touchCollector_ = createTouchCollector();
    return touchCollector_;
}

std::shared_ptr<MVTouchCollector> MVPainter::createTouchCollector() {
    auto collector = std::make_shared<MVTouchCollector>();
    collector->setDelegate(std::static_pointer_cast<MVPainter>(shared_from_this()));
    collector->setFilter(createDefaultTouchCollectorFilter());
    return collector;
}

std::shared_ptr<MVTouchCollectorFilter> MVPainter::createDefaultTouchCollectorFilter() {
    return MVTouchCollectorOrFilter::filterWithFilters(
        {MVTouchCollectorTimeIntervalFilter::filterWithMinimalTimeInterval(0.3),
         MVTouchCollectorDistanceFilter::filterWithMinimalScreenDistance(5.0)});
}

void MVPainter::createTouchRadiusFilterIfNeeded() {
    if (!touchRadiusFilter_) touchRadiusFilter_ = MVSlidingWindowFilter::filterWithKernel(touchRadiusKernel());
}

std::shared_ptr<MVPainterPoint> MVPainter::pointForTargetCoordinateSystem(const MVPainterPoint& point) {
    auto mapped = point.copy();
    auto delegate = this->delegate();
    if (delegate) {
        if (auto transform = delegate->alternativeCoordinateSystemTransform()) {
            const pf::Point p = mapped->contentPosition();
            mapped->setContentPosition({transform->a * p.x + transform->c * p.y + transform->tx,
                                        transform->b * p.x + transform->d * p.y + transform->ty});
        }
        if (auto zoom = delegate->alternativeZoomScale()) mapped->setZoomScale(*zoom);
    }
    createTouchRadiusFilterIfNeeded();
    // Takes the raw radius and changes the filter's state: mapping a touch twice would count its
    // radius twice.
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
    auto factory = brush_->splineFactory() ? brush_->splineFactory() : splineFactory_;
    currentStroke_ = MVPainterStroke::stroke(factory, point);
    // Comes after the delegate's chance to swap the brush, so the brush that will paint is the one
    // told.
    brush_->startNewStrokeAtPoint(point);
}

void MVPainter::mvTouchCollectorCollectedStrokeTouch(MVTouchCollector&, const std::shared_ptr<MVPainterPoint>& point) {
    MVAssert(currentStroke_, "collected stroke touch, but no stroke in progress");
    auto segment = currentStroke_->addSegmentTo(pointForTargetCoordinateSystem(*point));
    if (!segment) return;
    std::shared_ptr<MVPainterPoint> drawn;
    const auto rects = brush_->drawStrokeSegment(*segment, lastDrawnPoint_, fboForPainting(), &drawn);
    // A segment without a dab leaves the old point in place.
    if (drawn) lastDrawnPoint_ = drawn;
    if (!rects.empty()) reportPaintedRects(rects);
}

void MVPainter::mvTouchCollectorCollectedTimerTouch(MVTouchCollector&, const std::shared_ptr<MVPainterPoint>& point) {
    MVAssert(currentStroke_, "collected timer touch, but no stroke in progress");
    if (airbrush_) drawSinglePoint(pointForTargetCoordinateSystem(*point));
}

// By value: the point may be one of the stroke's own control points, which adding moves.
void MVPainter::drawSinglePoint(std::shared_ptr<MVPainterPoint> point) {
    currentStroke_->addPointAt(point);
    const auto rects = brush_->drawPoint(*point, fboForPainting());
    lastDrawnPoint_ = point;
    reportPaintedRects(rects);
}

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
    // Runs for a cancelled stroke too. It must follow the tap test, which reads lastDrawnPoint_
    // before it is reset.
    endStroke();
}

void MVPainter::endStroke() {
    mutableStrokes_.push_back(currentStroke_);
    if (touchRadiusFilter_) touchRadiusFilter_->clear();
    lastDrawnPoint_.reset();
    currentStroke_.reset();
    mergeStrokeCanvasWithPainterCanvasIfNecessary();
    // currentStroke_ is already reset, so the stroke is read back from the list it was stored in.
    if (auto delegate = this->delegate()) delegate->mvPainterDidFinishStroke(*this, mutableStrokes_.back());
}

void MVPainter::reportPaintedRects(const std::vector<std::shared_ptr<MVRotatedRect>>& rects) {
    notePaintedRects(rects);
    if (auto delegate = this->delegate()) delegate->mvPainterDidPaintInRotatedRects(*this, rects);
}
