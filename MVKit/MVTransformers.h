#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "MVKit/MVEnumRegistry.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/ValueTransformer.h"

// The kit's value transformers for its own value kinds, for JSON models and the JSON
// serialization adapter: an enumeration is written as its field name and read from it (or from
// a dictionary of "type", the enumeration class, and "name", the field); a vector is written as
// its "(%g, %g)" text form and read from it (a malformed text gives the zero vector).
//
// Forward conversions read outside data: a value of another kind gives nil and an unknown field
// name an error, for the caller to report; nothing is raised.
class MVTransformers {
public:
    using Transformer = std::shared_ptr<const pf::ValueTransformer>;

    // Enters the vector transformers and those of every enumeration class known so far in the
    // platform's ValueTransformerRegistry under their type encodings ("{MVVector2=ff}",
    // "{QVDualMaskType=Q}"), where models find them for fields of those types. Run at start-up;
    // running it again changes nothing.
    static void registerTransformers();

    // The transformer of an enumeration class of that name; null for any other name.
    static Transformer transformerForClass(std::string_view className);
    // The transformer for values of a type encoding: vectors (from the shared table) and boxed
    // enumerations; null for any other encoding.
    static Transformer transformerForTypeEncoding(std::string_view typeEncoding);
    // The shared table of the three vector transformers by type encoding, built once.
    static const std::map<std::string, Transformer, std::less<>>& typeEncodingToTransformer();

    // A forward-only transformer from an array to the array of `itemTransform`'s results, in
    // order; another kind of value gives nil, and an element the function gives nil for an error.
    static Transformer transformerForArrayByApplying(std::function<pf::Value(const pf::Value&)> itemTransform);

    // Reversible: forward from a field name or a {"type", "name"} dictionary, reverse to the
    // field name of a boxed instance (nil for a value without a field).
    static Transformer MVEnumTransformerForClass(const MVEnumClass& enumClass);
    template <class E>
    static Transformer MVEnumTransformerForClass() {
        static_cast<void>(E(0));  // makes sure the class is registered
        return MVEnumTransformerForClass(*MVEnumRegistry::enumClassNamed(E::enumClassName));
    }
    // The instance named by "name" of the enumeration class named by "type": nil when "type"
    // names no enumeration class or either entry is not a string; an error when the class has no
    // such field.
    static pf::Result<pf::Value> enumFromDictionary(const pf::Dictionary& dictionary);

    // Made anew on each call; the table holds one shared instance of each.
    static Transformer MVVector2Transformer();
    static Transformer MVVector3Transformer();
    static Transformer MVVector4Transformer();
};
