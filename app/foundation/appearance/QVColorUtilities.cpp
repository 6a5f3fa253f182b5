/*
 * Converts colours to and from hexadecimal text and blends them. Parsing goes from the text's
 * length to a layout, then group by group to components between 0 and 1. The same parser serves
 * two entry points: one asserts on bad text, the other returns the error. Writing uses the
 * eight-digit form with alpha first, which the parser reads back.
 */
#include "app/foundation/appearance/QVColorUtilities.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "MVKit/MVAssert.h"
#include "MVKit/MVStringWithFormat.h"

namespace {

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// The component of a one- or two-digit group (one digit stands doubled), or none when a
// character is not a hexadecimal digit.
std::optional<double> component(std::string_view group) {
    const std::string doubled = group.size() == 2 ? std::string(group) : std::string(group) + std::string(group);
    // Rejects an empty group, which stays empty when doubled, and groups longer than two
    // characters. A single "8" becomes "88", that is 136 / 255, about 0.533.
    if (doubled.size() != 2) return std::nullopt;
    auto high = hexDigit(doubled[0]), low = hexDigit(doubled[1]);
    if (!high || !low) return std::nullopt;
    return (*high * 16 + *low) / 255.0;
}

struct Layout {
    std::size_t digits;  // per component
    bool alphaFirst;
};

// Length alone decides whether there is an alpha, and where present it leads. "8F00" is therefore
// alpha 88, red FF, green 00 and blue 00.
std::optional<Layout> layoutFor(std::size_t length) {
    switch (length) {
        case 3:
            return Layout{1, false};
        case 4:
            return Layout{1, true};
        case 6:
            return Layout{2, false};
        case 8:
            return Layout{2, true};
        default:
            return std::nullopt;
    }
}

// Parses or explains why not.
pf::Result<pf::Color> parse(std::string_view hex) {
    // Keeps the text with its "#" for the error message, since hex is shortened below.
    const std::string_view given = hex;
    // Drops one "#" at most. "##FFF" leaves "#FFF", which passes as a four-digit form and then
    // fails on its first group with error 2.
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    auto layout = layoutFor(hex.size());
    if (!layout)
        return pf::Error(kQVColorErrorDomain, 1,
                         "Given color value '" + std::string(given) +
                             "' is invalid. It should be a hex value in one of the forms: #RBG, #ARGB, #RRGGBB, or "
                             "#AARRGGBB");
    // Left uninitialised; the loop fills the first three or four entries, and the returns below
    // read no further than that.
    double parts[4];
    const std::size_t count = layout->alphaFirst ? 4 : 3;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view group = hex.substr(i * layout->digits, layout->digits);
        auto value = component(group);
        if (!value) return pf::Error(kQVColorErrorDomain, 2, "Invalid hex digit given: " + std::string(group));
        parts[i] = *value;
    }
    if (layout->alphaFirst) return pf::Color::rgba(parts[1], parts[2], parts[3], parts[0]);
    return pf::Color::rgba(parts[0], parts[1], parts[2], 1);
}

int byte(double component) {
    // Clamping comes before the cast, so a component of 1.2 gives 306, then 255, and fits two hex
    // digits. A component of 0.5 gives 127.5, which rounds to 128.
    return static_cast<int>(std::clamp(std::round(component * 255.0), 0.0, 255.0));
}

}  // namespace

pf::Color qv_colorWithHex(std::string_view hex) {
    auto color = parse(hex);
    // For text the caller knows to be valid. The conditional asks for the error only when there is
    // one.
    MVParameterAssert(color.ok(), "%s", color.ok() ? "" : color.error().localizedDescription().c_str());
    return *color;
}

pf::Result<pf::Color> qv_colorFromHexString(std::string_view hex) {
    return parse(hex);
}

double qv_colorComponentFrom(std::string_view string, std::size_t start, std::size_t length) {
    // substr throws when start lies beyond the end, so such a start gives an empty group, which
    // fails the assertion below instead.
    const std::string_view group = start < string.size() ? string.substr(start, length) : std::string_view();
    auto value = component(group);
    MVParameterAssert(value.has_value(), "Invalid hex digit given: %s", std::string(group).c_str());
    return *value;
}

// Opaque red gives "#FFFF0000".
std::string qv_hexString(const pf::Color& color) {
    return MVStringWithFormat("#%02X%02X%02X%02X", byte(color.alpha), byte(color.red), byte(color.green),
                              byte(color.blue));
}

pf::Color qv_lerpColorFrom(const pf::Color& from, const pf::Color& to, double t) {
    // Values of t outside 0 to 1 give an end colour and never overshoot. From 0.2 to 0.6 at t
    // 0.25, a component becomes 0.3; alpha is mixed separately in the same way.
    t = std::clamp(t, 0.0, 1.0);
    auto mix = [t](double a, double b) { return a + t * (b - a); };
    return pf::Color::rgba(mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue),
                           mix(from.alpha, to.alpha));
}

std::vector<pf::Color> qv_colorsWithHexValues(const pf::Array& hexValues) {
    std::vector<pf::Color> colors;
    colors.reserve(hexValues.size());
    for (const pf::Value& value : hexValues) {
        // Checked before string() is called on the value. Text that is a string but not a valid
        // colour is caught by the assertion in qv_colorWithHex().
        MVParameterAssert(value.isString(),
                          "Given color value '%s' is invalid. It should be a hex value in one of the "
                          "forms: #RBG, #ARGB, #RRGGBB, or #AARRGGBB",
                          value.description().c_str());
        colors.push_back(qv_colorWithHex(value.string()));
    }
    // Holds one colour per entry in the array's order, duplicates included; an empty array gives
    // an empty vector.
    return colors;
}
