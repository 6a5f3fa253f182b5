#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace pf {

// Errors of the object runtime: lookups by name (keys, classes, handlers) and values that do not
// fit. They come from data (model files, archives, stored settings), so they are reported, never
// raised.
inline constexpr const char* RuntimeErrorDomain = "pf.runtime";

enum class RuntimeErrorCode : long {
    UnknownKey = 1,        // no property of that name
    ReadOnlyKey = 2,       // the property has no setter
    InvalidValue = 3,      // the value does not convert to the property's or argument's type, or is out of range
    NotAnObject = 4,       // a key path runs through a value that has no keys
    UnknownClass = 5,      // no class registered under the name
    WrongClass = 6,        // the class is not the expected one or one derived from it
    NotInstantiable = 7,   // the class cannot be made by name (abstract, or no plain initialiser)
    UnknownHandler = 8,    // no handler of that name
    InvalidArguments = 9,  // wrong number of arguments
    NoInitializer = 10,    // the class declares no initialiser with arguments
};

Error runtimeError(RuntimeErrorCode code, std::string description);

} // namespace pf
