/*
 * Keeps an ordered list of shapes and draws them one after another, so later shapes land over
 * earlier ones. The add and fill methods make a shape from the current drawing parameters and
 * append it, while the path and mesh methods extend the latest shape of their kind. Each operation
 * on the list raises a counter, which the draw loop compares to detect that a shape's drawing has
 * altered the list.
 */
#include "MVEngine/drawers/MVShapeDrawer.h"

#include <algorithm>

#include "MVEngine/drawers/MVShapeDrawerEllipticShape.h"
#include "MVEngine/drawers/MVShapeDrawerParams.h"
#include "MVEngine/drawers/MVShapeDrawerPathShape.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVRotatedRect.h"

MVShapeDrawer::MVShapeDrawer() {
    setup();
}

// Makes a new parameters object and does not reset the old one, so a caller still holding the old
// one no longer affects shapes added later.
void MVShapeDrawer::setup() {
    drawingParameters_ = std::make_shared<MVShapeDrawerParams>();
    shapes_.clear();
    ++mutations_;
}

void MVShapeDrawer::drawInFramebuffer(const std::shared_ptr<MVFbo>& fbo) {
    if (!fbo) return;
    fbo->bindAndDraw([&] { drawInFramebufferWithSize(fbo->size()); });
}

void MVShapeDrawer::drawInFramebufferWithSize(cv::Size2d framebufferSize) {
    const std::uint64_t mutations = mutations_;
    const double drawerOpacity = opacity();
    for (std::size_t i = 0; i < shapes_.size(); ++i) {
        // Compared before the list is indexed: if drawing shape 0 adds or removes a shape, the
        // assertion fails before shape 1 is fetched. The check after the loop covers the last
        // shape.
        MVAssert(mutations_ == mutations, "The shapes were changed while being drawn");
        // Copying the pointer keeps the shape alive for the whole of its drawing, even if that
        // removes it from the list.
        const std::shared_ptr<MVDrawableShape> shape = shapes_[i];
        shape->setOpacity(drawerOpacity);
        shape->drawInFramebufferWithSize(framebufferSize);
    }
    MVAssert(mutations_ == mutations, "The shapes were changed while being drawn");
}

// Unlike setup, this keeps the drawing parameters.
void MVShapeDrawer::removeAllShapes() {
    shapes_.clear();
    ++mutations_;
}

void MVShapeDrawer::addShape(const std::shared_ptr<MVDrawableShape>& shape) {
    MVParameterAssert(shape);
    shapes_.push_back(shape);
    ++mutations_;
}

void MVShapeDrawer::removeShape(const std::shared_ptr<MVDrawableShape>& shape) {
    // Compares pointers, not contents. A shape that is not in the list is no error, yet the
    // counter still rises, so even such a call fails the assertion during a draw.
    std::erase(shapes_, shape);
    ++mutations_;
}

void MVShapeDrawer::updateShapeSetTranslation(const std::shared_ptr<MVDrawableShape>& shape, pf::Point translation) {
    // Moving a shape leaves the list itself unchanged, so the counter is not raised here.
    if (shape && std::find(shapes_.begin(), shapes_.end(), shape) != shapes_.end()) shape->setTranslation(translation);
}

void MVShapeDrawer::updateShapeSetRotation(const std::shared_ptr<MVDrawableShape>& shape, double rotation) {
    if (shape && std::find(shapes_.begin(), shapes_.end(), shape) != shapes_.end()) shape->setRotationAngle(rotation);
}

std::shared_ptr<MVShapeDrawerPathShape> MVShapeDrawer::addPathWithTranslation(pf::Point translation, double rotation) {
    auto path = MVCommonDrawableShape::make<MVShapeDrawerPathShape>(drawingParameters_);
    path->setTranslation(translation);
    path->setRotationAngle(rotation);
    addShape(path);
    return path;
}

void MVShapeDrawer::moveToPoint(pf::Point point) {
    // The path need not be the last shape of the list. After a path and then an ellipse are added,
    // this still extends the path, which is drawn beneath the ellipse.
    auto path = lastShapeOfClass<MVShapeDrawerPathShape>();
    MVAssert(path, "moveToPoint can be applied on an existing path.");
    path->moveToPoint(point);
}

void MVShapeDrawer::addLineToPoint(pf::Point point) {
    auto path = lastShapeOfClass<MVShapeDrawerPathShape>();
    MVAssert(path, "addLineToPoint can be applied on an existing path.");
    path->addLineToPoint(point);
}

std::shared_ptr<MVShapeDrawerTriangularMeshShape> MVShapeDrawer::addTriangularMeshWithTranslation(pf::Point translation,
                                                                                                  double rotation) {
    // The parameters are copied as the mesh is made; changing them afterwards affects later shapes
    // but not this one.
    auto mesh = MVCommonDrawableShape::make<MVShapeDrawerTriangularMeshShape>(drawingParameters_);
    mesh->setTranslation(translation);
    mesh->setRotationAngle(rotation);
    addShape(mesh);
    return mesh;
}

void MVShapeDrawer::fillTriangle(const CGTriangle& triangle, std::uint64_t edgeMask) {
    auto mesh = lastShapeOfClass<MVShapeDrawerTriangularMeshShape>();
    MVAssert(mesh, "fillTriangle can be applied on an existing triangular mesh.");
    mesh->fillTriangle(triangle, edgeMask);
}

std::shared_ptr<MVShapeDrawerEllipticShape> MVShapeDrawer::addCircleWithCenter(pf::Point center, double radius) {
    MVParameterAssert(radius >= 0);
    // The rectangle takes full side lengths, so a radius of 5 gives a 10 × 10 box about the
    // center; a radius of 0 is accepted and gives an empty one.
    return addEllipseInRotatedRect(MVRotatedRect::rectWithCenter(center, {2 * radius, 2 * radius}, 0));
}

std::shared_ptr<MVShapeDrawerEllipticShape> MVShapeDrawer::addEllipseInRotatedRect(
    const std::shared_ptr<const MVRotatedRect>& rotatedRect) {
    // The flag selects an outline here; fillEllipseInRotatedRect passes true for a filled ellipse
    // and is otherwise the same.
    auto ellipse = MVShapeDrawerEllipticShape::shapeWithRotatedRect(rotatedRect, false, drawingParameters_);
    addShape(ellipse);
    return ellipse;
}

std::shared_ptr<MVShapeDrawerEllipticShape> MVShapeDrawer::fillCircleWithCenter(pf::Point center, double radius) {
    MVParameterAssert(radius >= 0);
    return fillEllipseInRotatedRect(MVRotatedRect::rectWithCenter(center, {2 * radius, 2 * radius}, 0));
}

std::shared_ptr<MVShapeDrawerEllipticShape> MVShapeDrawer::fillEllipseInRotatedRect(
    const std::shared_ptr<const MVRotatedRect>& rotatedRect) {
    auto ellipse = MVShapeDrawerEllipticShape::shapeWithRotatedRect(rotatedRect, true, drawingParameters_);
    addShape(ellipse);
    return ellipse;
}
