#pragma once

#include <string_view>

#include "MVKit/MVJSONSerializing.h"
#include "MVKit/MVTransformers.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/Object.h"

// Whole dictionaries of property name to value (a processor's input model, for one) to JSON and
// back. Each value is converted by its kind when written and by the declared type of the
// property that will receive it when read: numbers, strings and JSON collections as they are,
// models through the platform's JSON model adapter, enumerations and vectors through the kit's
// transformers.
//
// Writing converts values the program holds, so a value without a JSON form is a programming
// error and raises. Reading converts presets and models from files, users and the network, so
// whatever the JSON holds (unknown names, values of the wrong kind, values out of range) gives an
// error result and changes nothing.
class MVJSONSerializationAdapter {
public:
    // Writing. Keys must be strings; a value that converts to nil (nil itself, an enumeration
    // value without a field) leaves its key out.
    static pf::Dictionary JSONDictionaryFromDictionary(const pf::Dictionary& dictionary);
    static pf::Value JSONObjectFromObject(const pf::Value& object);

    // Reading the class's serializable keys of a JSON dictionary as values for its properties;
    // other keys are skipped.
    template <class T>
    static pf::Result<pf::Dictionary> dictionaryFromJSONDictionary(const pf::Dictionary& json) {
        return dictionaryFromJSONDictionary(json, T::staticClass(), T::serializableKeyPaths());
    }
    static pf::Result<pf::Dictionary> dictionaryFromJSONDictionary(const pf::Dictionary& json, const pf::Class& cls,
                                                                   const MVKeySet& serializableKeyPaths);
    // Reads the dictionary for the object's class (which must be MVJSONSerializing), checks every
    // value as its setter would (type and range), and only then sets them all by name.
    static pf::Status mergeJSONDictionary(const pf::Dictionary& json, pf::Object& object);

    // One JSON value for the property `key` of the class, by its declared type; never nil.
    static pf::Result<pf::Value> objectFromJSONObject(const pf::Value& json, std::string_view key,
                                                      const pf::Class& cls);
    // For a property holding objects of `cls` (or arrays of them): the value itself when it is
    // one, the null marker, a model read from a JSON dictionary, or a transformer's result.
    static pf::Result<pf::Value> deserializeObjectToClass(const pf::Value& json, const pf::Class& cls);
    // For a property of a number or structure type: a number for a numeric encoding, else the
    // transformer's result for the encoding.
    static pf::Result<pf::Value> deserializeObjectToTypeEncoding(const pf::Value& json, std::string_view typeEncoding);

    // One of "c", "C", "s", "S", "i", "I", "l", "L", "q", "Q", "f", "d", "B".
    static bool typeEncodingIsNumeric(std::string_view typeEncoding);
    // The property of that name of the class or its bases; null when there is none.
    static const pf::Property* propertyAttributesForClass(const pf::Class& cls, std::string_view key);
    // The transformer of a boxed number or structure by its type encoding, or of an object by its
    // class name; null when there is none.
    static MVTransformers::Transformer transformerForObject(const pf::Value& object);
};
