#pragma once

#include <memory>

#include "MVEngine/painting/strategies/MVPaintingStrategy.h"
#include "MVKit/MVBoundedProperty.h"
#include "platform/runtime/ClassDescription.h"

class MVBrush;
class MVRandom;

// Base of the strategies that paint with one brush; they draw their random numbers from the
// brush's own generator, so that the brush's saved random state also replays the plan.
class MVSingleBrushPaintingStrategy : public pf::Object, public MVPaintingStrategy {
    PF_CLASS(MVSingleBrushPaintingStrategy, pf::Object)
    MV_BOUNDED_CHECKS_RAISE_PARAMETER_ASSERTIONS
public:
    // The brush is required (parameter assertion).
    explicit MVSingleBrushPaintingStrategy(std::shared_ptr<MVBrush> brush);

    const std::shared_ptr<MVBrush>& brush() const { return brush_; }
    void setBrush(std::shared_ptr<MVBrush> brush);
    const std::shared_ptr<MVRandom>& random() const;

    // Abstract here.
    void paintingWillBeginWithPainter(const MVPainter& painter) override;
    std::vector<std::shared_ptr<MVPaintingDirections>> paintingDirectionsForStartingProgress(
        double startingProgress, double endingProgress) override;

private:
    std::shared_ptr<MVBrush> brush_;
};
