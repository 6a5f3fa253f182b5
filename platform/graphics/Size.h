#pragma once

#include <string_view>

#include "platform/foundation/Value.h"

namespace pf {

// A width and a height; negative values are allowed and mean a rectangle grows the other way.
struct Size {
    double width = 0;
    double height = 0;

    static constexpr Size zero() { return {}; }

    constexpr bool operator==(const Size&) const = default;
};

template <>
struct StructEncoding<Size> {
    static constexpr std::string_view value = "{CGSize=dd}";
};

}  // namespace pf
