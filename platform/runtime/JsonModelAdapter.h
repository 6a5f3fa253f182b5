#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/Model.h"
#include "platform/runtime/ValueTransformer.h"

namespace pf {

// Models to and from JSON values (the Values that pf::Json reads and writes), by each class's
// JSON mapping (ClassDescription's json… builders):
//   - every field is written under its JSON key, its own name unless the class renames it or
//     leaves it out; reading takes the keys that are present and leaves the others at the values
//     the class's plain initialiser gave them; keys of no field are ignored.
//   - a field's value goes through its transformer: the class's own for the key, else the one
//     registered under the field's type (ValueTransformerRegistry). A transformer that only goes
//     forward leaves its key out when writing. JSON null reaches a transformer as nil.
//   - without a transformer, a field declared as a model (or an array of models) reads a JSON
//     dictionary (or an array of them) as a nested model of the declared class, which may pick a
//     class derived from it (jsonClassByTypeKey, jsonClassChooser); other values go in as they
//     are and must fit the field's type. Nil is written as null; dates, data, sets, structs and
//     objects that are not models have no JSON form of their own and are refused.
// Every failure is an error naming the class and key; nothing is raised for bad input.
class JsonModelAdapter {
public:
    // Nested models deeper than this are refused.
    static constexpr std::size_t MaxDepth = 256;

    static Result<std::shared_ptr<Model>> modelFromJson(const Value& json, const Class& expected);
    template <class T>
    static Result<std::shared_ptr<T>> modelFromJson(const Value& json) {
        auto model = modelFromJson(json, T::staticClass());
        if (!model) return model.error();
        return std::static_pointer_cast<T>(std::move(model).value());
    }
    // An array of models, each read as `expected`.
    static Result<Array> modelsFromJsonArray(const Value& json, const Class& expected);

    // The model's JSON dictionary.
    static Result<Value> jsonFromModel(const Model& model);
    static Result<Value> jsonArrayFromModels(const Array& models);

    // The class a JSON dictionary is read as when `expected` is asked for.
    static Result<const Class*> classForJson(const Dictionary& json, const Class& expected);
    // A property's JSON key in a class, or none when the class leaves it out of JSON.
    static std::optional<std::string_view> jsonKey(const Class& cls, const Property& property);
    // The transformer a class's property goes through: null when it has none; an error when the
    // class names one that is not registered.
    static Result<std::shared_ptr<const ValueTransformer>> transformer(const Class& cls, const Property& property);

    // Reversible transformers for values that are models of `cls` (or arrays of them), for
    // properties whose declared type does not say so (a pf::Value, an array of values).
    static std::shared_ptr<const ValueTransformer> dictionaryTransformer(const Class& cls);
    static std::shared_ptr<const ValueTransformer> arrayTransformer(const Class& cls);
};

}  // namespace pf
