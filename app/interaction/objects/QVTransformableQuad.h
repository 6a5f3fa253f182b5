#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "MVKit/MVQuad.h"
#include "app/interaction/objects/QVObjectProtocols.h"
#include "platform/runtime/BoundedProperty.h"

class MVView;

// The quad the user moves on the canvas: selectable by its own hit test, transformable in place
// and snappable. It answers the movement calls itself, so a copy handed the raw gesture steps
// comes out moved: a pan translates, a pinch scales about the gesture's location (projected onto
// the outline when it lies outside), a rotation turns about the location. A transformation whose
// corners would not be a valid quad is ignored and the quad keeps its shape.
//
// In perspective mode a pan that starts within maximalCornerSnapDistance view points of a corner
// moves that corner alone (the bus gets gesture 9, "Object Transform", around such a drag), and
// such a quad is not snapped. A pinch or rotation that starts meanwhile turns the drag into a
// whole-quad move for the rest of the gesture. The running gestures and the corners a drag moves
// travel with every copy, so a gesture continues on the next step's copy.
//
// Equality is identity: two quads with equal corners are different objects in a handler.
// Main thread only.
class QVTransformableQuad : public MVQuad, public QVSnappableObject, public QVSelectableObject {
    PF_CLASS(QVTransformableQuad, MVQuad)
public:
    // Raises for invalid corners, as every quad does.
    explicit QVTransformableQuad(const MVQuadCorners& corners);

    // How near a corner must come to a snap point to snap, in view points.
    PF_BOUNDED_PROPERTY(double, maximalCornerSnapDistance, MaximalCornerSnapDistance, 0.0,
                        std::numeric_limits<double>::max(), 50.0, )
    // Scale about the centre of the quad whose corners snap (1 the quad itself).
    PF_BOUNDED_PROPERTY(double, snappableVerticesConversionFactor, SnappableVerticesConversionFactor, 0.5, 1.0, 1.0, )

    std::shared_ptr<MVQuad> copy() const override;
    bool isEqual(const pf::Object& other) const override { return this == &other; }
    std::size_t hash() const override { return pf::Object::hash(); }

    // Selectable.
    bool containsPoint(pf::Point point) const override { return MVQuad::containsPoint(point); }
    bool noAutomaticSelectionUponInsertion() const override { return noAutomaticSelection_; }
    void setNoAutomaticSelectionUponInsertion(bool value) override { noAutomaticSelection_ = value; }

    // Copying and snapping.
    std::shared_ptr<pf::Object> transformableCopy() const override { return copy(); }
    std::shared_ptr<pf::Object> snappableCopy() const override { return copy(); }
    // Not while a single corner is dragged in perspective mode.
    bool snappingAllowed() const override;
    // The direction of the edge v0 → v1 with y up, in [0, 2π), single precision.
    double snappableAngle() const override;
    pf::Point snappableCenter() const override { return center(); }
    // The corners scaled by snappableVerticesConversionFactor about the centre.
    std::vector<pf::Point> snappableVertices() const override;

    // Whole-quad transformations.
    void translate(pf::Point translation) override;
    void scale(double factor, pf::Point aroundPoint) override;
    void rotateByAngle(double angle, pf::Point aroundPoint) override;

    // The movement calls.
    void objectTranslationBeganAtLocation(pf::Point location) override;
    void objectTranslationEndedAtLocation(pf::Point location) override;
    void objectTranslated(pf::Point translation, pf::Point location) override;
    void objectRotationBeganAtLocation(pf::Point location, double diameter) override;
    void objectRotationEndedAtLocation(pf::Point location) override;
    void objectRotated(double angle, pf::Point location) override;
    void objectScalingBeganAtLocation(pf::Point location, double diameter) override;
    void objectScalingEndedAtLocation(pf::Point location) override;
    void objectScaled(double factor, pf::Point location) override;

    // The corner near the location in perspective mode, else all four.
    void computeSelectedObjectRegionAtLocation(pf::Point location);
    // The corner (first of v0..v3 on a tie) within convertedMaximalCornerSnapDistance of the
    // location, else MVQuadCornerRegionAll.
    unsigned regionAtLocation(pf::Point location) const;
    // maximalCornerSnapDistance in content pixels through the converter (unchanged without one).
    double convertedMaximalCornerSnapDistance() const;
    // 1 << index; the index must be at most 3 (parameter assertion).
    static unsigned cornerRegionForCornerWithIndex(unsigned index);

    unsigned regionToUpdate() const { return regionToUpdate_; }
    void setRegionToUpdate(unsigned region) { regionToUpdate_ = region; }
    unsigned activeGestures() const { return activeGestures_; }
    void setActiveGestures(unsigned gestures) { activeGestures_ = gestures; }
    bool perspectiveTransform() const { return perspectiveTransform_; }
    void setPerspectiveTransform(bool perspective) { perspectiveTransform_ = perspective; }
    bool projectAnchorPointOntoQuad() const { return projectAnchorPointOntoQuad_; }
    void setProjectAnchorPointOntoQuad(bool project) { projectAnchorPointOntoQuad_ = project; }
    // The canvas, held weakly; converts the corner distance from view points.
    std::shared_ptr<MVView> coordinateConverter() const { return coordinateConverter_.lock(); }
    void setCoordinateConverter(const std::shared_ptr<MVView>& converter) { coordinateConverter_ = converter; }

    static void describe(pf::ClassDescription<QVTransformableQuad>&) {}

private:
    void adoptCornersOf(const std::shared_ptr<MVQuad>& quad);

    unsigned regionToUpdate_ = 0;
    unsigned activeGestures_ = 0;
    bool perspectiveTransform_ = false;
    bool projectAnchorPointOntoQuad_ = true;
    bool noAutomaticSelection_ = false;
    std::weak_ptr<MVView> coordinateConverter_;
};

// A plain quad whose edges lie `offset` content pixels outside the given quad's (inside for a
// negative offset): each corner is where the two moved edges that meet there cross (where they
// are parallel, the corner moved with the first). The quad must be given and not self-intersecting
// (parameter assertion). Nothing when the corners are not a valid quad: an inward offset past the
// middle, or an outward one that folds the short edges of a concave quad.
std::shared_ptr<MVQuad> qv_quadFromSimpleQuadWithOffset(const std::shared_ptr<const MVQuad>& quad, double offset);
