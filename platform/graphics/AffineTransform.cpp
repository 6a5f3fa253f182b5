/*
 * Composes, inverts and applies 2-D transforms. The three step methods each build a simple matrix
 * and hand it to concatenating, which alone does the multiplication, so the order of steps is
 * settled there. The object itself stays unchanged and results come back as new values.
 */
#include "platform/graphics/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace pf {

AffineTransform AffineTransform::makeRotation(double angle) {
    const double s = std::sin(angle), co = std::cos(angle);
    return {co, s, -s, co, 0, 0};
}

AffineTransform AffineTransform::translatedBy(double x, double y) const {
    // With a scale of 2 as this transform, x = 3 gives tx = 3 * 2 + 0 = 6: the offset is scaled
    // too.
    return makeTranslation(x, y).concatenating(*this);
}

AffineTransform AffineTransform::scaledBy(double sx, double sy) const {
    return makeScale(sx, sy).concatenating(*this);
}

AffineTransform AffineTransform::rotatedBy(double angle) const {
    return makeRotation(angle).concatenating(*this);
}

AffineTransform AffineTransform::concatenating(const AffineTransform& t) const {
    return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
            c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

std::optional<AffineTransform> AffineTransform::inverted() const {
    const double det = determinant();
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The old offset goes through the inverted linear part and changes sign: scale 2 with tx = 6
    // gives ia = 0.5 and a new tx of -3.
    return AffineTransform{ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

Rect AffineTransform::applyToRect(const Rect& r) const {
    if (r.isNull() || r.isInfinite()) return r;
    // After a rotation any corner can be the outermost one, so two opposite corners would not be
    // enough.
    const Point corners[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                              apply(Point{r.maxX(), r.maxY()}), apply(Point{r.minX(), r.maxY()})};
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace pf
