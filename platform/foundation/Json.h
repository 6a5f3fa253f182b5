#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace pf {

// JSON text to and from Values, through nlohmann-json.
//
// Reading: objects become dictionaries in the order their keys are written (a repeated key keeps
// its first place and its last value); integers become Int, or UInt above the largest Int;
// numbers with a fraction or an exponent become Double (so do integers beyond 64 bits); null
// becomes the null marker. Numbers too large for a double, invalid UTF-8, trailing text and
// nesting deeper than MaxDepth fail with JsonCorrupt.
// Writing is compact UTF-8 text in the dictionaries' order. Int and UInt are written as integers,
// Float and Double with a fraction or an exponent so that they read back as reals (a Float by its
// shortest decimal form, so 0.1f is written 0.1). JSON has no dates, data, sets, objects or structs, no
// infinities or NaN and no nil: writing one fails with JsonUnsupportedValue, as do dictionary keys
// that are not strings, strings that are not valid UTF-8 and nesting deeper than MaxDepth.
class Json {
public:
    static constexpr std::size_t MaxDepth = 512;

    static Result<Value> parse(std::string_view text);
    static Result<Value> readFile(const std::filesystem::path& path);

    static Result<std::string> write(const Value& value);
    // Written atomically (see FileIO::writeAtomically).
    static Status writeFile(const Value& value, const std::filesystem::path& path);
};

}  // namespace pf
