#pragma once

#include <memory>
#include <vector>

#include "app/interaction/objects/QVObjectProtocols.h"
#include "app/interaction/objects/QVTransformableQuadHolding.h"
#include "app/vg/control/QVVGObjectProvider.h"
#include "platform/runtime/ClassDescription.h"

class MVQuad;
class QVTransformableQuad;
class QVVGObject;

// Puts a vector object into the interaction machinery: pairs the object with a transformable quad
// of its own and forwards every hit test, transformation, movement call and snapping question to
// that quad. Gestures change the quad of a copy; the vector object's own quad changes only when
// the vector objects handler accepts the copy.
//
// Copies share the vector object and own an independent quad with the receiver's corners and
// settings (a running gesture's state included); automatic-selection opt-out is not copied.
// Main thread only.
class QVVGControlObject : public pf::Object,
                          public QVSelectableObject,
                          public QVSnappableObject,
                          public QVTransformableQuadHolding,
                          public QVVGObjectProvider {
    PF_CLASS(QVVGControlObject, pf::Object)
public:
    // The object and its quad must be given (parameter assertion); the transformable quad is a
    // transformable copy of that quad.
    explicit QVVGControlObject(std::shared_ptr<QVVGObject> vgObject);
    static std::shared_ptr<QVVGControlObject> make(std::shared_ptr<QVVGObject> vgObject) {
        return std::make_shared<QVVGControlObject>(std::move(vgObject));
    }

    // A new control object of the same vector object with a copy of the transformable quad.
    virtual std::shared_ptr<QVVGControlObject> copy() const;

    std::shared_ptr<QVVGObject> vgObject() const override { return vgObject_; }
    void setVgObject(std::shared_ptr<QVVGObject> object) { vgObject_ = std::move(object); }
    const std::shared_ptr<QVTransformableQuad>& transformableQuad() const { return transformableQuad_; }
    void setTransformableQuad(std::shared_ptr<QVTransformableQuad> quad) { transformableQuad_ = std::move(quad); }
    // The transformable quad itself, which the quad validator reads.
    std::shared_ptr<MVQuad> quad() const override;
    bool perspectiveTransform() const;
    void setPerspectiveTransform(bool perspective);

    // Selectable.
    bool containsPoint(pf::Point point) const override;
    bool noAutomaticSelectionUponInsertion() const override { return noAutomaticSelection_; }
    void setNoAutomaticSelectionUponInsertion(bool value) override { noAutomaticSelection_ = value; }

    // Copying and snapping.
    std::shared_ptr<pf::Object> transformableCopy() const override { return copy(); }
    std::shared_ptr<pf::Object> snappableCopy() const override { return copy(); }
    bool snappingAllowed() const override;
    double snappableAngle() const override;
    pf::Point snappableCenter() const override;
    // Empty without a quad.
    std::vector<pf::Point> snappableVertices() const override;

    // Transformations and movement calls, passed on to the transformable quad.
    void translate(pf::Point translation) override;
    void scale(double factor, pf::Point aroundPoint) override;
    void rotateByAngle(double angle, pf::Point aroundPoint) override;
    void objectTranslationBeganAtLocation(pf::Point location) override;
    void objectTranslationEndedAtLocation(pf::Point location) override;
    void objectTranslated(pf::Point translation, pf::Point location) override;
    void objectRotationBeganAtLocation(pf::Point location, double diameter) override;
    void objectRotationEndedAtLocation(pf::Point location) override;
    void objectRotated(double angle, pf::Point location) override;
    void objectScalingBeganAtLocation(pf::Point location, double diameter) override;
    void objectScalingEndedAtLocation(pf::Point location) override;
    void objectScaled(double factor, pf::Point location) override;

    static void describe(pf::ClassDescription<QVVGControlObject>&) {}

private:
    std::shared_ptr<QVVGObject> vgObject_;
    std::shared_ptr<QVTransformableQuad> transformableQuad_;
    bool noAutomaticSelection_ = false;
};
