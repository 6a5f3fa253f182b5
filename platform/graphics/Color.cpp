/*
 * Converts between RGB and hue, saturation and brightness by cutting the hue circle into six
 * sectors; alpha passes through unchanged.
 */
#include "platform/graphics/Color.h"

#include <algorithm>
#include <cmath>

namespace pf {

Color Color::fromHSB(double hue, double s, double v, double a) {
    // A hue that is no finite number has no place on the circle: it counts as 0.
    if (!std::isfinite(hue)) hue = 0;
    // Subtracting the floor wraps negative hues too: -0.25 becomes 0.75.
    double h = hue - std::floor(hue);
    h *= 6;
    // A tiny negative hue such as -1e-20 rounds to a full turn, so h is 6 here; the remainder puts
    // it in sector 0.
    const int sector = static_cast<int>(h) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0:
            return {v, t, p, a};
        case 1:
            return {q, v, p, a};
        case 2:
            return {p, v, t, a};
        case 3:
            return {p, q, v, a};
        case 4:
            return {t, p, v, a};
        default:
            return {v, p, q, a};
    }
}

Color::HSB Color::hsb() const {
    const double maxC = std::max({red, green, blue}), minC = std::min({red, green, blue});
    const double delta = maxC - minC;
    HSB out{0, maxC > 0 ? delta / maxC : 0, maxC, alpha};
    if (delta > 0) {
        double h;
        if (maxC == red)
            h = (green - blue) / delta;
        else if (maxC == green)
            h = 2 + (blue - red) / delta;
        else
            h = 4 + (red - green) / delta;
        h /= 6;
        // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.083, wrapped to 0.917.
        out.hue = h < 0 ? h + 1 : h;
    }
    return out;
}

}  // namespace pf
