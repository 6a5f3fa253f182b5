/*
 * Carries the blend mode between a stored effects brush model and a live brush. The three
 * mapped-value methods handle the key "blendMode" themselves and pass other keys on to the
 * multi-texture base. Validation has to come before applying, because applying takes both the
 * brush's class and the value's type for granted.
 */
#include "app/features/brushes/models/QVEffectsBrushModel.h"

#include "MVEngine/painting/MVBrush.h"
#include "app/features/brushes/brushes/QVBrushWithBlendMode.h"
#include "app/foundation/localization/QVError.h"

void QVEffectsBrushModel::describe(pf::ClassDescription<QVEffectsBrushModel>& d) {
    d.jsonTransformer("blendMode", blendModeJSONTransformer());
}

MVTransformers::Transformer QVEffectsBrushModel::blendModeJSONTransformer() {
    return qv_optionalEnumJSONTransformer<QVBrushBlendMode>();
}

const QVBrushPropertyMap& QVEffectsBrushModel::brushPropertyMap() {
    static const QVBrushPropertyMap map =
        qv_brushPropertyMapAdding(QVMultiTextureBrushModel::brushPropertyMap(), {"blendMode"});
    return map;
}

pf::Status QVEffectsBrushModel::validateMappedValue(const MVBrush& brush, const std::string& key,
                                                    const pf::Value& value) const {
    if (key != "blendMode") return QVMultiTextureBrushModel::validateMappedValue(brush, key, value);
    if (!dynamic_cast<const QVBrushWithBlendMode*>(&brush))
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "A " + brush.className() + " has no blend mode");
    auto mode = value.structValue<QVBrushBlendMode>();
    // A value of the right struct type can still hold a number that names no mode, so both the
    // type and the name are tested.
    if (!mode || !mode->name()) return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "No such blend mode");
    return {};
}

void QVEffectsBrushModel::applyMappedValue(MVBrush& brush, const std::string& key, const pf::Value& value) const {
    if (key != "blendMode") return QVMultiTextureBrushModel::applyMappedValue(brush, key, value);
    // The reference cast throws std::bad_cast for a brush without a blend mode, and the value is
    // dereferenced untested; validateMappedValue refuses both cases beforehand.
    dynamic_cast<QVBrushWithBlendMode&>(brush).setBlendMode(*value.structValue<QVBrushBlendMode>());
}

pf::Value QVEffectsBrushModel::mappedValueOfBrush(const MVBrush& brush, const std::string& key) const {
    if (key != "blendMode") return QVMultiTextureBrushModel::mappedValueOfBrush(brush, key);
    const auto* blending = dynamic_cast<const QVBrushWithBlendMode*>(&brush);
    // A brush without a blend mode gives an empty value here, not an error.
    return blending ? pf::Value::fromStruct(blending->blendMode()) : pf::Value();
}
