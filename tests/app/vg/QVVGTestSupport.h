#pragma once

#include <memory>

#include "MVKit/MVBoundedProperty.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/objects/QVVGObject.h"
#include "platform/graphics/Path.h"
#include "platform/ui/render/ShapeLayer.h"

namespace vgtest {

// An object of the mutable-shape kind with the one value that kind adds, so that the shape
// properties model has everything it reads.
class StrokeOpacityObject : public QVVGObject {
    PF_CLASS(StrokeOpacityObject, QVVGObject)
public:
    using QVVGObject::QVVGObject;
    PF_BOUNDED_PROPERTY(double, strokeOpacity, StrokeOpacity, 0.0, 1.0, 1.0)

protected:
    std::shared_ptr<QVVGObject> makeObjectWithLayer(std::shared_ptr<pf::Layer> layer) const override {
        return std::make_shared<StrokeOpacityObject>(std::move(layer));
    }
};

// A closed polygon of unit-square points.
inline pf::Path polygonPath(std::initializer_list<pf::Point> points) {
    pf::Path path;
    bool first = true;
    for (pf::Point p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    path.closeSubpath();
    return path;
}

// A front layer of width 1 and the given height holding one filled shape layer.
inline std::shared_ptr<pf::Layer> frontLayerWithShape(const std::shared_ptr<pf::ShapeLayer>& shape,
                                                      double height = 1) {
    auto front = pf::Layer::make();
    front->setFrame(pf::Rect::make(0, 0, 1, height));
    front->addSublayer(shape);
    return front;
}

inline std::shared_ptr<pf::ShapeLayer> shapeWithPath(pf::Path path, pf::Color fill) {
    auto shape = pf::ShapeLayer::make();
    shape->setFrame(pf::Rect::make(0, 0, 1, 1));
    shape->setPath(std::move(path));
    shape->setFillColor(fill);
    return shape;
}

inline std::shared_ptr<StrokeOpacityObject> mutableShapeObject(std::shared_ptr<pf::Layer> front) {
    QVVGRegisterClasses();
    auto object = std::make_shared<StrokeOpacityObject>(std::move(front));
    object->setImportModel(std::make_shared<QVVGShapeImportModel>("decal", QVVGObjectType(QVVGObjectTypeMutableShape)));
    return object;
}

}  // namespace vgtest
