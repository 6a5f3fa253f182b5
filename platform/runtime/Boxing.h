#pragma once

#include <concepts>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/foundation/Value.h"

namespace pf {

class Object;

// How a C++ type crosses the registry as a Value: box() wraps it, unbox() gives it back or nothing
// when the value does not fit. Numbers convert between number kinds (as boxed numbers do); nil and
// the null marker fit only object, optional and Value types. Specialise for types of your own.
template <class T>
struct Boxing;

template <class T>
concept Boxable = requires(const T& t, const Value& v) {
    { Boxing<T>::box(t) } -> std::convertible_to<Value>;
    { Boxing<T>::unbox(v) } -> std::same_as<std::optional<T>>;
};

template <>
struct Boxing<Value> {
    static Value box(const Value& v) { return v; }
    static std::optional<Value> unbox(const Value& v) { return v; }
};

template <>
struct Boxing<bool> {
    static Value box(bool b) { return Value(b); }
    static std::optional<bool> unbox(const Value& v) {
        if (!v.isNumber()) return std::nullopt;
        return v.boolValue();
    }
};

template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Boxing<T> {
    static Value box(T t) {
        if constexpr (std::is_signed_v<T>)
            return Value(static_cast<long long>(t));
        else
            return Value(static_cast<unsigned long long>(t));
    }
    // A number that T cannot hold (a negative one for an unsigned T, one beyond T's range, a NaN)
    // does not fit; a real number is truncated towards zero, as boxed numbers read.
    static std::optional<T> unbox(const Value& v) {
        switch (v.type()) {
            case Value::Type::Bool:
                return static_cast<T>(v.boolValue() ? 1 : 0);
            case Value::Type::Int: {
                const std::int64_t i = v.intValue();
                if (!std::in_range<T>(i)) return std::nullopt;
                return static_cast<T>(i);
            }
            case Value::Type::UInt: {
                const std::uint64_t u = v.uintValue();
                if (!std::in_range<T>(u)) return std::nullopt;
                return static_cast<T>(u);
            }
            case Value::Type::Float:
            case Value::Type::Double: {
                const double d = std::trunc(v.doubleValue());
                // Bounds that doubles hold exactly: min is -2^n or 0, and max + 1 is 2^n.
                constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
                constexpr double high = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
                if (!(d >= low && d < high)) return std::nullopt;
                return static_cast<T>(d);
            }
            default:
                return std::nullopt;
        }
    }
};

template <class T>
    requires std::is_floating_point_v<T>
struct Boxing<T> {
    static Value box(T t) { return Value(t); }
    // A finite number that T cannot hold (one that would round to infinity) does not fit, as an
    // integer beyond an integer field's range does not; infinities and NaN stay what they are.
    static std::optional<T> unbox(const Value& v) {
        if (!v.isNumber()) return std::nullopt;
        const double d = v.doubleValue();
        if constexpr (std::numeric_limits<T>::max() < std::numeric_limits<double>::max()) {
            // Half a unit in the last place above T's largest value: from there on it rounds up to
            // infinity (exact in a double).
            constexpr double limit = [] {
                double halfUnit = 1;
                for (int i = 1; i < std::numeric_limits<T>::max_exponent - std::numeric_limits<T>::digits; ++i)
                    halfUnit *= 2;
                return static_cast<double>(std::numeric_limits<T>::max()) + halfUnit;
            }();
            if (std::isfinite(d) && !(std::fabs(d) < limit)) return std::nullopt;
        }
        return static_cast<T>(d);
    }
};

// Enumerations cross as their integer value.
template <class T>
    requires std::is_enum_v<T>
struct Boxing<T> {
    using U = std::underlying_type_t<T>;
    static Value box(T t) { return Boxing<U>::box(static_cast<U>(t)); }
    static std::optional<T> unbox(const Value& v) {
        auto u = Boxing<U>::unbox(v);
        if (!u) return std::nullopt;
        return static_cast<T>(*u);
    }
};

template <>
struct Boxing<std::string> {
    static Value box(const std::string& s) { return Value(s); }
    static std::optional<std::string> unbox(const Value& v) {
        if (auto s = v.asString()) return *s;
        return std::nullopt;
    }
};

template <>
struct Boxing<Date> {
    static Value box(Date d) { return Value(d); }
    static std::optional<Date> unbox(const Value& v) {
        if (auto d = v.asDate()) return *d;
        return std::nullopt;
    }
};

template <>
struct Boxing<Data> {
    static Value box(const Data& d) { return Value(d); }
    static std::optional<Data> unbox(const Value& v) {
        if (auto d = v.asData()) return *d;
        return std::nullopt;
    }
};

template <>
struct Boxing<Array> {
    static Value box(const Array& a) { return Value(a); }
    static std::optional<Array> unbox(const Value& v) {
        if (auto a = v.asArray()) return *a;
        return std::nullopt;
    }
};

template <>
struct Boxing<Dictionary> {
    static Value box(const Dictionary& d) { return Value(d); }
    static std::optional<Dictionary> unbox(const Value& v) {
        if (auto d = v.asDictionary()) return *d;
        return std::nullopt;
    }
};

template <>
struct Boxing<Set> {
    static Value box(const Set& s) { return Value(s); }
    static std::optional<Set> unbox(const Value& v) {
        if (auto s = v.asSet()) return *s;
        return std::nullopt;
    }
};

// Object references: nil and the null marker give an empty pointer; an object of another class
// does not fit.
template <class T>
    requires std::is_base_of_v<Object, T>
struct Boxing<std::shared_ptr<T>> {
    static Value box(const std::shared_ptr<T>& p) { return Value(p); }
    static std::optional<std::shared_ptr<T>> unbox(const Value& v) {
        if (v.isNil() || v.isNull()) return std::shared_ptr<T>();
        if (!v.isObject()) return std::nullopt;
        auto p = v.objectAs<T>();
        if (!p) return std::nullopt;
        return p;
    }
};

// Small structs boxed by their type encoding (points, sizes, vectors).
template <class T>
    requires requires { StructEncoding<T>::value; }
struct Boxing<T> {
    static Value box(const T& t) { return Value::fromStruct(t); }
    static std::optional<T> unbox(const Value& v) { return v.structValue<T>(); }
};

// An optional value: nil and the null marker are "no value".
template <Boxable T>
struct Boxing<std::optional<T>> {
    static Value box(const std::optional<T>& o) { return o ? Boxing<T>::box(*o) : Value(); }
    static std::optional<std::optional<T>> unbox(const Value& v) {
        if (v.isNil() || v.isNull()) return std::optional<T>();
        auto t = Boxing<T>::unbox(v);
        if (!t) return std::nullopt;
        return std::optional<T>(std::move(*t));
    }
};

// Arrays of boxable elements (not bytes, which are Data).
template <Boxable T>
    requires(!std::is_same_v<T, std::uint8_t> && !std::is_same_v<T, Value>)
struct Boxing<std::vector<T>> {
    static Value box(const std::vector<T>& items) {
        Array a;
        a.reserve(items.size());
        for (const auto& t : items) a.push_back(Boxing<T>::box(t));
        return Value(std::move(a));
    }
    static std::optional<std::vector<T>> unbox(const Value& v) {
        auto a = v.asArray();
        if (!a) return std::nullopt;
        std::vector<T> out;
        out.reserve(a->size());
        for (const auto& e : *a) {
            auto t = Boxing<T>::unbox(e);
            if (!t) return std::nullopt;
            out.push_back(std::move(*t));
        }
        return out;
    }
};

} // namespace pf
