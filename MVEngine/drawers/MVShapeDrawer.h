#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "MVEngine/drawers/MVShapeDrawerTriangularMeshShape.h"
#include "MVKit/MVBoundedProperty.h"
#include "platform/runtime/ClassDescription.h"

class MVFbo;
class MVRotatedRect;
class MVShapeDrawerEllipticShape;
class MVShapeDrawerParams;
class MVShapeDrawerPathShape;

// Draws simple vector shapes into a framebuffer: paths of straight segments, filled triangles
// with shadowed edges, and ellipses and circles, outlined or filled, each with its own
// translation and rotation. The drawer keeps its shapes in drawing order and draws them with one
// common opacity. Every shape it makes copies `drawingParameters` at that moment, so callers set
// the parameters first and then add the shapes that use them. The drawer sets no blending; the
// shapes write premultiplied colours. GL thread only.
class MVShapeDrawer : public pf::Object {
    PF_CLASS(MVShapeDrawer, pf::Object)
    MV_BOUNDED_CHECKS_RAISE_PARAMETER_ASSERTIONS

public:
    MVShapeDrawer();

    // Given to every shape before it draws, replacing the shape's own.
    PF_BOUNDED_PROPERTY(double, opacity, Opacity, 0.0, 1.0, 1.0)

    // Default parameters and no shapes.
    void setup();

    void drawInFramebuffer(const std::shared_ptr<MVFbo>& fbo);
    // Draws every shape, in order, into the bound framebuffer. A shape's drawing must not change
    // the list (an assertion fails if it does).
    void drawInFramebufferWithSize(cv::Size2d framebufferSize);

    void removeAllShapes();
    // Appends a shape made elsewhere.
    void addShape(const std::shared_ptr<MVDrawableShape>& shape);
    // Removes every occurrence.
    void removeShape(const std::shared_ptr<MVDrawableShape>& shape);
    // Changes a shape of the list; one that is not in it is left alone.
    void updateShapeSetTranslation(const std::shared_ptr<MVDrawableShape>& shape, pf::Point translation);
    void updateShapeSetRotation(const std::shared_ptr<MVDrawableShape>& shape, double rotation);
    // The shape nearest the end of the list that is a Shape (or derived from it), or nothing.
    template <class Shape>
    std::shared_ptr<Shape> lastShapeOfClass() const {
        for (auto it = shapes_.rbegin(); it != shapes_.rend(); ++it)
            if (auto shape = std::dynamic_pointer_cast<Shape>(*it)) return shape;
        return nullptr;
    }

    // Paths: move-to and line-to extend the last path shape of the list (an assertion fails
    // without one).
    std::shared_ptr<MVShapeDrawerPathShape> addPathWithTranslation(pf::Point translation, double rotation);
    void moveToPoint(pf::Point point);
    void addLineToPoint(pf::Point point);
    // Triangle meshes: filling extends the last mesh shape of the list (an assertion fails
    // without one).
    std::shared_ptr<MVShapeDrawerTriangularMeshShape> addTriangularMeshWithTranslation(pf::Point translation,
                                                                                       double rotation);
    void fillTriangle(const CGTriangle& triangle, std::uint64_t edgeMask);
    // Ellipses and circles; a negative radius fails a parameter assertion.
    std::shared_ptr<MVShapeDrawerEllipticShape> addCircleWithCenter(pf::Point center, double radius);
    std::shared_ptr<MVShapeDrawerEllipticShape> addEllipseInRotatedRect(
        const std::shared_ptr<const MVRotatedRect>& rotatedRect);
    std::shared_ptr<MVShapeDrawerEllipticShape> fillCircleWithCenter(pf::Point center, double radius);
    std::shared_ptr<MVShapeDrawerEllipticShape> fillEllipseInRotatedRect(
        const std::shared_ptr<const MVRotatedRect>& rotatedRect);

    // A copy of the list.
    std::vector<std::shared_ptr<MVDrawableShape>> shapes() const { return shapes_; }
    const std::shared_ptr<MVShapeDrawerParams>& drawingParameters() const { return drawingParameters_; }
    void setDrawingParameters(std::shared_ptr<MVShapeDrawerParams> parameters) {
        drawingParameters_ = std::move(parameters);
    }

private:
    std::shared_ptr<MVShapeDrawerParams> drawingParameters_;
    std::vector<std::shared_ptr<MVDrawableShape>> shapes_;
    std::uint64_t mutations_ = 0;
};
