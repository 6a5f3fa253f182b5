#pragma once

#include "MVEngine/painting/MVBrushEffect.h"

// Shrinks, flattens and turns every dab by random amounts within the set limits; the centre never
// moves.
class MVBrushShapeDynamicsEffect : public MVBrushEffect {
    PF_CLASS(MVBrushShapeDynamicsEffect, MVBrushEffect)
public:
    using MVBrushEffect::MVBrushEffect;

    // How much a dab may shrink at random (0 never).
    PF_BOUNDED_PROPERTY(double, sizeJitter, SizeJitter, 0.0, 1.0, 0.0)
    // Smallest a dab may shrink to, as a fraction of its size.
    PF_BOUNDED_PROPERTY(double, minimumDiameter, MinimumDiameter, 0.0, 1.0, 0.5)
    // Largest random turn of a dab, in half turns either way.
    PF_BOUNDED_PROPERTY(double, angleJitter, AngleJitter, 0.0, 1.0, 0.0)
    // How much a dab may be flattened at random (0 never).
    PF_BOUNDED_PROPERTY(double, roundnessJitter, RoundnessJitter, 0.0, 1.0, 0.0)
    // Flattest a dab may become, as its height over its width.
    PF_BOUNDED_PROPERTY(double, minimumRoundness, MinimumRoundness, 0.0, 1.0, 0.25)

    // One changed rect per rect, in order.
    MVRotatedRects dynamicRectsFromRects(const MVRotatedRects& rects);
    // Three double draws, whatever the jitters: size amount, roundness amount, turn.
    std::shared_ptr<MVRotatedRect> randomRectFromRect(const MVRotatedRect& rect);
};
