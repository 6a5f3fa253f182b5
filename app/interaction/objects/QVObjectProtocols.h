#pragma once

#include <memory>
#include <vector>

#include "app/interaction/objects/QVTransformableCopying.h"
#include "app/interaction/objects/QVTransformableObject.h"
#include "platform/graphics/Point.h"

namespace pf {
class Object;
}

// What selection asks of an object on the canvas: a hit test in content pixels, and whether the
// object refuses to become selected when it is added to its handler.
class QVSelectableObject {
public:
    virtual ~QVSelectableObject() = default;
    virtual bool containsPoint(pf::Point point) const = 0;
    virtual bool noAutomaticSelectionUponInsertion() const = 0;
    virtual void setNoAutomaticSelectionUponInsertion(bool value) = 0;
};

// An object of which a snapper may move a copy.
class QVSnappableCopying : public virtual QVTransformableCopying {
public:
    // A new object adopting QVSnappableObject, independent of the receiver.
    virtual std::shared_ptr<pf::Object> snappableCopy() const = 0;
    // Whether the object in its present state may be snapped at all.
    virtual bool snappingAllowed() const = 0;
};

// What snappers measure. A rotation by a positive angle (clockwise on screen, content y down)
// lowers snappableAngle by that angle, modulo 2π.
class QVSnappableObject : public QVSnappableCopying, public QVTransformableObject {
public:
    // Radians in [0, 2π).
    virtual double snappableAngle() const = 0;
    virtual pf::Point snappableCenter() const = 0;
    virtual std::vector<pf::Point> snappableVertices() const = 0;
};

// The adapters through which the interaction machinery sees any object, plain quads included: a
// plain MVQuad is selectable by its own hit test (never opting out of automatic selection) and
// makes transformable and snappable copies that are QVTransformableQuads. Nothing for an object
// that adopts neither.
const QVSelectableObject* qv_selectableObject(const pf::Object& object);
bool qv_isSelectableObject(const pf::Object& object);
bool qv_objectContainsPoint(const pf::Object& object, pf::Point point);
bool qv_noAutomaticSelectionUponInsertion(const pf::Object& object);
std::shared_ptr<pf::Object> qv_transformableCopyOfObject(const pf::Object& object);
// Whether a snapper may work on copies of the object: it adopts QVSnappableCopying, or it is a
// plain MVQuad, whose snappable copies are QVTransformableQuads.
bool qv_isSnappableCopying(const pf::Object& object);
