#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MVKit/MVBidirectionalMap.h"
#include "platform/foundation/Value.h"

// An enumeration class as code sees it that knows the class only by its name or by the type
// encoding of a boxed instance: JSON readers given {"type", "name"}, and writers of boxed
// instances found in input models.
class MVEnumClass {
public:
    MVEnumClass(std::string name, const MVBidirectionalMap& (*fieldNamesToValues)());

    const std::string& name() const { return name_; }
    // "{<Name>=Q}", the encoding under which instances are boxed.
    const std::string& typeEncoding() const { return typeEncoding_; }
    const MVBidirectionalMap& fieldNamesToValues() const { return fieldNamesToValues_(); }

    // A boxed instance of the value; none for a name that is not a field.
    pf::Value boxedEnumWithValue(std::uint64_t value) const;
    std::optional<pf::Value> boxedEnumWithName(std::string_view name) const;
    // The value of a boxed instance of this class; none for anything else.
    std::optional<std::uint64_t> valueOfBoxedEnum(const pf::Value& box) const;
    // The field name of a boxed instance of this class; none for a value without a field.
    std::optional<std::string> nameOfBoxedEnum(const pf::Value& box) const;

private:
    std::string name_;
    std::string typeEncoding_;
    const MVBidirectionalMap& (*fieldNamesToValues_)();
};

// Every enumeration class of the process by name. A class enters the first time one of its
// instances is made (MVEnum registers itself), so any instance that can be boxed has a class
// here. Classes are never removed; lookups may come from any thread.
class MVEnumRegistry {
public:
    // Enters the class; a second entry under a name is ignored. Returns true (for initialisers).
    static bool add(MVEnumClass enumClass);
    // Null when no enumeration class has the name (or boxed instances no such encoding).
    static const MVEnumClass* enumClassNamed(std::string_view name);
    static const MVEnumClass* enumClassWithTypeEncoding(std::string_view typeEncoding);
    // Every class entered so far, by name.
    static std::vector<const MVEnumClass*> enumClasses();
};
