#pragma once

#include <string_view>

#include "platform/foundation/Value.h"

namespace pf {

// Margins inside a rectangle, in the platform's field order (top, left, bottom, right).
struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    static constexpr EdgeInsets zero() { return {}; }

    constexpr bool operator==(const EdgeInsets&) const = default;
};

template <>
struct StructEncoding<EdgeInsets> {
    static constexpr std::string_view value = "{UIEdgeInsets=dddd}";
};

}  // namespace pf
