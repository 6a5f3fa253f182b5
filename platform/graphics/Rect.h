#pragma once

#include <string_view>

#include "platform/foundation/Value.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Size.h"

namespace pf {

// An origin and a size. Two special values follow the platform:
// - the null rect (origin at +infinity, size zero) is "no rectangle": the result of intersecting
//   disjoint rects, neutral for union, absorbing for intersection; its edges read +infinity.
// - the infinite rect covers the whole plane; it survives unions, offsets and insets unchanged.
// Negative sizes are allowed; every derived value (edges, union, intersection, inset, integral)
// works on the standardised rect, whose size is non-negative.
struct Rect {
    Point origin;
    Size size;

    static constexpr Rect make(double x, double y, double width, double height) { return {{x, y}, {width, height}}; }
    static constexpr Rect zero() { return {}; }
    static Rect null();
    static Rect infinite();

    bool isNull() const;
    bool isInfinite() const;
    // Null, or without area.
    bool isEmpty() const;

    double minX() const;
    double midX() const;
    double maxX() const;
    double minY() const;
    double midY() const;
    double maxY() const;
    // Absolute extents (a null rect has zero extent).
    double width() const;
    double height() const;

    // Size made non-negative by moving the origin.
    Rect standardized() const;
    // The smallest rect on whole coordinates that contains this one.
    Rect integral() const;
    // Shrinks each side by dx, dy (grows for negative values); null when nothing remains.
    Rect insetBy(double dx, double dy) const;
    // Insets each side by its own margin, as views inset their bounds; no null result.
    Rect insetBy(const EdgeInsets& insets) const;
    Rect offsetBy(double dx, double dy) const;
    Rect unionWith(const Rect& other) const;
    // Null when the rects do not meet; rects that only touch give a rect without area.
    Rect intersection(const Rect& other) const;

    // The right and bottom edges are outside: a point is in at most one of two adjacent rects.
    bool contains(Point p) const;
    bool contains(const Rect& other) const;
    // True when the rects share some area (touching edges do not count).
    bool intersects(const Rect& other) const;

    // Equal as standardised rects; two null rects are equal.
    bool operator==(const Rect& other) const;
};

template <>
struct StructEncoding<Rect> {
    static constexpr std::string_view value = "{CGRect={CGPoint=dd}{CGSize=dd}}";
};

}  // namespace pf
