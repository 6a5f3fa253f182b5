#pragma once

#include <memory>
#include <vector>

#include "MVEngine/painting/strategies/MVPaintingDirections.h"

class MVPainter;

// Plans painting without touches: prepared for a painter's canvas, it answers for any interval of
// progress between 0 and 1 the directions that paint that part of the plan.
class MVPaintingStrategy {
public:
    virtual ~MVPaintingStrategy() = default;
    virtual void paintingWillBeginWithPainter(const MVPainter& painter) = 0;
    virtual std::vector<std::shared_ptr<MVPaintingDirections>> paintingDirectionsForStartingProgress(
        double startingProgress, double endingProgress) = 0;
};
