/*
 * Makes one changed copy of each dab from three random amounts: a common shrink, a flattening of
 * the height and a turn.
 */
#include "MVEngine/painting/MVBrushShapeDynamicsEffect.h"

#include <numbers>

std::shared_ptr<MVRotatedRect> MVBrushShapeDynamicsEffect::randomRectFromRect(const MVRotatedRect& rect) {
    const double a = random()->randomDoubleBetween(0, sizeJitter());
    const double b = random()->randomDoubleBetween(0, roundnessJitter());
    const double t = random()->randomDoubleBetween(angleJitter() * -std::numbers::pi, angleJitter() * std::numbers::pi);
    const pf::Size size = rect.rect().size;
    const double m = minimumDiameter();
    const double r = minimumRoundness();
    // Both sides shrink by the same factor, then only the height is flattened: a 100 by 100 dab
    // with a = b = 1, minimum diameter 0.5 and minimum roundness 0.25 becomes 50 by 12.5.
    const double width = size.width - a * size.width * (1 - m);
    const double height = (size.height - a * size.height * (1 - m)) * (1 - b * (1 - r));
    return MVRotatedRect::rectWithCenter(rect.center(), {width, height}, t + rect.angle());
}

MVRotatedRects MVBrushShapeDynamicsEffect::dynamicRectsFromRects(const MVRotatedRects& rects) {
    MVRotatedRects result;
    result.reserve(rects.size());
    for (const auto& rect : rects) result.push_back(randomRectFromRect(*rect));
    return result;
}
