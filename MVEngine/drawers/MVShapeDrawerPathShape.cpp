/*
 * Turns path commands into independent quads, one for each line or close command. The current
 * point links the calls: each line starts there and moves it on, while the starting point changes
 * only with a move-to. A quad is built as soon as its line is added, from the parameters at that
 * moment.
 */
#include "MVEngine/drawers/MVShapeDrawerPathShape.h"

#include <cmath>

#include "MVEngine/drawers/MVCommonDrawableShapeVsh.h"
#include "MVEngine/drawers/MVShapeDrawerParams.h"
#include "MVEngine/drawers/MVShapeDrawerPathShapeFsh.h"
#include "MVEngine/gpu/MVProgram.h"

std::shared_ptr<MVProgram> MVShapeDrawerPathShape::createProgram() {
    return MVProgram::programWithSources(MVCommonDrawableShapeVsh::source(), MVShapeDrawerPathShapeFsh::source());
}

void MVShapeDrawerPathShape::moveToPoint(pf::Point point) {
    startingPoint_ = point;
    currentPoint_ = point;
}

void MVShapeDrawerPathShape::addLineToPoint(pf::Point point) {
    const MVCommonDrawableShapeSegment segment =
        verticesForLineFrom({static_cast<float>(currentPoint_.x), static_cast<float>(currentPoint_.y)},
                            {static_cast<float>(point.x), static_cast<float>(point.y)});
    MVAddSegment(segment, &strokeVertices(), &shadowVertices());
    currentPoint_ = point;
}

// The current point ends up at the starting point, so a line added afterwards continues from
// there.
void MVShapeDrawerPathShape::closePath() {
    addLineToPoint(startingPoint_);
}

MVCommonDrawableShapeSegment MVShapeDrawerPathShape::verticesForLineFrom(MVVector2 a, MVVector2 b) const {
    const auto r = static_cast<float>(params()->lineRadius());
    const auto s = static_cast<float>(params()->shadowWidth());
    const MVVector2 delta{b.x - a.x, b.y - a.y};
    const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y);
    // A segment of zero length has no direction of its own; along x it covers a square of the
    // line width around its point, and the other segments are untouched.
    const MVVector2 d = length > 0 ? MVVector2{delta.x / length, delta.y / length} : MVVector2{1, 0};
    // The direction turned by a quarter: (1, 0) gives (0, 1).
    const MVVector2 n{-d.y, d.x};
    // For a line from (0, 0) to (10, 0) of width 2 with shadow 3, r = 1, half = 5, e = 4 and w =
    // 5. The corners are then (-4, ±5) and (14, ±5), the line bounds 5 and 1, and the shadow
    // bounds 8 and 4, one unit short of the quad's edge on every side.
    const float e = s + 1, w = s + 1 + r, half = length / 2;

    MVCommonDrawableShapeSegment segment;
    const MVVector2 positions[4] = {{a.x - e * d.x + w * n.x, a.y - e * d.y + w * n.y},
                                    {a.x - e * d.x - w * n.x, a.y - e * d.y - w * n.y},
                                    {b.x + e * d.x + w * n.x, b.y + e * d.y + w * n.y},
                                    {b.x + e * d.x - w * n.x, b.y + e * d.y - w * n.y}};
    // Measured from the middle of the segment, along it and then across it. The corners on the
    // side of n carry the negative across value.
    const MVVector2 offsets[4] = {{-(half + e), -w}, {-(half + e), w}, {half + e, -w}, {half + e, w}};
    for (std::size_t i = 0; i < 4; ++i)
        segment[i] = {positions[i],
                      offsets[i],
                      {half, r, half, r},
                      {s + half, s + r, s + half, s + r},
                      params()->strokeColor(),
                      params()->shadowColor()};
    return segment;
}
