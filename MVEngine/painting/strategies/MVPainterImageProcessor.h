#pragma once

#include <memory>

#include "MVEngine/processors/framework/MVProgressiveImageProcessor.h"

class MVPainter;
class MVPaintingStrategy;
class MVTexture;

// Paints onto a canvas texture without touches: each process() paints the part of its strategy's
// plan between the progress already painted and the target progress, with a painter of its own
// that paints straight into the canvas along linear strokes. Progress only moves forward; at
// processed progress 0 the strategy prepares a new plan (also when nothing gets painted), and
// resetProgress() starts over on top of what the canvas holds. The canvas is never cleared here.
class MVPainterImageProcessor : public MVProgressiveImageProcessor {
    PF_CLASS(MVPainterImageProcessor, MVProgressiveImageProcessor)
public:
    // Both are required (parameter assertions, the texture first, before anything is made).
    static std::shared_ptr<MVPainterImageProcessor> processorWithCanvasTexture(
        const std::shared_ptr<MVTexture>& canvasTexture, std::shared_ptr<MVPaintingStrategy> strategy);

    // A failure of the strategy or the painter passes through: the painter's refusal of a stroke
    // raises its error as an internal assertion, progress unchanged.
    void process() override;
    cv::Size2d canvasSize() const override;

    const std::shared_ptr<MVPainter>& painter() const { return painter_; }
    const std::shared_ptr<MVPaintingStrategy>& strategy() const { return strategy_; }

protected:
    MVPainterImageProcessor() = default;
    virtual void createPainterWithTexture(const std::shared_ptr<MVTexture>& texture);

private:
    std::shared_ptr<MVPainter> painter_;
    std::shared_ptr<MVPaintingStrategy> strategy_;
};
