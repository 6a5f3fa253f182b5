/*
 * Plans a jittered grid of dabs once per painting and then serves slices of it. Preparation
 * generates the grid, lets an optional transformer replace it, and converts the result to painter
 * points kept in points_. Later progress requests only index into that stored list, so changes to
 * the fill settings have no effect until the next preparation.
 */
#include "MVEngine/painting/strategies/MVSingleAirbrushPaintingStrategy.h"

#include <cmath>
#include <limits>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/painting/MVPainter.h"
#include "MVEngine/painting/MVPainterPoint.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVRandom.h"

void MVSingleAirbrushPaintingStrategy::paintingWillBeginWithPainter(const MVPainter& painter) {
    auto grid = generatePointsForCanvasSize(painter.canvasTexture()->size());
    // The transformer is held weakly; locking it keeps it alive through the call, and if it is
    // gone the generated grid is used unchanged.
    if (auto transformer = pointsTransformer()) grid = transformer->transformedPoints(grid);
    points_ = painterPointsFromSingleAirbrushPoints(grid);
}

std::vector<MVSingleAirbrushPoint> MVSingleAirbrushPaintingStrategy::generatePointsForCanvasSize(cv::Size2d size) {
    // A zero diameter or scale would make the spacing 0, and the row and column counts below could
    // not be finite.
    MVParameterAssert(brush()->baseDiameter() != 0);
    MVParameterAssert(brush()->scale() != 0);
    // A base diameter of 40 at scale 0.5 with fill factor 2 gives a spacing of 10; randomness 0.5
    // then allows a jitter of 2.5 either way.
    const double spacing = brush()->baseDiameter() * brush()->scale() / fillFactor();
    const double amplitude = spacing * 0.5 * fillRandomness();
    MVRandom& generator = *random();
    std::vector<MVSingleAirbrushPoint> points;
    const double rows = size.height / spacing, columns = size.width / spacing;
    points.reserve(static_cast<std::size_t>((std::floor(rows) + 1) * (std::floor(columns) + 1)));
    // The inclusive bound adds a row beyond the whole ones: height 100 with spacing 50 gives rows
    // centred at 25, 75 and 125, and full jitter can bring the last one up to the canvas edge.
    for (std::size_t i = 0; static_cast<double>(i) <= rows; ++i) {
        for (std::size_t j = 0; static_cast<double>(j) <= columns; ++j) {
            // These draws advance the brush's own generator, so changing their order or number
            // changes the plan replayed from a saved random state.
            const double dx = generator.randomDoubleBetween(-amplitude, amplitude);
            const double dy = generator.randomDoubleBetween(-amplitude, amplitude);
            const double x = spacing * 0.5 + spacing * static_cast<double>(j) + dx;
            const double y = spacing * 0.5 + spacing * static_cast<double>(i) + dy;
            points.push_back({{x, y}, {x / size.width, y / size.height}, 1.0});
        }
    }
    return points;
}

std::vector<std::shared_ptr<MVPainterPoint>> MVSingleAirbrushPaintingStrategy::painterPointsFromSingleAirbrushPoints(
    const std::vector<MVSingleAirbrushPoint>& points) const {
    std::vector<std::shared_ptr<MVPainterPoint>> result;
    result.reserve(points.size());
    for (const auto& point : points) result.push_back(painterPointWithSingleAirbrushPoint(point));
    return result;
}

std::shared_ptr<MVPainterPoint> MVSingleAirbrushPaintingStrategy::painterPointWithSingleAirbrushPoint(
    const MVSingleAirbrushPoint& point) const {
    auto result = MVPainterPoint::point();
    // Scale 0.5 gives zoom scale 2; scale 0 is mapped to infinity explicitly, which also keeps
    // negative zero from giving negative infinity.
    result->setZoomScale(point.scale == 0 ? std::numeric_limits<double>::infinity() : 1 / point.scale);
    result->setContentPosition(point.position);
    return result;
}

std::vector<std::shared_ptr<MVPaintingDirections>>
MVSingleAirbrushPaintingStrategy::paintingDirectionsForStartingProgress(double startingProgress,
                                                                        double endingProgress) {
    MVParameterAssert(startingProgress >= 0);
    MVParameterAssert(endingProgress <= 1);
    MVParameterAssert(startingProgress <= endingProgress);
    // Without a plan there is nothing to slice (n − 1 would wrap around).
    if (points_.empty()) return {};
    const double last = static_cast<double>(points_.size() - 1);
    // Rounding inward keeps both ends within the interval. With 9 points, 0.25 to 0.5 gives
    // indices 2 to 4, while 0.3 to 0.35 gives first 3 and end 2, so nothing is painted.
    const auto first = static_cast<std::size_t>(std::ceil(last * startingProgress));
    const auto end = static_cast<std::size_t>(std::floor(last * endingProgress));
    if (first > end) return {};
    auto directions = MVPaintingDirections::directionsWithBrushLinearStrokeStartingAt(brush(), points_[first]);
    for (std::size_t i = first; i <= end; ++i) directions->stroke()->addPointAt(points_[i]);
    return {directions};
}
