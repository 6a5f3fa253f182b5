#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MVKit/MVAssert.h"
#include "MVKit/MVBidirectionalMap.h"
#include "MVKit/MVEnumRegistry.h"
#include "platform/foundation/Value.h"

// The one pattern of every enumeration class: an immutable value of its class and an unsigned
// integer, whose valid values 0 ... n-1 each have a field name. Declare an enumeration with one
// line, outside any namespace:
//
//   MV_ENUM(QVDualMaskType, QVDualMaskTypeNone, QVDualMaskTypeRadial, QVDualMaskTypeLinear);
//
// which declares the plain constants QVDualMaskTypeNone = 0, ... and the class QVDualMaskType
// with the operations of MVEnum below. An owner that adds members of its own writes them between
// MV_ENUM_BEGIN(Name, fields...) and MV_ENUM_END(Name) instead.
//
// An instance travels in a pf::Value as a boxed struct of type "{<Name>=Q}"
// (pf::Value::fromStruct / structValue), so that equal instances of one class compare and hash
// equal and instances of two classes never do. The raw value boxes as an unsigned number with
// valueWith<Name>(value) and reads back with <Name>Value(box).

// Boxes a raw enumeration value as an unsigned 64-bit number.
pf::Value MVEnumBoxValue(std::uint64_t value);
// Reads a raw enumeration value from a boxed integer: a signed one is taken with its sign
// extended (-1 gives all bits set). Any other box fails an assertion.
std::uint64_t MVEnumUnboxValue(const pf::Value& box);

// The field names of a stringized, comma-separated list of constants.
std::vector<std::string> MVEnumParseFieldList(std::string_view list);

template <class Derived>
class MVEnum {
public:
    // Making an instance enters the class in MVEnumRegistry, when the program starts, at no cost per
    // instance: naming `registered_` here instantiates its initialiser once per class.
    constexpr MVEnum() { static_cast<void>(&registered_); }
    // Stores the value without checking it against the fields.
    constexpr explicit MVEnum(std::uint64_t value) : value_(value) { static_cast<void>(&registered_); }

    constexpr std::uint64_t value() const { return value_; }

    static Derived enumWithValue(std::uint64_t value) { return Derived(value); }

    // The instance of a field name; a name that is not one fails a parameter assertion.
    // (Names from outside data are looked up in fieldNamesToValues() first.)
    static Derived enumWithName(std::string_view name) {
        const pf::Value& value = fieldNamesToValues()[pf::Value(name)];
        MVParameterAssert(!value.isNil(), "Field %s does not exist in the enum %s", std::string(name).c_str(),
                          std::string(Derived::enumClassName).c_str());
        return Derived(MVEnumUnboxValue(value));
    }

    static Derived enumWithLowestValue() {
        MVAssert(!fieldNames().empty(), "The enum %s has no fields", std::string(Derived::enumClassName).c_str());
        return Derived(0);
    }

    // The instance of the next higher value, none after the highest. A value without a field
    // fails an assertion.
    std::optional<Derived> enumWithNextValue() const {
        const std::size_t count = fieldNames().size();
        MVAssert(value_ < count, "Could not find mapping for enum value %s", description().c_str());
        if (value_ + 1 == count) return std::nullopt;
        return Derived(value_ + 1);
    }

    // The field name, or none for a value without a field.
    std::optional<std::string> name() const {
        if (value_ >= fieldNames().size()) return std::nullopt;
        return fieldNames()[value_];
    }

    // JSON form: the field name (a nil value for a value without a field).
    pf::Value JSONValue() const {
        auto fieldName = name();
        return fieldName ? pf::Value(*fieldName) : pf::Value();
    }

    // Reads the JSON form, or a dictionary whose "type" is this class's name and whose "name" is a
    // field name. Data from outside may hold anything, so an unknown name or another kind of
    // value gives none instead of failing an assertion; the caller reports it.
    static std::optional<Derived> enumFromJSONValue(const pf::Value& json) {
        const pf::Value* name = &json;
        if (json.isDictionary()) {
            const std::string* type = json["type"].asString();
            if (!type || *type != Derived::enumClassName) return std::nullopt;
            name = &json["name"];
        }
        if (!name->isString()) return std::nullopt;
        const pf::Value& value = fieldNamesToValues()[*name];
        if (value.isNil()) return std::nullopt;
        return Derived(MVEnumUnboxValue(value));
    }

    std::size_t hash() const { return static_cast<std::size_t>(value_); }
    friend constexpr bool operator==(const Derived& a, const Derived& b) { return a.value_ == b.value_; }
    friend constexpr std::strong_ordering operator<=>(const Derived& a, const Derived& b) {
        return a.value_ <=> b.value_;
    }

    // "<Name: address, FieldName: value>", "(null)" in place of a missing field name.
    std::string description() const {
        auto fieldName = name();
        return MVStringWithFormat("<%s: %p, %s: %llu>", std::string(Derived::enumClassName).c_str(),
                                  static_cast<const void*>(this), fieldName ? fieldName->c_str() : "(null)",
                                  static_cast<unsigned long long>(value_));
    }

    // One instance per field, in declaration order.
    static std::vector<Derived> fields() {
        std::vector<Derived> out;
        for (std::uint64_t v = 0; v < fieldNames().size(); ++v) out.push_back(Derived(v));
        return out;
    }

    static void enumerateSortedValuesUsingBlock(const std::function<void(std::uint64_t)>& block) {
        MVParameterAssert(block);
        for (std::uint64_t v = 0; v < fieldNames().size(); ++v) block(v);
    }
    static void enumerateValuesUsingBlock(const std::function<void(std::uint64_t)>& block) {
        MVParameterAssert(block);
        enumerateEnumUsingBlock([&](const Derived& e) { block(e.value()); });
    }
    static void enumerateEnumUsingBlock(const std::function<void(const Derived&)>& block) {
        MVParameterAssert(block);
        for (const Derived& e : fields()) block(e);
    }

    // Field name (string) to value (unsigned number), built once.
    static const MVBidirectionalMap& fieldNamesToValues() { return tables().namesToValues; }
    // The field names in declaration order, built once.
    static const std::vector<std::string>& fieldNames() { return tables().names; }

private:
    struct Tables {
        std::vector<std::string> names;
        MVBidirectionalMap namesToValues;
    };
    static const Tables& tables() {
        static const Tables t = [] {
            Tables built;
            built.names = MVEnumParseFieldList(Derived::enumFieldList);
            for (std::uint64_t i = 0; i < built.names.size(); ++i)
                built.namesToValues.setObject(MVEnumBoxValue(i), pf::Value(built.names[i]));
            return built;
        }();
        return t;
    }

    static inline const bool registered_ =
        MVEnumRegistry::add(MVEnumClass(std::string(Derived::enumClassName), &MVEnum::fieldNamesToValues));

    std::uint64_t value_ = 0;
};

#define MV_ENUM_BEGIN(Name, ...)                                 \
    enum : std::uint64_t { __VA_ARGS__ };                        \
    class Name : public MVEnum<Name> {                           \
    public:                                                      \
        using MVEnum<Name>::MVEnum;                              \
        static constexpr std::string_view enumClassName = #Name; \
        static constexpr std::string_view enumFieldList = #__VA_ARGS__;

#define MV_ENUM_END(Name)                                          \
    }                                                              \
    ;                                                              \
    static_assert(sizeof(Name) == sizeof(std::uint64_t));          \
    template <>                                                    \
    struct pf::StructEncoding<Name> {                              \
        static constexpr std::string_view value = "{" #Name "=Q}"; \
    };                                                             \
    inline pf::Value valueWith##Name(std::uint64_t value) {        \
        return MVEnumBoxValue(value);                              \
    }                                                              \
    inline std::uint64_t Name##Value(const pf::Value& box) {       \
        return MVEnumUnboxValue(box);                              \
    }

#define MV_ENUM(Name, ...) MV_ENUM_BEGIN(Name, __VA_ARGS__) MV_ENUM_END(Name)
