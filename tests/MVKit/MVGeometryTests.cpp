#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "MVKit/MVAssert.h"
#include "MVKit/MVGeometry.h"

namespace {

using pf::Point;

void expectPoint(Point actual, Point expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

void expectNaN(Point p) {
    EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y)) << p.x << ", " << p.y;
    EXPECT_FALSE(MVPointIsFound(p));
}

TEST(MVGeometry, LocatesPointsAgainstARay) {
    struct Case {
        Point p, o, d;
        MVPointLocation expected;
    };
    const Case cases[] = {
        {{5, 1}, {0, 0}, {10, 0}, MVPointLocationRightOfRay},  // below the ray on a y-down screen
        {{5, -1}, {0, 0}, {10, 0}, MVPointLocationLeftOfRay},
        {{20, 0}, {0, 0}, {10, 0}, MVPointLocationOnRayLine},  // beyond the ray's end, on its line
        {{-7, 0}, {0, 0}, {10, 0}, MVPointLocationOnRayLine},
        {{5, 5}, {0, 0}, {0, 10}, MVPointLocationLeftOfRay},  // facing down, +x is on the left
        {{-1, 5}, {0, 0}, {0, 10}, MVPointLocationRightOfRay},
        // The tolerance is on twice the area: 4e-8 off a line of direction length 10 is on it...
        {{5, 4e-8}, {0, 0}, {10, 0}, MVPointLocationOnRayLine},
        // ...while 2e-7 off it is not.
        {{5, 2e-7}, {0, 0}, {10, 0}, MVPointLocationRightOfRay},
        {{std::nan(""), 0}, {0, 0}, {1, 0}, MVPointLocationRightOfRay},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MVPointLocationRelativeToRay(c.p, c.o, c.d), c.expected) << c.p.x << ", " << c.p.y;
    EXPECT_THROW(MVPointLocationRelativeToRay({1, 1}, {0, 0}, {0, 0}), MVInvalidArgumentException);
}

TEST(MVGeometry, LocationAgreesWithTheCrossProductAwayFromTheLine) {
    std::mt19937 generator(5);
    std::uniform_real_distribution<double> coordinate(-500, 500);
    for (int i = 0; i < 2000; ++i) {
        const Point p{coordinate(generator), coordinate(generator)}, o{coordinate(generator), coordinate(generator)},
            d{coordinate(generator), coordinate(generator)};
        // Twice the signed area in long double; y down, so a positive cross product is on the right.
        const long double cross =
            static_cast<long double>(d.x) * (p.y - o.y) - static_cast<long double>(d.y) * (p.x - o.x);
        if (std::fabs(static_cast<double>(cross)) < 10) continue;  // near the line single precision may differ
        EXPECT_EQ(MVPointLocationRelativeToRay(p, o, d),
                  cross > 0 ? MVPointLocationRightOfRay : MVPointLocationLeftOfRay);
    }
}

TEST(MVGeometry, CrossesEdges) {
    expectPoint(MVCrossingPointOfEdges({0, 0}, {10, 10}, {0, 10}, {10, 0}), {5, 5});
    expectNaN(MVCrossingPointOfEdges({0, 0}, {10, 0}, {10, 0}, {10, 10}));          // shared end point
    expectPoint(MVCrossingPointOfEdges({0, 0}, {10, 0}, {5, 0}, {5, 10}), {5, 0});  // touches at an end
    expectNaN(MVCrossingPointOfEdges({0, 0}, {10, 0}, {5, 0}, {15, 0}));            // overlapping collinear
    expectNaN(MVCrossingPointOfEdges({0, 0}, {10, 0}, {5, 1}, {5, 10}));            // would meet beyond the second
    expectNaN(MVCrossingPointOfEdges({0, 0}, {4, 0}, {5, -1}, {5, 10}));            // beyond the first
}

TEST(MVGeometry, IntersectsLinesAndEdgeWithLine) {
    expectPoint(MVIntersectionPointOfLines({0, 0}, {1, 0}, {5, 5}, {5, 6}), {5, 0});
    expectNaN(MVIntersectionPointOfLines({0, 0}, {1, 0}, {0, 1}, {1, 1}));
    expectNaN(MVIntersectionPointOfLines({0, 0}, {0, 0}, {0, 1}, {1, 1}));  // zero direction
    expectPoint(MVIntersectionPointOfEdges({0, 0}, {10, 0}, {5, 5}, {5, 6}), {5, 0});
    expectNaN(MVIntersectionPointOfEdges({0, 0}, {4, 0}, {5, 5}, {5, 6}));
    expectPoint(MVIntersectionPointOfEdges({0, 0}, {10, 0}, {10, 5}, {10, 6}), {10, 0});  // at the end point

    // Against the exact intersection of random lines, where the lines are far from parallel.
    std::mt19937 generator(11);
    std::uniform_real_distribution<double> coordinate(-100, 100);
    for (int i = 0; i < 500; ++i) {
        const Point p0{coordinate(generator), coordinate(generator)}, p1{coordinate(generator), coordinate(generator)},
            q0{coordinate(generator), coordinate(generator)}, q1{coordinate(generator), coordinate(generator)};
        const long double rx = p1.x - p0.x, ry = p1.y - p0.y, sx = q1.x - q0.x, sy = q1.y - q0.y;
        const long double denom = rx * sy - ry * sx;
        if (std::fabs(static_cast<double>(denom)) < 100) continue;
        const long double t = ((q0.x - p0.x) * sy - (q0.y - p0.y) * sx) / denom;
        const Point expected{static_cast<double>(p0.x + rx * t), static_cast<double>(p0.y + ry * t)};
        const Point actual = MVIntersectionPointOfLines(p0, p1, q0, q1);
        // Single-precision parameters: relative error about 1e-6 of the coordinates involved.
        EXPECT_NEAR(actual.x, expected.x, 1e-3 * (1 + std::fabs(static_cast<double>(t))));
        EXPECT_NEAR(actual.y, expected.y, 1e-3 * (1 + std::fabs(static_cast<double>(t))));
    }
}

TEST(MVGeometry, IntersectsPolylinesInEdgeOrder) {
    const MVPolyline a{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    const MVPolyline b{{5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}};
    const MVPolyline crossings = MVIntersectionPointsOfPolylines(a, b);
    ASSERT_EQ(crossings.size(), 2u);
    expectPoint(crossings[0], {10, 5});  // a's second edge
    expectPoint(crossings[1], {5, 10});  // a's third edge
    EXPECT_TRUE(MVIntersectionPointsOfPolylines(a, {{5, 5}}).empty());
    EXPECT_TRUE(MVIntersectionPointsOfPolylines({}, b).empty());
    // A point where several edges of b meet is listed once per pair of edges.
    const MVPolyline star{{5, -5}, {5, 0}, {5, 5}};  // meets a's first edge at (5, 0) at an inner vertex
    EXPECT_EQ(MVIntersectionPointsOfPolylines(a, star).size(), 2u);
}

TEST(MVGeometry, ClosestPointsAndDistances) {
    expectPoint(MVPointOnEdgeClosestToPoint({0, 0}, {10, 0}, {5, 3}), {5, 0});
    expectPoint(MVPointOnEdgeClosestToPoint({0, 0}, {10, 0}, {-4, 3}), {0, 0});
    expectPoint(MVPointOnEdgeClosestToPoint({0, 0}, {10, 0}, {14, -3}), {10, 0});
    EXPECT_DOUBLE_EQ(MVDistanceFromEdge({0, 0}, {10, 0}, {14, -3}), 5);
    EXPECT_NEAR(MVDistanceFromLine({0, 0}, {10, 0}, {14, -3}), 3, 1e-6);
    expectPoint(MVPointOnLineClosestToPoint({0, 0}, {10, 10}, {0, 10}), {5, 5}, 1e-5);
    const MVVector2 v = MVVectorFromPointToClosestPointOnLine({0, 10}, {0, 0}, {10, 10});
    EXPECT_NEAR(v.x, 5, 1e-5);
    EXPECT_NEAR(v.y, -5, 1e-5);

    auto expectReason = [](const std::function<void()>& f, const char* condition) {
        try {
            f();
            ADD_FAILURE() << "no failure for " << condition;
        } catch (const MVInvalidArgumentException& e) {
            EXPECT_NE(e.reason().find(condition), std::string::npos) << e.reason();
        }
    };
    expectReason([] { MVPointOnEdgeClosestToPoint({1, 1}, {1, 1}, {0, 0}); }, "p0 != p1");
    expectReason([] { MVDistanceFromEdge({1, 1}, {1, 1}, {0, 0}); }, "p0 != p1");
    expectReason([] { MVDistanceFromLine({1, 1}, {1, 1}, {0, 0}); }, "pointOnLine != anotherPointOnLine");
    expectReason([] { MVPointOnLineClosestToPoint({2, 1}, {2, 1}, {0, 0}); }, "pointOnLine != anotherPointOnLine");
}

TEST(MVGeometry, LineEquations) {
    struct Case {
        MVVector2 p, q;
        MVVector3 expected;
    };
    const Case cases[] = {
        {{1, 0}, {1, 2}, {1, 0, -1}},
        {{0, 0}, {2, 2}, {2, -2, 0}},
        {{3, 3}, {3, 3}, {0, 0, 0}},
        {{0, 4}, {2, 0}, {-0.5, -0.25, 1}},  // 2x + y - 4 = 0, scaled so that |c| = 1
    };
    for (const auto& c : cases) {
        const MVVector3 line = MVLineEquationThroughPoints(c.p, c.q);
        EXPECT_FLOAT_EQ(line.x, c.expected.x);
        EXPECT_FLOAT_EQ(line.y, c.expected.y);
        EXPECT_FLOAT_EQ(line.z, c.expected.z);
        // Both points lie on the line.
        EXPECT_NEAR(line.x * c.p.x + line.y * c.p.y + line.z, 0, 1e-6);
        EXPECT_NEAR(line.x * c.q.x + line.y * c.q.y + line.z, 0, 1e-6);
    }
}

TEST(MVGeometry, ConvertsRGBToYIQ) {
    const MVVector3 white = MVRGBToYIQ({1, 1, 1});
    EXPECT_NEAR(white.x, 1, 1e-6);
    EXPECT_NEAR(white.y, 0, 1e-6);
    EXPECT_NEAR(white.z, 0, 1e-6);
    const MVVector3 red = MVRGBToYIQ({1, 0, 0});
    EXPECT_FLOAT_EQ(red.x, 0.299f);
    EXPECT_FLOAT_EQ(red.y, 0.596f);
    EXPECT_FLOAT_EQ(red.z, 0.212f);
    const MVVector3 blue = MVRGBToYIQ({0, 0, 1});
    EXPECT_FLOAT_EQ(blue.y, -0.322f);
    EXPECT_FLOAT_EQ(blue.z, 0.311f);
}

}  // namespace
