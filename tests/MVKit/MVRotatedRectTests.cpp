/*
 * Checks rotated rectangles and triangles against hand-worked corners and against OpenCV as an
 * independent reference. Angles are in radians and y points down, so a positive angle turns
 * clockwise on screen. Corners v0 to v3 start at the top left of the unrotated rectangle and keep
 * their names as it turns about its centre. OpenCV's points are single precision, which is why
 * those comparisons are looser than the others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

#include "MVKit/MVAssert.h"
#include "MVKit/MVRotatedRect.h"
#include "MVKit/MVTriangle.h"

namespace {

using pf::Point;
using pf::Rect;
using std::numbers::pi;

// The default tolerance covers rounding in double arithmetic; comparisons with OpenCV's float
// corners pass a wider one.
void expectPointNear(Point actual, Point expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(MVRotatedRect, UnrotatedRectangle) {
    auto r = MVRotatedRect::rect(Rect::make(0, 0, 10, 20));
    EXPECT_EQ(r->center(), (Point{5, 10}));
    EXPECT_TRUE(r->transform().isIdentity());
    EXPECT_EQ(r->v0(), (Point{0, 0}));
    EXPECT_EQ(r->v1(), (Point{10, 0}));
    EXPECT_EQ(r->v2(), (Point{10, 20}));
    EXPECT_EQ(r->v3(), (Point{0, 20}));
    EXPECT_EQ(r->boundingRect(), Rect::make(0, 0, 10, 20));
    EXPECT_EQ(r->description(), "Origin: (0,0), Size: (10,20), Center: (5,10), Angle: 0");
}

TEST(MVRotatedRect, QuarterTurnIsClockwiseOnScreen) {
    // The centre is (5,5), so v0 starts at offset (-5,-5). A clockwise quarter turn maps (x,y) to
    // (-y,x), giving offset (5,-5) and the point (10,0).
    auto r = MVRotatedRect::rect(Rect::make(0, 0, 10, 10), pi / 2);
    expectPointNear(r->v0(), {10, 0});
    expectPointNear(r->v1(), {10, 10});
    expectPointNear(r->v2(), {0, 10});
    expectPointNear(r->v3(), {0, 0});
    const Rect box = r->boundingRect();
    EXPECT_NEAR(box.origin.x, 0, 1e-9);
    EXPECT_NEAR(box.size.width, 10, 1e-9);
}

TEST(MVRotatedRect, CornersMatchOpenCVsRotatedRect) {
    // OpenCV's angle is in degrees, clockwise in image coordinates (y down), as ours.
    std::mt19937 generator(3);
    // Angles up to 7 lie beyond a full turn of about 6.28, so some samples also pass through the
    // angle reduction.
    std::uniform_real_distribution<double> position(-50, 50), extent(1, 40), angle(-7, 7);
    for (int i = 0; i < 200; ++i) {
        const Point center{position(generator), position(generator)};
        const pf::Size size{extent(generator), extent(generator)};
        const double a = angle(generator);
        auto r = MVRotatedRect::rectWithCenter(center, size, a);
        cv::Point2f reference[4];
        cv::RotatedRect(cv::Point2f(center.x, center.y), cv::Size2f(size.width, size.height), a * 180 / pi)
            .points(reference);
        // OpenCV lists bottom-left, top-left, top-right, bottom-right of the unrotated frame.
        expectPointNear(r->v3(), {reference[0].x, reference[0].y}, 1e-3);
        expectPointNear(r->v0(), {reference[1].x, reference[1].y}, 1e-3);
        expectPointNear(r->v1(), {reference[2].x, reference[2].y}, 1e-3);
        expectPointNear(r->v2(), {reference[3].x, reference[3].y}, 1e-3);
        const cv::Rect2f box =
            cv::RotatedRect(cv::Point2f(center.x, center.y), cv::Size2f(size.width, size.height), a * 180 / pi)
                .boundingRect2f();
        EXPECT_NEAR(r->boundingRect().origin.x, box.x, 1e-3);
        EXPECT_NEAR(r->boundingRect().size.height, box.height, 1e-3);
    }
}

TEST(MVRotatedRect, ReducesTheAngleKeepingItsSign) {
    struct Case {
        double angle, stored;
    };
    // Whole turns are dropped and the remainder keeps the sign of the input: 5 pi becomes pi, but
    // -5 pi becomes -pi.
    const Case cases[] = {{2 * pi, 0}, {-pi / 2, -pi / 2}, {5 * pi, pi}, {-5 * pi, -pi}, {1, 1}};
    for (const auto& c : cases)
        EXPECT_NEAR(MVRotatedRect::rect(Rect::make(0, 0, 1, 1), c.angle)->angle(), c.stored, 1e-12);
    EXPECT_EQ(MVRotatedRect::rect(Rect::make(0, 0, 1, 1), 2 * pi)->angle(), 0);
}

// Corners and transform are worked out at construction, so a later setAngle leaves them as they
// were. A copy is built afresh from the current rectangle and angle, which gives it turned
// corners, and it does not take the colour along.
TEST(MVRotatedRect, SettersRecomputeNothingButCopiesDo) {
    auto r = MVRotatedRect::rect(Rect::make(0, 0, 10, 10));
    r->setAngle(pi / 2);
    EXPECT_EQ(r->v0(), (Point{0, 0}));
    EXPECT_TRUE(r->transform().isIdentity());
    r->setColor(pf::Color::white());
    auto copy = r->copy();
    expectPointNear(copy->v0(), {10, 0});
    EXPECT_FALSE(copy->color().has_value());
    EXPECT_TRUE(copy->isEqual(*r));
}

TEST(MVRotatedRect, Factories) {
    EXPECT_EQ(MVRotatedRect::squareWithCenter({5, 5}, 4, 0)->rect(), Rect::make(3, 3, 4, 4));
    // Size 10 by 20 at origin (100,0) has its centre at (105,10). Halving it about that centre
    // gives 5 by 10 with origin (102.5,5).
    auto scaled = MVRotatedRect::rectWithSize({10, 20}, {100, 0}, 0.5, 0);
    EXPECT_EQ(scaled->rect(), Rect::make(102.5, 5, 5, 10));
    EXPECT_EQ(scaled->angle(), 0);
}

TEST(MVRotatedRect, EqualityIgnoresColourAndCorners) {
    auto a = MVRotatedRect::rect(Rect::make(1, 2, 3, 4), 0.5);
    auto b = MVRotatedRect::rect(Rect::make(1, 2, 3, 4), 0.5);
    b->setColor(pf::Color::black());
    // Moving a corner by hand changes neither the rectangle nor the angle, so equality and hash
    // must hold. Moving the centre below does break equality.
    b->setV2({99, 99});
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(*MVRotatedRect::rect(Rect::make(1, 2, 3, 4), 0.25)));
    b->setCenter({0, 0});
    EXPECT_FALSE(a->isEqual(*b));
}

// The given corners run counterclockwise on screen, so they are stored in reverse, starting with
// (10,0). Corners already clockwise keep their order, hence both triangles end up with the same
// list.
TEST(MVTriangle, StoresCornersClockwise) {
    MVTriangle t({Point{0, 0}, Point{0, 10}, Point{10, 0}});
    EXPECT_EQ(t.v0(), (Point{10, 0}));
    EXPECT_EQ(t.v1(), (Point{0, 10}));
    EXPECT_EQ(t.v2(), (Point{0, 0}));
    EXPECT_TRUE(t.containsPoint({1, 1}));
    EXPECT_TRUE(t.containsPoint({5, 5}));  // on the hypotenuse
    // The hypotenuse is the line x + y = 10, and 6 + 6 lies beyond it.
    EXPECT_FALSE(t.containsPoint({6, 6}));
    MVTriangle clockwise({Point{10, 0}, Point{0, 10}, Point{0, 0}});
    EXPECT_EQ(clockwise.corners(), t.corners());
}

// Without an area, the triangle contains the whole endless line through its corners, even points
// outside the segment such as (20,20). Two equal corners are refused.
TEST(MVTriangle, CollinearCornersContainTheirLine) {
    MVTriangle t({Point{0, 0}, Point{5, 5}, Point{10, 10}});
    EXPECT_TRUE(t.containsPoint({20, 20}));
    EXPECT_TRUE(t.containsPoint({-3, -3}));
    EXPECT_FALSE(t.containsPoint({1, 2}));
    EXPECT_THROW(MVTriangle({Point{0, 0}, Point{5, 5}, Point{5, 5}}), MVInvalidArgumentException);
}

TEST(MVTriangle, ContainmentMatchesOpenCV) {
    std::mt19937 generator(17);
    std::uniform_real_distribution<double> coordinate(-100, 100);
    int tested = 0;
    // Only points really compared are counted, so skipped ones cannot thin out the test.
    while (tested < 2000) {
        const MVTriangleCorners corners{Point{coordinate(generator), coordinate(generator)},
                                        Point{coordinate(generator), coordinate(generator)},
                                        Point{coordinate(generator), coordinate(generator)}};
        MVTriangle triangle(corners);
        std::vector<cv::Point2f> contour;
        // The contour takes the corners as drawn, in either winding, so the reference does not
        // depend on the triangle's reordering.
        for (const auto& c : corners) contour.emplace_back(c.x, c.y);
        for (int k = 0; k < 10; ++k) {
            const Point p{coordinate(generator), coordinate(generator)};
            // With the last argument true, OpenCV returns a signed distance that is positive
            // inside and negative outside.
            const double distance = cv::pointPolygonTest(contour, cv::Point2f(p.x, p.y), true);
            if (std::fabs(distance) < 1e-2) continue;  // too close to an edge for single precision
            EXPECT_EQ(triangle.containsPoint(p), distance > 0) << p.x << ", " << p.y;
            ++tested;
        }
    }
}

}  // namespace
