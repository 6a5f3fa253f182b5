/*
 * Judges and corrects a content quad by two measures, its scale relative to the output and its
 * overlap with a central area. Both are worked out from the output size read through the weakly
 * held provider on each call, so a changed output takes effect at once. When there is no output,
 * the scale reads as 1 and the area test passes, so neither limit applies. A correction settles
 * the scale first and the area second, because scaling about an anchor can carry the quad out of
 * the area.
 */
#include "app/interaction/validation/QVFeatureContentTransformationValidator.h"

#include <algorithm>

#include "MVKit/MVAssert.h"
#include "app/interaction/events/QVObjectScalingEvent.h"
#include "app/interaction/objects/QVFeatureContentDimensionsProvider.h"
#include "app/interaction/objects/QVObjectProtocols.h"
#include "app/interaction/transformation/QVObjectTransformationInputData.h"
#include "app/interaction/validation/QVTransformationValidator.h"

namespace {

// Both limits are relative to the longer output side: with an output of 1200 by 800 the longer
// measured edge may run from 400 to 3600 pixels.
constexpr double kMinimumContentScale = 1.0 / 3;
constexpr double kMaximumContentScale = 3;

}  // namespace

QVFeatureContentTransformationValidator::QVFeatureContentTransformationValidator(
    const std::shared_ptr<QVFeatureContentDimensionsProvider>& provider)
    : provider_(provider) {}

std::shared_ptr<QVFeatureContentTransformationValidator> QVFeatureContentTransformationValidator::make(
    const std::shared_ptr<QVFeatureContentDimensionsProvider>& provider) {
    return std::make_shared<QVFeatureContentTransformationValidator>(provider);
}

double QVFeatureContentTransformationValidator::scaleFactorForQuad(const MVQuad& quad) const {
    auto provider = provider_.lock();
    const pf::Size output = provider ? provider->outputSize() : pf::Size{0, 0};
    const double side = std::max(output.width, output.height);
    const auto& c = quad.corners();
    // Two adjacent edges are enough for a quad whose opposite edges are equal. With an output of
    // 1000 by 500, a quad of 1500 by 600 gives 1500 / 1000 = 1.5.
    const double edge = std::max(pf::distance(c[0], c[1]), pf::distance(c[1], c[2]));
    // Without an output every scale is taken as in range.
    return side > 0 ? edge / side : 1;
}

std::shared_ptr<MVQuad> QVFeatureContentTransformationValidator::boundingQuad() const {
    auto provider = provider_.lock();
    if (!provider) return nullptr;
    const pf::Size output = provider->outputSize();
    if (output.width <= 0 || output.height <= 0) return nullptr;
    // An output of 1000 by 500 gives a rectangle at (100, 50) of 800 by 400, which leaves a tenth
    // free on each side.
    return MVQuad::quadFromRect<MVQuad>(
        pf::Rect::make(output.width / 10, output.height / 10, output.width * 0.8, output.height * 0.8));
}

bool QVFeatureContentTransformationValidator::quadInAllowedArea(const MVQuad& quad) const {
    auto bounding = boundingQuad();
    return !bounding || qv_quadOverlapsBoundingQuad(quad, *bounding);
}

std::shared_ptr<MVQuad> QVFeatureContentTransformationValidator::quadTranslatedIntoAllowedArea(const MVQuad& quad) const {
    auto bounding = boundingQuad();
    if (!bounding) return quad.copy();
    return quad.copyWithTranslation(qv_translationIntoBoundingQuad(quad, *bounding));
}

bool QVFeatureContentTransformationValidator::isValidTransformedObject(const std::shared_ptr<pf::Object>& object,
                                                                       const pf::Value& inputData) {
    auto data = inputData.objectAs<QVObjectTransformationInputData>();
    MVParameterAssert(data && std::dynamic_pointer_cast<MVQuad>(data->originalObject()),
                      "[transformationInputData.originalObject isKindOfClass:[MVQuad class]]");
    auto quad = std::dynamic_pointer_cast<MVQuad>(object);
    MVParameterAssert(quad, "[transformedObject isKindOfClass:[MVQuad class]]");
    const double s = scaleFactorForQuad(*quad);
    // Both limits are inclusive, so a quad at exactly 3 passes.
    return s >= kMinimumContentScale && s <= kMaximumContentScale && quadInAllowedArea(*quad);
}

std::shared_ptr<pf::Object> QVFeatureContentTransformationValidator::transformedObjectForInvalidObject(
    const std::shared_ptr<pf::Object>& object, const pf::Value& inputData) {
    auto data = inputData.objectAs<QVObjectTransformationInputData>();
    MVParameterAssert(data && std::dynamic_pointer_cast<MVQuad>(data->originalObject()),
                      "[transformationInputData.originalObject isKindOfClass:[MVQuad class]]");
    auto quad = std::dynamic_pointer_cast<MVQuad>(object);
    MVParameterAssert(quad, "[object isKindOfClass:[MVQuad class]]");
    const double s = scaleFactorForQuad(*quad);
    // Unless the pinch branch below replaces it, the candidate is the proposed object itself.
    std::shared_ptr<pf::Object> candidate = object;
    auto scaling = std::dynamic_pointer_cast<QVObjectScalingEvent>(data->event());
    if (scaling && scaling->state().value() == QVObjectMovementEventStateActive &&
        (s < kMinimumContentScale || s > kMaximumContentScale)) {
        // The proposed quad already carries the excessive scale, so the correction starts again
        // from the quad before the step. It works on a copy because the original must stay
        // unchanged.
        auto copy = qv_transformableCopyOfObject(*data->originalObject());
        auto copyQuad = std::dynamic_pointer_cast<MVQuad>(copy);
        MVAssert(copyQuad, "[transformableObject isKindOfClass:[MVQuad class]]");
        auto movable = std::dynamic_pointer_cast<QVTransformableObject>(copy);
        MVAssert(movable, "A transformable copy adopts QVTransformableObject");
        const double s0 = scaleFactorForQuad(*copyQuad);
        // Dividing by the scale before the step makes the result land on the limit: from 2, with a
        // proposal of 3.6, the factor is 3 / 2 = 1.5.
        movable->objectScaled((s < kMinimumContentScale ? kMinimumContentScale : kMaximumContentScale) / s0,
                              scaling->currentAnchorPoint());
        candidate = copy;
    }
    auto candidateQuad = std::dynamic_pointer_cast<MVQuad>(candidate);
    // The area is tested on the candidate, not on the proposed quad, since a rescaled candidate
    // lies elsewhere.
    return quadInAllowedArea(*candidateQuad) ? candidate : quadTranslatedIntoAllowedArea(*candidateQuad);
}
