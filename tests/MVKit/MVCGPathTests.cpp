/*
 * Checks path construction and conversion by listing the elements of the resulting path and
 * comparing them with values worked out by hand. elementsOf is the common reader: expectElements
 * compares its list with an expected one, expectNoNaN scans it for non-finite coordinates, and
 * readGapPath groups it into segments and circles. The cases cover rounded corners, gaps around
 * vertices, fitting into a rectangle and mapping through a 3 by 3 matrix, along with degenerate
 * input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/type_ptr.hpp>

#include "MVKit/MVAssert.h"
#include "MVKit/MVCGPath.h"

namespace {

using pf::Point;
using Type = pf::PathElementType;

// The number of points depends on the type: one for a move or line, two for a quadratic curve,
// three for a cubic one and none for a close. The end point comes last, after the control points.
struct Element {
    Type type;
    std::vector<Point> points;
};

std::vector<Element> elementsOf(const pf::Path& path) {
    std::vector<Element> elements;
    MVCGPathInspectWithBlock(path, [&](std::int32_t type, std::vector<Point> points) {
        elements.push_back({static_cast<Type>(type), std::move(points)});
    });
    return elements;
}

void expectElements(const pf::Path& path, const std::vector<Element>& expected, double tolerance = 1e-5) {
    const auto actual = elementsOf(path);
    // The sizes are asserted before indexing. A failed ASSERT returns from this helper alone, so
    // the calling test carries on with its next statement.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].type, expected[i].type) << "element " << i;
        ASSERT_EQ(actual[i].points.size(), expected[i].points.size()) << "element " << i;
        for (std::size_t k = 0; k < expected[i].points.size(); ++k) {
            EXPECT_NEAR(actual[i].points[k].x, expected[i].points[k].x, tolerance) << "element " << i << " point " << k;
            EXPECT_NEAR(actual[i].points[k].y, expected[i].points[k].y, tolerance) << "element " << i << " point " << k;
        }
    }
}

// Despite the name, infinities fail as well as NaN.
void expectNoNaN(const pf::Path& path) {
    for (const auto& e : elementsOf(path))
        for (const auto& p : e.points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << p.x << ", " << p.y;
}

// An L of two edges of length 10 with its one inner corner at (10, 0). Closing it adds a diagonal
// of length 10 times the square root of 2.
const MVPolyline2 kCorner{{0, 0}, {10, 0}, {10, 10}};
const MVPolyline2 kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(MVCGPath, InspectsEveryElementWithItsPoints) {
    pf::Path path;
    path.moveTo({1, 2});
    path.lineTo({3, 4});
    path.quadCurveTo({5, 6}, {7, 8});
    path.curveTo({9, 10}, {11, 12}, {13, 14});
    path.closeSubpath();
    expectElements(path, {{Type::MoveToPoint, {{1, 2}}},
                          {Type::AddLineToPoint, {{3, 4}}},
                          {Type::AddQuadCurveToPoint, {{5, 6}, {7, 8}}},
                          {Type::AddCurveToPoint, {{9, 10}, {11, 12}, {13, 14}}},
                          {Type::CloseSubpath, {}}});
    EXPECT_THROW(MVCGPathInspectWithBlock(path, nullptr), MVInvalidArgumentException);
}

TEST(MVCGPath, RoundsTheCornersOfAnOpenPolyline) {
    // The line stops 2 short of the corner, at (8, 0); the curve takes the corner as its control
    // point and ends 2 along the next edge, at (10, 2). The two end vertices stay sharp.
    expectElements(MVCGPathCreateWithControlPoints(kCorner, false, 2), {{Type::MoveToPoint, {{0, 0}}},
                                                                        {Type::AddLineToPoint, {{8, 0}}},
                                                                        {Type::AddQuadCurveToPoint, {{10, 0}, {10, 2}}},
                                                                        {Type::AddLineToPoint, {{10, 10}}}});
    // The radius is limited to half the shorter adjacent edge.
    expectElements(MVCGPathCreateWithControlPoints(kCorner, false, 100),
                   {{Type::MoveToPoint, {{0, 0}}},
                    {Type::AddLineToPoint, {{5, 0}}},
                    {Type::AddQuadCurveToPoint, {{10, 0}, {10, 5}}},
                    {Type::AddLineToPoint, {{10, 10}}}});
}

TEST(MVCGPath, RoundsEveryCornerOfAClosedPolyline) {
    // On the diagonal a step of 2 moves each coordinate by 2 divided by the square root of 2,
    // which is again the square root of 2. The curve around (10, 10) therefore ends at about
    // (8.59, 8.59).
    const double r = std::sqrt(2.0);
    // With the first vertex rounded too, the path cannot start on it: it starts 2 along the first
    // edge, at (2, 0), where the last curve ends.
    expectElements(MVCGPathCreateWithControlPoints(kCorner, true, 2),
                   {{Type::MoveToPoint, {{2, 0}}},
                    {Type::AddLineToPoint, {{8, 0}}},
                    {Type::AddQuadCurveToPoint, {{10, 0}, {10, 2}}},
                    {Type::AddLineToPoint, {{10, 8}}},
                    {Type::AddQuadCurveToPoint, {{10, 10}, {10 - r, 10 - r}}},
                    {Type::AddLineToPoint, {{r, r}}},
                    {Type::AddQuadCurveToPoint, {{0, 0}, {2, 0}}},
                    {Type::CloseSubpath, {}}});
}

TEST(MVCGPath, PlainPolylines) {
    const pf::Path plain = MVCGPathCreateWithPolyline(kCorner, false);
    expectElements(
        plain, {{Type::MoveToPoint, {{0, 0}}}, {Type::AddLineToPoint, {{10, 0}}}, {Type::AddLineToPoint, {{10, 10}}}});
    EXPECT_EQ(MVCGPathCreateWithControlPoints(kCorner, false, 0), plain);
    // Two points form no corner to round, so the radius has no effect even on a closed path.
    EXPECT_EQ(MVCGPathCreateWithControlPoints({{0, 0}, {5, 5}}, true, 3),
              MVCGPathCreateWithPolyline({{0, 0}, {5, 5}}, true));
    EXPECT_EQ(MVCGPathCreateWithControlPointsAndCirclesAroundVertices(kSquare, true, 0),
              MVCGPathCreateWithPolyline(kSquare, true));
    EXPECT_EQ(elementsOf(MVCGPathCreateWithPolyline(kSquare, true)).back().type, Type::CloseSubpath);

    EXPECT_THROW(MVCGPathCreateWithControlPoints(kCorner, false, -1), MVInvalidArgumentException);
    EXPECT_THROW(MVCGPathCreateWithControlPoints({{1, 1}}, false, 1), MVInvalidArgumentException);
    EXPECT_THROW(MVCGPathCreateWithControlPointsAndCirclesAroundVertices(kCorner, false, -1),
                 MVInvalidArgumentException);
    EXPECT_THROW(MVCGPathCreateWithControlPointsAndCirclesAroundVertices({{1, 1}}, false, 1),
                 MVInvalidArgumentException);
    // NaN compares false with every number, so a check written as radius < 0 would let it through.
    EXPECT_THROW(MVCGPathCreateWithControlPoints(kCorner, false, std::nan("")), MVInvalidArgumentException);
}

// Subpaths: (start, end) of every segment, and the centres of the circles in order.
struct GapPath {
    std::vector<std::pair<Point, Point>> segments;
    std::vector<Point> circleCentres;
};

// Needs a path in which each move begins either a move-line-close segment or a circle of cubic
// curves, because it reads one or two elements past the move.
GapPath readGapPath(const pf::Path& path) {
    GapPath result;
    const auto elements = elementsOf(path);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].type != Type::MoveToPoint) continue;
        if (elements[i + 1].type == Type::AddLineToPoint) {
            EXPECT_EQ(elements[i + 2].type, Type::CloseSubpath);
            result.segments.push_back({elements[i].points[0], elements[i + 1].points[0]});
        } else {
            // A circle starts at its rightmost point and its first quarter ends at its bottom.
            const Point right = elements[i].points[0], bottom = elements[i + 1].points[2];
            // For the circle of radius 2 around (10, 0), right is (12, 0) and bottom has x = 10,
            // which together give the centre (10, 0).
            result.circleCentres.push_back({bottom.x, right.y});
        }
    }
    return result;
}

TEST(MVCGPath, SegmentsWithGapsAndCircles) {
    const GapPath closed = readGapPath(MVCGPathCreateWithControlPointsAndCirclesAroundVertices(kSquare, true, 2));
    const std::vector<std::pair<Point, Point>> segments{
        {{2, 0}, {8, 0}}, {{10, 2}, {10, 8}}, {{8, 10}, {2, 10}}, {{0, 8}, {0, 2}}};
    EXPECT_EQ(closed.segments, segments);
    EXPECT_EQ(closed.circleCentres, (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));

    const GapPath open = readGapPath(MVCGPathCreateWithControlPointsAndCirclesAroundVertices(kSquare, false, 2));
    // Without the closing edge three segments remain, but the four vertices keep their circles.
    EXPECT_EQ(open.segments, std::vector(segments.begin(), segments.begin() + 3));
    EXPECT_EQ(open.circleCentres.size(), 4u);

    // Radius 6: every segment shrinks to its middle and is left out; the circles keep radius 6.
    const pf::Path wide = MVCGPathCreateWithControlPointsAndCirclesAroundVertices(kSquare, true, 6);
    const GapPath onlyCircles = readGapPath(wide);
    EXPECT_TRUE(onlyCircles.segments.empty());
    EXPECT_EQ(onlyCircles.circleCentres.size(), 4u);
    // The circles reach 6 beyond the square on each side, from -6 to 16, hence a width and height
    // of 22.
    EXPECT_EQ(wide.controlPointBoundingBox(), pf::Rect::make(-6, -6, 22, 22));
}

TEST(MVCGPath, RepeatedVerticesGiveNoNaN) {
    // The edge between the two equal points has length 0, so dividing by that length to get a
    // direction would give NaN.
    const MVPolyline2 repeated{{0, 0}, {10, 0}, {10, 0}, {10, 10}};
    const pf::Path gaps = MVCGPathCreateWithControlPointsAndCirclesAroundVertices(repeated, true, 2);
    expectNoNaN(gaps);
    const GapPath read = readGapPath(gaps);
    // The zero-length edge is left out; the others keep their gaps.
    EXPECT_EQ(read.segments.size(), 3u);
    // Circles go with the listed vertices, so the repeated point gets two.
    EXPECT_EQ(read.circleCentres.size(), 4u);
    expectNoNaN(MVCGPathCreateWithControlPoints(repeated, true, 2));
    expectNoNaN(MVCGPathCreateWithControlPoints(repeated, false, 2));
}

TEST(MVCGPath, FitsIntoARectangle) {
    pf::Path path;
    path.addRect(pf::Rect::make(5, 5, 10, 20));
    // Width and height scale independently: 10 becomes 1 by a factor of 1/10 and 20 becomes 1 by
    // 1/20, so proportions are not kept.
    const pf::Path fitted = MVCGPathCreateCopyFittingRect(path, pf::Rect::make(0, 0, 1, 1));
    EXPECT_EQ(fitted.controlPointBoundingBox(), pf::Rect::make(0, 0, 1, 1));
    expectElements(fitted,
                   {{Type::MoveToPoint, {{0, 0}}},
                    {Type::AddLineToPoint, {{1, 0}}},
                    {Type::AddLineToPoint, {{1, 1}}},
                    {Type::AddLineToPoint, {{0, 1}}},
                    {Type::CloseSubpath, {}}},
                   1e-12);
    const pf::Path elsewhere = MVCGPathCreateCopyFittingRect(path, pf::Rect::make(100, 50, 30, 40));
    EXPECT_EQ(elsewhere.controlPointBoundingBox(), pf::Rect::make(100, 50, 30, 40));

    // A horizontal line has no height to scale: it is only moved, and no coordinate is NaN.
    pf::Path line;
    line.moveTo({5, 7});
    line.lineTo({15, 7});
    const pf::Path fittedLine = MVCGPathCreateCopyFittingRect(line, pf::Rect::make(0, 0, 1, 1));
    expectNoNaN(fittedLine);
    expectElements(fittedLine, {{Type::MoveToPoint, {{0, 0}}}, {Type::AddLineToPoint, {{1, 0}}}}, 1e-12);
    pf::Path dot;
    dot.moveTo({3, 3});
    expectNoNaN(MVCGPathCreateCopyFittingRect(dot, pf::Rect::make(0, 0, 1, 1)));
    EXPECT_TRUE(MVCGPathCreateCopyFittingRect(pf::Path(), pf::Rect::make(0, 0, 1, 1)).isEmpty());
}

TEST(MVCGPath, CopiesThroughAProjectiveMatrix) {
    pf::Path path;
    path.moveTo({0.1, 0.2});
    path.lineTo({10, 0});
    path.quadCurveTo({12, 3}, {15, 8});
    path.curveTo({1, 1}, {2, 2}, {3, 3});
    path.closeSubpath();
    // The identity keeps every point, rounded to single precision.
    const pf::Path same = MVCGPathCreateCopyByTransformingPath(path, glm::mat3(1.0f));
    // A tolerance of 0 works because the expected 0.1 and 0.2 go through the same narrowing to
    // float.
    expectElements(same,
                   {{Type::MoveToPoint, {{static_cast<float>(0.1), static_cast<float>(0.2)}}},
                    {Type::AddLineToPoint, {{10, 0}}},
                    {Type::AddQuadCurveToPoint, {{12, 3}, {15, 8}}},
                    {Type::AddCurveToPoint, {{1, 1}, {2, 2}, {3, 3}}},
                    {Type::CloseSubpath, {}}},
                   0);

    // A perspective in GL's column-major layout: x' = (2x + 1) / q, y' = (3y - 1) / q, q = x / 10 + 1.
    glm::mat3 m(0.0f);
    m[0][0] = 2, m[2][0] = 1;  // column 0 row 0, column 2 row 0
    m[1][1] = 3, m[2][1] = -1;
    m[0][2] = 0.1f, m[2][2] = 1;
    // Computes the same mapping in double. For (10, 0), q is 2, which gives (21 / 2, -1 / 2) =
    // (10.5, -0.5).
    auto map = [](Point p) {
        const double q = p.x / 10 + 1;
        return Point{(2 * p.x + 1) / q, (3 * p.y - 1) / q};
    };
    // Control points are mapped one by one like end points; the tolerance covers the single
    // precision of the matrix.
    expectElements(MVCGPathCreateCopyByTransformingPath(path, m),
                   {{Type::MoveToPoint, {map({0.1, 0.2})}},
                    {Type::AddLineToPoint, {map({10, 0})}},
                    {Type::AddQuadCurveToPoint, {map({12, 3}), map({15, 8})}},
                    {Type::AddCurveToPoint, {map({1, 1}), map({2, 2}), map({3, 3})}},
                    {Type::CloseSubpath, {}}},
                   1e-5);
}

}  // namespace
