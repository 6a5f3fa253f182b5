/*
 * Builds small paths by hand and checks what they report back: their elements, current point,
 * bounding boxes, containment and the outline handed to Cairo. Element lists go through
 * expectElements, and boxes that carry rounding go through expectRectNear; where the arithmetic
 * comes out exact, plain equality is used instead. Curves are checked against points computed here
 * with the Bézier formula, so the expected values do not come from the class under test. An
 * element holds only its controls and end point, so a test that evaluates a curve must supply the
 * start itself, from the element before.
 */
#include <gtest/gtest.h>

#include <cairo.h>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "platform/graphics/Path.h"

namespace {

using pf::Path;
using pf::PathElementType;
using pf::Point;
using pf::Rect;

using std::numbers::pi;

// One element as it should come back: its kind and its points in order, controls first and the end
// point last. A close has an empty list.
struct Expected {
    PathElementType type;
    std::vector<Point> points;
};

// Both size checks are ASSERTs because the loops index into the expected lists. An ASSERT in a
// helper leaves only the helper, so the calling test carries on after such a failure.
void expectElements(const Path& path, const std::vector<Expected>& expected, double tolerance = 1e-12) {
    ASSERT_EQ(path.elementCount(), expected.size());
    std::size_t i = 0;
    for (const pf::PathElement& e : path) {
        EXPECT_EQ(e.type, expected[i].type) << "element " << i;
        ASSERT_EQ(e.points.size(), expected[i].points.size()) << "element " << i;
        for (std::size_t k = 0; k < e.points.size(); ++k) {
            EXPECT_NEAR(e.points[k].x, expected[i].points[k].x, tolerance) << "element " << i << " point " << k;
            EXPECT_NEAR(e.points[k].y, expected[i].points[k].y, tolerance) << "element " << i << " point " << k;
        }
        ++i;
    }
}

// Compares origin and size as stored, so a rect with a negative size does not match its normalised
// equal. The tolerance is absolute and applies to each of the four numbers separately.
void expectRectNear(const Rect& r, double x, double y, double w, double h, double tolerance, const std::string& what) {
    EXPECT_NEAR(r.origin.x, x, tolerance) << what;
    EXPECT_NEAR(r.origin.y, y, tolerance) << what;
    EXPECT_NEAR(r.size.width, w, tolerance) << what;
    EXPECT_NEAR(r.size.height, h, tolerance) << what;
}

Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
    const double u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

TEST(Path, ElementsComeBackAsBuilt) {
    // A polyline with one corner rounded by a quadratic curve, then closed.
    Path p;
    p.moveTo({2, 0});
    p.lineTo({8, 0});
    p.quadCurveTo({10, 0}, {10, 2});
    p.curveTo({10, 5}, {5, 10}, {0, 10});
    p.closeSubpath();
    using T = PathElementType;
    expectElements(p, {{T::MoveToPoint, {{2, 0}}},
                       {T::AddLineToPoint, {{8, 0}}},
                       {T::AddQuadCurveToPoint, {{10, 0}, {10, 2}}},
                       {T::AddCurveToPoint, {{10, 5}, {5, 10}, {0, 10}}},
                       {T::CloseSubpath, {}}});
    // Pins the number behind the enumerator, not just its name: reordering the enum would fail
    // here and in the visit below.
    EXPECT_EQ(static_cast<int>(p.element(2).type), 2) << "the platform's numeric element kinds";

    // The path holds one element of each kind in numeric order, so visiting it in order must give
    // exactly 0 to 4.
    std::vector<int> seen;
    p.forEachElement([&](const pf::PathElement& e) { seen.push_back(static_cast<int>(e.type)); });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));

    // After a close, drawing continues from the subpath's start.
    ASSERT_TRUE(p.currentPoint().has_value());
    EXPECT_EQ(*p.currentPoint(), (Point{2, 0}));
    // The new line runs from (2, 0) to (5, 5), inside the area already covered, so the box stays
    // at 10 by 10.
    p.lineTo({5, 5});
    EXPECT_EQ(p.boundingBox(), Rect::make(0, 0, 10, 10));
}

TEST(Path, CurvesNeedACurrentPoint) {
    Path p;
    EXPECT_TRUE(p.isEmpty());
    EXPECT_FALSE(p.currentPoint().has_value());
    // These calls continue from a current point, and an empty path has none. Each must throw and
    // add nothing, which the isEmpty check after the close also confirms.
    EXPECT_THROW(p.lineTo({1, 1}), std::logic_error);
    EXPECT_THROW(p.quadCurveTo({1, 1}, {2, 2}), std::logic_error);
    EXPECT_THROW(p.curveTo({1, 1}, {2, 2}, {3, 3}), std::logic_error);
    EXPECT_THROW(p.addArcToPoint({1, 1}, {2, 2}, 1), std::logic_error);
    p.closeSubpath();
    EXPECT_TRUE(p.isEmpty()) << "closing nothing adds nothing";
    // An empty path has the null rect as its box, which is distinct from a zero-sized rect at some
    // position.
    EXPECT_TRUE(p.boundingBox().isNull());
    // An arc may begin a path, so only the negative radius is at fault here. std::invalid_argument
    // derives from std::logic_error, so the checks above would accept it too, while this one
    // demands the narrower type.
    EXPECT_THROW(p.addArc({0, 0}, -1, 0, 1, false), std::invalid_argument);
}

TEST(Path, RectsAndRoundedRects) {
    using T = PathElementType;
    // Origin (4, 6) with size (-4, -6) covers (0, 0) to (4, 6). The outline starts at the smallest
    // corner whatever the signs, and the close draws the fourth side.
    expectElements(Path::withRect(Rect::make(4, 6, -4, -6)), {{T::MoveToPoint, {{0, 0}}},
                                                              {T::AddLineToPoint, {{4, 0}}},
                                                              {T::AddLineToPoint, {{4, 6}}},
                                                              {T::AddLineToPoint, {{0, 6}}},
                                                              {T::CloseSubpath, {}}});

    // Corners of radius 2 on a rect 4 high: the ends are half circles around (2, 2) and (8, 2).
    const Path pill = Path::withRoundedRect(Rect::make(0, 0, 10, 4), 2, 2);
    EXPECT_EQ(pill.boundingBox(), Rect::make(0, 0, 10, 4));
    EXPECT_TRUE(pill.contains({5, 2}));
    // (0.2, 2) is 1.8 from the centre (2, 2), inside the radius of 2. The corner point (0.2, 0.2)
    // is about 2.55 away, and (0.5, 0.5) about 2.12, so both fall outside.
    EXPECT_TRUE(pill.contains({0.2, 2}));
    EXPECT_FALSE(pill.contains({0.2, 0.2})) << "the corner is cut away";
    EXPECT_TRUE(pill.contains({2, 0.2})) << "where the half circle has begun to rise";
    EXPECT_FALSE(pill.contains({0.5, 0.5}));
    EXPECT_FALSE(pill.contains({9.5, 3.5}));
    // Each corner size is limited to half the side it runs along.
    EXPECT_EQ(Path::withRoundedRect(Rect::make(0, 0, 10, 4), 50, 50),
              Path::withRoundedRect(Rect::make(0, 0, 10, 4), 5, 2));
    // One zero corner size is enough to make the corners square, and the result has the very
    // elements of a plain rect, not curves of no extent.
    EXPECT_EQ(Path::withRoundedRect(Rect::make(0, 0, 10, 4), 0, 3), Path::withRect(Rect::make(0, 0, 10, 4)));
    EXPECT_TRUE(Path::withRect(Rect::null()).isEmpty());
}

TEST(Path, EllipseCurvesStayOnTheEllipse) {
    const Rect r = Rect::make(10, 20, 40, 20);
    const Path e = Path::withEllipseInRect(r);
    // A move, four quarter curves and a close.
    ASSERT_EQ(e.elementCount(), 6u);
    EXPECT_EQ(e.element(0).points[0], (Point{50, 30})) << "starts at the right end";
    EXPECT_EQ(e.element(1).points[2], (Point{30, 40})) << "then turns to the bottom (y down)";
    expectRectNear(e.boundingBox(), 10, 20, 40, 20, 1e-9, "tight box");
    // The control box equals the tight box because a quarter curve's controls lie on the tangents
    // at its ends, and those tangents run along the sides of the rect.
    expectRectNear(e.controlPointBoundingBox(), 10, 20, 40, 20, 1e-9, "control box");
    Point cur = e.element(0).points[0];
    // Elements 1 to 4 are the curves. cur carries the end of one over as the start of the next.
    for (std::size_t i = 1; i <= 4; ++i) {
        const auto pts = e.element(i).points;
        for (double t = 0.1; t < 1; t += 0.1) {
            const Point q = cubicAt(cur, pts[0], pts[1], pts[2], t);
            // Taking off the centre (30, 30) and dividing by the half axes 20 and 10 maps the
            // ellipse to the unit circle. A cubic cannot follow a circle exactly: the usual
            // quarter curve strays by about 0.00027 of the radius, which the tolerance just
            // admits.
            const double dx = (q.x - 30) / 20, dy = (q.y - 30) / 10;
            EXPECT_NEAR(std::hypot(dx, dy), 1, 3e-4);
        }
        cur = pts[2];
    }
}

TEST(Path, ArcsTurnTheAskedWay) {
    // With clockwise false the angle grows from start to end, and with true it shrinks. An end on
    // the wrong side is moved by a full turn: 0 to -π/2 with growing angle runs to 3π/2, three
    // quarter turns.
    struct Case {
        double start, end;
        bool clockwise;
        Rect box;  // tight box of the arc around the origin, radius 1
        // One cubic for each quarter turn: π gives 2, a full circle 4, and an arc of no extent
        // none.
        std::size_t curves;
        // The angle at which the current point is left. For 7π it is 0, not π, because the drawn
        // circle ends where it began.
        double endsAt;
    };
    const Case cases[] = {
        {0, pi / 2, false, Rect::make(0, 0, 1, 1), 1, pi / 2},
        {0, pi / 2, true, Rect::make(-1, -1, 2, 2), 3, pi / 2},  // the long way round, through -π/2 and π
        {pi / 2, 0, true, Rect::make(0, 0, 1, 1), 1, 0},
        {0, -pi / 2, false, Rect::make(-1, -1, 2, 2), 3, -pi / 2},
        {0, 2 * pi, false, Rect::make(-1, -1, 2, 2), 4, 0},
        {0, 7 * pi, false, Rect::make(-1, -1, 2, 2), 4, 0},  // more than a turn draws one full circle
        {0, -7 * pi, true, Rect::make(-1, -1, 2, 2), 4, 0},
        {0, pi, false, Rect::make(-1, 0, 2, 1), 2, pi},
        {0, pi, true, Rect::make(-1, -1, 2, 1), 2, pi},
        {1, 1, false, Rect::make(std::cos(1), std::sin(1), 0, 0), 0, 1},
    };
    for (const auto& c : cases) {
        Path p;
        p.addArc({0, 0}, 1, c.start, c.end, c.clockwise);
        const std::string what = std::to_string(c.start) + " to " + std::to_string(c.end) +
                                 (c.clockwise ? " clockwise" : " counter-clockwise");
        // The extra element is the move to the arc's start, which is there even when no curve
        // follows.
        EXPECT_EQ(p.elementCount(), 1 + c.curves) << what;
        expectRectNear(p.boundingBox(), c.box.origin.x, c.box.origin.y, c.box.size.width, c.box.size.height, 1e-3,
                       what);
        EXPECT_NEAR(p.currentPoint()->x, std::cos(c.endsAt), 1e-12) << what;
        EXPECT_NEAR(p.currentPoint()->y, std::sin(c.endsAt), 1e-12) << what;
    }

    // From an existing point a line leads to the arc's start.
    Path p;
    p.moveTo({5, 5});
    // The arc starts at (2, 0), so element 1 must be a line from (5, 5) to that point rather than
    // a second move.
    p.addArc({0, 0}, 2, 0, pi / 2, false);
    EXPECT_EQ(p.element(1).type, PathElementType::AddLineToPoint);
    EXPECT_NEAR(p.element(1).points[0].x, 2, 1e-12);
}

TEST(Path, TangentArcRoundsTheCorner) {
    Path p;
    p.moveTo({0, 0});
    // The corner is at (10, 0) with a right angle, so the circle of radius 2 touches both sides 2
    // away from it, at (8, 0) and (10, 2), around the centre (8, 2).
    p.addArcToPoint({10, 0}, {10, 10}, 2);
    ASSERT_EQ(p.elementCount(), 3u);
    EXPECT_EQ(p.element(1).type, PathElementType::AddLineToPoint);
    EXPECT_NEAR(p.element(1).points[0].x, 8, 1e-12);
    EXPECT_NEAR(p.element(1).points[0].y, 0, 1e-12);
    const auto arc = p.element(2);
    ASSERT_EQ(arc.type, PathElementType::AddCurveToPoint);
    EXPECT_NEAR(arc.points[2].x, 10, 1e-12);
    EXPECT_NEAR(arc.points[2].y, 2, 1e-12);
    // The middle of the arc is near (8 + √2, 2 − √2), about (9.41, 0.59). The distance alone would
    // also accept a point on the far side of the circle, so the two comparisons after it settle
    // the direction.
    const Point mid = cubicAt({8, 0}, arc.points[0], arc.points[1], arc.points[2], 0.5);
    EXPECT_NEAR(pf::distance(mid, {8, 2}), 2, 1e-3) << "on the circle around (8, 2)";
    EXPECT_GT(mid.x, 8) << "bulging towards the corner";
    EXPECT_LT(mid.y, 2);

    Path straight;
    straight.moveTo({0, 0});
    // On a straight line there is no corner to round. The path ends at the first point (5, 0) and
    // does not go on to (10, 0).
    straight.addArcToPoint({5, 0}, {10, 0}, 2);
    ASSERT_EQ(straight.elementCount(), 2u) << "collinear points give a line to the corner";
    EXPECT_EQ(straight.element(1).points[0], (Point{5, 0}));
}

TEST(Path, TightBoundingBoxOfCurvesMatchesSampling) {
    // A hand example first: the cubic's top is at t = 1/2, three quarters of the way up.
    Path arch;
    arch.moveTo({0, 0});
    // Here y(t) = 30·t·(1 − t), which is 7.5 at t = 1/2, while the controls reach up to 10. That
    // gap tells the tight box from the control box.
    arch.curveTo({0, 10}, {10, 10}, {10, 0});
    EXPECT_EQ(arch.boundingBox(), Rect::make(0, 0, 10, 7.5));
    EXPECT_EQ(arch.controlPointBoundingBox(), Rect::make(0, 0, 10, 10));

    // The fixed seed makes a failing trial number repeatable with the same standard library.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-100, 100);
    for (int trial = 0; trial < 200; ++trial) {
        Point p[4];
        // Four points are drawn even for a quadratic, which uses three, so each trial takes the
        // same number of coordinates from the generator.
        for (auto& q : p) q = {coord(rng), coord(rng)};
        Path path;
        path.moveTo(p[0]);
        // Every fourth trial is quadratic: 50 of the 200.
        const bool quadratic = trial % 4 == 0;
        if (quadratic)
            path.quadCurveTo(p[1], p[2]);
        else
            path.curveTo(p[1], p[2], p[3]);

        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        // Both t = 0 and t = 1 are included, so an extreme at an end point is met exactly.
        for (int i = 0; i <= 20000; ++i) {
            const double t = i / 20000.0, u = 1 - t;
            const Point q =
                quadratic ? p[0] * (u * u) + p[1] * (2 * u * t) + p[2] * (t * t) : cubicAt(p[0], p[1], p[2], p[3], t);
            x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
        }
        const Rect box = path.boundingBox();
        // Sampling can only fall short of the true extremes, and by little at this density.
        EXPECT_LE(box.minX(), x0 + 1e-9);
        EXPECT_LE(box.minY(), y0 + 1e-9);
        EXPECT_GE(box.maxX(), x1 - 1e-9);
        EXPECT_GE(box.maxY(), y1 - 1e-9);
        // An inner extreme is at most half a step, 2.5e-5, from a sample. With coordinates within
        // ±100 the second derivative stays within 2400, so a sample misses the extreme by less
        // than 1e-6, well inside 1e-4.
        EXPECT_NEAR(box.minX(), x0, 1e-4) << "trial " << trial;
        EXPECT_NEAR(box.minY(), y0, 1e-4) << "trial " << trial;
        EXPECT_NEAR(box.maxX(), x1, 1e-4) << "trial " << trial;
        EXPECT_NEAR(box.maxY(), y1, 1e-4) << "trial " << trial;
        const Rect control = path.controlPointBoundingBox();
        // A Bézier curve stays within the hull of its control points, so the tight box must fit in
        // the control box. The negative inset grows the latter by 1e-9 to absorb rounding.
        EXPECT_TRUE(control.insetBy(-1e-9, -1e-9).contains(box)) << "trial " << trial;
    }
}

TEST(Path, TransformsAndAddedPaths) {
    const Path square = Path::withRect(Rect::make(0, 0, 2, 2));
    EXPECT_EQ(square.transformed(pf::AffineTransform::identity()), square);

    Path combined = square;
    // The scaling acts on the points first and the translation after it: (2, 2) becomes (1, 1) and
    // then (11, 1). In the other order the copy would start at (5, 0).
    combined.addPath(square, pf::AffineTransform::makeTranslation(10, 0).scaledBy(0.5, 0.5));
    EXPECT_EQ(combined.elementCount(), 10u);
    EXPECT_EQ(combined.boundingBox(), Rect::make(0, 0, 11, 2));
    // Five elements belong to the first square, so index 5 is the move that begins the copy. Its
    // close then brings the current point back there.
    EXPECT_EQ(combined.element(5).points[0], (Point{10, 0}));
    EXPECT_EQ(*combined.currentPoint(), (Point{10, 0}));

    // A quarter turn takes (x, y) to (−y, x), so (2, 2) goes to (−2, 2) and the square lands left
    // of the y axis. The cosine of π/2 is not exactly zero in doubles, hence the tolerance.
    const Path turned = square.transformed(pf::AffineTransform::makeRotation(pi / 2));
    expectRectNear(turned.boundingBox(), -2, 0, 2, 2, 1e-12, "turned square");
    EXPECT_NEAR(turned.currentPoint()->x, 0, 1e-12);
    EXPECT_EQ(square.boundingBox(), Rect::make(0, 0, 2, 2)) << "the original stays as it was";
}

TEST(Path, FillRulesDecideContainment) {
    Path sameWay = Path::withRect(Rect::make(0, 0, 10, 10));
    // Both outlines turn the same way, so the middle has winding number 2: filled by the winding
    // rule, empty by even-odd.
    sameWay.addRect(Rect::make(3, 3, 4, 4));
    Path opposite = Path::withRect(Rect::make(0, 0, 10, 10));
    // The inner square is walked the other way round, so its turn cancels the outer one. The
    // winding number is 0 and the middle is a hole under both rules.
    opposite.moveTo({3, 3});
    opposite.lineTo({3, 7});
    opposite.lineTo({7, 7});
    opposite.lineTo({7, 3});
    opposite.closeSubpath();

    struct Case {
        const Path* path;
        Point p;
        bool winding, evenOdd;
    };
    const Case cases[] = {
        {&sameWay, {5, 5}, true, false},   {&sameWay, {1, 1}, true, true},  {&sameWay, {11, 5}, false, false},
        {&opposite, {5, 5}, false, false}, {&opposite, {1, 5}, true, true},
    };
    for (const auto& c : cases) {
        // Called without a rule, contains uses the winding rule.
        EXPECT_EQ(c.path->contains(c.p), c.winding) << c.p.x << "," << c.p.y;
        EXPECT_EQ(c.path->contains(c.p, pf::FillRule::EvenOdd), c.evenOdd) << c.p.x << "," << c.p.y;
    }

    // Open subpaths count as closed; curves are followed closely.
    Path open;
    open.moveTo({0, 0});
    open.lineTo({10, 0});
    open.lineTo({0, 10});
    // The implied closing edge runs from (0, 10) to (0, 0). The points are told apart by the
    // slanted side x + y = 10: (2, 2) adds up to 4 and (6, 6) to 12.
    EXPECT_TRUE(open.contains({2, 2}));
    EXPECT_FALSE(open.contains({6, 6}));
    const Path circle = Path::withEllipseInRect(Rect::make(-1, -1, 2, 2));
    EXPECT_TRUE(circle.contains({0.999, 0}));
    EXPECT_FALSE(circle.contains({1.001, 0}));
    // (0.7, 0.7) is 0.990 from the centre and (0.71, 0.71) is 1.004, so a coarse polygon in place
    // of the circle would fail between the axes.
    EXPECT_TRUE(circle.contains({0.7, 0.7}));
    EXPECT_FALSE(circle.contains({0.71, 0.71}));
}

TEST(Path, CairoGetsQuadraticsAsCubics) {
    Path p;
    p.moveTo({0, 0});
    p.quadCurveTo({3, 6}, {6, 0});
    p.curveTo({7, 1}, {8, 2}, {9, 3});
    p.closeSubpath();

    // The context needs a surface to exist, but nothing is painted. The path may reach beyond the
    // 4 by 4 pixels, as copying it does not clip.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t* cr = cairo_create(surface);
    p.addToCairo(cr);
    cairo_path_t* copy = cairo_copy_path(cr);
    ASSERT_EQ(copy->status, CAIRO_STATUS_SUCCESS);

    std::vector<std::pair<int, std::vector<Point>>> got;
    // The length in a header counts the header itself and the points after it, so adding it leads
    // to the next header. The points therefore start at index 1.
    for (int i = 0; i < copy->num_data; i += copy->data[i].header.length) {
        const cairo_path_data_t* d = &copy->data[i];
        std::vector<Point> pts;
        for (int k = 1; k < d->header.length; ++k) pts.push_back({d[k].point.x, d[k].point.y});
        got.emplace_back(d->header.type, pts);
    }
    // The points were copied into got, so Cairo's objects can be released before the checks.
    cairo_path_destroy(copy);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);

    // At least four, not exactly: Cairo adds a move of its own after a closed subpath.
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[0].first, CAIRO_PATH_MOVE_TO);
    EXPECT_EQ(got[1].first, CAIRO_PATH_CURVE_TO);
    // The cubic of a quadratic has its controls two thirds of the way to the quadratic's control.
    const std::vector<Point> elevated{{2, 4}, {4, 4}, {6, 0}};
    // From the start, (0, 0) + 2/3·(3, 6) = (2, 4); from the end, (6, 0) + 2/3·(−3, 6) = (4, 4).
    ASSERT_EQ(got[1].second.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[1].second[k].x, elevated[k].x, 1e-9);
        EXPECT_NEAR(got[1].second[k].y, elevated[k].y, 1e-9);
    }
    EXPECT_EQ(got[2].first, CAIRO_PATH_CURVE_TO);
    EXPECT_EQ(got[2].second[2], (Point{9, 3}));
    EXPECT_EQ(got[3].first, CAIRO_PATH_CLOSE_PATH);
}

}  // namespace

// A curve whose control point is not a number still joins its ends: containment sees the edge.
TEST(Path, ACurveWithAControlPointThatIsNotANumberStillJoinsItsEnds) {
    for (const bool cubic : {false, true}) {
        Path p;
        p.moveTo({0, 0});
        p.lineTo({100, 0});
        // Only x is not a number. Comparisons with NaN are false, so a test of flatness or
        // crossing on this point may not take its usual branch.
        const Point bad{std::nan(""), 50};
        if (cubic)
            p.curveTo(bad, bad, {100, 100});
        else
            p.quadCurveTo(bad, {100, 100});
        p.lineTo({0, 100});
        p.closeSubpath();
        // The ends (100, 0) and (100, 100) form the right side of a square of 100, and (50, 50) is
        // its centre.
        EXPECT_TRUE(p.contains({50, 50})) << (cubic ? "cubic" : "quadratic");
    }
}
