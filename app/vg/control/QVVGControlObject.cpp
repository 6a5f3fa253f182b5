/*
 * Stands in for a vector object during gestures by working on a separate transformable quad, made
 * from the object's quad at construction. Each call goes straight to that quad and nothing is
 * written back to the vector object here. The quad can be set to null later, so every forwarding
 * method checks it: queries then give false, zero or empty results and changes do nothing.
 */
#include "app/vg/control/QVVGControlObject.h"

#include "MVKit/MVAssert.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "app/vg/objects/QVVGObject.h"

QVVGControlObject::QVVGControlObject(std::shared_ptr<QVVGObject> vgObject) : vgObject_(std::move(vgObject)) {
    MVParameterAssert(vgObject_, "The vector object must not be null");
    MVParameterAssert(vgObject_->quad(), "The vector object must have a quad");
    // The copying function's result is cast down to the concrete type; a copy of another type
    // would give null, which the assertion below catches.
    transformableQuad_ = std::dynamic_pointer_cast<QVTransformableQuad>(qv_transformableCopyOfObject(*vgObject_->quad()));
    MVAssert(transformableQuad_, "A quad's transformable copy is a transformable quad");
}

// The constructor first derives a quad from the vector object, which would lose the changes made
// by gestures, so it is replaced by a copy of the receiver's current quad. A receiver without a
// quad yields a copy that keeps the derived one. The constructor's assertions apply here too: the
// vector object must still be set and have a quad.
std::shared_ptr<QVVGControlObject> QVVGControlObject::copy() const {
    auto copied = std::make_shared<QVVGControlObject>(vgObject_);
    if (transformableQuad_)
        copied->transformableQuad_ = std::dynamic_pointer_cast<QVTransformableQuad>(transformableQuad_->copy());
    return copied;
}

// Returns the live working quad, not the vector object's own; changes made through the pointer
// affect this control object.
std::shared_ptr<MVQuad> QVVGControlObject::quad() const {
    return transformableQuad_;
}

bool QVVGControlObject::perspectiveTransform() const {
    return transformableQuad_ && transformableQuad_->perspectiveTransform();
}

void QVVGControlObject::setPerspectiveTransform(bool perspective) {
    if (transformableQuad_) transformableQuad_->setPerspectiveTransform(perspective);
}

bool QVVGControlObject::containsPoint(pf::Point point) const {
    return transformableQuad_ && transformableQuad_->containsPoint(point);
}

// Being false without a quad, this tells a caller that the zero angle and default center below are
// placeholders, not measurements.
bool QVVGControlObject::snappingAllowed() const {
    return transformableQuad_ && transformableQuad_->snappingAllowed();
}

double QVVGControlObject::snappableAngle() const {
    return transformableQuad_ ? transformableQuad_->snappableAngle() : 0.0;
}

pf::Point QVVGControlObject::snappableCenter() const {
    return transformableQuad_ ? transformableQuad_->snappableCenter() : pf::Point{};
}

std::vector<pf::Point> QVVGControlObject::snappableVertices() const {
    return transformableQuad_ ? transformableQuad_->snappableVertices() : std::vector<pf::Point>{};
}

// Changes the working quad only, so copies made earlier and the vector object stay as they are.
void QVVGControlObject::translate(pf::Point translation) {
    if (transformableQuad_) transformableQuad_->translate(translation);
}

void QVVGControlObject::scale(double factor, pf::Point aroundPoint) {
    if (transformableQuad_) transformableQuad_->scale(factor, aroundPoint);
}

void QVVGControlObject::rotateByAngle(double angle, pf::Point aroundPoint) {
    if (transformableQuad_) transformableQuad_->rotateByAngle(angle, aroundPoint);
}

// The control object keeps no gesture state; began, moved and ended calls must all reach the same
// quad, so replacing it in mid-gesture with setTransformableQuad() would split the sequence.
void QVVGControlObject::objectTranslationBeganAtLocation(pf::Point location) {
    if (transformableQuad_) transformableQuad_->objectTranslationBeganAtLocation(location);
}

void QVVGControlObject::objectTranslationEndedAtLocation(pf::Point location) {
    if (transformableQuad_) transformableQuad_->objectTranslationEndedAtLocation(location);
}

void QVVGControlObject::objectTranslated(pf::Point translation, pf::Point location) {
    if (transformableQuad_) transformableQuad_->objectTranslated(translation, location);
}

void QVVGControlObject::objectRotationBeganAtLocation(pf::Point location, double diameter) {
    if (transformableQuad_) transformableQuad_->objectRotationBeganAtLocation(location, diameter);
}

void QVVGControlObject::objectRotationEndedAtLocation(pf::Point location) {
    if (transformableQuad_) transformableQuad_->objectRotationEndedAtLocation(location);
}

void QVVGControlObject::objectRotated(double angle, pf::Point location) {
    if (transformableQuad_) transformableQuad_->objectRotated(angle, location);
}

void QVVGControlObject::objectScalingBeganAtLocation(pf::Point location, double diameter) {
    if (transformableQuad_) transformableQuad_->objectScalingBeganAtLocation(location, diameter);
}

void QVVGControlObject::objectScalingEndedAtLocation(pf::Point location) {
    if (transformableQuad_) transformableQuad_->objectScalingEndedAtLocation(location);
}

// Factor and location are passed on unaltered; any limit on the scale has to come from the quad or
// the caller.
void QVVGControlObject::objectScaled(double factor, pf::Point location) {
    if (transformableQuad_) transformableQuad_->objectScaled(factor, location);
}
