#pragma once

#include <memory>
#include <opencv2/core/types.hpp>
#include <vector>

#include "MVEngine/painting/strategies/MVSingleBrushPaintingStrategy.h"
#include "platform/graphics/Point.h"

class MVPainterPoint;

// One dab of the airbrush's plan.
struct MVSingleAirbrushPoint {
    // Canvas pixels.
    pf::Point position;
    // position divided by the canvas width and height.
    pf::Point normalizedPosition;
    // 1 when generated; the painter point gets zoom scale 1 / scale.
    double scale = 1;
};

// May replace the generated plan with its own points (moved, rescaled, dropped, added, reordered).
class MVSingleAirbrushPaintingStrategyPointsTransformer {
public:
    virtual ~MVSingleAirbrushPaintingStrategyPointsTransformer() = default;
    virtual std::vector<MVSingleAirbrushPoint> transformedPoints(const std::vector<MVSingleAirbrushPoint>& points) = 0;
};

// Covers the whole canvas with dabs of its brush on a jittered grid, painted row by row: the
// spacing is the dab diameter over fillFactor, each point jittered on each axis within half the
// spacing times fillRandomness, the jitter drawn from the brush's generator (x before y, twice
// per point whatever the randomness). Progress p0 to p1 paints the points from ⌈(n − 1) p0⌉ to
// ⌊(n − 1) p1⌋, one dab each; a point on the boundary of two intervals is painted by both.
class MVSingleAirbrushPaintingStrategy : public MVSingleBrushPaintingStrategy {
    PF_CLASS(MVSingleAirbrushPaintingStrategy, MVSingleBrushPaintingStrategy)
public:
    using MVSingleBrushPaintingStrategy::MVSingleBrushPaintingStrategy;

    // Density of the grid of dabs: the spacing is the dab diameter over this.
    PF_BOUNDED_PROPERTY(double, fillFactor, FillFactor, 0.1, 10.0, 1.0)
    // Jitter of each grid point, in half spacings (0 a regular grid).
    PF_BOUNDED_PROPERTY(double, fillRandomness, FillRandomness, 0.0, 1.0, 1.0)

    // Changes reach the next plan only.
    std::shared_ptr<MVSingleAirbrushPaintingStrategyPointsTransformer> pointsTransformer() const {
        return pointsTransformer_.lock();
    }
    void setPointsTransformer(const std::shared_ptr<MVSingleAirbrushPaintingStrategyPointsTransformer>& t) {
        pointsTransformer_ = t;
    }

    // Makes the plan for the painter's canvas, replacing any earlier one.
    void paintingWillBeginWithPainter(const MVPainter& painter) override;
    // 0 ≤ start, end ≤ 1, start ≤ end (parameter assertions). One directions object with a stroke
    // of one single-point item per planned point in the interval, or none; also none while the
    // plan is empty (before any preparation, or after a transformer dropped every point).
    std::vector<std::shared_ptr<MVPaintingDirections>> paintingDirectionsForStartingProgress(
        double startingProgress, double endingProgress) override;

    // The brush's base diameter and scale must not be 0 (parameter assertions).
    std::vector<MVSingleAirbrushPoint> generatePointsForCanvasSize(cv::Size2d size);
    std::vector<std::shared_ptr<MVPainterPoint>> painterPointsFromSingleAirbrushPoints(
        const std::vector<MVSingleAirbrushPoint>& points) const;
    std::shared_ptr<MVPainterPoint> painterPointWithSingleAirbrushPoint(const MVSingleAirbrushPoint& point) const;

    const std::vector<std::shared_ptr<MVPainterPoint>>& points() const { return points_; }

private:
    std::vector<std::shared_ptr<MVPainterPoint>> points_;
    std::weak_ptr<MVSingleAirbrushPaintingStrategyPointsTransformer> pointsTransformer_;
};
