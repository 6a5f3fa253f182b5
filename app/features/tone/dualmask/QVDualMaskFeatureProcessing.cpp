/*
 * Holds the parts of the dual-mask contract that need no engine: clamping a geometry record,
 * telling a placed mask from an unplaced one, and checking a stored model before it is applied.
 * The validator stops at the first key that fails and reads nothing but the dictionary, so limits
 * that depend on a processor, such as the spread range, are left to the caller.
 */
#include "app/features/tone/dualmask/QVDualMaskFeatureProcessing.h"

#include <algorithm>
#include <cmath>

#include "MVKit/MVStringWithFormat.h"
#include "app/foundation/localization/QVError.h"
#include "platform/runtime/Boxing.h"

bool qv_dualMaskTypeHasWidget(const QVDualMaskType& type) {
    return type.value() == QVDualMaskTypeRadial || type.value() == QVDualMaskTypeLinear ||
           type.value() == QVDualMaskTypeMirror;
}

// std::clamp is undefined when its lower limit exceeds the upper, so the pair is ordered first: 12
// with the pair (10, 0) gives 10. A NaN value comes back as NaN.
double qv_clampToPair(double value, double a, double b) {
    return std::clamp(value, std::min(a, b), std::max(a, b));
}

QVDualMaskState qv_clampDualMaskState(const QVDualMaskState& state, const QVDualMaskStateBounds& bounds) {
    QVDualMaskState clamped = state;
    clamped.center.x = static_cast<float>(qv_clampToPair(state.center.x, bounds.minCenterX, bounds.maxCenterX));
    clamped.center.y = static_cast<float>(qv_clampToPair(state.center.y, bounds.minCenterY, bounds.maxCenterY));
    clamped.spread = qv_clampToPair(state.spread, bounds.minSpread, bounds.maxSpread);
    clamped.diameter = qv_clampToPair(state.diameter, bounds.minDiameter, bounds.maxDiameter);
    return clamped;
}

bool QVDualMaskFeatureProcessing::hasPlacedMask() const {
    const MVVector2 c = normalizedCenter();
    // A centre with NaN on one axis alone counts as placed here; the validator below refuses such
    // a centre.
    return !(std::isnan(c.x) && std::isnan(c.y));
}

namespace {

pf::Status qvDualMaskModelError(const char* key, const std::string& reason) {
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                     MVStringWithFormat("The stored mask's %s %s", key, reason.c_str()));
}

} // namespace

pf::Status qv_validateDualMaskInputModel(const pf::Dictionary& model) {
    if (const pf::Value* type = model.find(pf::Value("maskType"))) {
        auto value = type->structValue<QVDualMaskType>();
        if (!value || !value->name())
            return qvDualMaskModelError("maskType", "is not a known mask type");
    }
    if (const pf::Value* center = model.find(pf::Value("normalizedCenter"))) {
        auto value = center->structValue<MVVector2>();
        if (!value) return qvDualMaskModelError("normalizedCenter", "is not a point");
        const bool unplaced = std::isnan(value->x) && std::isnan(value->y);
        // Comparisons with NaN are false, so (NaN, 0.5) fails here, while the full NaN pair is let
        // through by `unplaced`.
        const auto inUnit = [](float v) { return v >= 0.0f && v <= 1.0f; };
        if (!unplaced && !(inUnit(value->x) && inUnit(value->y)))
            return qvDualMaskModelError("normalizedCenter",
                                        MVStringWithFormat("(%g, %g) lies outside the photo", value->x, value->y));
    }
    if (const pf::Value* diameter = model.find(pf::Value("normalizedDiameter"))) {
        auto value = pf::Boxing<double>::unbox(*diameter);
        // NaN would slip past `<= 0`, hence the separate finiteness test.
        if (!value || !std::isfinite(*value) || *value <= 0)
            return qvDualMaskModelError("normalizedDiameter", "is not a finite positive number");
    }
    for (const char* key : {"spread", "angle"}) {
        if (const pf::Value* v = model.find(pf::Value(key))) {
            auto value = pf::Boxing<double>::unbox(*v);
            if (!value || !std::isfinite(*value)) return qvDualMaskModelError(key, "is not a finite number");
        }
    }
    return pf::Status();
}
