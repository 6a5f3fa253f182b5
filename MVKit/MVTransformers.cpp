/*
 * Converts between JSON values and boxed vectors or enum members, with transformers found by class
 * name or by type encoding. registerTransformers() copies the fixed vector table and the listed
 * enum classes into the shared registry, while the two lookup methods consult those sources
 * directly. Vector transformers come from one template and enum transformers from
 * MVEnumTransformerForClass(). When reading, a value of an unexpected JSON type gives an empty
 * value as a success, while a name its enum does not have gives an error.
 */
#include "MVKit/MVTransformers.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVError.h"
#include "MVKit/MVVector.h"
#include "platform/runtime/ValueTransformerRegistry.h"

namespace {

// The same text goes under both keys, so a reader of either one finds it.
pf::Error conversionError(const std::string& description) {
    return mv_errorWithCode(MVErrorCodeObjectCreationFailed, pf::Dictionary{{MVErrorDescriptionKey, description},
                                                                            {pf::Error::DescriptionKey, description}});
}

pf::Error unknownFieldError(const MVEnumClass& enumClass, const std::string& name) {
    return conversionError(
        MVStringWithFormat("Field %s does not exist in the enum %s", name.c_str(), enumClass.name().c_str()));
}

// Both functions are plain pointers captured by value, so the transformer holds nothing that can
// go out of scope.
template <class V>
MVTransformers::Transformer vectorTransformer(V (*parse)(std::string_view), std::string (*write)(V)) {
    return pf::ValueTransformer::make(
        [parse](const pf::Value& json) -> pf::Result<pf::Value> {
            const std::string* text = json.asString();
            if (!text) return pf::Value();
            return pf::Value::fromStruct(parse(*text));
        },
        [write](const pf::Value& box) -> pf::Result<pf::Value> {
            // Writing is stricter than reading: a box that does not hold a V is an error, not an
            // empty value.
            auto vector = box.structValue<V>();
            if (!vector)
                return conversionError(MVStringWithFormat("Value %s is not a boxed %s", box.description().c_str(),
                                                          std::string(pf::StructEncoding<V>::value).c_str()));
            return pf::Value(write(*vector));
        });
}

}  // namespace

void MVTransformers::registerTransformers() {
    for (const auto& [encoding, transformer] : typeEncodingToTransformer())
        pf::ValueTransformerRegistry::set(encoding, transformer);
    // Takes the enum classes listed at this moment; one listed later gets no entry from here until
    // this runs again.
    for (const MVEnumClass* enumClass : MVEnumRegistry::enumClasses())
        pf::ValueTransformerRegistry::set(enumClass->typeEncoding(), MVEnumTransformerForClass(*enumClass));
}

// Knows enum classes only: the vector types are reached by their type encoding, and their names
// give null here unless an enum bears them.
MVTransformers::Transformer MVTransformers::transformerForClass(std::string_view className) {
    const MVEnumClass* enumClass = MVEnumRegistry::enumClassNamed(className);
    return enumClass ? MVEnumTransformerForClass(*enumClass) : nullptr;
}

MVTransformers::Transformer MVTransformers::transformerForTypeEncoding(std::string_view typeEncoding) {
    const auto& table = typeEncodingToTransformer();
    // The vector table is asked first, so it wins over an enum with the same encoding.
    if (auto found = table.find(typeEncoding); found != table.end()) return found->second;
    const MVEnumClass* enumClass = MVEnumRegistry::enumClassWithTypeEncoding(typeEncoding);
    return enumClass ? MVEnumTransformerForClass(*enumClass) : nullptr;
}

const std::map<std::string, MVTransformers::Transformer, std::less<>>& MVTransformers::typeEncodingToTransformer() {
    // Built once, on the first call, and shared afterwards; the language makes that first call
    // thread-safe. The transparent comparison lets find() take a string_view without building a
    // string.
    static const std::map<std::string, Transformer, std::less<>> table = {
        {std::string(pf::StructEncoding<MVVector2>::value), MVVector2Transformer()},
        {std::string(pf::StructEncoding<MVVector3>::value), MVVector3Transformer()},
        {std::string(pf::StructEncoding<MVVector4>::value), MVVector4Transformer()},
    };
    return table;
}

MVTransformers::Transformer MVTransformers::transformerForArrayByApplying(
    std::function<pf::Value(const pf::Value&)> itemTransform) {
    MVParameterAssert(itemTransform, "Block transform must be non-nil");
    // Only one function is supplied, for one direction, unlike the vector and enum transformers,
    // which supply two.
    return pf::ValueTransformer::make(
        [itemTransform = std::move(itemTransform)](const pf::Value& value) -> pf::Result<pf::Value> {
            const pf::Array* items = value.asArray();
            if (!items) return pf::Value();
            pf::Array transformed;
            transformed.reserve(items->size());
            for (std::size_t i = 0; i < items->size(); ++i) {
                pf::Value item = itemTransform((*items)[i]);
                // One empty item fails the whole array, so a successful result has as many
                // elements as its input. The index counts from 0: a failure at the third element
                // names element 2. An empty array gives an empty array, which differs from the
                // empty value given for a non-array.
                if (item.isNil())
                    return conversionError(MVStringWithFormat("The item transform gave no value for element %zu", i));
                transformed.push_back(std::move(item));
            }
            return pf::Value(std::move(transformed));
        });
}

MVTransformers::Transformer MVTransformers::MVEnumTransformerForClass(const MVEnumClass& enumClass) {
    const MVEnumClass* cls = &enumClass;  // registry entries live as long as the process
    return pf::ValueTransformer::make(
        [cls](const pf::Value& json) -> pf::Result<pf::Value> {
            // A string is looked up in this transformer's own class, but a dictionary names its
            // class itself, so the resulting box can belong to a different enum from the one the
            // transformer was made for.
            if (const pf::Dictionary* dictionary = json.asDictionary()) return enumFromDictionary(*dictionary);
            const std::string* name = json.asString();
            if (!name) return pf::Value();
            auto box = cls->boxedEnumWithName(*name);
            if (!box) return unknownFieldError(*cls, *name);
            return *box;
        },
        [cls](const pf::Value& box) -> pf::Result<pf::Value> {
            // Tested before the name is sought, to keep two cases apart: a box this enum does not
            // accept is an error, while an accepted one without a name gives an empty value.
            if (!cls->valueOfBoxedEnum(box))
                return conversionError(MVStringWithFormat("Value %s is not an instance of the enum %s",
                                                          box.description().c_str(), cls->name().c_str()));
            auto name = cls->nameOfBoxedEnum(box);
            return name ? pf::Value(*name) : pf::Value();
        });
}

// Needs text under both "type" and "name". A missing entry or an unknown type gives an empty
// value; a known type with an unknown name gives an error that states both.
pf::Result<pf::Value> MVTransformers::enumFromDictionary(const pf::Dictionary& dictionary) {
    const std::string* type = dictionary.get(pf::Value("type")).asString();
    const std::string* name = dictionary.get(pf::Value("name")).asString();
    const MVEnumClass* enumClass = type ? MVEnumRegistry::enumClassNamed(*type) : nullptr;
    if (!enumClass || !name) return pf::Value();
    auto box = enumClass->boxedEnumWithName(*name);
    if (!box) return unknownFieldError(*enumClass, *name);
    return *box;
}

// The explicit template argument fixes both signatures, here and in the two methods below, so
// pairing one vector's parser with another's writer does not compile.
MVTransformers::Transformer MVTransformers::MVVector2Transformer() {
    return vectorTransformer<MVVector2>(&MVVector2FromString, &MVStringFromVector2);
}
MVTransformers::Transformer MVTransformers::MVVector3Transformer() {
    return vectorTransformer<MVVector3>(&MVVector3FromString, &MVStringFromVector3);
}
MVTransformers::Transformer MVTransformers::MVVector4Transformer() {
    return vectorTransformer<MVVector4>(&MVVector4FromString, &MVStringFromVector4);
}
