/*
 * Boxes raw enumeration values as numbers, reads them back, and splits the stringized constant
 * list from which MVEnum builds its name table; a name's position in the returned list becomes its
 * value.
 */
#include "MVKit/MVEnum.h"

#include "MVKit/MVObjCType.h"

pf::Value MVEnumBoxValue(std::uint64_t value) {
    return pf::Value(static_cast<unsigned long long>(value));
}

std::uint64_t MVEnumUnboxValue(const pf::Value& box) {
    switch (box.type()) {
        case pf::Value::Type::Int:
            return static_cast<std::uint64_t>(box.intValue());
        case pf::Value::Type::UInt:
            return box.uintValue();
        default:
            MVAssert(false, "Invalid type encoding for enum value: %s", std::string(mv_objCType(box)).c_str());
    }
}

// Fields that are blank after trimming are dropped and take no position, so a trailing comma adds
// no name: "A, B," gives just A and B.
std::vector<std::string> MVEnumParseFieldList(std::string_view list) {
    std::vector<std::string> names;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string_view::npos) end = list.size();
        std::string_view field = list.substr(start, end - start);
        while (!field.empty() && isSpace(field.front())) field.remove_prefix(1);
        while (!field.empty() && isSpace(field.back())) field.remove_suffix(1);
        if (!field.empty()) names.emplace_back(field);
        start = end + 1;
    }
    return names;
}
