/*
 * Holds the one brush, never null, and reaches the random generator through it, so replacing the
 * brush also replaces the generator.
 */
#include "MVEngine/painting/strategies/MVSingleBrushPaintingStrategy.h"

#include "MVEngine/painting/MVBrush.h"
#include "MVKit/MVAssert.h"

MVSingleBrushPaintingStrategy::MVSingleBrushPaintingStrategy(std::shared_ptr<MVBrush> brush)
    : brush_(std::move(brush)) {
    MVParameterAssert(brush_);
}

void MVSingleBrushPaintingStrategy::setBrush(std::shared_ptr<MVBrush> brush) {
    // Checked before the assignment, so a refused null leaves the current brush in place.
    MVParameterAssert(brush);
    brush_ = std::move(brush);
}

const std::shared_ptr<MVRandom>& MVSingleBrushPaintingStrategy::random() const {
    return brush_->random();
}

void MVSingleBrushPaintingStrategy::paintingWillBeginWithPainter(const MVPainter&) {
    // Subclasses must override both planning methods; these bodies only raise.
    MVMethodNotImplemented();
}

std::vector<std::shared_ptr<MVPaintingDirections>> MVSingleBrushPaintingStrategy::paintingDirectionsForStartingProgress(
    double, double) {
    MVMethodNotImplemented();
}
