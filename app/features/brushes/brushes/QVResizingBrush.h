#pragma once

#include "MVEngine/painting/MVRoundBrush.h"

// A round brush whose dab size follows the speed of the stroke: each new segment's length on the
// screen sets the scale (a segment of 7 points gives the brush's own scale), changing per segment
// by at most 10 per cent up and the factor 1.05 down, between the brush's scale and three times
// it. Within a segment the diameter ramps from the previous dab's to the new one. It paints in
// the blend mode and keeps one scale per stroke unless a model says otherwise.
class QVResizingBrush : public MVRoundBrush {
    PF_CLASS(QVResizingBrush, MVRoundBrush)
public:
    static void describe(pf::ClassDescription<QVResizingBrush>& d) {
        d.factory([] { return make<QVResizingBrush>(); });
    }

    void initWithRandom(std::shared_ptr<MVRandom> random) override;

    // The scale of the dabs being drawn; the brush's scale at each stroke start.
    double currentScale() const { return currentScale_; }

    void startNewStrokeAtPoint(const std::shared_ptr<MVPainterPoint>& point) override;
    MVRotatedRects drawStrokeSegment(const MVPainterStrokeSegment& segment,
                                     const std::shared_ptr<MVPainterPoint>& previousPoint,
                                     const std::shared_ptr<MVFbo>& fbo,
                                     std::shared_ptr<MVPainterPoint>* lastDrawnPoint = nullptr) override;
    double scaleForSegment(const MVPainterStrokeSegment& segment);
    std::vector<std::shared_ptr<MVPainterPoint>> pointsForStrokeSegment(
        const MVPainterStrokeSegment& segment, const std::shared_ptr<MVPainterPoint>& previousPoint) override;
    // The engine's rule with the current scale in place of the brush's.
    double diameterForPoint(const MVPainterPoint& point) override;

protected:
    QVResizingBrush() = default;

private:
    double currentScale_ = 1;
};
