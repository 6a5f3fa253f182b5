#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/OrderedSlots.h"

namespace pf {

class Object;
class Value;
class Dictionary;
class Set;

using Array = std::vector<Value>;
using Data = std::vector<std::uint8_t>;

// The platform's explicit null marker, distinct from "no value" (a nil Value).
struct NullMarker {
    bool operator==(const NullMarker&) const = default;
};

// A point in time, in seconds since 1970-01-01 00:00:00 UTC.
struct Date {
    double secondsSince1970 = 0;
    bool operator==(const Date&) const = default;
    // Seconds between 1970-01-01 and 2001-01-01, the reference date of property lists.
    static constexpr double ReferenceDateOffset = 978307200.0;
    static Date now();
};

// Small value structs (points, rects, vectors) are boxed with the type-encoding string their
// declaring layer gives them. Specialise this for each boxable struct:
//   template <> struct StructEncoding<Point> { static constexpr std::string_view value = "{CGPoint=dd}"; };
template <class T>
struct StructEncoding;

// The one dynamic value type of the code base. A value keeps its type tag: an integer stays an
// integer and a float a float through copies, archives, property lists and JSON.
// Arrays, dictionaries and data are shared between copies and copied on the first write.
class Value {
public:
    enum class Type : std::uint8_t {
        Nil, Null, Bool, Int, UInt, Float, Double, String, Date, Data, Array, Dictionary, Object, Struct, Set
    };

    Value() = default;
    Value(bool v) : v_(v) {}
    Value(int v) : v_(static_cast<std::int64_t>(v)) {}
    Value(long v) : v_(static_cast<std::int64_t>(v)) {}
    Value(long long v) : v_(static_cast<std::int64_t>(v)) {}
    Value(unsigned v) : v_(static_cast<std::uint64_t>(v)) {}
    Value(unsigned long v) : v_(static_cast<std::uint64_t>(v)) {}
    Value(unsigned long long v) : v_(static_cast<std::uint64_t>(v)) {}
    Value(float v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(Date d) : v_(d) {}
    Value(Data d);
    Value(Array a);
    Value(Dictionary d);
    Value(Set s);
    Value(NullMarker) : v_(NullMarker{}) {}
    template <class T, std::enable_if_t<std::is_base_of_v<Object, T>, int> = 0>
    Value(std::shared_ptr<T> object) {
        if (object) v_ = std::shared_ptr<Object>(std::move(object));
    }

    static Value null() { return Value(NullMarker{}); }

    // Boxes a registered small struct (see StructEncoding).
    template <class T>
    static Value fromStruct(const T& s) {
        static_assert(std::is_trivially_copyable_v<T>, "only plain structs can be boxed");
        StructBox box;
        box.encoding = std::string(StructEncoding<T>::value);
        box.bytes.assign(reinterpret_cast<const char*>(&s), sizeof(T));
        Value v;
        v.v_ = std::make_shared<const StructBox>(std::move(box));
        return v;
    }

    Type type() const { return static_cast<Type>(v_.index()); }
    static const char* typeName(Type t);

    bool isNil() const { return type() == Type::Nil; }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const;  // Bool, Int, UInt, Float or Double
    bool isInteger() const { return type() == Type::Int || type() == Type::UInt || type() == Type::Bool; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isObject() const { return type() == Type::Object; }
    bool isStruct() const { return type() == Type::Struct; }
    bool isSet() const { return type() == Type::Set; }

    // Numeric reads convert between number kinds as the platform's boxed numbers do; a value
    // that is not a number reads as zero (false).
    bool boolValue() const;
    std::int64_t intValue() const;
    std::uint64_t uintValue() const;
    double doubleValue() const;
    float floatValue() const { return static_cast<float>(doubleValue()); }

    // Typed access; nullptr when the value is of another type.
    const std::string* asString() const { return std::get_if<std::string>(&v_); }
    const Date* asDate() const { return std::get_if<pf::Date>(&v_); }
    const Data* asData() const;
    const Array* asArray() const;
    const Dictionary* asDictionary() const;
    const Set* asSet() const;
    std::shared_ptr<Object> asObject() const;
    template <class T>
    std::shared_ptr<T> objectAs() const {
        return std::dynamic_pointer_cast<T>(asObject());
    }

    // Typed access that throws std::bad_variant_access-like std::runtime_error on a wrong type;
    // use when the type was checked or is a programming invariant.
    const std::string& string() const;
    const Array& array() const;
    const Dictionary& dictionary() const;

    // Mutable access (copies shared storage first). The value must already hold that type.
    Array& mutableArray();
    Dictionary& mutableDictionary();

    // The struct's type encoding, or an empty view.
    std::string_view structEncoding() const;
    template <class T>
    std::optional<T> structValue() const {
        auto box = std::get_if<std::shared_ptr<const StructBox>>(&v_);
        if (!box || (*box)->encoding != StructEncoding<T>::value || (*box)->bytes.size() != sizeof(T))
            return std::nullopt;
        T out;
        std::memcpy(&out, (*box)->bytes.data(), sizeof(T));
        return out;
    }
    // Raw bytes of a boxed struct (for archivers that store structs by encoding).
    std::string_view structBytes() const;
    static Value fromStructBytes(std::string encoding, std::string bytes);

    // Dictionary lookup by string key and array index; a nil value when absent or of another type.
    const Value& operator[](std::string_view key) const;
    const Value& operator[](std::size_t index) const;
    // Number of elements of an array, dictionary or set, bytes of data, characters of a string; else 0.
    std::size_t size() const;

    // Numbers compare by value whatever their tags (as boxed numbers do), and a NaN equals a NaN so
    // that a value equals its copies; objects compare with
    // Object::isEqual; everything else compares by type and contents.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }
    std::size_t hash() const;

    // A readable rendering for logs and test messages.
    std::string description() const;

private:
    struct StructBox {
        std::string encoding;
        std::string bytes;
    };
    using Storage = std::variant<std::monostate, NullMarker, bool, std::int64_t, std::uint64_t, float, double,
                                 std::string, pf::Date, std::shared_ptr<const Data>, std::shared_ptr<Array>,
                                 std::shared_ptr<Dictionary>, std::shared_ptr<Object>,
                                 std::shared_ptr<const StructBox>, std::shared_ptr<const Set>>;
    Storage v_;
};

struct ValueHash {
    std::size_t operator()(const Value& v) const { return v.hash(); }
};

// A dictionary that keeps its keys in insertion order. Keys are usually strings but may be any
// value (archives carry dictionaries with object keys).
class Dictionary {
    struct KeyOfEntry {
        const Value& operator()(const std::pair<Value, Value>& e) const { return e.first; }
    };
    using Slots = OrderedSlots<std::pair<Value, Value>, Value, KeyOfEntry, ValueHash>;

public:
    using Entry = std::pair<Value, Value>;

    Dictionary() = default;
    Dictionary(std::initializer_list<Entry> entries);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    bool contains(const Value& key) const { return find(key) != nullptr; }
    // nullptr when absent.
    const Value* find(const Value& key) const;
    Value* find(const Value& key);
    // A nil value when absent.
    const Value& get(const Value& key) const;
    // Replaces an existing key's value in place (keeping its position) or appends.
    void set(const Value& key, Value value);
    // Constant time on average; the others keep their order.
    bool remove(const Value& key);
    void clear();

    // The entries in insertion order.
    Slots::Range entries() const { return Slots::Range(entries_); }
    std::vector<Value> keys() const;
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // Order-insensitive equality, as dictionaries compare on the platform.
    bool operator==(const Dictionary& other) const;

private:
    Slots entries_;
};

// Distinct values without an order of their own, as archives and stored values carry them. The
// members keep the order they were inserted in, so that descriptions and archives are stable.
class Set {
    struct KeyOfMember {
        const Value& operator()(const Value& v) const { return v; }
    };
    using Slots = OrderedSlots<Value, Value, KeyOfMember, ValueHash>;

public:
    Set() = default;
    Set(std::initializer_list<Value> members);

    std::size_t size() const { return members_.size(); }
    bool empty() const { return members_.empty(); }
    bool contains(const Value& member) const { return members_.find(member) != nullptr; }
    // False (and no change) when an equal member is already there.
    bool insert(Value member);
    // Constant time on average; the others keep their order.
    bool remove(const Value& member);

    // The members in insertion order.
    Slots::Range members() const { return Slots::Range(members_); }
    auto begin() const { return members_.begin(); }
    auto end() const { return members_.end(); }

    // Sets compare by membership, whatever the order.
    bool operator==(const Set& other) const;

private:
    Slots members_;
};

} // namespace pf
