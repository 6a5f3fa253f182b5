#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pf {

// Checks property-list bytes from outside before libplist parses them. libplist recurses without
// a bound (a deeply nested file overflows the stack), expands shared objects of binary lists
// without a bound (a small file can ask for billions of nodes), and reads malformed numbers,
// dates and data in XML as zero without complaint. These checks are linear in the input and
// reject all of that; what passes is safe to hand to libplist and reads as written.
class PropertyListValidator {
public:
    // Both return std::nullopt for acceptable input, else why it was refused.
    // `maxDepth` bounds the nesting of arrays and dictionaries.
    static std::optional<std::string> checkXml(std::span<const std::uint8_t> bytes, std::size_t maxDepth);
    static std::optional<std::string> checkBinary(std::span<const std::uint8_t> bytes, std::size_t maxDepth);
};

}  // namespace pf
