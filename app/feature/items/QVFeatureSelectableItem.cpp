/*
 * Reads the "value" of a selectable item. A dictionary is always taken as a typed description and
 * decoded into an enumeration value or a model object; anything else is stored as it stands.
 * Decoding is static and knows nothing of the reading context, so readSpecialKey passes its errors
 * on through the context.
 */
#include "app/feature/items/QVFeatureSelectableItem.h"

#include "MVKit/MVEnumRegistry.h"
#include "MVKit/MVStringWithFormat.h"
#include "MVKit/MVTransformers.h"
#include "app/feature/model/QVFeatureReadContext.h"
#include "app/foundation/localization/QVError.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/JsonModelAdapter.h"

pf::Result<pf::Value> QVFeatureSelectableItem::deserializeDictionary(const pf::Dictionary& dictionary) {
    const pf::Value& type = dictionary.get(pf::Value("type"));
    const std::string* name = type.asString();
    const std::string typeText = name ? *name : type.description();
    // Enumerations are tried first, so a name known there is never looked up as a model class.
    if (name && MVEnumRegistry::enumClassNamed(*name)) {
        auto value = MVTransformers::enumFromDictionary(dictionary);
        if (!value) return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, value.error().localizedDescription());
        // Decoding can succeed and still give nil; this is turned into an error so that the item
        // does not silently end up without a value.
        if (value->isNil())
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                             MVStringWithFormat("The value of enumeration %s has no field name", typeText.c_str()));
        return value;
    }
    const pf::Class* cls = name ? pf::ClassRegistry::find(*name) : nullptr;
    if (!cls)
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidType,
                         MVStringWithFormat("Trying to deserialize a non-existing class: %s", typeText.c_str()));
    // Being registered is not enough: only a pf::Model subclass can be built from JSON.
    if (!cls->isSubclassOf(pf::Model::staticClass()))
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidType,
                         MVStringWithFormat("Trying to deserialize a non-serializable class: %s", typeText.c_str()));
    auto model = pf::JsonModelAdapter::modelFromJson(dictionary.get(pf::Value("model")), *cls);
    // A model that names a resource the bundle lacks keeps that reason, so that its item alone can
    // be left out.
    const bool missingResource =
        !model && model.error().domain() == QVErrorDomain && model.error().code() == QVErrorCodeNotFound;
    // Just the code for a missing resource survives; other failures become invalid data, whatever
    // their own domain and code were.
    if (!model)
        return pf::Error(
            QVErrorDomain, missingResource ? QVErrorCodeNotFound : QVErrorCodeInvalidData,
            MVStringWithFormat("Error while deserializing object %s: %s", pf::Value(dictionary).description().c_str(),
                               model.error().localizedDescription().c_str()));
    return pf::Value(std::static_pointer_cast<pf::Object>(std::move(model).value()));
}

pf::Result<bool> QVFeatureSelectableItem::readSpecialKey(const std::string& key, const pf::Value& value,
                                                         QVFeatureReadContext& context) {
    // Other keys go on to the base class, whose answer of false leaves them to the plain reading.
    if (key != "value") return QVFeatureItem::readSpecialKey(key, value, context);
    if (const pf::Dictionary* typed = value.asDictionary()) {
        auto decoded = deserializeDictionary(*typed);
        // The code is passed on unchanged, so a missing resource can still be told from bad data.
        if (!decoded) return context.error(decoded.error().code(), decoded.error().localizedDescription());
        setValue(std::move(decoded).value());
    } else {
        setValue(value);
    }
    return true;
}
