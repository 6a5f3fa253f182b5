#pragma once

#include <string_view>

#include "platform/foundation/Value.h"

// A rectangle in double precision: origin (x, y) and size (width, height), laid out as the
// platform's rectangle is. The crop processors keep their crop rectangles in it.
struct MVRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const MVRect&) const = default;
};

template <>
struct pf::StructEncoding<MVRect> {
    static constexpr std::string_view value = "{MVRect={CGPoint=dd}{CGSize=dd}}";
};

pf::Value valueWithMVRect(MVRect rect);
// Starts from the null rectangle (origin at positive infinity, size zero) and copies the boxed
// bytes over it, never more than a rectangle holds; a value that is not a boxed struct gives the
// null rectangle.
MVRect MVRectValue(const pf::Value& box);
