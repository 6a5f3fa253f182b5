/*
 * Turns values into JSON and reads JSON back into values for an object's properties. Writing goes
 * value by value through JSONObjectFromObject, which raises on a value it cannot convert. Reading
 * filters the keys, finds the property behind each key, converts by the property's declared class
 * or type encoding, and checks the result against the property type before it is handed out. A
 * merge reads and validates all values before it sets the first. The one piece of shared state is
 * the once-flag for the transformers, which must be registered before a model is passed to the
 * platform's JSON adapter.
 */
#include "MVKit/MVJSONSerializationAdapter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "MVKit/MVAssert.h"
#include "MVKit/MVError.h"
#include "MVKit/MVObjCType.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "platform/runtime/Model.h"

namespace {

// Values from files may be of any size; messages show their beginning.
std::string brief(const pf::Value& value) {
    // A text of 120 bytes stays whole; one of 121 is cut to 120 and gets "...", 123 in all.
    constexpr std::size_t limit = 120;
    std::string text = value.description();
    if (text.size() > limit) text = text.substr(0, limit) + "...";
    return text;
}

// The description is stored under both the kit's key and the platform's, so code that looks up
// either one finds it. The underlying error is added only when there is one.
pf::Error readError(const std::string& description, const std::optional<pf::Error>& underlying = std::nullopt) {
    pf::Dictionary info{{MVErrorDescriptionKey, description}, {pf::Error::DescriptionKey, description}};
    if (underlying) info.set(MVUnderlyingErrorKey, MVValueWithError(*underlying));
    return mv_errorWithCode(MVErrorCodeObjectCreationFailed, pf::Value(std::move(info)));
}

// Whether the platform's JSON writer takes the value as a whole document.
bool isJSONDocument(const pf::Value& value, std::size_t depth = 0) {
    // Bounds the recursion: the outermost value has depth 0, a value at depth 512 is still
    // accepted, and anything deeper makes the whole value fail.
    if (depth > 512) return false;
    switch (value.type()) {
        case pf::Value::Type::Null:
        case pf::Value::Type::Bool:
        case pf::Value::Type::Int:
        case pf::Value::Type::UInt:
        case pf::Value::Type::String:
            // A scalar counts only inside a container, so a bare string or number at depth 0 is
            // not a document.
            return depth > 0;
        case pf::Value::Type::Float:
        case pf::Value::Type::Double:
            // JSON has no notation for NaN or infinity, so one such number makes the whole
            // container fail.
            return depth > 0 && std::isfinite(value.doubleValue());
        case pf::Value::Type::Array:
            return std::all_of(value.array().begin(), value.array().end(),
                               [&](const pf::Value& item) { return isJSONDocument(item, depth + 1); });
        case pf::Value::Type::Dictionary:
            return std::all_of(value.dictionary().begin(), value.dictionary().end(), [&](const auto& entry) {
                return entry.first.isString() && isJSONDocument(entry.second, depth + 1);
            });
        default:
            // Structures, objects and nil end here. A single one anywhere inside an array or
            // dictionary means that the container cannot be written as it is.
            return false;
    }
}

bool isNumberType(pf::Value::Type type) {
    using T = pf::Value::Type;
    return type == T::Bool || type == T::Int || type == T::UInt || type == T::Float || type == T::Double;
}

bool isObjectOfClass(const pf::Value& value, const pf::Class& cls) {
    auto object = value.asObject();
    return object && object->isKindOfClass(cls);
}

// Whether a value can go into a property of the type as it is (what its setter's type check
// takes), so that it needs no conversion.
bool fitsPropertyType(const pf::Value& value, const pf::PropertyType& type) {
    // Must come first: nil and null have no type of their own to compare, so only the property's
    // nullability decides.
    if (value.isNil() || value.isNull()) return type.nullable;
    if (type.boxed == pf::Value::Type::Nil) return true;  // a pf::Value property, or a type unknown here
    // Every number kind fits every number property, so an Int 3 passes for a Double. The range is
    // not looked at here.
    if (isNumberType(type.boxed)) return value.isNumber();
    switch (type.boxed) {
        case pf::Value::Type::Struct:
            return value.structEncoding() == type.encoding;
        case pf::Value::Type::Object:
            return isObjectOfClass(value, type.objectClass());
        case pf::Value::Type::Array:
            if (!value.isArray()) return false;
            // Without a declared element class any array passes. With one, each element must be of
            // that class; an empty array passes as well, because all_of is true for an empty
            // range.
            return !type.objectClass ||
                   std::all_of(value.array().begin(), value.array().end(),
                               [&](const pf::Value& v) { return isObjectOfClass(v, type.objectClass()); });
        default:
            return value.type() == type.boxed;
    }
}

bool isModelClass(const pf::Class& cls) {
    return cls.isSubclassOf(pf::Model::staticClass());
}

// Models map their vector and enumeration fields through the platform's registry, so the kit's
// transformers are entered there before the adapter first hands a model to the model layer.
void ensureTransformersRegistered() {
    static std::once_flag once;
    // Threads arriving together wait until the one registration has finished, so none of them goes
    // on with a half-filled registry.
    std::call_once(once, &MVTransformers::registerTransformers);
}

}  // namespace

pf::Dictionary MVJSONSerializationAdapter::JSONDictionaryFromDictionary(const pf::Dictionary& dictionary) {
    pf::Dictionary json;
    for (const auto& [key, value] : dictionary) {
        MVParameterAssert(key.isString(), "Key must be a string, got: %s", pf::Value::typeName(key.type()));
        pf::Value converted = JSONObjectFromObject(value);
        // Only nil drops the key. The null marker is not nil, so it is written and the key stays
        // in the result.
        if (!converted.isNil()) json.set(key, std::move(converted));
    }
    return json;
}

pf::Value MVJSONSerializationAdapter::JSONObjectFromObject(const pf::Value& object) {
    // A container that is JSON throughout is returned unchanged, at the price of a walk over the
    // whole tree. Containers are not converted item by item: one holding a model or a structure
    // does not pass this test.
    if (isJSONDocument(object, 0) && (object.isArray() || object.isDictionary())) return object;
    if (object.isString() || object.isNumber() || object.isNull() || object.isNil()) return object;
    // Models are tried before the lookup by class name, so a model class needs no transformer of
    // its own.
    if (auto model = object.objectAs<pf::Model>()) {
        ensureTransformersRegistered();
        auto json = pf::JsonModelAdapter::jsonFromModel(*model);
        MVParameterAssert(json.ok(), "Model %s has no JSON form: %s", model->className().c_str(),
                          json.error().localizedDescription().c_str());
        return std::move(json).value();
    }
    // Only structures and objects that are not models are left for the transformers, which are run
    // here in their reverse direction, from value to JSON.
    MVTransformers::Transformer transformer = transformerForObject(object);
    MVParameterAssert(transformer, "No transformer found for object: %s", brief(object).c_str());
    auto json = transformer->reverseTransformedValue(object);
    MVParameterAssert(json.ok(), "Object %s cannot be written: %s", brief(object).c_str(),
                      json.error().localizedDescription().c_str());
    return std::move(json).value();
}

pf::Result<pf::Dictionary> MVJSONSerializationAdapter::dictionaryFromJSONDictionary(
    const pf::Dictionary& json, const pf::Class& cls, const MVKeySet& serializableKeyPaths) {
    pf::Dictionary values;
    // The first failure ends the read, and the values converted so far are dropped with it. A key
    // that is not a string fails the whole read, while an unlisted name is merely skipped.
    for (const auto& [key, value] : json) {
        if (!key.isString())
            return readError(MVStringWithFormat("Key must be a string, got: %s", pf::Value::typeName(key.type())));
        const std::string& name = key.string();
        // The filter runs before the conversion for two reasons: a malformed value under an
        // unlisted name does no harm, and objectFromJSONObject asserts that the property exists,
        // so a name from a file must not reach it unchecked.
        if (std::find(serializableKeyPaths.begin(), serializableKeyPaths.end(), name) == serializableKeyPaths.end())
            continue;
        auto converted = objectFromJSONObject(value, name, cls);
        if (!converted) return converted.error();
        values.set(key, std::move(converted).value());
    }
    return values;
}

pf::Status MVJSONSerializationAdapter::mergeJSONDictionary(const pf::Dictionary& json, pf::Object& object) {
    // Asks the object itself through the interface, so the key list is that of its actual class,
    // whatever the static type in the caller.
    auto serializable = dynamic_cast<const MVJSONSerializing*>(&object);
    MVParameterAssert(serializable, "Given object class must conform to MVJSONSerializing");
    auto values = dictionaryFromJSONDictionary(json, object.objectClass(), serializable->classSerializableKeyPaths());
    if (!values) return values.error();
    // The first pass only validates. If the third of five values is rejected, the first two have
    // not been set yet; joining the two loops would leave the object half changed.
    for (const auto& [key, value] : *values) {
        auto valid = object.validateValueForKey(value, key.string());
        if (!valid)
            return readError(MVStringWithFormat("Value %s cannot be set for %s of %s", brief(value).c_str(),
                                                key.string().c_str(), object.className().c_str()),
                             valid.error());
    }
    for (const auto& [key, value] : *values) {
        auto set = object.setValueForKey(value, key.string());
        if (!set) return set.error();
    }
    return {};
}

pf::Result<pf::Value> MVJSONSerializationAdapter::objectFromJSONObject(const pf::Value& json, std::string_view key,
                                                                       const pf::Class& cls) {
    // A missing property raises instead of giving an error result: the key comes from a class's
    // own list or from the calling code, not from the JSON.
    const pf::Property* property = propertyAttributesForClass(cls, key);
    MVAssert(property, "Given key %s cannot be found on object of class %s", std::string(key).c_str(),
             cls.name().c_str());
    const pf::PropertyType& type = property->type;
    // Null for a nullable property needs no conversion. For a property that is not nullable the
    // null goes on: deserializeObjectToClass hands it back, and the fit check at the end refuses
    // it.
    if (json.isNull() && type.nullable) return json;

    pf::Result<pf::Value> deserialized = pf::Value();
    // Used only to name the goal of the conversion in the message about a nil result.
    std::string target;
    // The class is tested before the boxed kind because an array property may declare an element
    // class too, and its items then have to be converted.
    if (type.objectClass) {
        deserialized = deserializeObjectToClass(json, type.objectClass());
        target = "class " + type.objectClass().name();
    } else if (type.boxed == pf::Value::Type::Struct || isNumberType(type.boxed)) {
        deserialized = deserializeObjectToTypeEncoding(json, type.encoding);
        target = "type encoding " + std::string(type.encoding);
    } else {
        // Strings, collections, values: taken as they are when they fit.
        if (fitsPropertyType(json, type)) return json;
        return readError(
            MVStringWithFormat("Object is not serializable and no transformer found: %s", brief(json).c_str()));
    }
    if (!deserialized) return deserialized.error();
    // Needs a check of its own: a transformer may succeed with nil, and fitsPropertyType would
    // accept that for a nullable property.
    if (deserialized->isNil())
        return readError(
            MVStringWithFormat("Got nil deserialized object from %s, for %s", brief(json).c_str(), target.c_str()));
    // A dictionary naming its own enumeration class may give an instance of another one.
    if (!fitsPropertyType(*deserialized, type))
        return readError(MVStringWithFormat("Deserialized object %s from %s does not fit %s of class %s",
                                            brief(*deserialized).c_str(), brief(json).c_str(), std::string(key).c_str(),
                                            cls.name().c_str()));
    return deserialized;
}

pf::Result<pf::Value> MVJSONSerializationAdapter::deserializeObjectToClass(const pf::Value& json,
                                                                           const pf::Class& cls) {
    // Null is passed through without regard to nullability, which this method does not know;
    // objectFromJSONObject decides on it.
    if (isObjectOfClass(json, cls) || json.isNull()) return json;
    // An empty array also takes this exit, so it never reaches the model adapter.
    if (json.isArray() && std::all_of(json.array().begin(), json.array().end(),
                                      [&](const pf::Value& v) { return isObjectOfClass(v, cls); }))
        return json;
    if (isModelClass(cls)) {
        ensureTransformersRegistered();
        if (json.isArray()) {
            auto models = pf::JsonModelAdapter::modelsFromJsonArray(json, cls);
            if (!models) return readError("Models of class " + cls.name() + " cannot be read", models.error());
            return pf::Value(std::move(models).value());
        }
        // Anything but a dictionary is refused here, so that the message can name the kind that
        // was found.
        if (!json.isDictionary())
            return readError(MVStringWithFormat(
                "A model of class %s is the target of deserialization, which needs a dictionary, got: %s",
                cls.name().c_str(), pf::Value::typeName(json.type())));
        auto model = pf::JsonModelAdapter::modelFromJson(json, cls);
        if (!model)
            return readError(MVStringWithFormat("A model of class %s cannot be read: %s", cls.name().c_str(),
                                                model.error().localizedDescription().c_str()),
                             model.error());
        return pf::Value(std::move(model).value());
    }
    // The class of the transformer's result is not compared with `cls` here; objectFromJSONObject
    // does that afterwards.
    MVTransformers::Transformer transformer = MVTransformers::transformerForClass(cls.name());
    if (!transformer)
        return readError(
            MVStringWithFormat("Object is not serializable and no transformer found: %s", brief(json).c_str()));
    return transformer->transformedValue(json);
}

pf::Result<pf::Value> MVJSONSerializationAdapter::deserializeObjectToTypeEncoding(const pf::Value& json,
                                                                                  std::string_view typeEncoding) {
    // The number is returned without a range check: 300 passes for "c", and only the validation in
    // mergeJSONDictionary can turn it down. A string for a numeric encoding goes on to the
    // transformer lookup.
    if (json.isNumber() && typeEncodingIsNumeric(typeEncoding)) return json;
    MVTransformers::Transformer transformer = MVTransformers::transformerForTypeEncoding(typeEncoding);
    if (!transformer)
        return readError(
            MVStringWithFormat("No transformer is available for type encoding %s", std::string(typeEncoding).c_str()));
    return transformer->transformedValue(json);
}

bool MVJSONSerializationAdapter::typeEncodingIsNumeric(std::string_view typeEncoding) {
    static constexpr std::array<std::string_view, 13> numeric = {"c", "C", "s", "S", "i", "I", "l",
                                                                 "L", "q", "Q", "f", "d", "B"};
    // Compares the whole encoding, so "d" is numeric while "{CGPoint=dd}" is not.
    return std::find(numeric.begin(), numeric.end(), typeEncoding) != numeric.end();
}

const pf::Property* MVJSONSerializationAdapter::propertyAttributesForClass(const pf::Class& cls, std::string_view key) {
    return cls.property(key);
}

MVTransformers::Transformer MVJSONSerializationAdapter::transformerForObject(const pf::Value& object) {
    // JSONObjectFromObject returns numbers before it asks for a transformer, so the number case
    // serves direct callers. A null result makes that method raise.
    if (object.isStruct() || object.isNumber()) return MVTransformers::transformerForTypeEncoding(mv_objCType(object));
    if (auto o = object.asObject()) return MVTransformers::transformerForClass(o->className());
    return nullptr;
}
