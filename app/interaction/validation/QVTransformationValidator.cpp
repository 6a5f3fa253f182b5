/*
 * Checks a transformed quad for convexity, edge length and overlap with the visible area, and
 * answers a failing one with a replacement. The replacement path runs the checks in that same
 * order and makes at most one correction per call, chosen by the first check that fails and, for
 * edges, by the kind of movement event. Limits and area are read from the weakly held canvas on
 * each call. The two free functions at the top hold the geometry of the area test and use no
 * canvas, so other validators can share them.
 */
#include "app/interaction/validation/QVTransformationValidator.h"

#include <algorithm>
#include <limits>
#include <typeinfo>

#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVGeometry.h"
#include "app/interaction/events/QVObjectRotationEvent.h"
#include "app/interaction/events/QVObjectScalingEvent.h"
#include "app/interaction/events/QVObjectTranslationEvent.h"
#include "app/interaction/objects/QVObjectProtocols.h"
#include "app/interaction/transformation/QVObjectTransformationInputData.h"

namespace {

// The first corner is repeated at the end so that the edge from the fourth corner back to the
// first takes part in the intersection test.
MVPolyline qv_closedOutline(const MVQuad& quad) {
    const auto& c = quad.corners();
    return {c[0], c[1], c[2], c[3], c[0]};
}

}  // namespace

bool qv_quadOverlapsBoundingQuad(const MVQuad& quad, const MVQuad& boundingQuad) {
    // A single common point does not count as a crossing here; the corner tests below then decide.
    if (MVIntersectionPointsOfPolylines(qv_closedOutline(quad), qv_closedOutline(boundingQuad)).size() > 1) return true;
    // When one quad lies wholly inside the other their outlines do not cross. Both directions are
    // needed: a small quad can lie within the area, and the area can lie within a large quad when
    // the canvas is zoomed in.
    return boundingQuad.containsVertexOfQuad(quad) || quad.containsVertexOfQuad(boundingQuad);
}

namespace {

pf::Point qv_closestPointOnSegment(pf::Point p, pf::Point a, pf::Point b) {
    const pf::Point d = b - a;
    const double lengthSquared = d.x * d.x + d.y * d.y;
    // A collapsed edge has no direction, and the division below would be by zero.
    if (lengthSquared == 0) return a;
    // The clamp keeps the projection on the segment. For p (3, 4) and the segment (0, 0) to (2,
    // 0), t is 6 / 4 = 1.5, cut to 1, which gives the end (2, 0).
    const double t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / lengthSquared, 0.0, 1.0);
    return {a.x + t * d.x, a.y + t * d.y};
}

}  // namespace

pf::Point qv_translationIntoBoundingQuad(const MVQuad& quad, const MVQuad& boundingQuad) {
    // The nearest pair of points of the two outlines, in double precision: two outlines that do
    // not cross are nearest at a corner of one of them, so that the moved outlines meet exactly.
    const auto& q = quad.corners();
    const auto& b = boundingQuad.corners();
    double best = std::numeric_limits<double>::infinity();
    pf::Point translation{0, 0};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Corner i of the quad is measured against edge j of the area, and the quad's corner
            // would move onto that edge. For a quad spanning 0 to 10 and an area spanning 20 to 30
            // in x, at equal heights, the result is (10, 0).
            const pf::Point onBounding = qv_closestPointOnSegment(q[i], b[j], b[(j + 1) % 4]);
            if (const double d = pf::distance(q[i], onBounding); d < best) {
                best = d;
                translation = onBounding - q[i];
            }
            // The reverse case, where a corner of the area is nearest to the inside of a quad
            // edge. The area stays put, so the shift runs from the point on the quad to that
            // corner.
            const pf::Point onQuad = qv_closestPointOnSegment(b[j], q[i], q[(i + 1) % 4]);
            if (const double d = pf::distance(b[j], onQuad); d < best) {
                best = d;
                translation = b[j] - onQuad;
            }
        }
    return translation;
}

QVTransformationValidator::QVTransformationValidator(const std::shared_ptr<MVViewContentDimensionProvider>& provider)
    : provider_(provider) {
    MVParameterAssert(provider, "provider");
}

std::shared_ptr<QVTransformationValidator> QVTransformationValidator::make(
    const std::shared_ptr<MVViewContentDimensionProvider>& provider) {
    return std::make_shared<QVTransformationValidator>(provider);
}

bool QVTransformationValidator::validClassesOfTransformedObject(const pf::Object& object,
                                                                const pf::Object& originalObject) {
    if (dynamic_cast<const MVQuad*>(&object) && dynamic_cast<const MVQuad*>(&originalObject)) return true;
    // Bare quads may differ in class, but holders must have exactly the same dynamic type; a
    // shared base class is not enough.
    return dynamic_cast<const QVTransformableQuadHolding*>(&object) &&
           dynamic_cast<const QVTransformableQuadHolding*>(&originalObject) && typeid(object) == typeid(originalObject);
}

std::shared_ptr<const MVQuad> QVTransformationValidator::quadFromObject(const std::shared_ptr<pf::Object>& object) {
    if (auto quad = std::dynamic_pointer_cast<const MVQuad>(object)) return quad;
    if (auto holder = std::dynamic_pointer_cast<const QVTransformableQuadHolding>(object)) return holder->quad();
    return nullptr;
}

std::shared_ptr<QVObjectTransformationInputData> QVTransformationValidator::checkedInputData(
    const std::shared_ptr<pf::Object>& object, const pf::Value& inputData) const {
    auto data = inputData.objectAs<QVObjectTransformationInputData>();
    // This must come first, because the class check below dereferences both objects.
    MVParameterAssert(object && data && data->originalObject(), "object && transformationInputData");
    MVParameterAssert(validClassesOfTransformedObject(*object, *data->originalObject()),
                      "[self validClassesOfTransformedObject:object andOriginalObject:transformationInputData.originalObject]");
    MVParameterAssert(quadFromObject(object), "[((QVVGControlObject *)transformedObject).quad isKindOfClass:[MVQuad class]]");
    return data;
}

QVQuadEdgeValidity QVTransformationValidator::edgeValidityOfQuad(const MVQuad& quad) const {
    // Both limits are inclusive. A slender quad that breaks both is reported as too short.
    if (quad.minimalEdgeLength() < kMinimumRenderQuadEdgeLength) return QVQuadEdgeValidityTooShort;
    if (quad.maximalEdgeLength() > maximumRenderQuadEdgeLength()) return QVQuadEdgeValidityTooLong;
    return QVQuadEdgeValidityValid;
}

double QVTransformationValidator::maximumRenderQuadEdgeLength() const {
    auto provider = provider_.lock();
    if (!provider) return 0;
    const cv::Size2d size = provider->contentSize();
    // Content of 4000 by 3000 allows edges up to 40000.
    return 10 * std::max(size.width, size.height);
}

std::shared_ptr<MVQuad> QVTransformationValidator::boundingQuad() const {
    auto provider = provider_.lock();
    if (!provider) return nullptr;
    const cv::Size2d size = provider->contentSize();
    const cv::Rect2d visible = provider->visibleContentRect() & cv::Rect2d(0, 0, size.width, size.height);
    // For content of 2000 by 1000 and a view of 1000 by 600 starting at x = -100, clipping leaves
    // 900 by 600 at the origin. Then m is 90, and the area is 810 by 510 at (45, 45).
    const double m = std::max(visible.width / 10, visible.height / 10);
    return MVQuad::quadFromRect<MVQuad>(
        pf::Rect::make(visible.x + m / 2, visible.y + m / 2, visible.width - m, visible.height - m));
}

bool QVTransformationValidator::transformedQuadInAllowedArea(const MVQuad& quad) const {
    auto bounding = boundingQuad();
    // Without a canvas there is no area to keep the quad in.
    return !bounding || qv_quadOverlapsBoundingQuad(quad, *bounding);
}

// The object must be a quad or hold one, since its quad is dereferenced unchecked;
// checkedInputData has ensured this for calls from transformedObjectForInvalidObject. The shift is
// applied to a copy, but without a canvas the object itself comes back.
std::shared_ptr<pf::Object> QVTransformationValidator::objectTranslatedIntoAllowedArea(
    const std::shared_ptr<pf::Object>& object) const {
    auto bounding = boundingQuad();
    if (!bounding) return object;
    const pf::Point translation = qv_translationIntoBoundingQuad(*quadFromObject(object), *bounding);
    auto copy = qv_transformableCopyOfObject(*object);
    auto transformable = std::dynamic_pointer_cast<QVTransformableObject>(copy);
    MVAssert(transformable, "A transformable copy adopts QVTransformableObject");
    transformable->translate(translation);
    return copy;
}

// The issue may have been found on another object than the one given: a pinch passes the object
// before the step together with the fault of the proposed copy.
std::shared_ptr<pf::Object> QVTransformationValidator::objectFromObjectScaledAroundPoint(
    const std::shared_ptr<pf::Object>& object, pf::Point point, QVQuadEdgeValidity issue) const {
    MVParameterAssert(issue != QVQuadEdgeValidityValid, "Unnecessary treatment of valid edges.");
    auto copy = qv_transformableCopyOfObject(*object);
    auto transformable = std::dynamic_pointer_cast<QVTransformableObject>(copy);
    MVAssert(transformable, "A transformable copy adopts QVTransformableObject");
    auto quad = quadFromObject(copy);
    // The factor 1.001 keeps rounding from leaving the result just outside the limit. A shortest
    // edge of 4 gets 5 / 4 × 1.001 = 1.25125 and becomes 5.005; with a maximum of 40000, a longest
    // edge of 30000 grows by about 1.332 to about 39960.
    const double factor = issue == QVQuadEdgeValidityTooShort
                              ? kMinimumRenderQuadEdgeLength / quad->minimalEdgeLength() * 1.001
                              : maximumRenderQuadEdgeLength() / quad->maximalEdgeLength() / 1.001;
    transformable->objectScaled(factor, point);
    if (issue == QVQuadEdgeValidityTooShort)
        MVAssert(quadFromObject(copy)->minimalEdgeLength() >= kMinimumRenderQuadEdgeLength,
                 "[self quadFromObject:objectToScale].minimalEdgeLength >= kMinimumRenderQuadEdgeLength");
    else
        MVAssert(quadFromObject(copy)->maximalEdgeLength() <= maximumRenderQuadEdgeLength(),
                 "[self quadFromObject:objectToScale].maximalEdgeLength <= [self maximumRenderQuadEdgeLength]");
    return copy;
}

std::shared_ptr<MVQuad> QVTransformationValidator::quadWithinEdgeLimits(const std::shared_ptr<MVQuad>& quad) const {
    // The canvas must be tested before the edges: without one the maximum is 0, and a quad of
    // ordinary size would read as too long.
    if (!quad || provider_.expired() || edgeValidityOfQuad(*quad) == QVQuadEdgeValidityValid) return quad;
    const double longest = quad->maximalEdgeLength(), shortest = quad->minimalEdgeLength();
    const double maximum = maximumRenderQuadEdgeLength() / 1.001, minimum = kMinimumRenderQuadEdgeLength * 1.001;
    // Written as negated comparisons so that a NaN length is turned away along with zero, before
    // either is divided by.
    if (!(longest > 0) || !(shortest > 0)) return quad;
    double factor = 1;
    // Too long is handled first, so a quad that breaks both limits is shrunk. When enlarging, the
    // smaller factor wins: with a maximum of 39960, edges of 1 and 20000 get 1.998 rather than
    // 5.005, and the shortest ends at about 2.
    if (longest > maximum) factor = maximum / longest;
    else if (shortest < minimum) factor = std::min(minimum / shortest, maximum / longest);
    auto scaled = quad->copyWithScaling(factor);
    return scaled ? scaled : quad;
}

bool QVTransformationValidator::isValidTransformedObject(const std::shared_ptr<pf::Object>& object,
                                                         const pf::Value& inputData) {
    // Called for its assertions alone; they ensure that the quad read next is not null.
    checkedInputData(object, inputData);
    auto quad = quadFromObject(object);
    return quad->isConvex() && edgeValidityOfQuad(*quad) == QVQuadEdgeValidityValid &&
           transformedQuadInAllowedArea(*quad);
}

std::shared_ptr<pf::Object> QVTransformationValidator::transformedObjectForInvalidObject(
    const std::shared_ptr<pf::Object>& object, const pf::Value& inputData) {
    auto data = checkedInputData(object, inputData);
    const auto& event = data->event();
    // The input data's constructor refuses a null event but its setter does not, hence the test
    // before the state is read.
    if (!event || event->state().value() != QVObjectMovementEventStateActive) return object;
    auto quad = quadFromObject(object);
    // A folded quad cannot be mended by scaling or moving: the step is undone, whatever gesture
    // folded it.
    if (!quad->isConvex()) return data->originalObject();
    if (const auto validity = edgeValidityOfQuad(*quad); validity != QVQuadEdgeValidityValid) {
        // A pinch is replayed from the object before the step, so that it stops just inside the
        // limit with the anchor in place.
        if (auto scaling = std::dynamic_pointer_cast<QVObjectScalingEvent>(event))
            return objectFromObjectScaledAroundPoint(data->originalObject(), scaling->currentAnchorPoint(), validity);
        // A rotation keeps its new angle, because the rotated copy itself is rescaled.
        if (std::dynamic_pointer_cast<QVObjectRotationEvent>(event))
            return objectFromObjectScaledAroundPoint(object, quad->center(), validity);
        return data->originalObject();
    }
    // Only a convex quad with valid edges gets here, and a translation changes neither property,
    // so the earlier checks need no repeat.
    return transformedQuadInAllowedArea(*quad) ? object : objectTranslatedIntoAllowedArea(object);
}
