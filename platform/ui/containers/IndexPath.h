#pragma once

#include <compare>
#include <string>

namespace pf {

// The place of an item (or row) in a sectioned list. Index paths order by section, then item.
struct IndexPath {
    long section = 0;
    long item = 0;

    static constexpr IndexPath make(long item, long section) { return {section, item}; }
    long row() const { return item; }
    auto operator<=>(const IndexPath&) const = default;
    std::string description() const { return "(" + std::to_string(section) + ", " + std::to_string(item) + ")"; }
};

}  // namespace pf
