/*
 * Drives a painting strategy in slices of progress. The factory stores the strategy and creates
 * the painter, which process() and canvasSize() both rely on. Each process() call fetches the
 * directions for the outstanding interval, paints them in order and then records the new progress.
 */
#include "MVEngine/painting/strategies/MVPainterImageProcessor.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVPainter.h"
#include "MVEngine/painting/MVPolynomialInterpolantFactory.h"
#include "MVEngine/painting/strategies/MVPaintingStrategy.h"
#include "MVKit/MVAssert.h"

std::shared_ptr<MVPainterImageProcessor> MVPainterImageProcessor::processorWithCanvasTexture(
    const std::shared_ptr<MVTexture>& canvasTexture, std::shared_ptr<MVPaintingStrategy> strategy) {
    MVParameterAssert(canvasTexture);
    MVParameterAssert(strategy);
    // The constructor is protected, which std::make_shared cannot call; this local subclass has a
    // public one.
    struct Made final : MVPainterImageProcessor {};
    auto processor = std::make_shared<Made>();
    processor->strategy_ = std::move(strategy);
    processor->createPainterWithTexture(canvasTexture);
    return processor;
}

void MVPainterImageProcessor::createPainterWithTexture(const std::shared_ptr<MVTexture>& texture) {
    painter_ = MVPainter::painterWithMode(1, texture);
    painter_->setSplineFactory(std::make_shared<MVLinearInterpolantFactory>());
}

cv::Size2d MVPainterImageProcessor::canvasSize() const {
    return painter_->canvasTexture()->size();
}

void MVPainterImageProcessor::process() {
    // This comes before the early return, so repeated calls with a target of 0 each prepare the
    // plan again.
    if (processedProgress() == 0) strategy_->paintingWillBeginWithPainter(*painter_);
    if (processedProgress() >= targetProgress()) return;
    const auto directions = strategy_->paintingDirectionsForStartingProgress(processedProgress(), targetProgress());
    for (const auto& direction : directions) {
        // The brush is set for every stroke because each direction may carry a different one.
        painter_->setBrush(direction->brush());
        const auto status = painter_->paintStroke(direction->stroke());
        MVAssert(status.ok(), "The painter refused a stroke of the plan: %s",
                 status.ok() ? "" : status.error().debugDescription().c_str());
    }
    // Recorded only after the last stroke: an assertion raised in the loop skips it, and the next
    // call asks for the same interval again.
    setProcessedProgress(targetProgress());
}
