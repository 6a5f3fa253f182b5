#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/AffineTransform.h"

namespace pf {

// The arithmetic that animations do on boxed values: numbers and the boxed geometry structs
// (points, sizes, rects, colours, affine transforms) are taken apart into components, blended
// and put together again. Transforms blend as scale, rotation, translation and shear, not matrix
// entries, so that a half-way rotation is a rotation. Any other value (booleans, images, paths) does not
// blend: it switches at the end.
class AnimatableValue {
public:
    enum class Kind { Number, Point, Size, Rect, Color, Transform };

    struct Components {
        Kind kind;
        std::vector<double> values;
    };

    static std::optional<Components> decompose(const Value& value);
    static Value compose(const Components& components);

    // from + (to − from)·t; t outside [0, 1] extrapolates (springs overshoot).
    static Value interpolate(const Value& from, const Value& to, double t);
    // a + sign·b, component by component; nothing when the kinds differ or do not blend.
    static std::optional<Value> combine(const Value& a, const Value& b, double sign = 1);
    // The Catmull-Rom segment from p1 to p2 at t, with p0 and p3 as neighbours.
    static Value cubic(const Value& p0, const Value& p1, const Value& p2, const Value& p3, double t);

    // A part of a struct named by a dotted path ("size.width" of a rect, "scale.y" of a
    // transform); nothing for a path the value does not have.
    static std::optional<Value> component(const Value& value, std::string_view path);
    // The value with that part replaced; nothing when the path or the part's type does not fit.
    static std::optional<Value> withComponent(const Value& value, std::string_view path, const Value& part);

    // The transform of a shear (x += shear/scaleY · y), a scale, then a rotation (radians), then a
    // translation.
    static AffineTransform makeTransform(double scaleX, double scaleY, double rotation, double tx, double ty,
                                         double shear = 0);
    // Scale x and y, rotation, translation x and y, and shear of a transform (what makeTransform
    // takes).
    static std::vector<double> decomposeTransform(const AffineTransform& t);
};

}  // namespace pf
