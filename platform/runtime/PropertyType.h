#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/Value.h"

namespace pf {

class Class;
class Object;

// What a keyed property holds, as readers of outside data (JSON, archives, presets) need to know
// it to convert a value for the property: the Value type it boxes to, its type encoding, whether
// "no value" is one of its values, and for object references the class it is declared with.
struct PropertyType {
    // Nil for a property of any value (a pf::Value) or of a type the runtime does not know.
    Value::Type boxed = Value::Type::Nil;
    // The platform's type encoding: "B" for bool; "c", "C", "s", "S", "i", "I", "q", "Q" for
    // integers by width and sign (enumerations by their underlying type); "f" and "d" for float
    // and double; a boxed struct's own encoding ("{MVVector2=ff}"); "@" for strings, dates, data,
    // collections and objects; "?" for a type the runtime does not know.
    std::string_view encoding = "?";
    // Nil and the null marker are values of it (object references, optionals, pf::Value).
    bool nullable = false;
    // For an object reference, its declared class; for an array of object references, the class of
    // the elements. Called, not stored, because classes are described on first use.
    const Class& (*objectClass)() = nullptr;

    bool isObjectReference() const { return objectClass && boxed == Value::Type::Object; }
    bool isArrayOfObjects() const { return objectClass && boxed == Value::Type::Array; }
};

// PropertyTypeOf<T>::value() describes a C++ property type; specialise it beside a Boxing of
// your own when readers should know more than "?".
template <class T>
struct PropertyTypeOf {
    static PropertyType value() { return {}; }
};

namespace detail {
template <class T>
constexpr std::string_view integerEncoding() {
    constexpr bool s = std::is_signed_v<T>;
    if constexpr (sizeof(T) == 1) return s ? "c" : "C";
    if constexpr (sizeof(T) == 2) return s ? "s" : "S";
    if constexpr (sizeof(T) == 4) return s ? "i" : "I";
    return s ? "q" : "Q";
}
}  // namespace detail

template <>
struct PropertyTypeOf<Value> {
    static PropertyType value() { return {Value::Type::Nil, "@", true, nullptr}; }
};
template <>
struct PropertyTypeOf<bool> {
    static PropertyType value() { return {Value::Type::Bool, "B", false, nullptr}; }
};
template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct PropertyTypeOf<T> {
    static PropertyType value() {
        return {std::is_signed_v<T> ? Value::Type::Int : Value::Type::UInt, detail::integerEncoding<T>(), false,
                nullptr};
    }
};
template <>
struct PropertyTypeOf<float> {
    static PropertyType value() { return {Value::Type::Float, "f", false, nullptr}; }
};
template <>
struct PropertyTypeOf<double> {
    static PropertyType value() { return {Value::Type::Double, "d", false, nullptr}; }
};
template <class T>
    requires std::is_enum_v<T>
struct PropertyTypeOf<T> {
    static PropertyType value() { return PropertyTypeOf<std::underlying_type_t<T>>::value(); }
};
template <>
struct PropertyTypeOf<std::string> {
    static PropertyType value() { return {Value::Type::String, "@", false, nullptr}; }
};
template <>
struct PropertyTypeOf<Date> {
    static PropertyType value() { return {Value::Type::Date, "@", false, nullptr}; }
};
template <>
struct PropertyTypeOf<Data> {
    static PropertyType value() { return {Value::Type::Data, "@", false, nullptr}; }
};
template <>
struct PropertyTypeOf<Array> {
    static PropertyType value() { return {Value::Type::Array, "@", false, nullptr}; }
};
template <>
struct PropertyTypeOf<Dictionary> {
    static PropertyType value() { return {Value::Type::Dictionary, "@", false, nullptr}; }
};
template <>
struct PropertyTypeOf<Set> {
    static PropertyType value() { return {Value::Type::Set, "@", false, nullptr}; }
};
template <class T>
    requires std::is_base_of_v<Object, T>
struct PropertyTypeOf<std::shared_ptr<T>> {
    static PropertyType value() { return {Value::Type::Object, "@", true, &T::staticClass}; }
};
template <class T>
    requires requires { StructEncoding<T>::value; }
struct PropertyTypeOf<T> {
    static PropertyType value() { return {Value::Type::Struct, StructEncoding<T>::value, false, nullptr}; }
};
template <class T>
struct PropertyTypeOf<std::optional<T>> {
    static PropertyType value() {
        PropertyType t = PropertyTypeOf<T>::value();
        t.nullable = true;
        return t;
    }
};
template <class T>
    requires(!std::is_same_v<T, std::uint8_t> && !std::is_same_v<T, Value>)
struct PropertyTypeOf<std::vector<T>> {
    static PropertyType value() { return {Value::Type::Array, "@", false, PropertyTypeOf<T>::value().objectClass}; }
};

}  // namespace pf
