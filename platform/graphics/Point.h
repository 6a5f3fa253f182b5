#pragma once

#include <cmath>
#include <string_view>

#include "platform/foundation/Value.h"

namespace pf {

// A location in a two-dimensional coordinate space (x to the right, y downwards on screen).
struct Point {
    double x = 0;
    double y = 0;

    static constexpr Point zero() { return {}; }

    constexpr bool operator==(const Point&) const = default;
    constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    constexpr Point operator*(double s) const { return {x * s, y * s}; }
};

inline double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

template <>
struct StructEncoding<Point> {
    static constexpr std::string_view value = "{CGPoint=dd}";
};

}  // namespace pf
