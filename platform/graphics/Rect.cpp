/*
 * Works out edges, unions, intersections, insets and containment for rects that may have negative
 * sizes. Calculations go through the edge accessors, which sort out the sign of the size, and
 * fromEdges turns edges back into an origin and a non-negative size. Null is tested before any
 * arithmetic in the set operations, because its edges are all +infinity and differences between
 * them would give NaN. The infinite rect is tested next, by exact comparison with infinite().
 */
#include "platform/graphics/Rect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace pf {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
Rect fromEdges(double x0, double y0, double x1, double y1) {
    return Rect::make(x0, y0, x1 - x0, y1 - y0);
}
}  // namespace

Rect Rect::null() {
    return make(kInf, kInf, 0, 0);
}

// The platform's infinite rect: half the largest double on either side, so that its edges and
// width stay finite.
Rect Rect::infinite() {
    return make(-DBL_MAX / 2, -DBL_MAX / 2, DBL_MAX, DBL_MAX);
}

bool Rect::isNull() const {
    // One infinite coordinate is enough, so a null rect stays null when finite amounts are added
    // to its origin.
    return origin.x == kInf || origin.y == kInf;
}

bool Rect::isInfinite() const {
    const Rect inf = infinite();
    return origin == inf.origin && size == inf.size;
}

bool Rect::isEmpty() const {
    return isNull() || size.width == 0 || size.height == 0;
}

double Rect::minX() const {
    // A negative width puts the left edge at origin + width: origin 10 with width -4 gives minX 6
    // and maxX 10.
    return isNull() ? kInf : origin.x + std::min(0.0, size.width);
}
double Rect::maxX() const {
    return isNull() ? kInf : origin.x + std::max(0.0, size.width);
}
double Rect::midX() const {
    return isNull() ? kInf : origin.x + size.width * 0.5;
}
double Rect::minY() const {
    return isNull() ? kInf : origin.y + std::min(0.0, size.height);
}
double Rect::maxY() const {
    return isNull() ? kInf : origin.y + std::max(0.0, size.height);
}
double Rect::midY() const {
    return isNull() ? kInf : origin.y + size.height * 0.5;
}
double Rect::width() const {
    return isNull() ? 0 : std::abs(size.width);
}
double Rect::height() const {
    return isNull() ? 0 : std::abs(size.height);
}

Rect Rect::standardized() const {
    if (isNull()) return null();
    return make(minX(), minY(), width(), height());
}

Rect Rect::integral() const {
    if (isNull() || isInfinite()) return *this;
    // Rounds the edges outwards, not the size: x 0.5 with width 1 has edges 0.5 and 1.5, so the
    // result runs from 0 to 2.
    return fromEdges(std::floor(minX()), std::floor(minY()), std::ceil(maxX()), std::ceil(maxY()));
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull()) return null();
    if (isInfinite()) return *this;
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    // Exactly zero is kept: a width of 10 inset by 5 gives an empty rect at the middle, while an
    // inset of 6 leaves -2 and so null.
    if (r.size.width < 0 || r.size.height < 0) return null();
    return r;
}

Rect Rect::insetBy(const EdgeInsets& e) const {
    // Uses the stored fields without standardising, so margins larger than the rect give a
    // negative size.
    return make(origin.x + e.left, origin.y + e.top, size.width - (e.left + e.right), size.height - (e.top + e.bottom));
}

Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull() || isInfinite()) return *this;
    return make(origin.x + dx, origin.y + dy, size.width, size.height);
}

Rect Rect::unionWith(const Rect& other) const {
    if (isNull()) return other.standardized();
    if (other.isNull()) return standardized();
    if (isInfinite() || other.isInfinite()) return infinite();
    return fromEdges(std::min(minX(), other.minX()), std::min(minY(), other.minY()), std::max(maxX(), other.maxX()),
                     std::max(maxY(), other.maxY()));
}

Rect Rect::intersection(const Rect& other) const {
    if (isNull() || other.isNull()) return null();
    if (isInfinite()) return other.standardized();
    if (other.isInfinite()) return standardized();
    const double x0 = std::max(minX(), other.minX()), x1 = std::min(maxX(), other.maxX());
    const double y0 = std::max(minY(), other.minY()), y1 = std::min(maxY(), other.maxY());
    // The strict comparison keeps touching rects: 0 to 5 and 5 to 9 give a zero-width rect at 5,
    // which intersects() then rejects as empty.
    if (x0 > x1 || y0 > y1) return null();
    return fromEdges(x0, y0, x1, y1);
}

bool Rect::contains(Point p) const {
    if (isNull()) return false;
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& other) const {
    if (isNull()) return false;
    if (other.isNull()) return true;
    // Both sides are inclusive here, unlike the point test, so a rect contains itself.
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
}

bool Rect::intersects(const Rect& other) const {
    return !intersection(other).isEmpty();
}

bool Rect::operator==(const Rect& other) const {
    // Nulls are settled first, so a null rect equals another null whatever its remaining fields
    // hold.
    if (isNull() || other.isNull()) return isNull() && other.isNull();
    const Rect a = standardized(), b = other.standardized();
    return a.origin == b.origin && a.size == b.size;
}

}  // namespace pf
