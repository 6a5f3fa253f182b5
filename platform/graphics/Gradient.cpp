/*
 * Pairs colours with locations and sorts the pairs, so that stops() runs from the lowest location
 * to the highest.
 */
#include "platform/graphics/Gradient.h"

#include <algorithm>
#include <stdexcept>

namespace pf {

Gradient::Gradient(std::vector<Color> colors, std::vector<double> locations) {
    if (!locations.empty() && locations.size() != colors.size())
        throw std::invalid_argument("Gradient: " + std::to_string(colors.size()) + " colours but " +
                                    std::to_string(locations.size()) + " locations");
    stops_.reserve(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // Three colours without locations land at 0, 0.5 and 1; the size test keeps a single
        // colour from dividing 0 by 0.
        double location = locations.empty() ? (colors.size() > 1 ? double(i) / double(colors.size() - 1) : 0.0)
                                            : std::clamp(locations[i], 0.0, 1.0);
        stops_.push_back({location, colors[i]});
    }
    // Stable, so colours at the same location keep their given order.
    std::stable_sort(stops_.begin(), stops_.end(),
                     [](const Stop& a, const Stop& b) { return a.location < b.location; });
}

}  // namespace pf
