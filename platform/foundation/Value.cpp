/*
 * Implements the tagged value and its two insertion-ordered containers. Value::type() is the index
 * of the variant, so the Type enum and the Storage alternatives must keep the same order. Arrays,
 * dictionaries, data, sets and structs sit behind shared pointers: copying a value shares them,
 * and mutableArray() and mutableDictionary() separate the storage before a write. Dictionary and
 * Set look entries up through ValueHash, so operator== and hash() must change together: values
 * that compare equal have to hash alike.
 */
#include "platform/foundation/Value.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <cstdio>
#include <stdexcept>

#include "platform/runtime/Object.h"

namespace pf {

Date Date::now() {
    using namespace std::chrono;
    // The floating-point duration keeps fractions of a second: 1500 ms after the epoch gives 1.5.
    return Date{duration<double>(system_clock::now().time_since_epoch()).count()};
}

// Defined here because Dictionary and Set are complete only after Value in the header. Data and
// Set are held as const, having no mutable accessor; Array and Dictionary are not, so that
// mutableArray() and mutableDictionary() can write in place.
Value::Value(Data d) : v_(std::make_shared<const Data>(std::move(d))) {}
Value::Value(Array a) : v_(std::make_shared<Array>(std::move(a))) {}
Value::Value(Dictionary d) : v_(std::make_shared<Dictionary>(std::move(d))) {}
Value::Value(Set s) : v_(std::make_shared<const Set>(std::move(s))) {}

const char* Value::typeName(Type t) {
    switch (t) {
    case Type::Nil: return "nil";
    case Type::Null: return "null";
    case Type::Bool: return "bool";
    case Type::Int: return "int";
    case Type::UInt: return "uint";
    case Type::Float: return "float";
    case Type::Double: return "double";
    case Type::String: return "string";
    case Type::Date: return "date";
    case Type::Data: return "data";
    case Type::Array: return "array";
    case Type::Dictionary: return "dictionary";
    case Type::Object: return "object";
    case Type::Struct: return "struct";
    case Type::Set: return "set";
    }
    // The switch has no default, so a compiler can warn when a new Type lacks a name; this line
    // serves a number outside the enum.
    return "?";
}

// Bool counts as a number, which is why true, 1 and 1.0 compare equal and share a hash.
bool Value::isNumber() const {
    switch (type()) {
    case Type::Bool: case Type::Int: case Type::UInt: case Type::Float: case Type::Double: return true;
    default: return false;
    }
}

double Value::doubleValue() const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
    case Type::Int: return static_cast<double>(std::get<std::int64_t>(v_));
    case Type::UInt: return static_cast<double>(std::get<std::uint64_t>(v_));
    case Type::Float: return std::get<float>(v_);
    case Type::Double: return std::get<double>(v_);
    default: return 0.0;
    }
}

namespace {
// Saturating conversion of a floating value to an integer type (NaN gives 0).
template <class I>
I saturate(double d) {
    if (std::isnan(d)) return 0;
    // The limits are tested before the cast, which is undefined for values out of range. The int64
    // maximum rounds up to 2^63 as a double, so the upper test needs >= to catch 2^63 itself. For
    // an unsigned type the lower test turns -3.5 into 0.
    if (d <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    if (d >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<I>(d);
}
} // namespace

std::int64_t Value::intValue() const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Int: return std::get<std::int64_t>(v_);
    // Integers wrap instead of saturating: UInt 2^64 - 1 reads as -1, whereas a Double of that
    // size reads as the int64 maximum.
    case Type::UInt: return static_cast<std::int64_t>(std::get<std::uint64_t>(v_));
    case Type::Float: case Type::Double: return saturate<std::int64_t>(doubleValue());
    default: return 0;
    }
}

std::uint64_t Value::uintValue() const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    // A negative number wraps, -1 giving 2^64 - 1; operator== compares the signs before it relies
    // on this.
    case Type::Int: return static_cast<std::uint64_t>(std::get<std::int64_t>(v_));
    case Type::UInt: return std::get<std::uint64_t>(v_);
    case Type::Float: case Type::Double: return saturate<std::uint64_t>(doubleValue());
    default: return 0;
    }
}

bool Value::boolValue() const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_);
    case Type::Int: return std::get<std::int64_t>(v_) != 0;
    case Type::UInt: return std::get<std::uint64_t>(v_) != 0;
    case Type::Float: case Type::Double: return doubleValue() != 0.0;
    default: return false;
    }
}

// The pointer is borrowed, as in the next three accessors: it stays valid only while some Value
// holds that storage.
const Data* Value::asData() const {
    auto p = std::get_if<std::shared_ptr<const Data>>(&v_);
    return p ? p->get() : nullptr;
}
const Array* Value::asArray() const {
    auto p = std::get_if<std::shared_ptr<Array>>(&v_);
    return p ? p->get() : nullptr;
}
const Dictionary* Value::asDictionary() const {
    auto p = std::get_if<std::shared_ptr<Dictionary>>(&v_);
    return p ? p->get() : nullptr;
}
const Set* Value::asSet() const {
    auto p = std::get_if<std::shared_ptr<const Set>>(&v_);
    return p ? p->get() : nullptr;
}
// Hands out shared ownership, so the object may outlive this value.
std::shared_ptr<Object> Value::asObject() const {
    auto p = std::get_if<std::shared_ptr<Object>>(&v_);
    return p ? *p : nullptr;
}

namespace {
// Being [[noreturn]], it lets the accessors below end without a return statement on the failing
// path.
[[noreturn]] void wrongType(const char* wanted, Value::Type got) {
    throw std::runtime_error(std::string("Value holds ") + Value::typeName(got) + ", not " + wanted);
}
} // namespace

const std::string& Value::string() const {
    if (auto s = asString()) return *s;
    wrongType("string", type());
}
const Array& Value::array() const {
    if (auto a = asArray()) return *a;
    wrongType("array", type());
}
const Dictionary& Value::dictionary() const {
    if (auto d = asDictionary()) return *d;
    wrongType("dictionary", type());
}

Array& Value::mutableArray() {
    auto p = std::get_if<std::shared_ptr<Array>>(&v_);
    if (!p) wrongType("array", type());
    // Storage shared with another Value is copied first, so that the other one does not see the
    // write. The copy is one level deep: nested containers stay shared until they are written
    // themselves. Ask for the reference again after copying the Value, since writes through the
    // old one would reach the copy too.
    if (p->use_count() > 1) *p = std::make_shared<Array>(**p);
    return **p;
}
Dictionary& Value::mutableDictionary() {
    auto p = std::get_if<std::shared_ptr<Dictionary>>(&v_);
    if (!p) wrongType("dictionary", type());
    if (p->use_count() > 1) *p = std::make_shared<Dictionary>(**p);
    return **p;
}

// The view points into the shared box, so it must not outlive the last Value that holds it.
std::string_view Value::structEncoding() const {
    auto p = std::get_if<std::shared_ptr<const StructBox>>(&v_);
    return p ? std::string_view((*p)->encoding) : std::string_view();
}
std::string_view Value::structBytes() const {
    auto p = std::get_if<std::shared_ptr<const StructBox>>(&v_);
    return p ? std::string_view((*p)->bytes) : std::string_view();
}
// Takes encoding and bytes as given; structValue() compares both the encoding and the size on
// reading, and gives std::nullopt when they do not fit the requested struct.
Value Value::fromStructBytes(std::string encoding, std::string bytes) {
    Value v;
    v.v_ = std::make_shared<const StructBox>(StructBox{std::move(encoding), std::move(bytes)});
    return v;
}

namespace {
// One lasting nil that lookups can return by reference when they find nothing.
const Value& nilValue() {
    static const Value nil;
    return nil;
}
} // namespace

// A miss yields nil, which can be indexed again, so a chain such as v["a"]["b"] needs no checks in
// between.
const Value& Value::operator[](std::string_view key) const {
    if (auto d = asDictionary()) return d->get(Value(key));
    return nilValue();
}
const Value& Value::operator[](std::size_t index) const {
    if (auto a = asArray(); a && index < a->size()) return (*a)[index];
    return nilValue();
}

std::size_t Value::size() const {
    switch (type()) {
    // Counts the bytes of the string, so a character that takes two bytes in UTF-8 adds 2.
    case Type::String: return asString()->size();
    case Type::Data: return asData()->size();
    case Type::Array: return asArray()->size();
    case Type::Dictionary: return asDictionary()->size();
    case Type::Set: return asSet()->size();
    default: return 0;
    }
}

bool Value::operator==(const Value& other) const {
    if (isNumber() && other.isNumber()) {
        // Compare integers exactly; mixed integer/real by double.
        bool realA = type() == Type::Float || type() == Type::Double;
        bool realB = other.type() == Type::Float || other.type() == Type::Double;
        if (!realA && !realB) {
            bool negA = type() == Type::Int && std::get<std::int64_t>(v_) < 0;
            bool negB = other.type() == Type::Int && std::get<std::int64_t>(other.v_) < 0;
            // Without the sign test Int -1 would equal UInt 2^64 - 1, as both have the same
            // uintValue().
            if (negA != negB) return false;
            return uintValue() == other.uintValue();
        }
        // A NaN equals a NaN (a value equals itself and its copies) and nothing else.
        const double a = doubleValue(), b = other.doubleValue();
        // A Float is widened, not rounded to match: Float 0.5 equals Double 0.5, but Float 0.1
        // differs from Double 0.1.
        return a == b || (std::isnan(a) && std::isnan(b));
    }
    if (type() != other.type()) return false;
    switch (type()) {
    case Type::Nil: case Type::Null: return true;
    case Type::String: return *asString() == *other.asString();
    case Type::Date: return *asDate() == *other.asDate();
    case Type::Data: return *asData() == *other.asData();
    case Type::Array: return *asArray() == *other.asArray();
    case Type::Dictionary: return *asDictionary() == *other.asDictionary();
    case Type::Object: {
        auto a = asObject();
        auto b = other.asObject();
        // The same pointer settles it without calling isEqual(). The dereference relies on the
        // constructor, which leaves a value nil when given a null pointer.
        return a == b || a->isEqual(*b);
    }
    case Type::Struct: return structEncoding() == other.structEncoding() && structBytes() == other.structBytes();
    case Type::Set: return *asSet() == *other.asSet();
    default: return false;
    }
}

std::size_t Value::hash() const {
    auto mix = [](std::size_t h, std::size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); };
    if (isNumber()) {
        // Equal numbers must hash equally whatever their tag.
        double d = doubleValue();
        if (std::isnan(d)) return 0x7ff8000000000000ULL;  // every NaN alike, as they compare
        // Int 3, UInt 3 and Double 3.0 all arrive here as 3.0 and hash as the integer 3; -0.0
        // hashes as 0, which it equals. The bound keeps the cast in range and sends infinities to
        // the line below.
        if (d == std::floor(d) && std::abs(d) < 9.0e15) return std::hash<std::int64_t>()(static_cast<std::int64_t>(d));
        return std::hash<double>()(d);
    }
    // Starting from the tag keeps, for instance, an empty array apart from a null marker.
    std::size_t h = static_cast<std::size_t>(type()) * 0x100000001b3ULL;
    switch (type()) {
    case Type::String: return mix(h, std::hash<std::string>()(*asString()));
    case Type::Date: return mix(h, std::hash<double>()(asDate()->secondsSince1970));
    case Type::Data: return mix(h, std::hash<std::string_view>()(std::string_view(
                                       reinterpret_cast<const char*>(asData()->data()), asData()->size())));
    case Type::Array:
        // Each step depends on the one before, so the order of elements counts, as it does in
        // equality.
        for (const auto& e : *asArray()) h = mix(h, e.hash());
        return h;
    case Type::Dictionary: {
        std::size_t sum = 0;  // order-insensitive, like equality
        // A key is mixed with its own value before the sum, so that exchanging the values of two
        // keys normally changes the hash.
        for (const auto& [k, v] : *asDictionary()) sum += mix(k.hash(), v.hash());
        return mix(h, sum);
    }
    case Type::Object: return mix(h, asObject()->hash());
    case Type::Struct: return mix(mix(h, std::hash<std::string_view>()(structEncoding())),
                                  std::hash<std::string_view>()(structBytes()));
    case Type::Set: {
        std::size_t sum = 0;  // order-insensitive, like equality
        for (const auto& m : *asSet()) sum += m.hash();
        return mix(h, sum);
    }
    default: return h;
    }
}

std::string Value::description() const {
    char buf[64];
    switch (type()) {
    case Type::Nil: return "nil";
    case Type::Null: return "<null>";
    case Type::Bool: return boolValue() ? "true" : "false";
    case Type::Int: return std::to_string(std::get<std::int64_t>(v_));
    case Type::UInt: return std::to_string(std::get<std::uint64_t>(v_));
    case Type::Float: case Type::Double: {
        // "%g" as the C locale writes it, whatever the process's locale.
        auto end = std::to_chars(buf, buf + sizeof buf, doubleValue(), std::chars_format::general, 6).ptr;
        return std::string(buf, end);
    }
    case Type::String: return "\"" + *asString() + "\"";
    case Type::Date: {
        auto end = std::to_chars(buf, buf + sizeof buf, asDate()->secondsSince1970, std::chars_format::fixed, 3).ptr;
        return "<date " + std::string(buf, end) + ">";
    }
    case Type::Data: return "<data " + std::to_string(asData()->size()) + " bytes>";
    case Type::Array: {
        std::string s = "(";
        for (std::size_t i = 0; i < asArray()->size(); ++i) s += (i ? ", " : "") + (*asArray())[i].description();
        return s + ")";
    }
    case Type::Dictionary: {
        std::string s = "{";
        bool first = true;
        for (const auto& [k, v] : *asDictionary()) {
            // Gives text such as {"a" = 1; "b" = (2, 3)}, the nested values rendering themselves.
            s += (first ? "" : "; ") + k.description() + " = " + v.description();
            first = false;
        }
        return s + "}";
    }
    case Type::Object: return asObject()->description();
    case Type::Struct: return "<struct " + std::string(structEncoding()) + ">";
    case Type::Set: {
        std::string s = "{(";
        bool first = true;
        for (const auto& m : *asSet()) {
            s += (first ? "" : ", ") + m.description();
            first = false;
        }
        return s + ")}";
    }
    }
    return "?";
}

// --- Dictionary ---

Dictionary::Dictionary(std::initializer_list<Entry> entries) {
    // Going through set() means that a repeated key keeps its first position and takes its last
    // value.
    for (const auto& [k, v] : entries) set(k, v);
}

const Value* Dictionary::find(const Value& key) const {
    auto entry = entries_.find(key);
    return entry ? &entry->second : nullptr;
}
Value* Dictionary::find(const Value& key) {
    auto entry = entries_.find(key);
    return entry ? &entry->second : nullptr;
}

const Value& Dictionary::get(const Value& key) const {
    auto v = find(key);
    // A key stored with a nil value reads the same as an absent one here; find() tells them apart.
    return v ? *v : nilValue();
}

void Dictionary::set(const Value& key, Value value) {
    // Appending only after find() has missed keeps one entry per key. On a hit the stored key
    // stays and only its value is replaced.
    if (auto existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.append(Entry(key, std::move(value)));
}

bool Dictionary::remove(const Value& key) { return entries_.remove(key); }

void Dictionary::clear() { entries_.clear(); }

std::vector<Value> Dictionary::keys() const {
    std::vector<Value> out;
    out.reserve(entries_.size());
    // The keys are copies, so a caller can change the dictionary while walking this list.
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}

bool Dictionary::operator==(const Dictionary& other) const {
    if (size() != other.size()) return false;
    for (const auto& [k, v] : entries_) {
        // Uses find() instead of get(), so that a missing key does not pass for one stored with
        // nil: {"a" = nil} and {"b" = nil} differ.
        auto o = other.find(k);
        if (!o || !(*o == v)) return false;
    }
    return true;
}

// --- Set ---

Set::Set(std::initializer_list<Value> members) {
    for (const auto& m : members) insert(m);
}

bool Set::insert(Value member) {
    // Tested before the member is moved into place; this check is what keeps the members distinct.
    if (contains(member)) return false;
    members_.append(std::move(member));
    return true;
}

bool Set::remove(const Value& member) { return members_.remove(member); }

bool Set::operator==(const Set& other) const {
    if (size() != other.size()) return false;
    // One direction is enough: the members are distinct and the sizes equal, so if each one is in
    // other, nothing there is left over.
    for (const auto& m : members_)
        if (!other.contains(m)) return false;
    return true;
}

} // namespace pf
