#pragma once

#include <filesystem>
#include <string>

#include "platform/foundation/Value.h"

// Python's plistlib and json modules as an independent reader and writer of property lists and
// JSON. Values on both sides are compared through one canonical text that spells out each type:
// "true", "int:5", "real:0.10000000000000001", "str:<utf-8 hex>", "data:<hex>",
// "date:<seconds since 1970, 6 decimals>", "null", "[a,b]", "{k=v,k=v}" (in order).
namespace qvtest {

std::string canonical(const pf::Value& value);

// Python's canonical text of the plist or JSON file (format "plist" or "json").
std::string pythonRead(const std::string& format, const std::filesystem::path& file);

// Python writes `literal` (a Python expression) as a plist ("xml" or "binary") or as JSON ("json").
void pythonWrite(const std::string& format, const std::string& literal, const std::filesystem::path& file);

// Python's canonical text of `literal` itself.
std::string pythonCanonical(const std::string& literal);

}  // namespace qvtest
