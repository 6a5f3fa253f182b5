/*
 * Moves values between stored effect models and live engine effects, with each subclass's property
 * map as the table of what goes where. Reading starts at modelFromBrushEffect, which finds the
 * model class from the effect's class and fills a dictionary. Writing goes from applyToBrushEffect
 * to applyToEffect, which runs validateForEffect over the values before setting them. The checks
 * need a live effect to ask, so where no brush supplies one, a throwaway effect from
 * makeEffectForChecking takes its place.
 */
#include "app/features/brushes/models/QVBrushEffectModel.h"

#include <map>

#include "MVEngine/painting/MVBrush.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVColorVector.h"
#include "app/features/brushes/models/QVBrushColorDynamicsEffectModel.h"
#include "app/features/brushes/models/QVBrushScatterEffectModel.h"
#include "app/features/brushes/models/QVBrushShapeDynamicsEffectModel.h"
#include "app/foundation/localization/QVError.h"

namespace {

// Engine effect class to model class, built once.
const std::map<const pf::Class*, const pf::Class*>& brushEffectModelClasses() {
    // The lookup is by the address of the class object, so a class derived from one of these
    // effects is not found; a new effect class needs a row of its own.
    static const std::map<const pf::Class*, const pf::Class*> table = {
        {&MVBrushScatterEffect::staticClass(), &QVBrushScatterEffectModel::staticClass()},
        {&MVBrushShapeDynamicsEffect::staticClass(), &QVBrushShapeDynamicsEffectModel::staticClass()},
        {&MVBrushColorDynamicsEffect::staticClass(), &QVBrushColorDynamicsEffectModel::staticClass()},
    };
    return table;
}

}  // namespace

const QVBrushEffectPropertyMap& QVBrushEffectModel::effectPropertyMap() {
    static const QVBrushEffectPropertyMap map;
    return map;
}

const MVKeySet& QVBrushEffectModel::classSerializableKeyPaths() const {
    static const MVKeySet keys;
    return keys;
}

const pf::Class& QVBrushEffectModel::classForEffect(const MVBrushEffect& effect) {
    const auto& table = brushEffectModelClasses();
    const auto found = table.find(&effect.objectClass());
    const pf::Class* result = found == table.end() ? nullptr : found->second;
    MVAssert(result);
    return *result;
}

std::shared_ptr<QVBrushEffectModel> QVBrushEffectModel::modelFromBrushEffect(
    const std::shared_ptr<MVBrushEffect>& effect) {
    MVParameterAssert(effect);
    const pf::Class& cls = classForEffect(*effect);
    // This instance serves only to reach the subclass's propertyMap(); the model returned is built
    // from the dictionary below.
    auto prototype = pf::Model::instantiate(cls);
    MVAssert(prototype.ok(), "A %s cannot be made.", cls.name().c_str());
    pf::Dictionary values;
    for (const auto& [field, key] : std::static_pointer_cast<QVBrushEffectModel>(*prototype)->propertyMap()) {
        auto value = effect->valueForKey(key);
        MVAssert(value.ok() && !value->isNil(), "The effect %s has no value for %s", cls.name().c_str(), key.c_str());
        values.set(pf::Value(field), *value);
    }
    // The secondary colour is held by the colour dynamics and decides which random numbers each
    // dab draws: a model without it would not replay the effect's strokes.
    if (const auto* colors = dynamic_cast<const MVBrushColorDynamicsEffect*>(effect.get()))
        if (colors->secondaryColor()) values.set(pf::Value("secondaryColor"), pf::Value::fromStruct(mv_mvVector(*colors->secondaryColor())));
    auto model = pf::Model::withDictionary(cls, values);
    MVAssert(model.ok(), "%s", model ? "" : model.error().description().c_str());
    return std::static_pointer_cast<QVBrushEffectModel>(std::move(model).value());
}

pf::Status QVBrushEffectModel::validateForEffect(const MVBrushEffect& effect) const {
    // The class objects must be identical; an effect of a derived class fails here too.
    MVParameterAssert(&classForEffect(effect) == &objectClass(), "A %s cannot be applied to a %s",
                      objectClass().name().c_str(), effect.objectClass().name().c_str());
    for (const auto& [field, key] : propertyMap()) {
        auto value = valueForKey(field);
        if (!value) return value.error();
        if (value->isNil() || value->isNull()) continue;
        if (auto status = effect.validateValueForKey(*value, key); !status)
            return refusedValueError(field, *value, status.error().localizedDescription());
    }
    return {};
}

pf::Status QVBrushEffectModel::validateForBrush(const MVBrush& brush) const {
    const auto current = effectOfBrush(brush);
    // A temporary effect lives until the end of this full expression, so the reference stays valid
    // throughout the check.
    return validateForEffect(current ? *current : *makeEffectForChecking());
}

pf::Status QVBrushEffectModel::applyToEffect(MVBrushEffect& effect) const {
    if (auto status = validateForEffect(effect); !status) return status;
    // A second pass over the same map: were checking and setting done in one loop, a refused third
    // value would leave the first two already changed.
    for (const auto& [field, key] : propertyMap()) {
        auto value = valueForKey(field);
        if (!value || value->isNil() || value->isNull()) continue;
        // The same value passed the check for the same key above, so a refusal here is a
        // programming error and not bad input.
        auto status = effect.setValueForKey(*value, key);
        MVAssert(status.ok(), "%s", status ? "" : status.error().description().c_str());
    }
    return {};
}

pf::Status QVBrushEffectModel::applyToBrushEffect(
    std::shared_ptr<MVBrushEffect> current, const std::function<std::shared_ptr<MVBrushEffect>()>& make,
    const std::function<void(std::shared_ptr<MVBrushEffect>)>& install) const {
    // Remembered before `current` is replaced, since install must run only for a new effect; an
    // existing one is changed in place. An error returns before install, so a new effect is
    // dropped without the brush ever holding it.
    const bool made = !current;
    if (made) current = make();
    if (auto status = applyToEffect(*current); !status) return status;
    if (made) install(std::move(current));
    return {};
}

pf::Status QVBrushEffectModel::didLoad() {
    return validateForEffect(*makeEffectForChecking());
}

pf::Error QVBrushEffectModel::refusedValueError(const std::string& field, const pf::Value& value,
                                                const std::string& reason) const {
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "The " + objectClass().name() + " value " + value.description() +
                                                        " of " + field + " cannot be used: " + reason);
}
