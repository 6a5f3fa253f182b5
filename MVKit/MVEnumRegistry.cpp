/*
 * Keeps a process-wide, mutex-guarded map of enumeration classes by name, and converts between
 * field names, values and boxed structs for code that has no enumeration type at compile time. A
 * lookup by encoding is reduced to one by name; the class found then boxes and reads values with
 * its own encoding and field table.
 */
#include "MVKit/MVEnumRegistry.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "MVKit/MVEnum.h"

namespace {

struct Registry {
    std::mutex lock;
    // Entries are kept by pointer so that handed-out pointers stay valid as the map grows.
    std::map<std::string, std::unique_ptr<const MVEnumClass>, std::less<>> byName;
};

// Created on the first call, so a static initialiser in another source file finds it ready
// whatever the initialisation order.
Registry& registry() {
    // Never destroyed: classes register from static initialisers and may be looked up until exit.
    static Registry* shared = new Registry;
    return *shared;
}

}  // namespace

// The encoding is built from name_, since name has already been moved from; this relies on name_
// being declared first. The table function is stored, not called.
MVEnumClass::MVEnumClass(std::string name, const MVBidirectionalMap& (*fieldNamesToValues)())
    : name_(std::move(name)), typeEncoding_("{" + name_ + "=Q}"), fieldNamesToValues_(fieldNamesToValues) {}

pf::Value MVEnumClass::boxedEnumWithValue(std::uint64_t value) const {
    return pf::Value::fromStructBytes(typeEncoding_, std::string(reinterpret_cast<const char*>(&value), sizeof value));
}

std::optional<pf::Value> MVEnumClass::boxedEnumWithName(std::string_view name) const {
    const pf::Value& value = fieldNamesToValues()[pf::Value(name)];
    if (value.isNil()) return std::nullopt;
    return boxedEnumWithValue(MVEnumUnboxValue(value));
}

std::optional<std::uint64_t> MVEnumClass::valueOfBoxedEnum(const pf::Value& box) const {
    std::string_view bytes = box.structBytes();
    // The size check keeps the copy below within the bytes.
    if (box.structEncoding() != typeEncoding_ || bytes.size() != sizeof(std::uint64_t)) return std::nullopt;
    std::uint64_t value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

std::optional<std::string> MVEnumClass::nameOfBoxedEnum(const pf::Value& box) const {
    auto value = valueOfBoxedEnum(box);
    if (!value) return std::nullopt;
    // Boxed as the table's own values were, so the reverse lookup compares like with like.
    const std::string* name = fieldNamesToValues().keyForObject(MVEnumBoxValue(*value)).asString();
    if (!name) return std::nullopt;
    return *name;
}

bool MVEnumRegistry::add(MVEnumClass enumClass) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (!r.byName.contains(enumClass.name())) {
        // Copied first, because the other argument of emplace moves enumClass and arguments have
        // no fixed left-to-right order.
        std::string name = enumClass.name();
        r.byName.emplace(std::move(name), std::make_unique<const MVEnumClass>(std::move(enumClass)));
    }
    return true;
}

const MVEnumClass* MVEnumRegistry::enumClassNamed(std::string_view name) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto found = r.byName.find(name);
    return found == r.byName.end() ? nullptr : found->second.get();
}

const MVEnumClass* MVEnumRegistry::enumClassWithTypeEncoding(std::string_view typeEncoding) {
    constexpr std::string_view head = "{", tail = "=Q}";
    // The size must exceed the four characters of "{=Q}", so an empty name is refused;
    // "{QVDualMaskType=Q}" has 18 and leaves a name of 14.
    if (typeEncoding.size() <= head.size() + tail.size() || !typeEncoding.starts_with(head) ||
        !typeEncoding.ends_with(tail))
        return nullptr;
    return enumClassNamed(typeEncoding.substr(head.size(), typeEncoding.size() - head.size() - tail.size()));
}

std::vector<const MVEnumClass*> MVEnumRegistry::enumClasses() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    std::vector<const MVEnumClass*> classes;
    classes.reserve(r.byName.size());
    for (const auto& [name, enumClass] : r.byName) classes.push_back(enumClass.get());
    return classes;
}
