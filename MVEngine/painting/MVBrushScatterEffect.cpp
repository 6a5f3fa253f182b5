/*
 * Turns a list of dabs into a list of moved copies, drawing a copy count per dab and then an
 * offset per copy.
 */
#include "MVEngine/painting/MVBrushScatterEffect.h"

#include <cmath>

unsigned MVBrushScatterEffect::randomCount() {
    const double c = count();
    const double j = countJitter();
    // Each end is rounded by itself: count 4 with jitter 0.5 gives 2 to 6. With jitter 1 the range
    // starts at 0 and a dab may vanish.
    const auto low = static_cast<std::int32_t>(std::lround(c * (1 - j)));
    const auto high = static_cast<std::int32_t>(std::lround(c * (1 + j)));
    return static_cast<unsigned>(random()->randomIntegerBetween(low, high));
}

std::shared_ptr<MVRotatedRect> MVBrushScatterEffect::randomRectFromRect(const MVRotatedRect& rect) {
    // Drawn even when scatter is 0, and x before y: replayed strokes depend on this order.
    const double dx = random()->randomDoubleBetween(-1, 1);
    const double dy = random()->randomDoubleBetween(-1, 1);
    const pf::Size size = rect.rect().size;
    const double s = scatter();
    const pf::Point center = rect.center();
    return MVRotatedRect::rectWithCenter({center.x + dx * size.width * s, center.y + dy * size.height * s}, size,
                                         rect.angle());
}

MVRotatedRects MVBrushScatterEffect::scatteredRectsFromRects(const MVRotatedRects& rects) {
    MVRotatedRects result;
    result.reserve(rects.size() * count());
    for (const auto& rect : rects) {
        const unsigned n = randomCount();
        for (unsigned i = 0; i < n; ++i) result.push_back(randomRectFromRect(*rect));
    }
    return result;
}
