/*
 * Varies the dab size along a stroke with the length of its segments. drawStrokeSegment first
 * updates currentScale_, from which diameterForPoint derives the size, and pointsForStrokeSegment
 * spreads the change over the segment's dabs. Each new scale builds on the last one, so segments
 * have to come in stroke order.
 */
#include "app/features/brushes/brushes/QVResizingBrush.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Screen.h"

void QVResizingBrush::initWithRandom(std::shared_ptr<MVRandom> random) {
    MVRoundBrush::initWithRandom(std::move(random));
    setMode(MVRoundBrushModeBlend);
    setForceConsistentScaleDuringStroke(true);
    currentScale_ = scale();
}

void QVResizingBrush::startNewStrokeAtPoint(const std::shared_ptr<MVPainterPoint>& point) {
    // Keeps a new stroke from inheriting the last one's size; done before the base call so that a
    // diameter requested there already uses it.
    currentScale_ = scale();
    MVRoundBrush::startNewStrokeAtPoint(point);
}

MVRotatedRects QVResizingBrush::drawStrokeSegment(const MVPainterStrokeSegment& segment,
                                                  const std::shared_ptr<MVPainterPoint>& previousPoint,
                                                  const std::shared_ptr<MVFbo>& fbo,
                                                  std::shared_ptr<MVPainterPoint>* lastDrawnPoint) {
    currentScale_ = scaleForSegment(segment);
    return MVRoundBrush::drawStrokeSegment(segment, previousPoint, fbo, lastDrawnPoint);
}

double QVResizingBrush::scaleForSegment(const MVPainterStrokeSegment& segment) {
    const double nativeScale = pf::Screen::mainScreen()->nativeScale();
    const double s0 = segment.length() * segment.startPoint()->zoomScale() / nativeScale / 7 * scale();
    // One segment can enlarge the scale by at most 10% or divide it by at most 1.05. With scale()
    // 1, current scale 1, length 140, zoom 1 and native scale 2, s0 is 10 but the result is 1.1.
    const double s1 = std::min(currentScale_ * 1.1, std::max(currentScale_ / 1.05, s0));
    // Applied last, so the result stays between one and three times scale() even if scale() has
    // changed since.
    return std::min(3 * scale(), std::max(scale(), s1));
}

double QVResizingBrush::diameterForPoint(const MVPainterPoint& point) {
    return std::max(2.0, scaleFactorForPoint(point) * (baseDiameter() * currentScale_));
}

std::vector<std::shared_ptr<MVPainterPoint>> QVResizingBrush::pointsForStrokeSegment(
    const MVPainterStrokeSegment& segment, const std::shared_ptr<MVPainterPoint>& previousPoint) {
    const double newDiameter = diameterForPoint(*segment.startPoint());
    const double length = segment.length();
    if (!std::isfinite(length) || !std::isfinite(newDiameter)) return {};
    // The engine's bound on the dabs of one segment holds here too.
    const double interval =
        std::max({1.0, newDiameter * spacing(), length / static_cast<double>(kMaximalDabsPerSegment)});
    // Carries the spacing across segments: with interval 10, a previous dab at 96 and a segment
    // starting at 100, the first dab lies 6 into the segment. A previous dab further back than the
    // interval gives 0.
    const double offset =
        previousPoint ? std::max(0.0, interval + (previousPoint->distanceFromStart() - segment.distanceFromStart()))
                      : 0.0;
    auto points = segment.pointsWithInterval(interval, offset);
    // A stored diameter of 0 counts as unset, and the segment then has no ramp.
    const double startDiameter =
        previousPoint && previousPoint->diameter() != 0 ? previousPoint->diameter() : newDiameter;
    const std::size_t n = points.size();
    if (n == 1) {
        // The ramp's end: a lone dab takes the new size (the ramp has no step to divide by).
        points.front()->setDiameter(newDiameter);
        return points;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // From 20 to 22 over three dabs the diameters are 20, 21 and 22. The last dab has the full
        // new size, from which the next segment can start. With no points the loop is skipped, so
        // n - 1 is never taken of 0.
        const double t = static_cast<double>(i) / static_cast<double>(n - 1);
        points[i]->setDiameter(t * newDiameter + (1 - t) * startDiameter);
    }
    return points;
}
