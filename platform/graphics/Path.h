#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"

typedef struct _cairo cairo_t;

namespace pf {

// The platform's element kinds, with its numeric values (callers switch on 0 to 4).
enum class PathElementType : std::int32_t {
    MoveToPoint = 0,          // one point
    AddLineToPoint = 1,       // one point
    AddQuadCurveToPoint = 2,  // control point, end point
    AddCurveToPoint = 3,      // two control points, end point
    CloseSubpath = 4,         // no point
};

enum class FillRule { Winding, EvenOdd };

struct PathElement {
    PathElementType type;
    std::span<const Point> points;
};

// A sequence of subpaths made of lines and quadratic and cubic Bézier curves, kept exactly as
// built (no curve is flattened or converted), so that element inspection gives back what was
// added. Value semantics: copies are independent.
class Path {
public:
    Path() = default;

    static Path withRect(const Rect& rect);
    static Path withEllipseInRect(const Rect& rect);
    static Path withRoundedRect(const Rect& rect, double cornerWidth, double cornerHeight);

    // Construction. lineTo and the curves need a current point: calling them on a path without
    // one is a programming error (std::logic_error). After closeSubpath the current point is the
    // start of the closed subpath, so drawing may continue from there.
    void moveTo(Point p);
    void lineTo(Point p);
    void quadCurveTo(Point control, Point end);
    void curveTo(Point control1, Point control2, Point end);
    void closeSubpath();

    // A closed subpath: origin, then along the top edge, down the right, back along the bottom.
    void addRect(const Rect& rect);
    // Four cubic quarter arcs from (maxX, midY) through (midX, maxY), (minX, midY), (midX, minY).
    void addEllipseInRect(const Rect& rect);
    // Corner radii are limited to half the rect's width and height; zero radii give a plain rect.
    void addRoundedRect(const Rect& rect, double cornerWidth, double cornerHeight);
    // Moves to the first point and draws lines through the rest (nothing for an empty span).
    void addLines(std::span<const Point> points);
    // An arc of the circle around center, from startAngle to endAngle (radians, measured from +x
    // towards +y). With clockwise false the angle grows from start to end, otherwise it shrinks;
    // a sweep of a whole turn or more draws the full circle once. A line joins the current point
    // to the arc's start when there is one, otherwise the arc starts a new subpath. A negative
    // radius is a programming error.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    // The arc of the given radius tangent to the line from the current point to p1 and to the line
    // from p1 to p2, with a line from the current point to the first tangent point. Degenerate
    // corners (coincident or collinear points, zero radius) give a line to p1.
    void addArcToPoint(Point p1, Point p2, double radius);
    void addPath(const Path& other, const AffineTransform& transform = AffineTransform::identity());

    void apply(const AffineTransform& transform);
    Path transformed(const AffineTransform& transform) const;

    bool isEmpty() const { return types_.empty(); }
    std::optional<Point> currentPoint() const { return current_; }

    // The smallest rect holding every point of the path itself (curve extremes, not control
    // points); null for an empty path.
    Rect boundingBox() const;
    // The rect holding every point the path stores, control points included.
    Rect controlPointBoundingBox() const;
    // Fill-rule containment; every subpath counts as closed, as it does when filled.
    bool contains(Point p, FillRule rule = FillRule::Winding) const;

    std::size_t elementCount() const { return types_.size(); }
    PathElement element(std::size_t index) const;
    void forEachElement(const std::function<void(const PathElement&)>& body) const;

    class ElementIterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = PathElement;
        using difference_type = std::ptrdiff_t;
        ElementIterator(const Path* path, std::size_t index) : path_(path), index_(index) {}
        PathElement operator*() const { return path_->element(index_); }
        ElementIterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const ElementIterator& o) const { return index_ == o.index_; }

    private:
        const Path* path_;
        std::size_t index_;
    };
    ElementIterator begin() const { return {this, 0}; }
    ElementIterator end() const { return {this, types_.size()}; }

    // Appends the path to the Cairo context's current path, in the context's user space.
    // Cairo has no quadratic curves: each becomes the cubic of the same shape.
    void addToCairo(cairo_t* cr) const;

    // Same elements with the same points.
    bool operator==(const Path& other) const;

private:
    void requireCurrentPoint(const char* operation) const;
    void append(PathElementType type, std::initializer_list<Point> points);
    void appendArc(Point center, double radius, double startAngle, double sweep);

    std::vector<PathElementType> types_;
    std::vector<std::uint32_t> firstPoint_;  // index of each element's first point in points_
    std::vector<Point> points_;
    std::optional<Point> current_;
    std::optional<Point> subpathStart_;
};

}  // namespace pf
