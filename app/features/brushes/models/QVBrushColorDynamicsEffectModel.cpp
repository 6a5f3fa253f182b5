/*
 * Puts a brush's random colour variation into its engine effect and guards the values on the way.
 * The jitters travel through the base class by way of the property map, while the secondary colour
 * takes a route of its own, because its absent form is a vector of NaN and not an empty optional.
 * validateForEffect is reached both on loading and, through the base class's applyToEffect, before
 * the first value is set.
 */
#include "app/features/brushes/models/QVBrushColorDynamicsEffectModel.h"

#include <cmath>
#include <limits>

#include "MVEngine/painting/MVBrush.h"
#include "MVKit/MVColorVector.h"

MVVector4 QVBrushColorDynamicsEffectModel::nullSecondaryColor() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return {nan, nan, nan, nan};
}

// One component that is a number is enough for a yes, so (0.5, NaN, NaN, NaN) counts as a colour
// here and is then refused by validateForEffect.
bool QVBrushColorDynamicsEffectModel::hasSecondaryColor() const {
    const MVVector4 c = secondaryColor();
    return !(std::isnan(c.x) && std::isnan(c.y) && std::isnan(c.z) && std::isnan(c.w));
}

// secondaryColor stays out of the map: the base class's loops skip nil and null only, and would
// treat an all-NaN vector as a value.
const QVBrushEffectPropertyMap& QVBrushColorDynamicsEffectModel::effectPropertyMap() {
    static const QVBrushEffectPropertyMap map = {{"hueJitter", "hueJitter"},
                                                 {"saturationJitter", "saturationJitter"},
                                                 {"brightnessJitter", "brightnessJitter"},
                                                 {"secondaryColorJitter", "secondaryColorJitter"}};
    return map;
}

const MVKeySet& QVBrushColorDynamicsEffectModel::serializableKeyPaths() {
    static const MVKeySet keys = {"hueJitter",      "saturationJitter", "brightnessJitter", "secondaryColorJitter",
                                  "secondaryColor", "baseColor"};
    return keys;
}

MVTransformers::Transformer QVBrushColorDynamicsEffectModel::baseColorJSONTransformer() {
    return MVTransformers::MVEnumTransformerForClass<QVBrushColorDynamicsEffectBaseColor>();
}

MVTransformers::Transformer QVBrushColorDynamicsEffectModel::secondaryColorJSONTransformer() {
    return MVTransformers::MVVector4Transformer();
}

void QVBrushColorDynamicsEffectModel::describe(pf::ClassDescription<QVBrushColorDynamicsEffectModel>& d) {
    d.jsonTransformer("baseColor", baseColorJSONTransformer());
    d.jsonTransformer("secondaryColor", secondaryColorJSONTransformer());
}

pf::Status QVBrushColorDynamicsEffectModel::validateForEffect(const MVBrushEffect& effect) const {
    if (auto status = QVBrushEffectModel::validateForEffect(effect); !status) return status;
    if (!hasSecondaryColor()) return {};
    // NaN fails both comparisons below, so the negated test refuses it just as it refuses 1.5 or
    // -0.1.
    const MVVector4 c = secondaryColor();
    // A colour with some components missing is no colour: the dabs would be drawn with NaN.
    for (const float component : {c.x, c.y, c.z, c.w})
        if (!(component >= 0 && component <= 1))
            return refusedValueError("secondaryColor", pf::Value::fromStruct(c),
                                     "every component must lie in [0, 1], or all four be NaN for none");
    return {};
}

pf::Status QVBrushColorDynamicsEffectModel::applyToEffect(MVBrushEffect& effect) const {
    // The base call comes back to this class's validateForEffect, so a bad colour is refused
    // before any jitter changes. It also asserts the effect's class, on which the cast below
    // relies.
    if (auto status = QVBrushEffectModel::applyToEffect(effect); !status) return status;
    if (hasSecondaryColor())
        static_cast<MVBrushColorDynamicsEffect&>(effect).setSecondaryColor(mv_colorWithMVVector(secondaryColor()));
    return {};
}

pf::Status QVBrushColorDynamicsEffectModel::applyToBrush(MVBrush& brush) const {
    return applyToBrushEffect(
        brush.colorDynamicsEffect(), [] { return std::make_shared<MVBrushColorDynamicsEffect>(); },
        [&brush](std::shared_ptr<MVBrushEffect> made) {
            brush.setColorDynamicsEffect(std::static_pointer_cast<MVBrushColorDynamicsEffect>(std::move(made)));
        });
}

std::shared_ptr<MVBrushEffect> QVBrushColorDynamicsEffectModel::makeEffectForChecking() const {
    return std::make_shared<MVBrushColorDynamicsEffect>(MVRandom::randomWithSeed(0));
}

std::shared_ptr<MVBrushEffect> QVBrushColorDynamicsEffectModel::effectOfBrush(const MVBrush& brush) const {
    return brush.colorDynamicsEffect();
}
