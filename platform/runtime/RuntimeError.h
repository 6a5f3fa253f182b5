#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace pf {

// Errors of the object runtime: lookups by name (keys, classes, handlers), values that do not
// fit, damaged archives and malformed predicates. They come from data (model files, archives,
// stored settings), so they are reported, never raised.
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
    NotSerializable = 11,  // a value has no JSON or archived form (no transformer, not a model)
    NoTransformer = 12,    // a named value transformer is not registered, or cannot reverse
    ArchiveDamaged = 13,   // not an archive, a failed checksum, or contents that do not parse
    ArchiveTruncated = 14, // the archive ends before its contents do
    ArchiveVersion = 15,   // the archive was written in a format version this reader does not know
    ReferenceCycle = 16,   // an object refers back to itself through its values
    PredicateSyntax = 17,  // a predicate string that does not parse
    PredicateType = 18,    // a predicate compares values that do not compare, or names an unset variable
};

Error runtimeError(RuntimeErrorCode code, std::string description);

} // namespace pf
