/*
 * Turns the tag of a boxed value into its encoding string and compares that string as a whole with
 * an expected one.
 */
#include "MVKit/MVObjCType.h"

std::string_view mv_objCType(const pf::Value& value) {
    switch (value.type()) {
        case pf::Value::Type::Bool:
            return "B";
        case pf::Value::Type::Int:
            return "q";
        case pf::Value::Type::UInt:
            return "Q";
        case pf::Value::Type::Float:
            return "f";
        case pf::Value::Type::Double:
            return "d";
        case pf::Value::Type::Struct:
            return value.structEncoding();
        default:
            return {};
    }
}

bool mv_isKindOfObjCType(const pf::Value& value, const char* type) {
    if (!type) return false;
    std::string_view encoding = mv_objCType(value);
    // Without the empty check, an empty `type` would match values that have no encoding.
    return !encoding.empty() && encoding == type;
}
