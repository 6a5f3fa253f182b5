#pragma once

#include <cstdint>
#include <memory>

#include "app/feature/screen/objects/QVObjectSnapping.h"
#include "app/interaction/objects/QVTransformableQuadHolding.h"
#include "MVKit/MVQuad.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class MVViewContentDimensionProvider;
class QVObjectTransformationInputData;

// Why a quad's edges cannot be rendered.
enum QVQuadEdgeValidity : std::uint64_t {
    QVQuadEdgeValidityValid = 0,
    QVQuadEdgeValidityTooShort = 1,  // the shortest edge under kMinimumRenderQuadEdgeLength
    QVQuadEdgeValidityTooLong = 2,   // the longest edge over maximumRenderQuadEdgeLength
};

inline constexpr double kMinimumRenderQuadEdgeLength = 5;

// Keeps a quad that a gesture transforms (a quad, or an object holding one) renderable and within
// reach: it must stay convex, its edges between 5 content pixels and 10 times the longer content
// side, and it must overlap the bounding quad, the visible content (clipped to the content) inset
// by a twentieth of its longer side on every side, which follows zoom and pan.
//
// An invalid object is answered, never changed: in a Began or Ended step, as it is; folded (not
// convex), as it was before the step, whatever the gesture (a rotation or a pinch of a nearly flat
// quad can fold it through rounding); with edges too short or too long, as it was before a drag,
// the step before a pinch rescaled about the pinch anchor, or the rotated copy rescaled about its
// centre, so that the edges lie just within the limits (5.005, or the maximum ÷ 1.001); otherwise
// moved until its outline touches the bounding quad. Both objects of a step must be quads, or
// holders of one class (parameter assertion). Keeps no state; main thread only.
class QVTransformationValidator : public pf::Object, public QVObjectTransformationValidation {
    PF_CLASS(QVTransformationValidator, pf::Object)
public:
    // The canvas must be given (parameter assertion); it is held weakly.
    explicit QVTransformationValidator(const std::shared_ptr<MVViewContentDimensionProvider>& provider);
    static std::shared_ptr<QVTransformationValidator> make(const std::shared_ptr<MVViewContentDimensionProvider>& provider);

    bool isValidTransformedObject(const std::shared_ptr<pf::Object>& object, const pf::Value& inputData) override;
    std::shared_ptr<pf::Object> transformedObjectForInvalidObject(const std::shared_ptr<pf::Object>& object,
                                                                  const pf::Value& inputData) override;

    static bool validClassesOfTransformedObject(const pf::Object& object, const pf::Object& originalObject);
    // The quad itself, or the holder's quad; none for another object.
    static std::shared_ptr<const MVQuad> quadFromObject(const std::shared_ptr<pf::Object>& object);
    QVQuadEdgeValidity edgeValidityOfQuad(const MVQuad& quad) const;
    double maximumRenderQuadEdgeLength() const;
    std::shared_ptr<MVQuad> boundingQuad() const;
    bool transformedQuadInAllowedArea(const MVQuad& quad) const;
    std::shared_ptr<pf::Object> objectTranslatedIntoAllowedArea(const std::shared_ptr<pf::Object>& object) const;
    std::shared_ptr<pf::Object> objectFromObjectScaledAroundPoint(const std::shared_ptr<pf::Object>& object,
                                                                 pf::Point point, QVQuadEdgeValidity issue) const;
    // Where a new or edited object is placed: the quad scaled about its centre so that its edges
    // lie within the limits above (the longest at most the maximum ÷ 1.001, the shortest at least
    // 5.005), so that the checks accept every drag of it; the quad itself when they do already.
    // A quad too slender for both keeps its longest edge within the maximum. Without a canvas,
    // or when no scaled copy can be made, the quad itself.
    std::shared_ptr<MVQuad> quadWithinEdgeLimits(const std::shared_ptr<MVQuad>& quad) const;

private:
    std::shared_ptr<QVObjectTransformationInputData> checkedInputData(const std::shared_ptr<pf::Object>& object,
                                                                      const pf::Value& inputData) const;

    std::weak_ptr<MVViewContentDimensionProvider> provider_;
};

// Whether the quad overlaps the bounding quad at all (crossing outlines, or a corner of one inside
// the other), and the shortest translation of the quad that makes the two outlines meet.
bool qv_quadOverlapsBoundingQuad(const MVQuad& quad, const MVQuad& boundingQuad);
pf::Point qv_translationIntoBoundingQuad(const MVQuad& quad, const MVQuad& boundingQuad);
