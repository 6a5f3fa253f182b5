#pragma once

#include "MVEngine/painting/MVBrushEffect.h"

// Shrinks, flattens and turns every dab by random amounts within the set limits; the centre never
// moves.
class MVBrushShapeDynamicsEffect : public MVBrushEffect {
    PF_CLASS(MVBrushShapeDynamicsEffect, MVBrushEffect)
public:
    using MVBrushEffect::MVBrushEffect;

    PF_BOUNDED_PROPERTY(double, sizeJitter, SizeJitter, 0.0, 1.0, 0.0)
    PF_BOUNDED_PROPERTY(double, minimumDiameter, MinimumDiameter, 0.0, 1.0, 0.5)
    PF_BOUNDED_PROPERTY(double, angleJitter, AngleJitter, 0.0, 1.0, 0.0)
    PF_BOUNDED_PROPERTY(double, roundnessJitter, RoundnessJitter, 0.0, 1.0, 0.0)
    PF_BOUNDED_PROPERTY(double, minimumRoundness, MinimumRoundness, 0.0, 1.0, 0.25)

    // One changed rect per rect, in order.
    MVRotatedRects dynamicRectsFromRects(const MVRotatedRects& rects);
    // Three double draws, whatever the jitters: size amount, roundness amount, turn.
    std::shared_ptr<MVRotatedRect> randomRectFromRect(const MVRotatedRect& rect);
};
