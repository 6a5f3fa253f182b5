/*
 * Looks up width over height by the enum's value, so the table must follow the enum's order.
 */
#include "app/foundation/appearance/QVAspectRatio.h"

#include <array>

double QVAspectRatio::aspectRatio() const {
    static constexpr std::array<double, 7> ratios{1.0, 1.25, 4.0 / 3.0, 1.5, 1.6, 16.0 / 9.0, 2.35};
    return ratios.at(value());
}
