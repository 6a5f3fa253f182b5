/*
 * Holds a vector path with its fill and stroke settings, lets them be read and set by key, and
 * draws them into a bitmap context. Setters clean or reject their input and pass it to change();
 * the key table goes through the same setters, so keyed values obey the same limits. Drawing fills
 * first and strokes on top. When only part of the stroke is wanted, the path is flattened to
 * lines, measured, and cut by length; the fill is never cut.
 */
#include "platform/ui/render/ShapeLayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/ui/animation/AnimatablePath.h"

namespace pf {

namespace {

// An absent colour becomes a nil Value, which unboxColor turns back into an absent colour.
Value boxColor(const std::optional<Color>& c) {
    return c ? Value::fromStruct(*c) : Value();
}

// Nil clears the colour; anything else must be a colour.
bool unboxColor(const Value& v, void (ShapeLayer::*setter)(std::optional<Color>), Layer& l) {
    if (v.isNil()) {
        (static_cast<ShapeLayer&>(l).*setter)(std::nullopt);
        return true;
    }
    // A value of another type leaves the colour as it was and returns false.
    auto c = v.structValue<Color>();
    if (c) (static_cast<ShapeLayer&>(l).*setter)(*c);
    return c.has_value();
}

// The number still passes through the setter's limits: 1.5 for strokeEnd is stored as 1. True
// means that the value was a number, not that it was stored unchanged.
bool unboxNumber(const Value& v, void (ShapeLayer::*setter)(double), Layer& l) {
    if (!v.isNumber()) return false;
    (static_cast<ShapeLayer&>(l).*setter)(v.doubleValue());
    return true;
}

// The cast is unchecked, so the layer must be a ShapeLayer; the entries of kShapeKeys are handed
// out by ShapeLayer::findKey only.
const ShapeLayer& shape(const Layer& l) {
    return static_cast<const ShapeLayer&>(l);
}

double segmentLength(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Curves become this many chords per point of their control polygon's length (and no fewer than
// eight): at the toolkit's scales the chords' error stays well below a pixel.
int chordsFor(double controlLength) {
    // A control polygon 10 long gives 20 chords, one 3 long is raised from 6 to 8, and from 512 on
    // the count stays at 1024, which bounds the work for huge curves.
    return std::clamp(int(std::ceil(controlLength * 2)), 8, 1024);
}

// The part of the path from `from` to `to` (lengths along it), as lines: curves are followed by
// chords, and closed subpaths include their closing line. A subpath kept whole stays closed, so
// that its corners join.
Path trimmedPath(const Path& path, double from, double to) {
    // Points holds the flattened subpath; when closed, its first point is repeated at the end, so
    // that the closing line is measured like the others.
    struct Subpath {
        std::vector<Point> points;
        bool closed = false;
    };
    std::vector<Subpath> subpaths;
    Point start{0, 0}, current{0, 0};
    // Drawing that follows a close, or comes with no move before it, starts a new subpath at the
    // current point: the closed subpath's start, or the origin in an empty path.
    const auto ensureSubpath = [&] {
        if (subpaths.empty() || subpaths.back().closed) subpaths.push_back({{current}, false});
    };
    path.forEachElement([&](const PathElement& e) {
        switch (e.type) {
            case PathElementType::MoveToPoint:
                current = start = e.points[0];
                subpaths.push_back({{current}, false});
                break;
            case PathElementType::AddLineToPoint:
                ensureSubpath();
                current = e.points[0];
                subpaths.back().points.push_back(current);
                break;
            case PathElementType::AddQuadCurveToPoint: {
                ensureSubpath();
                const Point p0 = current, c = e.points[0], p1 = e.points[1];
                const int n = chordsFor(segmentLength(p0, c) + segmentLength(c, p1));
                // Starts at 1 because p0 is already in the list; at i = n, t is exactly 1 and the
                // last chord ends on p1.
                for (int i = 1; i <= n; ++i) {
                    const double t = double(i) / n, u = 1 - t;
                    subpaths.back().points.push_back(
                        {u * u * p0.x + 2 * u * t * c.x + t * t * p1.x, u * u * p0.y + 2 * u * t * c.y + t * t * p1.y});
                }
                current = p1;
                break;
            }
            case PathElementType::AddCurveToPoint: {
                ensureSubpath();
                const Point p0 = current, c1 = e.points[0], c2 = e.points[1], p1 = e.points[2];
                const int n = chordsFor(segmentLength(p0, c1) + segmentLength(c1, c2) + segmentLength(c2, p1));
                for (int i = 1; i <= n; ++i) {
                    const double t = double(i) / n, u = 1 - t;
                    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                    subpaths.back().points.push_back(
                        {a * p0.x + b * c1.x + c * c2.x + d * p1.x, a * p0.y + b * c1.y + c * c2.y + d * p1.y});
                }
                current = p1;
                break;
            }
            case PathElementType::CloseSubpath:
                if (!subpaths.empty() && !subpaths.back().closed) {
                    subpaths.back().points.push_back(subpaths.back().points.front());
                    subpaths.back().closed = true;
                }
                current = start;
                break;
        }
    });

    Path out;
    // Lengths run on from one subpath to the next, and the gaps between them count for nothing.
    // With two lines of length 10, the range 0 to 15 takes the first whole and half of the second.
    double walked = 0;
    for (const Subpath& sp : subpaths) {
        double length = 0;
        for (std::size_t i = 1; i < sp.points.size(); ++i) length += segmentLength(sp.points[i - 1], sp.points[i]);
        const double begin = walked, end = walked + length;
        walked = end;
        if (end < from || begin > to || sp.points.size() < 2) continue;
        if (sp.closed && begin >= from && end <= to) {
            // The repeated first point is left out, since closeSubpath draws that last line itself
            // and makes a join there instead of two caps.
            out.addLines(std::span<const Point>(sp.points.data(), sp.points.size() - 1));
            out.closeSubpath();
            continue;
        }
        // Along the subpath, the points between `from` and `to`, cut where they cross.
        bool started = false;
        // For the corner (0,0), (10,0), (10,10) and the range 5 to 15, the first segment gives a
        // move to (5,0) and a line to (10,0), and the second a line to (10,5).
        double at = begin;
        for (std::size_t i = 1; i < sp.points.size(); ++i) {
            const Point a = sp.points[i - 1], b = sp.points[i];
            const double d = segmentLength(a, b);
            const double s0 = at, s1 = at + d;
            at = s1;
            if (s1 < from || s0 > to) continue;
            const auto lerp = [&](double s) {
                // Repeated points make segments of no length; they take their first point instead
                // of dividing by zero.
                const double t = d > 0 ? std::clamp((s - s0) / d, 0.0, 1.0) : 0.0;
                return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            };
            if (!started) {
                out.moveTo(lerp(std::max(from, s0)));
                started = true;
            }
            out.lineTo(lerp(std::min(to, s1)));
        }
    }
    return out;
}

// Measures the chords and not the true curves, so that a fraction of this length falls at the same
// place when trimmedPath walks the path again.
double pathLength(const Path& path) {
    // The whole length, measured the way trimmedPath walks it: closing lines included.
    double length = 0;
    Point start{0, 0}, last{0, 0};
    // With no upper limit each closed subpath is kept whole, so its last line arrives as a close
    // element and is added below.
    trimmedPath(path, 0, std::numeric_limits<double>::infinity()).forEachElement([&](const PathElement& e) {
        if (e.type == PathElementType::MoveToPoint) {
            start = last = e.points[0];
        } else if (e.type == PathElementType::AddLineToPoint) {
            length += segmentLength(last, e.points[0]);
            last = e.points[0];
        } else if (e.type == PathElementType::CloseSubpath) {
            length += segmentLength(last, start);
            last = start;
        }
    });
    return length;
}

}  // namespace

// Each entry has a getter that boxes the property and a setter that returns whether it accepted
// the value. Fill rule, cap, join and dash pattern have no entry here, so a lookup of those names
// goes on to Layer's keys.
const Layer::KeyEntry ShapeLayer::kShapeKeys[] = {
    // A new path is shown at once; an explicit animation of "path" blends paths made alike.
    {"path", false, true, [](const Layer& l) { return AnimatablePath::box(shape(l).path()); },
     [](Layer& l, const Value& v) {
         if (v.isNil()) {
             static_cast<ShapeLayer&>(l).setPath(std::nullopt);
             return true;
         }
         auto path = AnimatablePath::unbox(v);
         if (path) static_cast<ShapeLayer&>(l).setPath(std::move(*path));
         return path.has_value();
     }},
    {"fillColor", true, true, [](const Layer& l) { return boxColor(shape(l).fillColor()); },
     [](Layer& l, const Value& v) { return unboxColor(v, &ShapeLayer::setFillColor, l); }},
    {"strokeColor", true, true, [](const Layer& l) { return boxColor(shape(l).strokeColor()); },
     [](Layer& l, const Value& v) { return unboxColor(v, &ShapeLayer::setStrokeColor, l); }},
    {"lineWidth", true, true, [](const Layer& l) { return Value(shape(l).lineWidth()); },
     [](Layer& l, const Value& v) { return unboxNumber(v, &ShapeLayer::setLineWidth, l); }},
    {"miterLimit", true, true, [](const Layer& l) { return Value(shape(l).miterLimit()); },
     [](Layer& l, const Value& v) { return unboxNumber(v, &ShapeLayer::setMiterLimit, l); }},
    {"lineDashPhase", true, true, [](const Layer& l) { return Value(shape(l).lineDashPhase()); },
     [](Layer& l, const Value& v) { return unboxNumber(v, &ShapeLayer::setLineDashPhase, l); }},
    {"strokeStart", true, true, [](const Layer& l) { return Value(shape(l).strokeStart()); },
     [](Layer& l, const Value& v) { return unboxNumber(v, &ShapeLayer::setStrokeStart, l); }},
    {"strokeEnd", true, true, [](const Layer& l) { return Value(shape(l).strokeEnd()); },
     [](Layer& l, const Value& v) { return unboxNumber(v, &ShapeLayer::setStrokeEnd, l); }},
};

std::shared_ptr<ShapeLayer> ShapeLayer::make() {
    return std::make_shared<ShapeLayer>();
}

// The shape's own keys are searched first, so one of them would win over a key of the same name in
// Layer.
const Layer::KeyEntry* ShapeLayer::findKey(std::string_view name) const {
    for (const KeyEntry& k : kShapeKeys)
        if (k.name == name) return &k;
    return Layer::findKey(name);
}

std::shared_ptr<Layer> ShapeLayer::makeEmptyCopy() const {
    return std::make_shared<ShapeLayer>();
}

// The other layer must be a ShapeLayer, as the one from makeEmptyCopy is. The shape settings are
// assigned as a block, without going through the setters.
void ShapeLayer::copyPropertiesTo(Layer& other) const {
    Layer::copyPropertiesTo(other);
    static_cast<ShapeLayer&>(other).sh_ = sh_;
}

void ShapeLayer::setPath(std::optional<Path> path) {
    change("path", sh_.path, path, true);
}
void ShapeLayer::setFillColor(std::optional<Color> color) {
    change("fillColor", sh_.fillColor, color, true);
}
void ShapeLayer::setFillRule(FillRule rule) {
    change("fillRule", sh_.fillRule, rule, true);
}
void ShapeLayer::setStrokeColor(std::optional<Color> color) {
    change("strokeColor", sh_.strokeColor, color, true);
}
void ShapeLayer::setLineWidth(double width) {
    // With 0 as the first argument, std::max turns NaN into 0 as well as negative widths.
    change("lineWidth", sh_.lineWidth, std::max(0.0, width), true);
}
void ShapeLayer::setMiterLimit(double limit) {
    change("miterLimit", sh_.miterLimit, std::max(0.0, limit), true);
}
void ShapeLayer::setLineCap(LineCap cap) {
    change("lineCap", sh_.lineCap, cap, true);
}
void ShapeLayer::setLineJoin(LineJoin join) {
    change("lineJoin", sh_.lineJoin, join, true);
}
// Checks the whole pattern before changing anything, so a throw leaves the old one in place. NaN
// fails the isfinite test. An empty pattern passes, and so does {0, 4}, but {0, 0} throws.
void ShapeLayer::setLineDashPattern(std::vector<double> pattern) {
    bool anyPainted = false;
    for (double d : pattern) {
        if (d < 0 || !std::isfinite(d)) throw std::invalid_argument("ShapeLayer: dash lengths must be finite and >= 0");
        anyPainted = anyPainted || d > 0;
    }
    if (!pattern.empty() && !anyPainted) throw std::invalid_argument("ShapeLayer: dash lengths cannot all be zero");
    change("lineDashPattern", sh_.lineDashPattern, pattern, true);
}
void ShapeLayer::setLineDashPhase(double phase) {
    change("lineDashPhase", sh_.lineDashPhase, phase, true);
}
void ShapeLayer::setStrokeStart(double fraction) {
    // std::clamp would let NaN through, so it is dropped here and the old fraction stays. Start
    // and end are limited separately and may cross; drawOwnContent then strokes nothing.
    if (std::isnan(fraction)) return;
    change("strokeStart", sh_.strokeStart, std::clamp(fraction, 0.0, 1.0), true);
}
void ShapeLayer::setStrokeEnd(double fraction) {
    if (std::isnan(fraction)) return;
    change("strokeEnd", sh_.strokeEnd, std::clamp(fraction, 0.0, 1.0), true);
}

// Drawing and extent both depend on this test, so they agree on when the shape is empty. A stroke
// colour with zero width does not count as content.
bool ShapeLayer::hasOwnContent() const {
    return sh_.path && !sh_.path->isEmpty() && (sh_.fillColor || (sh_.strokeColor && sh_.lineWidth > 0));
}

void ShapeLayer::drawOwnContent(BitmapContext& context) const {
    if (!hasOwnContent()) return;
    // Colours and line settings made here are undone at the end, so they do not reach what the
    // caller draws next.
    context.saveGState();
    if (sh_.fillColor) {
        context.setFillColor(*sh_.fillColor);
        context.fillPath(*sh_.path, sh_.fillRule);
    }
    if (sh_.strokeColor && sh_.lineWidth > 0) {
        context.setStrokeColor(*sh_.strokeColor);
        context.setLineWidth(sh_.lineWidth);
        context.setMiterLimit(sh_.miterLimit);
        context.setLineCap(sh_.lineCap);
        context.setLineJoin(sh_.lineJoin);
        context.setLineDash(sh_.lineDashPhase, sh_.lineDashPattern);
        // The full range strokes the original path, which keeps its real curves and spares the
        // flattening.
        if (sh_.strokeStart <= 0 && sh_.strokeEnd >= 1) {
            context.strokePath(*sh_.path);
        } else if (sh_.strokeStart < sh_.strokeEnd) {
            // Fractions become lengths: 0.25 and 0.75 of a path 40 long keep the stretch from 10
            // to 30. The path is flattened twice, once to measure and once to cut.
            const double length = pathLength(*sh_.path);
            context.strokePath(trimmedPath(*sh_.path, sh_.strokeStart * length, sh_.strokeEnd * length));
        }
    }
    context.restoreGState();
}

Rect ShapeLayer::ownContentExtent() const {
    if (!hasOwnContent()) return Rect::null();
    Rect box = sh_.path->boundingBox();
    // A width of 4 with miter joins and a limit of 10 widens the box by 20 on each side; with
    // other joins it is 3, which leaves room for the corners of square caps. Trimming is not
    // considered, so a partly stroked path reports the box of the whole one.
    if (sh_.strokeColor && sh_.lineWidth > 0) {
        // Miter joins reach out up to half the miter limit times the width.
        const double reach = sh_.lineWidth / 2 * std::max(1.0, sh_.lineJoin == LineJoin::Miter ? sh_.miterLimit : 1.5);
        box = box.insetBy(-reach, -reach);
    }
    return box;
}

}  // namespace pf
