/*
 * Builds a vector path as a list of typed elements over one flat point array, then measures it,
 * hit-tests it and replays it into cairo. The drawing methods all end in append, which also moves
 * the current point and the subpath's start. Lines and curves need a current point, so a moveTo
 * has to come first; shapes and arcs are broken down into these same lines and cubics. Methods
 * that read the path walk its elements with their own running point, since an element doesn't
 * store where it begins.
 */
#include "platform/graphics/Path.h"

#include <cairo.h>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace pf {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// 4/3·tan(θ/4) for a quarter turn: the handle length of a cubic quarter circle.
constexpr double kQuarterArcHandle = 0.55228474983079339840;

Point lerp(Point a, Point b, double t) {
    return a + (b - a) * t;
}
double cross(Point a, Point b) {
    return a.x * b.y - a.y * b.x;
}
double dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y;
}
double length(Point v) {
    return std::hypot(v.x, v.y);
}

Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
    const double u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}
Point quadAt(Point p0, Point p1, Point p2, double t) {
    const double u = 1 - t;
    return p0 * (u * u) + p1 * (2 * u * t) + p2 * (t * t);
}

// Parameters in (0, 1) where one coordinate of a cubic has a turning point.
int cubicExtrema(double p0, double p1, double p2, double p3, double out[2]) {
    // Coefficients of the cubic's derivative divided by 3, a·t² + b·t + c. For 0, 1, -1, 0 they
    // are 6, -6 and 1, with roots near 0.211 and 0.789.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double c = p1 - p0;
    int n = 0;
    auto keep = [&](double t) {
        // The ends are left out because boundingBox adds them itself. At most two roots get here,
        // which is what out has room for.
        if (t > 0 && t < 1) out[n++] = t;
    };
    const double scale = std::max({std::abs(a), std::abs(b), std::abs(c)});
    if (scale == 0) return 0;
    // With a negligible next to the other coefficients the derivative is a line, and dividing by a
    // would blow up. Values 0, 3, 3, 0 give a = 0, b = -6, c = 3, so one turning point at t = 0.5.
    if (std::abs(a) <= 1e-12 * scale) {
        if (b != 0) keep(-c / b);
        return n;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return 0;
    const double root = std::sqrt(disc);
    // The numerically stable pair of roots.
    const double q = -0.5 * (b + std::copysign(root, b));
    keep(q / a);
    // q is 0 only when b and the root are both 0; the double root at t = 0 is then no interior
    // point, and c / q would divide by zero.
    if (q != 0) keep(c / q);
    return n;
}

// Starts inside out, so the first point sets all four sides and a box that got no point is
// recognised by x0 > x1. The running bound is the first argument of min and max on purpose: a NaN
// coordinate then compares false and leaves the bound as it was.
struct Bounds {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(Point p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    Rect rect() const { return x0 > x1 ? Rect::null() : Rect::make(x0, y0, x1 - x0, y1 - y0); }
};

// Wang's bound on the segments a curve needs so that its chords stay within tolerance.
int segmentsFor(double secondDifference, double factor, double tolerance) {
    const double n = std::ceil(std::sqrt(factor * secondDifference / tolerance));
    // A curve with a point that is not a number gets one chord, its ends at least.
    if (std::isnan(n)) return 1;
    // Clamping comes before the cast, so an infinite count becomes 4096 instead of an undefined
    // conversion. A curve with zero second difference still gets its one chord.
    return static_cast<int>(std::clamp(n, 1.0, 4096.0));
}

}  // namespace

Path Path::withRect(const Rect& rect) {
    Path p;
    p.addRect(rect);
    return p;
}

Path Path::withEllipseInRect(const Rect& rect) {
    Path p;
    p.addEllipseInRect(rect);
    return p;
}

Path Path::withRoundedRect(const Rect& rect, double cornerWidth, double cornerHeight) {
    Path p;
    p.addRoundedRect(rect, cornerWidth, cornerHeight);
    return p;
}

void Path::requireCurrentPoint(const char* operation) const {
    // Callers run this before append, so a throw leaves the path unchanged.
    if (!current_) throw std::logic_error(std::string("Path::") + operation + " needs a current point");
}

void Path::append(PathElementType type, std::initializer_list<Point> points) {
    types_.push_back(type);
    // Must be recorded before the points go in, as it is the index of this element's first point.
    // A move, a line and a cubic get 0, 1 and 2, and the next element starts at 5.
    firstPoint_.push_back(static_cast<std::uint32_t>(points_.size()));
    points_.insert(points_.end(), points.begin(), points.end());
    if (type == PathElementType::CloseSubpath) {
        // Closing puts the current point back at the subpath's start, so a lineTo straight after
        // it draws from there without a new moveTo.
        current_ = subpathStart_;
    } else {
        // Needs at least one point; only CloseSubpath may come with an empty list.
        current_ = *(points.end() - 1);
        if (type == PathElementType::MoveToPoint) subpathStart_ = current_;
    }
}

void Path::moveTo(Point p) {
    append(PathElementType::MoveToPoint, {p});
}

void Path::lineTo(Point p) {
    requireCurrentPoint("lineTo");
    append(PathElementType::AddLineToPoint, {p});
}

void Path::quadCurveTo(Point control, Point end) {
    requireCurrentPoint("quadCurveTo");
    append(PathElementType::AddQuadCurveToPoint, {control, end});
}

void Path::curveTo(Point control1, Point control2, Point end) {
    requireCurrentPoint("curveTo");
    append(PathElementType::AddCurveToPoint, {control1, control2, end});
}

void Path::closeSubpath() {
    // Without a current point there is nothing to close, and the call does nothing rather than
    // throw as the drawing methods do.
    if (current_) append(PathElementType::CloseSubpath, {});
}

void Path::addRect(const Rect& rect) {
    const Rect r = rect.standardized();
    if (r.isNull()) return;
    // Runs from the minimum corner towards +x and then +y, the same turning direction as the
    // ellipse and the rounded rectangle. Under the winding rule, one such shape nested in another
    // therefore adds to the count instead of cutting a hole.
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    closeSubpath();
}

void Path::addEllipseInRect(const Rect& rect) {
    const Rect r = rect.standardized();
    if (r.isNull()) return;
    const double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    const double hx = rx * kQuarterArcHandle, hy = ry * kQuarterArcHandle;
    // Four quarter arcs from the +x end, by growing angle. Each handle is parallel to the axis
    // tangent at its end, which keeps the joins smooth.
    moveTo({cx + rx, cy});
    curveTo({cx + rx, cy + hy}, {cx + hx, cy + ry}, {cx, cy + ry});
    curveTo({cx - hx, cy + ry}, {cx - rx, cy + hy}, {cx - rx, cy});
    curveTo({cx - rx, cy - hy}, {cx - hx, cy - ry}, {cx, cy - ry});
    curveTo({cx + hx, cy - ry}, {cx + rx, cy - hy}, {cx + rx, cy});
    closeSubpath();
}

void Path::addRoundedRect(const Rect& rect, double cornerWidth, double cornerHeight) {
    const Rect r = rect.standardized();
    if (r.isNull()) return;
    // A corner takes at most half the side, so two corners never overlap: a width of 100 turns a
    // cornerWidth of 70 into 50, and the straight piece between them shrinks to zero length.
    const double rx = std::clamp(cornerWidth, 0.0, r.width() / 2);
    const double ry = std::clamp(cornerHeight, 0.0, r.height() / 2);
    if (rx == 0 || ry == 0) {
        addRect(r);
        return;
    }
    // Distances from the box corner to the handles, not from the arc's ends. For rx = 10 the
    // handle is about 5.52 from the arc's end, so about 4.48 from the corner.
    const double hx = rx * (1 - kQuarterArcHandle), hy = ry * (1 - kQuarterArcHandle);
    const double x0 = r.minX(), x1 = r.maxX(), y0 = r.minY(), y1 = r.maxY();
    moveTo({x0 + rx, y0});
    lineTo({x1 - rx, y0});
    curveTo({x1 - hx, y0}, {x1, y0 + hy}, {x1, y0 + ry});
    lineTo({x1, y1 - ry});
    curveTo({x1, y1 - hy}, {x1 - hx, y1}, {x1 - rx, y1});
    lineTo({x0 + rx, y1});
    curveTo({x0 + hx, y1}, {x0, y1 - hy}, {x0, y1 - ry});
    lineTo({x0, y0 + ry});
    curveTo({x0, y0 + hy}, {x0 + hx, y0}, {x0 + rx, y0});
    closeSubpath();
}

void Path::addLines(std::span<const Point> points) {
    // An empty span leaves the path and its current point alone. Otherwise a new subpath starts,
    // which is left open; a single point gives just the move.
    if (points.empty()) return;
    moveTo(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) lineTo(points[i]);
}

// Cubic segments of at most a quarter turn each; the caller has placed the current point at the
// arc's start.
void Path::appendArc(Point center, double radius, double startAngle, double sweep) {
    // The small subtraction stops rounding from adding a segment when the sweep is a whole number
    // of quarter turns. A sweep of 135° is 1.5 quarters and becomes two segments of 67.5°.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const double step = sweep / segments;
    // Carries the sign of the sweep, so for a shrinking angle both handles flip and point along
    // the direction of travel.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double angle = startAngle;
    for (int i = 0; i < segments; ++i) {
        // The last segment ends at exactly startAngle + sweep, not at a sum of steps that has
        // gathered rounding error.
        const double next = (i == segments - 1) ? startAngle + sweep : angle + step;
        const Point from = center + Point{std::cos(angle), std::sin(angle)} * radius;
        const Point to = center + Point{std::cos(next), std::sin(next)} * radius;
        const Point c1 = from + Point{-std::sin(angle), std::cos(angle)} * (k * radius);
        const Point c2 = to - Point{-std::sin(next), std::cos(next)} * (k * radius);
        curveTo(c1, c2, to);
        angle = next;
    }
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    if (radius < 0) throw std::invalid_argument("Path::addArc: negative radius");
    // Bring the sweep into [0, 2π] (growing angle) or [-2π, 0] (shrinking angle).
    double sweep = endAngle - startAngle;
    if (!clockwise) {
        if (sweep < kTwoPi) {
            // From 0 to -π/2 with a growing angle, fmod gives -π/2 and adding a turn gives 3π/2,
            // the long way round. The clockwise branch keeps -π/2 for the same angles.
            sweep = std::fmod(sweep, kTwoPi);
            if (sweep < 0) sweep += kTwoPi;
        } else {
            // A difference of a full turn or more in the drawing direction is cut to one full
            // circle.
            sweep = kTwoPi;
        }
    } else {
        if (sweep > -kTwoPi) {
            sweep = std::fmod(sweep, kTwoPi);
            if (sweep > 0) sweep -= kTwoPi;
        } else {
            sweep = -kTwoPi;
        }
    }
    const Point start = center + Point{std::cos(startAngle), std::sin(startAngle)} * radius;
    // An existing subpath is joined to the arc's start by a line, unless it is already exactly
    // there. This also gives appendArc the current point it needs, and a zero sweep or radius
    // leaves just this point.
    if (!current_)
        moveTo(start);
    else if (*current_ != start)
        lineTo(start);
    if (sweep != 0 && radius > 0) appendArc(center, radius, startAngle, sweep);
}

void Path::addArcToPoint(Point p1, Point p2, double radius) {
    requireCurrentPoint("addArcToPoint");
    if (radius < 0) throw std::invalid_argument("Path::addArcToPoint: negative radius");
    const Point p0 = *current_;
    const Point v1 = p0 - p1, v2 = p2 - p1;
    const double l1 = length(v1), l2 = length(v2);
    // Parallel directions have no usable corner: folded back, the tangent of the half angle is
    // zero; straight on, the bisector has no length. Both would be divided by below. The test is
    // scaled by the two lengths, so it doesn't depend on the path's size.
    if (radius == 0 || l1 == 0 || l2 == 0 || std::abs(cross(v1, v2)) <= 1e-12 * l1 * l2) {
        lineTo(p1);
        return;
    }
    const Point u1 = v1 * (1 / l1), u2 = v2 * (1 / l2);
    // Rounding can push the dot product of two unit vectors just past 1, where acos would give
    // NaN.
    const double halfAngle = std::acos(std::clamp(dot(u1, u2), -1.0, 1.0)) / 2;
    const double tangentDistance = radius / std::tan(halfAngle);
    // The circle touches both legs here. From (0,0) with p1 (10,0), p2 (10,10) and radius 2, the
    // half angle is 45°, t1 is (8,0), t2 is (10,2) and the center is (8,2).
    const Point t1 = p1 + u1 * tangentDistance, t2 = p1 + u2 * tangentDistance;
    const Point bisector = u1 + u2;
    const Point center = p1 + bisector * (radius / std::sin(halfAngle) / length(bisector));
    const double a1 = std::atan2(t1.y - center.y, t1.x - center.x);
    const double a2 = std::atan2(t2.y - center.y, t2.x - center.x);
    double sweep = a2 - a1;
    // Takes the short way between the tangent points, as atan2 jumps at ±π: from 3 to -3 the raw
    // sweep is -6, corrected to about 0.28.
    if (sweep > std::numbers::pi) sweep -= kTwoPi;
    if (sweep < -std::numbers::pi) sweep += kTwoPi;
    if (*current_ != t1) lineTo(t1);
    // The current point ends at the second tangent point, not at p2.
    appendArc(center, radius, a1, sweep);
}

void Path::addPath(const Path& other, const AffineTransform& t) {
    for (const PathElement& e : other) {
        switch (e.type) {
            case PathElementType::MoveToPoint:
                // Transforming the control points is enough, because an affine map of a Bézier
                // curve is the curve of the mapped points.
                moveTo(t.apply(e.points[0]));
                break;
            case PathElementType::AddLineToPoint:
                lineTo(t.apply(e.points[0]));
                break;
            case PathElementType::AddQuadCurveToPoint:
                quadCurveTo(t.apply(e.points[0]), t.apply(e.points[1]));
                break;
            case PathElementType::AddCurveToPoint:
                curveTo(t.apply(e.points[0]), t.apply(e.points[1]), t.apply(e.points[2]));
                break;
            case PathElementType::CloseSubpath:
                closeSubpath();
                break;
        }
    }
}

void Path::apply(const AffineTransform& t) {
    for (Point& p : points_) p = t.apply(p);
    // The two remembered points are copies, not references into points_. Left behind, they would
    // make the next arc or close continue from the old position.
    if (current_) current_ = t.apply(*current_);
    if (subpathStart_) subpathStart_ = t.apply(*subpathStart_);
}

Path Path::transformed(const AffineTransform& t) const {
    Path copy = *this;
    copy.apply(t);
    return copy;
}

PathElement Path::element(std::size_t index) const {
    // Points per element type, indexed by the enum's value, so the order must match the enum:
    // move, line, quadratic, cubic, close.
    static constexpr std::size_t kCounts[] = {1, 1, 2, 3, 0};
    // An index past the end throws std::out_of_range here, before the unchecked lookup in
    // firstPoint_.
    const PathElementType type = types_.at(index);
    // The span points into this path's own storage, so adding elements can invalidate it.
    return {type, std::span<const Point>(points_.data() + firstPoint_[index], kCounts[static_cast<int>(type)])};
}

void Path::forEachElement(const std::function<void(const PathElement&)>& body) const {
    for (const PathElement& e : *this) body(e);
}

Rect Path::controlPointBoundingBox() const {
    Bounds b;
    // A Bézier curve stays within the hull of its control points, so this box encloses the drawn
    // shape but can be larger than boundingBox.
    for (const Point& p : points_) b.add(p);
    return b.rect();
}

Rect Path::boundingBox() const {
    Bounds b;
    Point cur, start;
    for (const PathElement& e : *this) {
        switch (e.type) {
            case PathElementType::MoveToPoint:
                cur = start = e.points[0];
                b.add(cur);
                break;
            case PathElementType::AddLineToPoint:
                cur = e.points[0];
                b.add(cur);
                break;
            case PathElementType::AddQuadCurveToPoint: {
                const Point c = e.points[0], end = e.points[1];
                for (int axis = 0; axis < 2; ++axis) {
                    const double p0 = axis ? cur.y : cur.x, p1 = axis ? c.y : c.x, p2 = axis ? end.y : end.x;
                    const double denom = p0 - 2 * p1 + p2;
                    if (denom != 0) {
                        // Where the quadratic's derivative is zero on this axis. Values 0, 10, 0
                        // give t = 10/20 = 0.5 and a peak of 5, while the control point box would
                        // reach 10.
                        const double t = (p0 - p1) / denom;
                        if (t > 0 && t < 1) b.add(quadAt(cur, c, end, t));
                    }
                }
                cur = end;
                b.add(cur);
                break;
            }
            case PathElementType::AddCurveToPoint: {
                const Point c1 = e.points[0], c2 = e.points[1], end = e.points[2];
                double ts[2];
                // x and y are solved separately, and each root adds the whole curve point; as that
                // point is on the curve, it can't make the box too large. cur must still be the
                // curve's start here.
                for (int i = 0, n = cubicExtrema(cur.x, c1.x, c2.x, end.x, ts); i < n; ++i)
                    b.add(cubicAt(cur, c1, c2, end, ts[i]));
                for (int i = 0, n = cubicExtrema(cur.y, c1.y, c2.y, end.y, ts); i < n; ++i)
                    b.add(cubicAt(cur, c1, c2, end, ts[i]));
                cur = end;
                b.add(cur);
                break;
            }
            case PathElementType::CloseSubpath:
                // The next element may draw on without a move, so the running point has to follow
                // the close.
                cur = start;
                break;
        }
    }
    return b.rect();
}

bool Path::contains(Point p, FillRule rule) const {
    const Rect box = controlPointBoundingBox();
    // Cheap rejection before any curve is flattened; the control point box can't cut off part of
    // the shape.
    if (box.isNull() || p.x < box.minX() || p.x > box.maxX() || p.y < box.minY() || p.y > box.maxY()) return false;
    // Flattening tolerance relative to the path's size, 0.001 for a box 100 wide. The floor keeps
    // segmentsFor from dividing by zero when all points coincide.
    const double tolerance = std::max(std::max(box.width(), box.height()) * 1e-5, 1e-12);

    int winding = 0;
    auto edge = [&](Point a, Point b) {
        // Counts crossings of a ray from p towards +x; the sign of side tells whether the edge
        // passes on that side. Rising edges add one and falling ones subtract one. One end of each
        // edge is inclusive and the other exclusive in y, so a vertex level with p isn't counted
        // twice where two edges meet.
        const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        if (a.y <= p.y) {
            if (b.y > p.y && side > 0) ++winding;
        } else if (b.y <= p.y && side < 0) {
            --winding;
        }
    };
    Point cur, start;
    bool open = false;
    auto closeIfOpen = [&] {
        // Filling treats an open subpath as closed, so the missing edge back to the start is
        // counted. It has to happen before a move replaces start, and once more after the last
        // element.
        if (open) edge(cur, start);
        open = false;
    };
    for (const PathElement& e : *this) {
        switch (e.type) {
            case PathElementType::MoveToPoint:
                closeIfOpen();
                cur = start = e.points[0];
                break;
            case PathElementType::AddLineToPoint:
                open = true;
                edge(cur, e.points[0]);
                cur = e.points[0];
                break;
            case PathElementType::AddQuadCurveToPoint: {
                open = true;
                const Point c = e.points[0], end = e.points[1];
                // Quadratic (0,0), (50,100), (100,0): the second difference is 200 and the
                // tolerance 0.001, so √50000 ≈ 223.6 gives 224 chords.
                const int n = segmentsFor(length(cur - c * 2 + end), 0.25, tolerance);
                Point prev = cur;
                for (int i = 1; i <= n; ++i) {
                    // The last chord ends on the stored end point itself, so rounding leaves no
                    // gap before the next edge.
                    const Point q = i == n ? end : quadAt(cur, c, end, double(i) / n);
                    edge(prev, q);
                    prev = q;
                }
                cur = end;
                break;
            }
            case PathElementType::AddCurveToPoint: {
                open = true;
                const Point c1 = e.points[0], c2 = e.points[1], end = e.points[2];
                // A cubic has two second differences, and the larger one bounds its curvature over
                // the whole range.
                const double dd = std::max(length(cur - c1 * 2 + c2), length(c1 - c2 * 2 + end));
                const int n = segmentsFor(dd, 0.75, tolerance);
                Point prev = cur;
                for (int i = 1; i <= n; ++i) {
                    const Point q = i == n ? end : cubicAt(cur, c1, c2, end, double(i) / n);
                    edge(prev, q);
                    prev = q;
                }
                cur = end;
                break;
            }
            case PathElementType::CloseSubpath:
                closeIfOpen();
                cur = start;
                break;
        }
    }
    closeIfOpen();
    // Each crossing changes winding by one up or down, so its lowest bit is also the parity of the
    // crossings, negative counts included.
    return rule == FillRule::Winding ? winding != 0 : (winding & 1) != 0;
}

void Path::addToCairo(cairo_t* cr) const {
    Point cur, start;
    for (const PathElement& e : *this) {
        switch (e.type) {
            case PathElementType::MoveToPoint:
                cur = start = e.points[0];
                // Adds to whatever path the context already holds; nothing here clears it, fills
                // it or strokes it.
                cairo_move_to(cr, cur.x, cur.y);
                break;
            case PathElementType::AddLineToPoint:
                cur = e.points[0];
                cairo_line_to(cr, cur.x, cur.y);
                break;
            case PathElementType::AddQuadCurveToPoint: {
                const Point c = e.points[0], end = e.points[1];
                // Cairo has no quadratic curve, so it is raised to the cubic with the same shape,
                // each handle two thirds of the way to the control point. Values 0, 30, 60 give
                // handles at 20 and 40.
                const Point c1 = lerp(cur, c, 2.0 / 3.0), c2 = lerp(end, c, 2.0 / 3.0);
                cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
                cur = end;
                break;
            }
            case PathElementType::AddCurveToPoint:
                cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                               e.points[2].y);
                cur = e.points[2];
                break;
            case PathElementType::CloseSubpath:
                cairo_close_path(cr);
                cur = start;
                break;
        }
    }
}

bool Path::operator==(const Path& other) const {
    // The offsets in firstPoint_ follow from the types and need no comparing. Equality is by
    // construction, not by shape: the same outline begun at another corner is different.
    return types_ == other.types_ && points_ == other.points_;
}

}  // namespace pf
