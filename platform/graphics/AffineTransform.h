#pragma once

#include <optional>
#include <string_view>

#include "platform/foundation/Value.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"
#include "platform/graphics/Size.h"

namespace pf {

// A 2-D affine map in the platform's row-vector convention:
//   x' = a·x + c·y + tx,   y' = b·x + d·y + ty.
// A rotation by a positive angle turns from +x towards +y (clockwise on a y-down screen).
// translatedBy / scaledBy / rotatedBy put the new step in front: t.translatedBy(x, y) first
// translates, then applies t. a.concatenating(b) applies a, then b.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr AffineTransform identity() { return {}; }
    static constexpr AffineTransform makeTranslation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static constexpr AffineTransform makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform makeRotation(double angle);

    bool isIdentity() const { return *this == identity(); }
    double determinant() const { return a * d - b * c; }

    AffineTransform translatedBy(double x, double y) const;
    AffineTransform scaledBy(double sx, double sy) const;
    AffineTransform rotatedBy(double angle) const;
    AffineTransform concatenating(const AffineTransform& then) const;
    // The inverse map, or nothing when the transform collapses the plane (determinant zero or not
    // finite). The platform hands back the input unchanged in that case, which silently draws
    // in the wrong place; callers here have to decide.
    std::optional<AffineTransform> inverted() const;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Sizes are vectors: the translation does not apply.
    Size applyToSize(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // The bounding box of the four mapped corners; null and infinite rects are returned as they are.
    Rect applyToRect(const Rect& r) const;

    constexpr bool operator==(const AffineTransform&) const = default;
};

template <>
struct StructEncoding<AffineTransform> {
    static constexpr std::string_view value = "{CGAffineTransform=dddddd}";
};

}  // namespace pf
