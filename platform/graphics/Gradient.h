#pragma once

#include <vector>

#include "platform/graphics/Color.h"

namespace pf {

// Colours at locations in [0, 1] along a gradient. Without locations the colours are spread
// evenly from 0 to 1; a single colour without location sits at 0.
class Gradient {
public:
    struct Stop {
        double location;
        Color color;
        bool operator==(const Stop&) const = default;
    };

    // Locations, when given, must be as many as the colours (std::invalid_argument otherwise);
    // they are sorted, and clamped to [0, 1].
    explicit Gradient(std::vector<Color> colors, std::vector<double> locations = {});

    const std::vector<Stop>& stops() const { return stops_; }

private:
    std::vector<Stop> stops_;
};

// Drawing options of gradients: by default nothing is drawn before the start or after the end.
enum GradientDrawingOptions : unsigned {
    GradientDrawsBeforeStartLocation = 1u << 0,
    GradientDrawsAfterEndLocation = 1u << 1,
};

}  // namespace pf
