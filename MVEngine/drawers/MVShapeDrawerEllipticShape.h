#pragma once

#include "MVEngine/drawers/MVCommonDrawableShape.h"
#include "platform/graphics/Size.h"

class MVRotatedRect;

// An ellipse, outlined with the stroke colour and line width or filled with the fill colour, each
// with a shadow band. It is given by a rotated rectangle: its size gives the two diameters, its
// centre the shape's translation and its angle the rotation, so the geometry is built around the
// local origin, axis-aligned. The geometry is built at the first draw, and again only when the
// shape's parameters have changed to unequal values since.
class MVShapeDrawerEllipticShape : public MVCommonDrawableShape {
    PF_CLASS(MVShapeDrawerEllipticShape, MVCommonDrawableShape)

public:
    // A missing rectangle fails a parameter assertion.
    static std::shared_ptr<MVShapeDrawerEllipticShape> shapeWithRotatedRect(
        const std::shared_ptr<const MVRotatedRect>& rotatedRect, bool filled,
        const std::shared_ptr<MVShapeDrawerParams>& params);

    MVShapeDrawerEllipticShape() = default;

    void updateVertices();
    // One quad over the ellipse and its shadow.
    void updateVerticesForFilledEllipse();
    // A ring of quads, about 2π per unit of the larger diameter, at most 1000.
    void updateVerticesForNonFilledEllipse();

    bool filled() const { return filled_; }
    pf::Size size() const { return size_; }
    const std::shared_ptr<MVShapeDrawerParams>& paramsForExistingVertices() const { return paramsForExistingVertices_; }

protected:
    std::shared_ptr<MVProgram> createProgram() override;
    void drawWithClockwiseFrontFacingPolygons(bool clockwise) override;
    void setUniforms() override;

private:
    bool filled_ = false;
    std::shared_ptr<MVShapeDrawerParams> paramsForExistingVertices_;
    pf::Size size_{0, 0};
};
