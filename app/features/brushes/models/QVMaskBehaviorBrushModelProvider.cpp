/*
 * Builds brush models from layered dictionaries: the defaults, then the provider's entries, then
 * the type and mode of the brush asked for, with later layers winning. The merged dictionary is
 * cut down to the property keys of the model class before pf::Model builds from it.
 * providerWithDictionary tries the four brushes once and returns a failure as an error, while the
 * modelOf methods go through modelOfClass, which asserts success.
 */
#include "app/features/brushes/models/QVMaskBehaviorBrushModelProvider.h"

#include <algorithm>
#include <string>

#include "MVKit/MVAssert.h"
#include "app/features/brushes/models/QVEdgeAvoidingBrushModel.h"
#include "app/features/brushes/models/QVRoundBrushModel.h"
#include "app/foundation/localization/QVError.h"

QVMaskBehaviorBrushModelProvider::QVMaskBehaviorBrushModelProvider() : dictionary_(defaultDictionary()) {}

const pf::Dictionary& QVMaskBehaviorBrushModelProvider::defaultDictionary() {
    static const pf::Dictionary dictionary = {
        {pf::Value("flow"), pf::Value(1.0)},
        {pf::Value("hardness"), pf::Value(0.2)},
        {pf::Value("opacity"), pf::Value(1.0)},
        {pf::Value("intensity"), pf::Value::fromStruct(MVVector4{1, 1, 1, 1})},
        {pf::Value("sigma"), pf::Value(0.04)},
    };
    return dictionary;
}

pf::Result<std::shared_ptr<QVMaskBehaviorBrushModelProvider>> QVMaskBehaviorBrushModelProvider::providerWithDictionary(
    const pf::Dictionary& entries) {
    auto provider = std::make_shared<QVMaskBehaviorBrushModelProvider>();
    // dictionary_ still holds the defaults at this point, so the merge lays the entries over them:
    // {"hardness": 0.5} gives hardness 0.5 and leaves flow 1, opacity 1 and sigma 0.04.
    provider->dictionary_ = provider->dictionaryFromDefaultDictionaryMergedWithDictionary(entries);
    // The pairs repeat the classes and entries that the four modelOf methods pass. A change there
    // belongs here too, or the models handed out are no longer the ones that were tried.
    const std::pair<const pf::Class*, pf::Dictionary> brushes[] = {
        {&QVRoundBrushModel::staticClass(), brushEntries(QVBrushTypeRound, QVRoundBrushModePaint)},
        {&QVEdgeAvoidingBrushModel::staticClass(), brushEntries(QVBrushTypeEdgeAvoiding, QVRoundBrushModePaint)},
        {&QVRoundBrushModel::staticClass(), brushEntries(QVBrushTypeRound, QVRoundBrushModeEraseDirect)},
        {&QVEdgeAvoidingBrushModel::staticClass(), brushEntries(QVBrushTypeEdgeAvoiding, QVRoundBrushModeEraseDirect)},
    };
    // The models built here are dropped, since only whether they can be built matters. The first
    // failure ends the loop and its message goes into the error.
    for (const auto& [cls, own] : brushes)
        if (auto model = provider->buildModelOfClass(*cls, own); !model)
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "The mask brush values cannot make a " + cls->name() +
                                                                ": " + model.error().localizedDescription());
    return provider;
}

// The keys must be spelled as the model's properties are, or the reduction to the class's fields
// would silently drop them.
pf::Dictionary QVMaskBehaviorBrushModelProvider::brushEntries(std::uint64_t type, std::uint64_t mode) {
    return pf::Dictionary{
        {pf::Value("brushType"), pf::Value::fromStruct(QVBrushType(type))},
        {pf::Value("mode"), pf::Value::fromStruct(QVRoundBrushMode(mode))},
    };
}

std::shared_ptr<QVBrushModel> QVMaskBehaviorBrushModelProvider::modelOfPaintingBrush() const {
    return modelOfClass(QVRoundBrushModel::staticClass(), brushEntries(QVBrushTypeRound, QVRoundBrushModePaint));
}

std::shared_ptr<QVBrushModel> QVMaskBehaviorBrushModelProvider::modelOfEdgeAvoidingPaintingBrush() const {
    return modelOfClass(QVEdgeAvoidingBrushModel::staticClass(),
                        brushEntries(QVBrushTypeEdgeAvoiding, QVRoundBrushModePaint));
}

std::shared_ptr<QVBrushModel> QVMaskBehaviorBrushModelProvider::modelOfErasingBrush() const {
    return modelOfClass(QVRoundBrushModel::staticClass(), brushEntries(QVBrushTypeRound, QVRoundBrushModeEraseDirect));
}

std::shared_ptr<QVBrushModel> QVMaskBehaviorBrushModelProvider::modelOfEdgeAvoidingErasingBrush() const {
    return modelOfClass(QVEdgeAvoidingBrushModel::staticClass(),
                        brushEntries(QVBrushTypeEdgeAvoiding, QVRoundBrushModeEraseDirect));
}

pf::Dictionary QVMaskBehaviorBrushModelProvider::dictionaryFromDefaultDictionaryMergedWithDictionary(
    const pf::Dictionary& entries) const {
    // Works on a copy, so the provider's own dictionary stays the same from one call to the next.
    pf::Dictionary merged = dictionary_;
    // A later set replaces an earlier value of the same key. This is how the "mode" from
    // brushEntries wins over a "mode" given to providerWithDictionary.
    for (const auto& [key, value] : entries) merged.set(key, value);
    return merged;
}

pf::Dictionary QVMaskBehaviorBrushModelProvider::dictionaryWithRelevantEntriesOfDictionary(
    const pf::Dictionary& entries, const pf::Class& cls) const {
    const auto fields = pf::Model::propertyKeys(cls);
    pf::Dictionary relevant;
    for (const auto& [key, value] : dictionaryFromDefaultDictionaryMergedWithDictionary(entries)) {
        // A key that is not a string cannot name a field, so it is dropped along with the names
        // the class lacks. Such entries raise no error, which lets one dictionary serve classes
        // with different fields.
        const std::string* name = key.asString();
        if (name && std::find(fields.begin(), fields.end(), *name) != fields.end()) relevant.set(key, value);
    }
    return relevant;
}

pf::Result<std::shared_ptr<QVBrushModel>> QVMaskBehaviorBrushModelProvider::buildModelOfClass(
    const pf::Class& cls, const pf::Dictionary& entries) const {
    auto model = pf::Model::withDictionary(cls, dictionaryWithRelevantEntriesOfDictionary(entries, cls));
    if (!model) return model.error();
    // The static cast is unchecked and relies on cls being QVBrushModel or a class derived from
    // it, which callers of the public modelOfClass must respect.
    return std::static_pointer_cast<QVBrushModel>(std::move(model).value());
}

std::shared_ptr<QVBrushModel> QVMaskBehaviorBrushModelProvider::modelOfClass(const pf::Class& cls,
                                                                             const pf::Dictionary& entries) const {
    auto model = buildModelOfClass(cls, entries);
    // The conditional asks for error() only when the build failed, since the message argument is
    // written for both outcomes.
    MVAssert(model.ok(), "Could not create model from given dictionary. %s",
             model ? "" : model.error().localizedDescription().c_str());
    return std::move(model).value();
}
