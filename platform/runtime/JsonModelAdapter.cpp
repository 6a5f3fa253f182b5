/*
 * Converts models to and from JSON by walking the fields of their class, with the class's mapping
 * supplying keys, transformers and the choice of subclass. Reading settles the class first, makes
 * an empty model, loads the fields whose keys are present and ends with didLoad. Writing takes the
 * same key and transformer decisions in the other direction. Nested models come back through the
 * same public methods, directly or through transformers, and share one per-thread nesting count
 * that bounds the recursion. Failures travel up as Result errors, so a failing nested model fails
 * the whole conversion.
 */
#include "platform/runtime/JsonModelAdapter.h"

#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/ValueTransformerRegistry.h"

namespace pf {

namespace {

// Nesting of models being read or written on this thread, also through transformers that read
// nested models themselves.
thread_local std::size_t nesting = 0;

// Holds one nesting level for as long as it lives, so every early return gives the level back. The
// count rises before tooDeep() is asked: the outermost model sees 1, a model at level MaxDepth
// still passes, and one nested inside that is refused.
class NestingGuard {
public:
    NestingGuard() { ++nesting; }
    ~NestingGuard() { --nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool tooDeep() const { return nesting > JsonModelAdapter::MaxDepth; }
};

Error tooDeep(const Class& cls) {
    return runtimeError(RuntimeErrorCode::InvalidValue, "Models nested too deeply in the JSON of " + cls.name());
}

// Keeps the error's domain and code and only puts the key in front of its text. Each enclosing
// model adds its own prefix as the error travels outward, so a failure at "b" of Inner, held under
// "a" of Outer, starts with Key "a" of Outer: Key "b" of Inner.
Error inKey(const Error& error, const Class& cls, std::string_view key) {
    return Error(error.domain(), error.code(),
                 "Key \"" + std::string(key) + "\" of " + cls.name() + ": " + error.localizedDescription());
}

bool isModelClass(const Class& cls) {
    return cls.isSubclassOf(Model::staticClass());
}

Result<Value> readModelValue(const Value& json, const Class& expected) {
    auto model = JsonModelAdapter::modelFromJson(json, expected);
    if (!model) return model.error();
    return Value(std::move(model).value());
}

Result<Value> readModelArray(const Value& json, const Class& expected) {
    auto models = JsonModelAdapter::modelsFromJsonArray(json, expected);
    if (!models) return models.error();
    return Value(std::move(models).value());
}

// A field's value from its JSON form, without a transformer.
Result<Value> readPlain(const Property& field, const Value& json) {
    const PropertyType& type = field.type;
    // Only a matching shape is read as models: a dictionary for a reference, an array for an array
    // of objects. Anything else, null included, is passed on unchanged, and the model's loadValue
    // then decides whether the field takes it.
    if (type.isObjectReference() && json.isDictionary() && isModelClass(type.objectClass()))
        return readModelValue(json, type.objectClass());
    if (type.isArrayOfObjects() && json.isArray() && isModelClass(type.objectClass()))
        return readModelArray(json, type.objectClass());
    return json;
}

// A value's JSON form, without a transformer.
Result<Value> writePlain(const Value& value) {
    switch (value.type()) {
        case Value::Type::Nil:
        case Value::Type::Null:
            return Value::null();
        case Value::Type::Bool:
        case Value::Type::Int:
        case Value::Type::UInt:
        case Value::Type::Float:
        case Value::Type::Double:
        case Value::Type::String:
            return value;
        case Value::Type::Array: {
            Array out;
            out.reserve(value.size());
            for (const auto& element : value.array()) {
                // Elements are converted recursively, so models inside plain arrays and
                // dictionaries are written too. The first element that fails gives up the whole
                // container.
                auto json = writePlain(element);
                if (!json) return json.error();
                out.push_back(std::move(json).value());
            }
            return Value(std::move(out));
        }
        case Value::Type::Dictionary: {
            Dictionary out;
            for (const auto& [key, element] : value.dictionary()) {
                // JSON object keys are strings, so another kind of key is an error rather than
                // being turned into text.
                if (!key.isString())
                    return runtimeError(RuntimeErrorCode::NotSerializable,
                                        "A JSON dictionary cannot have the key " + key.description());
                auto json = writePlain(element);
                if (!json) return json.error();
                out.set(key, std::move(json).value());
            }
            return Value(std::move(out));
        }
        case Value::Type::Object:
            // An object that is not a model leaves the switch and ends in the NotSerializable
            // error below, like the types listed after it.
            if (auto model = value.objectAs<Model>()) return JsonModelAdapter::jsonFromModel(*model);
            break;
        case Value::Type::Date:
        case Value::Type::Data:
        case Value::Type::Struct:
        case Value::Type::Set:
            break;
    }
    return runtimeError(RuntimeErrorCode::NotSerializable, std::string("A ") + Value::typeName(value.type()) +
                                                               " value has no JSON form without a transformer");
}

}  // namespace

// Walks from the expected class down to the one the dictionary really describes, asking each
// class's own chooser in turn. With chooseByTypeKey on Shape and "type" set to "Circle", the first
// step moves to Circle; if Circle has the same chooser, it is asked next, answers Circle itself,
// and the walk stops.
Result<const Class*> JsonModelAdapter::classForJson(const Dictionary& json, const Class& expected) {
    if (!isModelClass(expected))
        return runtimeError(RuntimeErrorCode::WrongClass, "Class " + expected.name() + " is not a model class");
    const Class* cls = &expected;
    // Each choice must be the class itself or a class derived from it, so the walk ends.
    while (const auto& choose = cls->jsonMapping().classChooser) {
        auto chosen = choose(*cls, json);
        if (!chosen) return chosen.error();
        if (*chosen == cls) break;
        // Choosers are supplied by the model classes, so the result is checked here too. A null
        // choice is refused before anything is called on it.
        if (!*chosen || !(*chosen)->isSubclassOf(*cls))
            return runtimeError(
                RuntimeErrorCode::WrongClass,
                "Class " + (*chosen ? (*chosen)->name() : std::string("(none)")) + " is not a kind of " + cls->name());
        cls = *chosen;
    }
    return cls;
}

// No value means that the field stays out of JSON in both directions. The returned view does not
// own its text, so it must not outlive the mapping or the property it came from.
std::optional<std::string_view> JsonModelAdapter::jsonKey(const Class& cls, const Property& property) {
    if (auto key = cls.jsonMapping().keys.find(property.name)) {
        if (key->empty()) return std::nullopt;
        return std::string_view(*key);
    }
    return std::string_view(property.name);
}

// A transformer given by the class comes first, then the one named in the registry. A name that is
// not registered is an error and does not fall back to the property's type. Without any choice the
// type decides, and a null result tells the callers to use the plain conversion.
Result<std::shared_ptr<const ValueTransformer>> JsonModelAdapter::transformer(const Class& cls,
                                                                              const Property& property) {
    if (auto choice = cls.jsonMapping().transformers.find(property.name)) {
        if (choice->transformer) return choice->transformer;
        if (auto named = ValueTransformerRegistry::find(choice->name)) return named;
        return runtimeError(RuntimeErrorCode::NoTransformer,
                            "No value transformer is registered under the name \"" + choice->name + "\"");
    }
    return ValueTransformerRegistry::findForType(property.type);
}

Result<std::shared_ptr<Model>> JsonModelAdapter::modelFromJson(const Value& json, const Class& expected) {
    NestingGuard guard;
    if (guard.tooDeep()) return tooDeep(expected);
    const Dictionary* dictionary = json.asDictionary();
    if (!dictionary)
        return runtimeError(RuntimeErrorCode::InvalidValue, "A model of " + expected.name() +
                                                                " is read from a JSON dictionary, not from a " +
                                                                Value::typeName(json.type()));
    auto cls = classForJson(*dictionary, expected);
    if (!cls) return cls.error();
    auto made = Model::instantiate(**cls);
    if (!made) return made.error();
    Model& model = **made;
    // From here on the chosen class counts, not the expected one, so a subclass's additional
    // fields, keys and transformers are used.
    for (const Property* field : (*cls)->fields()) {
        auto key = jsonKey(**cls, *field);
        if (!key) continue;
        const Value* given = dictionary->find(Value(*key));
        // An absent key leaves the field as instantiate() made it, whereas a key that is present
        // with null goes on to be loaded.
        if (!given) continue;
        auto transform = transformer(**cls, *field);
        if (!transform) return inKey(transform.error(), **cls, *key);
        // A transformer is given nil in place of JSON null, so transformers have one form of "no
        // value" to handle; the plain path receives the null itself.
        Result<Value> value =
            *transform ? (*transform)->transformedValue(given->isNull() ? Value() : *given) : readPlain(*field, *given);
        if (!value) return inKey(value.error(), **cls, *key);
        if (auto status = model.loadValue(*field, *value); !status) return status.error();
    }
    // Runs after all fields are loaded, so the model can judge them together; an error here
    // refuses the whole model.
    if (auto status = model.didLoad(); !status) return status.error();
    return made;
}

Result<Array> JsonModelAdapter::modelsFromJsonArray(const Value& json, const Class& expected) {
    const Array* elements = json.asArray();
    if (!elements)
        return runtimeError(RuntimeErrorCode::InvalidValue, "An array of " + expected.name() +
                                                                " is read from a JSON array, not from a " +
                                                                Value::typeName(json.type()));
    Array models;
    models.reserve(elements->size());
    for (const auto& element : *elements) {
        // Each element takes its nesting level and gives it back before the next starts, so a long
        // array is no deeper than a short one. One bad element fails the array.
        auto model = modelFromJson(element, expected);
        if (!model) return model.error();
        models.emplace_back(std::move(model).value());
    }
    return models;
}

Result<Value> JsonModelAdapter::jsonFromModel(const Model& model) {
    NestingGuard guard;
    // The model's own class decides what is written, so a subclass object held in a base-class
    // field is written with its own fields and name.
    const Class& cls = model.objectClass();
    if (guard.tooDeep()) return tooDeep(cls);
    Dictionary json;
    if (cls.jsonMapping().writesTypeKey) json.set(Value("type"), Value(cls.name()));
    for (const Property* field : cls.fields()) {
        auto key = jsonKey(cls, *field);
        if (!key) continue;
        auto transform = transformer(cls, *field);
        if (!transform) return inKey(transform.error(), cls, *key);
        const Value value = field->get(model);
        Result<Value> converted = Value();
        if (*transform) {
            // A one-way transformer leaves its field out of the JSON instead of failing the model.
            if (!(*transform)->allowsReverseTransformation()) continue;
            converted = (*transform)->reverseTransformedValue(value);
            // Nil is written as null so that the key stays in the JSON; reading turns that null
            // back into nil before the transformer sees it.
            if (converted && converted->isNil()) converted = Value::null();
        } else {
            converted = writePlain(value);
        }
        if (!converted) return inKey(converted.error(), cls, *key);
        json.set(Value(*key), std::move(converted).value());
    }
    return Value(std::move(json));
}

Result<Value> JsonModelAdapter::jsonArrayFromModels(const Array& models) {
    Array json;
    json.reserve(models.size());
    for (const auto& element : models) {
        auto model = element.objectAs<Model>();
        // An element that is not a model fails the array instead of being skipped, so the output
        // always matches the input in length and order.
        if (!model)
            return runtimeError(RuntimeErrorCode::NotSerializable,
                                "An element of a model array is not a model: " + element.description());
        auto dictionary = jsonFromModel(*model);
        if (!dictionary) return dictionary.error();
        json.push_back(std::move(dictionary).value());
    }
    return Value(std::move(json));
}

// The reading half keeps a reference to cls, so the class must outlive the transformer. The
// writing half does not use cls: it writes whichever model it is given, by that model's own class.
std::shared_ptr<const ValueTransformer> JsonModelAdapter::dictionaryTransformer(const Class& cls) {
    return ValueTransformer::make(
        [&cls](const Value& json) -> Result<Value> {
            if (json.isNil()) return Value();
            return readModelValue(json, cls);
        },
        [](const Value& value) -> Result<Value> {
            // Both forms of "no value" become nil here, which jsonFromModel then writes as null.
            if (value.isNil() || value.isNull()) return Value();
            auto model = value.objectAs<Model>();
            if (!model) return runtimeError(RuntimeErrorCode::NotSerializable, "Not a model: " + value.description());
            return jsonFromModel(*model);
        });
}

// Works like dictionaryTransformer for whole arrays, with the same need for cls to outlive it. Nil
// stays nil and does not become an empty array.
std::shared_ptr<const ValueTransformer> JsonModelAdapter::arrayTransformer(const Class& cls) {
    return ValueTransformer::make(
        [&cls](const Value& json) -> Result<Value> {
            if (json.isNil()) return Value();
            return readModelArray(json, cls);
        },
        [](const Value& value) -> Result<Value> {
            if (value.isNil() || value.isNull()) return Value();
            const Array* models = value.asArray();
            if (!models)
                return runtimeError(RuntimeErrorCode::NotSerializable,
                                    "Not an array of models: " + value.description());
            return jsonArrayFromModels(*models);
        });
}

}  // namespace pf
