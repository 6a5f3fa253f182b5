#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pf {

// A universally unique identifier. A new one is random (version 4, RFC 4122 variant); its text
// is 36 characters, upper-case hexadecimal in groups of 8, 4, 4, 4 and 12 joined by hyphens.
class Uuid {
public:
    // A new random identifier.
    Uuid();
    // Parses the 36-character text in either case; std::nullopt for anything else.
    static std::optional<Uuid> fromString(std::string_view text);

    std::string string() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    auto operator<=>(const Uuid&) const = default;

private:
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}
    std::array<std::uint8_t, 16> bytes_;
};

}  // namespace pf
