#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"

// Colours to and from hexadecimal text, the form colours take in JSON models. After an optional
// "#", 3, 4, 6 or 8 hexadecimal digits: RGB, ARGB (one digit each, doubled), RRGGBB or AARRGGBB
// (alpha first). Every digit must be hexadecimal: "1G" is refused, not read as 1.

// Parses the string; a malformed one fails a parameter assertion (for colours written in code).
pf::Color qv_colorWithHex(std::string_view hex);
// The same for text from outside (files, stored data): a malformed string is an error.
pf::Result<pf::Color> qv_colorFromHexString(std::string_view hex);
// One component, from `length` (1 or 2) digits at `start`, in [0, 1]; a group that is not
// hexadecimal fails a parameter assertion.
double qv_colorComponentFrom(std::string_view string, std::size_t start, std::size_t length);
// "#AARRGGBB", upper case, each byte round(component × 255).
std::string qv_hexString(const pf::Color& color);
// The blend from `from` to `to` at t clamped to [0, 1].
pf::Color qv_lerpColorFrom(const pf::Color& from, const pf::Color& to, double t);
// The colours of an array of hex strings, in order; an element that is not one fails as above.
std::vector<pf::Color> qv_colorsWithHexValues(const pf::Array& hexValues);

inline constexpr const char* kQVColorErrorDomain = "QVColor";
