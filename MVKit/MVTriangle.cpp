/*
 * Rests on one ray test: the constructor uses it to settle the winding, and containsPoint relies
 * on that winding.
 */
#include "MVKit/MVTriangle.h"

#include "MVKit/MVGeometry.h"

MVTriangle::MVTriangle(const MVTriangleCorners& corners) {
    setCorners(corners);
    // setCorners keeps the order it is given, so the reversed corners stay reversed.
    if (MVPointLocationRelativeToRay(corners[0], corners[1], corners[2] - corners[1]) != MVPointLocationRightOfRay)
        setCorners({corners[2], corners[1], corners[0]});
}

bool MVTriangle::containsPoint(pf::Point point) const {
    for (std::size_t i = 0; i < 3; ++i) {
        const pf::Point from = corners_[i], to = corners_[(i + 1) % 3];
        if (MVPointLocationRelativeToRay(point, from, to - from) == MVPointLocationLeftOfRay) return false;
    }
    return true;
}
