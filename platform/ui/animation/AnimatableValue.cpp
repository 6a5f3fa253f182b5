/*
 * Blends, adds and takes apart boxed values through one shared shape: decompose turns a number or
 * geometry struct into a kind and a flat list of doubles, the arithmetic runs over that list, and
 * compose boxes the result again. The order of the doubles is a contract between decompose,
 * compose, the slot tables and width, so a change to one kind has to be made in all of them. Paths
 * have no such list, so interpolate first tries an element-by-element blend on them. Values of
 * different kinds are not mixed: interpolate switches at the end, cubic falls back to interpolate,
 * and the others return nothing.
 */
#include "platform/ui/animation/AnimatableValue.h"

#include <cmath>

#include "platform/ui/animation/AnimatablePath.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"
#include "platform/graphics/Size.h"

namespace pf {

// (a, b) is the turned x axis and (c, d) the y axis. Scales 2 and 3 turned by π/2 give (0, 2, −3,
// 0). The determinant is sx · sy whatever the rotation and shear, which decomposeTransform relies
// on.
AffineTransform AnimatableValue::makeTransform(double sx, double sy, double rotation, double tx, double ty,
                                               double shear) {
    const double co = std::cos(rotation), s = std::sin(rotation);
    // The y axis: sy across the turned x axis, plus the shear along it.
    return {sx * co, sx * s, shear * co - sy * s, shear * s + sy * co, tx, ty};
}

// Undoes makeTransform and lists the parts in its argument order: (0, 2, −3, 0) gives sx 2, sy 6 /
// 2 = 3, rotation π/2 and shear 0. The angle lies between −π and π, so a turn of 3π/2 reads back
// as −π/2 and blends from there.
std::vector<double> AnimatableValue::decomposeTransform(const AffineTransform& t) {
    const double sx = std::hypot(t.a, t.b);
    // A collapsed x axis has no direction to measure an angle or shear from, and the divisions
    // below need sx to be non-zero.
    if (sx == 0) return {0, std::hypot(t.c, t.d), 0, t.tx, t.ty, 0};
    const double rotation = std::atan2(t.b, t.a);
    // The y axis's parts along the x axis (shear) and across it (scale y).
    const double shear = (t.a * t.c + t.b * t.d) / sx;
    // Taking scale y from the determinant keeps its sign: the mirror (1, 0, 0, −1) gives −1, where
    // the length of the y axis would give 1 and lose the flip.
    return {sx, t.determinant() / sx, rotation, t.tx, t.ty, shear};
}

std::optional<AnimatableValue::Components> AnimatableValue::decompose(const Value& v) {
    // Booleans are kept out by type, so that they switch instead of passing through fractions.
    if (v.isNumber() && v.type() != Value::Type::Bool) return Components{Kind::Number, {v.doubleValue()}};
    if (!v.isStruct()) return std::nullopt;
    if (auto p = v.structValue<Point>()) return Components{Kind::Point, {p->x, p->y}};
    if (auto s = v.structValue<Size>()) return Components{Kind::Size, {s->width, s->height}};
    if (auto r = v.structValue<Rect>())
        return Components{Kind::Rect, {r->origin.x, r->origin.y, r->size.width, r->size.height}};
    if (auto c = v.structValue<Color>()) return Components{Kind::Color, {c->red, c->green, c->blue, c->alpha}};
    if (auto t = v.structValue<AffineTransform>()) return Components{Kind::Transform, decomposeTransform(*t)};
    return std::nullopt;
}

// Indexes the list without checking it, so the list must have the length that width gives for the
// kind. A number comes back as a double, even if an integer went in.
Value AnimatableValue::compose(const Components& c) {
    const auto& v = c.values;
    switch (c.kind) {
        case Kind::Number:
            return Value(v[0]);
        case Kind::Point:
            return Value::fromStruct(Point{v[0], v[1]});
        case Kind::Size:
            return Value::fromStruct(Size{v[0], v[1]});
        case Kind::Rect:
            return Value::fromStruct(Rect::make(v[0], v[1], v[2], v[3]));
        case Kind::Color:
            return Value::fromStruct(Color::rgba(v[0], v[1], v[2], v[3]));
        case Kind::Transform:
            return Value::fromStruct(makeTransform(v[0], v[1], v[2], v[3], v[4], v[5]));
    }
    return Value();
}

Value AnimatablePath::box(const std::optional<Path>& path) {
    return path ? Value(std::make_shared<AnimatablePath>(*path)) : Value();
}

std::optional<Path> AnimatablePath::unbox(const Value& value) {
    if (!value.isObject()) return std::nullopt;
    auto box = value.objectAs<AnimatablePath>();
    if (!box) return std::nullopt;
    return box->path();
}

// Compares the paths, not the boxes, so two boxes made separately from equal paths are equal.
bool AnimatablePath::isEqual(const Object& other) const {
    auto o = dynamic_cast<const AnimatablePath*>(&other);
    return o && o->path_ == path_;
}

std::optional<Path> AnimatablePath::blend(const Path& from, const Path& to, double t) {
    if (from.elementCount() != to.elementCount()) return std::nullopt;
    struct Element {
        PathElementType type;
        std::vector<Point> points;
    };
    // Both paths are copied into lists first because forEachElement walks one path at a time,
    // while the blend needs element i of both side by side.
    const auto elements = [](const Path& p) {
        std::vector<Element> out;
        out.reserve(p.elementCount());
        p.forEachElement([&](const PathElement& e) { out.push_back({e.type, {e.points.begin(), e.points.end()}}); });
        return out;
    };
    const std::vector<Element> a = elements(from), b = elements(to);
    // The types are all compared before anything is built, since the loop below indexes b's points
    // by the size of a's and relies on equal types having equally many points.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].type != b[i].type) return std::nullopt;
    Path out;
    std::vector<Point> q;
    for (std::size_t i = 0; i < a.size(); ++i) {
        q.resize(a[i].points.size());
        // An x going from 10 to 20 is 12.5 at t = 0.25, and 22 at t = 1.2 when a spring
        // overshoots.
        for (std::size_t k = 0; k < q.size(); ++k)
            q[k] = {a[i].points[k].x + (b[i].points[k].x - a[i].points[k].x) * t,
                    a[i].points[k].y + (b[i].points[k].y - a[i].points[k].y) * t};
        switch (a[i].type) {
            case PathElementType::MoveToPoint:
                out.moveTo(q[0]);
                break;
            case PathElementType::AddLineToPoint:
                out.lineTo(q[0]);
                break;
            case PathElementType::AddQuadCurveToPoint:
                out.quadCurveTo(q[0], q[1]);
                break;
            case PathElementType::AddCurveToPoint:
                out.curveTo(q[0], q[1], q[2]);
                break;
            case PathElementType::CloseSubpath:
                out.closeSubpath();
                break;
        }
    }
    return out;
}

Value AnimatableValue::interpolate(const Value& from, const Value& to, double t) {
    // Paths that do not blend fall through: decompose gives nothing for them, so they reach the
    // switch further down.
    if (auto pa = AnimatablePath::unbox(from)) {
        if (auto pb = AnimatablePath::unbox(to))
            if (auto blended = AnimatablePath::blend(*pa, *pb, t)) return AnimatablePath::box(*blended);
    }
    auto a = decompose(from), b = decompose(to);
    // No colour at one end fades the other colour in or out.
    if (to.isNil() && t >= 1) return to;
    // From nil to (1, 0, 0, 1) at t = 0.25 gives (1, 0, 0, 0.25): the missing end borrows the hue,
    // so that only alpha moves and no black is mixed in.
    if (!a && from.isNil() && b && b->kind == Kind::Color)
        a = Components{Kind::Color, {b->values[0], b->values[1], b->values[2], 0}};
    // Only reached with t below 1, because the nil check above has already returned. A fade-out
    // therefore ends in a real nil, not in a colour with alpha 0.
    if (!b && to.isNil() && a && a->kind == Kind::Color)
        b = Components{Kind::Color, {a->values[0], a->values[1], a->values[2], 0}};
    // Without a common kind there is no halfway value, so from holds until t reaches 1.
    if (!a || !b || a->kind != b->kind) return t >= 1 ? to : from;
    for (std::size_t i = 0; i < a->values.size(); ++i) a->values[i] += (b->values[i] - a->values[i]) * t;
    return compose(*a);
}

// The order matters for a negative sign: x is the value that y is taken from.
std::optional<Value> AnimatableValue::combine(const Value& x, const Value& y, double sign) {
    auto a = decompose(x), b = decompose(y);
    if (!a || !b || a->kind != b->kind) return std::nullopt;
    // Subtracting divides the scales: 3 minus 2 is 1.5. A subtracted scale of 0 has no inverse and
    // makes the result 0.
    if (a->kind == Kind::Transform) {
        // Scales multiply (a transform "plus" a scale of 2 is twice as large); the rest adds.
        a->values[0] *= sign > 0 ? b->values[0] : (b->values[0] != 0 ? 1 / b->values[0] : 0);
        a->values[1] *= sign > 0 ? b->values[1] : (b->values[1] != 0 ? 1 / b->values[1] : 0);
        for (std::size_t i = 2; i < a->values.size(); ++i) a->values[i] += sign * b->values[i];
    } else {
        for (std::size_t i = 0; i < a->values.size(); ++i) a->values[i] += sign * b->values[i];
    }
    return compose(*a);
}

// All four values must be of one kind. If a neighbour is missing or differs, the segment becomes a
// plain blend of the middle two.
Value AnimatableValue::cubic(const Value& v0, const Value& v1, const Value& v2, const Value& v3, double t) {
    auto p0 = decompose(v0), p1 = decompose(v1), p2 = decompose(v2), p3 = decompose(v3);
    if (!p0 || !p1 || !p2 || !p3 || p0->kind != p1->kind || p1->kind != p2->kind || p2->kind != p3->kind)
        return interpolate(v1, v2, t);
    Components out = *p1;
    const double t2 = t * t, t3 = t2 * t;
    for (std::size_t i = 0; i < out.values.size(); ++i) {
        const double a = p0->values[i], b = p1->values[i], c = p2->values[i], d = p3->values[i];
        // Gives exactly b at t = 0 and c at t = 1, so adjoining segments meet. For 0, 1, 2, 0 at t
        // = 0.5 it gives 1.6875, where a straight blend gives 1.5.
        out.values[i] = 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
    }
    return compose(out);
}

namespace {

// The component slots of each struct kind that a dotted path can name.
struct Slot {
    std::string_view path;
    AnimatableValue::Kind kind;  // kind of the part
    std::size_t first;           // index of its first component in the whole
};

constexpr Slot kPointSlots[] = {{"x", AnimatableValue::Kind::Number, 0}, {"y", AnimatableValue::Kind::Number, 1}};
constexpr Slot kSizeSlots[] = {{"width", AnimatableValue::Kind::Number, 0},
                               {"height", AnimatableValue::Kind::Number, 1}};
// Entries overlap on purpose: "size" covers components 2 and 3, which "size.width" and
// "size.height" name singly.
constexpr Slot kRectSlots[] = {
    {"origin", AnimatableValue::Kind::Point, 0},      {"size", AnimatableValue::Kind::Size, 2},
    {"origin.x", AnimatableValue::Kind::Number, 0},   {"origin.y", AnimatableValue::Kind::Number, 1},
    {"size.width", AnimatableValue::Kind::Number, 2}, {"size.height", AnimatableValue::Kind::Number, 3}};
// Shear (component 5) has no name here, and "scale" is missing because it spans two components as
// one number; component and withComponent handle it before searching.
constexpr Slot kTransformSlots[] = {
    {"scale.x", AnimatableValue::Kind::Number, 0},      {"scale.y", AnimatableValue::Kind::Number, 1},
    {"rotation", AnimatableValue::Kind::Number, 2},     {"rotation.z", AnimatableValue::Kind::Number, 2},
    {"translation", AnimatableValue::Kind::Size, 3},    {"translation.x", AnimatableValue::Kind::Number, 3},
    {"translation.y", AnimatableValue::Kind::Number, 4}};

// Must match the number of doubles decompose produces, since component uses it to cut a part out
// of the whole.
std::size_t width(AnimatableValue::Kind k) {
    switch (k) {
        case AnimatableValue::Kind::Number:
            return 1;
        case AnimatableValue::Kind::Point:
        case AnimatableValue::Kind::Size:
            return 2;
        case AnimatableValue::Kind::Rect:
        case AnimatableValue::Kind::Color:
            return 4;
        case AnimatableValue::Kind::Transform:
            return 6;
    }
    return 0;
}

// The result points into a constant table, so it stays valid after the call. Numbers and colours
// have no named parts and give null.
const Slot* findSlot(AnimatableValue::Kind kind, std::string_view path) {
    auto search = [&](const auto& slots) -> const Slot* {
        for (const Slot& s : slots)
            if (s.path == path) return &s;
        return nullptr;
    };
    switch (kind) {
        case AnimatableValue::Kind::Point:
            return search(kPointSlots);
        case AnimatableValue::Kind::Size:
            return search(kSizeSlots);
        case AnimatableValue::Kind::Rect:
            return search(kRectSlots);
        case AnimatableValue::Kind::Transform:
            return search(kTransformSlots);
        default:
            return nullptr;
    }
}

}  // namespace

std::optional<Value> AnimatableValue::component(const Value& value, std::string_view path) {
    auto whole = decompose(value);
    if (!whole) return std::nullopt;
    // The uniform scale of a transform reads as the mean of its two scales.
    if (whole->kind == Kind::Transform && path == "scale") return Value((whole->values[0] + whole->values[1]) / 2);
    const Slot* slot = findSlot(whole->kind, path);
    if (!slot) return std::nullopt;
    Components part{slot->kind, {}};
    // For "size" of a rect this copies components 2 up to, but not including, 4.
    part.values.assign(whole->values.begin() + static_cast<std::ptrdiff_t>(slot->first),
                       whole->values.begin() + static_cast<std::ptrdiff_t>(slot->first + width(slot->kind)));
    return compose(part);
}

std::optional<Value> AnimatableValue::withComponent(const Value& value, std::string_view path, const Value& part) {
    auto whole = decompose(value);
    auto given = decompose(part);
    if (!whole || !given) return std::nullopt;
    if (whole->kind == Kind::Transform && path == "scale") {
        if (given->kind != Kind::Number) return std::nullopt;
        // Writing the uniform scale sets both axes, so an uneven pair such as 2 and 4, which reads
        // as 3, becomes even.
        whole->values[0] = whole->values[1] = given->values[0];
        return compose(*whole);
    }
    const Slot* slot = findSlot(whole->kind, path);
    // The kinds must match exactly: "origin" takes a point and refuses a size, though both hold
    // two numbers.
    if (!slot || slot->kind != given->kind) return std::nullopt;
    // Components outside the slot keep their values, so setting a rotation leaves a transform's
    // shear as it was.
    for (std::size_t i = 0; i < given->values.size(); ++i) whole->values[slot->first + i] = given->values[i];
    return compose(*whole);
}

}  // namespace pf
