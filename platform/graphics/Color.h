#pragma once

#include <string_view>

#include "platform/foundation/Value.h"

namespace pf {

// A colour in device RGB, components in [0, 1], alpha not premultiplied.
struct Color {
    double red = 0, green = 0, blue = 0, alpha = 1;

    struct HSB {
        double hue = 0, saturation = 0, brightness = 0, alpha = 1;
        bool operator==(const HSB&) const = default;
    };

    static constexpr Color rgba(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    static constexpr Color grey(double white, double a = 1) { return {white, white, white, a}; }
    // Hue in [0, 1] (a whole turn), taken modulo 1.
    static Color fromHSB(double hue, double saturation, double brightness, double a = 1);
    static constexpr Color black() { return grey(0); }
    static constexpr Color white() { return grey(1); }
    static constexpr Color clear() { return grey(0, 0); }

    // Grey colours have hue 0 and saturation 0.
    HSB hsb() const;
    Color withAlpha(double a) const { return {red, green, blue, a}; }

    constexpr bool operator==(const Color&) const = default;
};

template <>
struct StructEncoding<Color> {
    static constexpr std::string_view value = "{Color=dddd}";
};

}  // namespace pf
