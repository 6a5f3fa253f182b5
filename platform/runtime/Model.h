#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"

namespace pf {

// Base of value objects: models whose state is their fields, the properties declared with
// PF_PROPERTY, PF_READONLY_PROPERTY or PF_BOUNDED_PROPERTY (or ClassDescription::field). Derived
// properties and plain members are not fields. From the fields alone a model
//   - compares and hashes by value (same class, equal fields; two absent values are equal),
//   - copies itself,
//   - gives and is built from a dictionary of field name to value,
//   - maps to JSON (JsonModelAdapter) and to keyed archives (KeyedArchiver), by class name
//     through the class registry only.
// Models are immutable by convention once handed on: setters exist for building them.
//
//     class Tag : public pf::Model {
//         PF_CLASS(Tag, pf::Model)
//     public:
//         PF_PROPERTY(std::string, title, Title)
//         PF_READONLY_PROPERTY(std::vector<std::string>, aliases, Aliases)
//     };
class Model : public Object {
    PF_CLASS(Model, Object)
public:
    // A model of `cls`, made with its plain initialiser, holding the dictionary's values. Each
    // entry names a field: a read-write field is set through its setter (with its checks), a
    // read-only one stored directly; nil and the null marker are "no value", which only object,
    // optional and pf::Value fields take. A class that is not a
    // model or cannot be made, a key that names no field, and a value that does not fit are errors.
    static Result<std::shared_ptr<Model>> withDictionary(const Class& cls, const Dictionary& values);
    template <class T>
    static Result<std::shared_ptr<T>> withDictionary(const Dictionary& values) {
        auto made = withDictionary(T::staticClass(), values);
        if (!made) return made.error();
        return std::static_pointer_cast<T>(std::move(made).value());
    }

    // Field name to value, every field, in declaration order (absent values as nil).
    Dictionary dictionaryValue() const;
    // The names of the class's fields, in declaration order.
    static std::vector<std::string> propertyKeys(const Class& cls);

    // A new model of the same class with the same field values (nested objects are shared).
    std::shared_ptr<Model> copy() const;
    template <class T>
    std::shared_ptr<T> copyAs() const {
        return std::static_pointer_cast<T>(copy());
    }

    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    std::string description() const override;

    // Puts one value from outside data into a field, as withDictionary does for each entry;
    // failures name the class and the key. Used by the JSON and archive readers.
    Status loadValue(const Property& field, const Value& value);

    // Called once a model built from a dictionary, JSON or an archive holds all its values, before
    // it is handed out; an error fails the build. Models that rebuild state of their own (injected
    // services, caches) do it here.
    virtual Status didLoad() { return {}; }

    // Making an instance of a model class by name for the readers: the class must derive from
    // Model and be instantiable.
    static Result<std::shared_ptr<Model>> instantiate(const Class& cls);
};

}  // namespace pf
