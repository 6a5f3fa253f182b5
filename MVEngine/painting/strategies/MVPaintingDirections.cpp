/*
 * Builds brush and stroke pairs for strategies to hand to a painter. The linear variant makes its
 * stroke from the shared factory and then passes through directionsWithBrush(), so both routes
 * give the same kind of object.
 */
#include "MVEngine/painting/strategies/MVPaintingDirections.h"

#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "MVEngine/painting/MVPolynomialInterpolantFactory.h"
#include "MVKit/MVAssert.h"

std::shared_ptr<MVPaintingDirections> MVPaintingDirections::directionsWithBrush(
    std::shared_ptr<MVBrush> brush, std::shared_ptr<MVPainterStroke> stroke) {
    MVParameterAssert(brush);
    MVParameterAssert(stroke);
    auto directions = std::make_shared<MVPaintingDirections>();
    directions->brush_ = std::move(brush);
    directions->stroke_ = std::move(stroke);
    return directions;
}

std::shared_ptr<MVPaintingDirections> MVPaintingDirections::directionsWithBrushLinearStrokeStartingAt(
    std::shared_ptr<MVBrush> brush, const std::shared_ptr<MVPainterPoint>& point) {
    MVParameterAssert(brush);
    // Checked here because the stroke is built from the point before directionsWithBrush() runs
    // its own checks.
    MVParameterAssert(point);
    return directionsWithBrush(std::move(brush), MVPainterStroke::stroke(linearFactory(), point));
}

const std::shared_ptr<MVLinearInterpolantFactory>& MVPaintingDirections::linearFactory() {
    // A function-local static is initialised once even under concurrent calls, and the returned
    // reference stays valid after the call.
    static const std::shared_ptr<MVLinearInterpolantFactory> factory = std::make_shared<MVLinearInterpolantFactory>();
    return factory;
}
