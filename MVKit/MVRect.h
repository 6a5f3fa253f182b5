#pragma once

#include <cstddef>
#include <string_view>

#include "platform/foundation/Value.h"
#include "platform/graphics/Rect.h"

// A rectangle in double precision: origin (x, y) and size (width, height), laid out as the
// platform's rectangle is. The crop processors keep their crop rectangles in it.
struct MVRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const MVRect&) const = default;

    // Field for field, with no standardising: a null or negative-sized rectangle stays as it is.
    static constexpr MVRect make(pf::Point origin, pf::Size size) {
        return {origin.x, origin.y, size.width, size.height};
    }
    static constexpr MVRect fromRect(const pf::Rect& rect) { return make(rect.origin, rect.size); }
    constexpr pf::Point origin() const { return {x, y}; }
    constexpr pf::Size size() const { return {width, height}; }
    constexpr pf::Rect rect() const { return {origin(), size()}; }
};

// A boxed platform rectangle reads as an MVRect byte for byte.
static_assert(sizeof(MVRect) == sizeof(pf::Rect) && offsetof(MVRect, width) == offsetof(pf::Rect, size));

template <>
struct pf::StructEncoding<MVRect> {
    static constexpr std::string_view value = "{MVRect={CGPoint=dd}{CGSize=dd}}";
};

pf::Value valueWithMVRect(MVRect rect);
// Starts from the null rectangle (origin at positive infinity, size zero) and copies the boxed
// bytes over it, never more than a rectangle holds; a value that is not a boxed struct gives the
// null rectangle.
MVRect MVRectValue(const pf::Value& box);
