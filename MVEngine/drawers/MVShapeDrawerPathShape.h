#pragma once

#include "MVEngine/drawers/MVCommonDrawableShape.h"

// A polyline of straight segments built with move-to, line-to and close. Each segment is its own
// quad with the stroke colour and a shadow band: there are no joins and no caps, and consecutive
// segments overlap at their shared point.
class MVShapeDrawerPathShape : public MVCommonDrawableShape {
    PF_CLASS(MVShapeDrawerPathShape, MVCommonDrawableShape)

public:
    MVShapeDrawerPathShape() = default;

    // Starts a new subpath at the point; adds no geometry.
    void moveToPoint(pf::Point point);
    // A segment from the current point (the origin before any move-to) to the point.
    void addLineToPoint(pf::Point point);
    // A segment back to the point of the last move-to.
    void closePath();
    // The quad of the segment from a to b, reaching one unit plus the shadow width beyond both
    // ends and to both sides of the line.
    MVCommonDrawableShapeSegment verticesForLineFrom(MVVector2 a, MVVector2 b) const;

    pf::Point currentPoint() const { return currentPoint_; }
    pf::Point startingPoint() const { return startingPoint_; }

protected:
    std::shared_ptr<MVProgram> createProgram() override;

private:
    pf::Point currentPoint_{0, 0};
    pf::Point startingPoint_{0, 0};
};
