#pragma once

#include <string_view>

#include "platform/foundation/Value.h"

// The type encoding of a boxed value: a number's by its tag ("B" bool, "q" signed and "Q"
// unsigned 64-bit integer, "f" float, "d" double), a boxed struct's own encoding
// ("{MVVector2=ff}"), and an empty view for anything that is not a boxed value (strings,
// collections, objects, nil).
std::string_view mv_objCType(const pf::Value& value);

// Whether the value's type encoding is exactly `type`; false for a null `type` and for values
// without an encoding.
bool mv_isKindOfObjCType(const pf::Value& value, const char* type);
