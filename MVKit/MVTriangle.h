#pragma once

#include <array>

#include "platform/graphics/Point.h"
#include "platform/runtime/Object.h"

using MVTriangleCorners = std::array<pf::Point, 3>;

// A triangle stored with its corners clockwise on a y-down screen (unless they are collinear), so
// that its inside lies on the right of every edge.
class MVTriangle : public pf::Object {
public:
    // Reverses corners given counter-clockwise. Two equal consecutive corners fail the parameter
    // assertion of the ray test.
    explicit MVTriangle(const MVTriangleCorners& corners);

    // Points on an edge, within the ray test's tolerance, are inside. A triangle of collinear
    // corners contains their whole line.
    bool containsPoint(pf::Point point) const;

    const MVTriangleCorners& corners() const { return corners_; }
    void setCorners(const MVTriangleCorners& corners) { corners_ = corners; }
    pf::Point v0() const { return corners_[0]; }
    pf::Point v1() const { return corners_[1]; }
    pf::Point v2() const { return corners_[2]; }

private:
    MVTriangleCorners corners_;
};
