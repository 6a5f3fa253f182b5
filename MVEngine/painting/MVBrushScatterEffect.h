#pragma once

#include "MVEngine/painting/MVBrushEffect.h"

// Replaces every dab by a random number of copies around `count`, each moved by up to `scatter`
// times the dab's width and height along the framebuffer's axes.
class MVBrushScatterEffect : public MVBrushEffect {
    PF_CLASS(MVBrushScatterEffect, MVBrushEffect)
public:
    using MVBrushEffect::MVBrushEffect;

    // Copies of each dab, on average.
    PF_BOUNDED_PROPERTY(unsigned, count, Count, 1u, 16u, 1u)
    // Largest move of a copy, in dab widths and heights.
    PF_BOUNDED_PROPERTY(double, scatter, Scatter, 0.0, 10.0, 0.0)
    // Spread of the number of copies: count × (1 ± countJitter).
    PF_BOUNDED_PROPERTY(double, countJitter, CountJitter, 0.0, 1.0, 0.0)

    // Only copies, in order: for each rect its count draw (none when the range is one number),
    // then two double draws per copy. Copies carry no colour.
    MVRotatedRects scatteredRectsFromRects(const MVRotatedRects& rects);
    // A uniform number from round(count × (1 − countJitter)) to round(count × (1 + countJitter)).
    unsigned randomCount();
    std::shared_ptr<MVRotatedRect> randomRectFromRect(const MVRotatedRect& rect);
};
