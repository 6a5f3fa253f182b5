/*
 * Checks how a stroke piece turns a curve into a table of running lengths, and how a stroke chains
 * such pieces. A segment samples its interpolant, sums the steps between samples, and places
 * points at a requested spacing by looking distances up in that table. A stroke passes its control
 * points to an interpolant factory, which may have to wait for more of them, and hands each new
 * item the distance reached so far. Since the table ends one sample early, expected lengths fall
 * slightly below the geometric ones, such as 9.98 for a 10 pixel line.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MVEngine/painting/MVPainterStroke.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

using painttest::pointAt;
using painttest::reasonOf;

namespace {

// The distance argument is what the stroke had already covered before this segment. It shifts the
// reported distances of points but not the table, which starts at 0.
std::shared_ptr<MVPainterStrokeSegment> linearSegment(pf::Point from, pf::Point to, double distance = 0) {
    auto interpolant = MVLinearInterpolant::interpolantWithKeyFrames({pointAt(from.x, from.y), pointAt(to.x, to.y)});
    return MVPainterStrokeSegment::segment(0, distance, interpolant);
}

// Keeps the order of the points, so a caller can compare by index. Entries must not be null.
std::vector<double> xs(const std::vector<std::shared_ptr<MVPainterPoint>>& points) {
    std::vector<double> result;
    for (const auto& p : points) result.push_back(p->contentPosition().x);
    return result;
}

}  // namespace

// Sample j lies at t = j / 500, so the last one is j = 499 and the length is 499 * 10 / 500 =
// 9.98.
TEST(MVPainterStrokeSegmentTests, StraightSegmentTableStopsOneSampleShortOfTheEnd) {
    auto segment = linearSegment({0, 0}, {10, 0});
    ASSERT_EQ(segment->distances().size(), 500u);
    for (std::size_t j = 0; j < 500; ++j) EXPECT_NEAR(segment->distances()[j], j * 10.0 / 500, 1e-12);
    EXPECT_NEAR(segment->length(), 9.98, 1e-12);
    // The end point comes out at exactly 10, although the table stops at 9.98; code that needs the
    // true end must not derive it from the length.
    EXPECT_EQ(segment->endPoint()->contentPosition(), (pf::Point{10, 0}));
    EXPECT_EQ(segment->startPoint()->contentPosition(), (pf::Point{0, 0}));
    EXPECT_EQ(segment->description(), "Segment from (0,0) to (10,0): method: MVLinearInterpolant");
}

// Offsets count from the start of the segment, while distanceFromStart also includes the 100 given
// to it. With interval 2 and offset 0 the next point after 8 would be at 10, past the table's
// 9.98, so it is dropped. An offset of exactly 9.98 still gives a point, and 9.99 gives none.
TEST(MVPainterStrokeSegmentTests, PointsAtAnIntervalFromAnOffset) {
    auto segment = linearSegment({0, 0}, {10, 0}, 100);
    struct Case {
        double interval, offset;
        std::vector<double> x;
    };
    const Case cases[] = {
        {2, 0, {0, 2, 4, 6, 8}},
        {2, 1, {1, 3, 5, 7, 9}},
        {4, 9.98, {9.98}},
        {4, 9.99, {}},
    };
    for (const auto& c : cases) {
        auto points = segment->pointsWithInterval(c.interval, c.offset);
        auto got = xs(points);
        // Must stop the test on a mismatch, because the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(got.size(), c.x.size()) << c.interval << " " << c.offset;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], c.x[i], 1e-9);
            EXPECT_NEAR(points[i]->distanceFromStart(), 100 + c.x[i], 1e-9);
        }
    }
}

TEST(MVPainterStrokeSegmentTests, AFastStrokeGetsEveryDabItsSpacingAsksFor) {
    // Table steps of 2 pixels, dabs every 0.5: four points per step, none lost.
    auto segment = linearSegment({0, 0}, {1000, 0});
    auto points = segment->pointsWithInterval(0.5, 0);
    // The table ends at 499 * 2 = 998, and 998 / 0.5 + 1 = 1997 points, counting the one at 0.
    ASSERT_EQ(points.size(), 1997u);  // 0, 0.5, ... 998
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i]->contentPosition().x, 0.5 * i, 1e-9);
        EXPECT_NEAR(points[i]->distanceFromStart(), 0.5 * i, 1e-9);
    }
}

// With a table of zeros the length is 0: offset 0 still lies on the segment, so a motionless touch
// leaves one point, while 0.5 is already beyond it.
TEST(MVPainterStrokeSegmentTests, StandingStillGivesOnePointAtOffsetZeroAndNoneOtherwise) {
    auto segment = linearSegment({4, 4}, {4, 4});
    for (double d : segment->distances()) EXPECT_EQ(d, 0);
    auto points = segment->pointsWithInterval(1, 0);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->contentPosition(), (pf::Point{4, 4}));
    EXPECT_TRUE(segment->pointsWithInterval(1, 0.5).empty());
}

// Interpolating between two equal table entries would divide zero by zero, and the resulting NaN
// would spread into the point's position. The small intervals put many lookups close to such
// steps.
TEST(MVPainterStrokeSegmentTests, PausesWithinASegmentMakeNoInvalidKey) {
    // A Catmull-Rom piece that stops and turns back: steps of zero length inside the table.
    auto interpolant = MVCatmullRomInterpolant::interpolantWithKeyFrames(
        {pointAt(0, 0), pointAt(0, 0), pointAt(0, 0), pointAt(30, 0)});
    auto segment = MVPainterStrokeSegment::segment(0, 0, interpolant);
    for (double interval : {0.001, 0.01, 0.1}) {
        auto points = segment->pointsWithInterval(interval, 0);
        ASSERT_FALSE(points.empty());
        for (const auto& p : points) EXPECT_FALSE(std::isnan(p->contentPosition().x));
    }
}

// Checks the table on a real curve against a length computed another way, from the derivative of
// the polynomial.
TEST(MVPainterStrokeSegmentTests, ArcLengthAgreesWithNumericalIntegration) {
    auto interpolant = MVCatmullRomInterpolant::interpolantWithKeyFrames(
        {pointAt(0, 0), pointAt(40, 10), pointAt(60, 80), pointAt(10, 120)});
    auto segment = MVPainterStrokeSegment::segment(0, 0, interpolant);
    // Simpson's rule over |c'(t)| from 0 to 499/500, c' from the published polynomial's coefficients.
    auto speed = [&](double t) {
        double d[2];
        const char* names[2] = {"contentPositionX", "contentPositionY"};
        for (int k = 0; k < 2; ++k) {
            // Coefficients run from the cubic term down, so the derivative is 3 c[0] t² + 2 c[1] t
            // + c[2], and the constant c[3] drops out.
            const auto& c = interpolant->coefficients().at(names[k]);
            d[k] = 3 * c[0] * t * t + 2 * c[1] * t + c[2];
        }
        return std::hypot(d[0], d[1]);
    };
    // Simpson's rule needs an even number of intervals; the inner samples weigh 4 at odd and 2 at
    // even indices.
    const int n = 20000;
    // Integrates only as far as the table's last sample. Going on to t = 1 would add a stretch
    // that the segment's length leaves out.
    const double end = 499.0 / 500, h = end / n;
    double sum = speed(0) + speed(end);
    for (int i = 1; i < n; ++i) sum += speed(i * h) * (i % 2 ? 4 : 2);
    const double integral = sum * h / 3;
    EXPECT_NEAR(segment->length(), integral, integral * 1e-4);
    EXPECT_LT(segment->length(), integral);  // chords are never longer than the arc
}

TEST(MVPainterStrokeSegmentTests, ArgumentChecks) {
    auto segment = linearSegment({0, 0}, {10, 0});
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { segment->pointsWithInterval(0, 0); }), "interval > 0");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { segment->pointsWithInterval(1, -1); }), "offset >= 0");
    std::vector<double> table;
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { segment->fillDistances(&table, 1); }), "count > 1");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { segment->fillDistances(nullptr, 5); }), "distances");
    // The count sets the step as well as the size: five samples over 10 pixels lie at 0, 2, 4, 6
    // and 8, again short of the end.
    segment->fillDistances(&table, 5);
    ASSERT_EQ(table.size(), 5u);
    for (std::size_t j = 0; j < 5; ++j) EXPECT_NEAR(table[j], 2.0 * j, 1e-12);
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([] { MVPainterStrokeSegment::segment(0, 0, nullptr); }),
                    "interpolant");
    auto interpolant = MVLinearInterpolant::interpolantWithKeyFrames({pointAt(0, 0), pointAt(1, 0)});
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { MVPainterStrokeSegment::segment(0, -1, interpolant); }),
                    "distance >= 0");
}

// A Catmull-Rom piece needs four control points and spans the middle two. Here p0 to p1 is linear,
// p2 yields nothing, p3 completes the window for p1 to p2, and p4 the one for p2 to p3.
TEST(MVPainterStrokeTests, CatmullRomStrokeStartsLinearThenWaitsForFullWindows) {
    auto p = std::vector{pointAt(0, 0), pointAt(10, 0), pointAt(20, 5), pointAt(30, 0), pointAt(40, 5)};
    auto stroke = MVPainterStroke::stroke(std::make_shared<MVCatmullRomInterpolantFactory>(), p[0]);
    EXPECT_EQ(stroke->startingPoint(), p[0]);

    auto first = stroke->addSegmentTo(p[1]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->interpolant()->className(), "MVLinearInterpolant");
    EXPECT_EQ(first->index(), 0u);
    EXPECT_EQ(stroke->addSegmentTo(p[2]), nullptr);
    auto second = stroke->addSegmentTo(p[3]);
    auto third = stroke->addSegmentTo(p[4]);
    ASSERT_TRUE(second && third);
    EXPECT_EQ(second->interpolant()->className(), "MVCatmullRomInterpolant");
    // The call that returned null used up no index, so the numbering has no gap.
    EXPECT_EQ(second->index(), 1u);
    EXPECT_EQ(third->index(), 2u);
    EXPECT_NEAR(second->startPoint()->contentPosition().x, 10, 1e-5);
    EXPECT_NEAR(second->endPoint()->contentPosition().x, 20, 1e-5);
    EXPECT_NEAR(third->startPoint()->contentPosition().x, 20, 1e-5);

    // The stroke writes distances into the caller's own point objects. They add up table lengths,
    // so p[1] stands at about 9.98 rather than 10.
    EXPECT_DOUBLE_EQ(p[1]->distanceFromStart(), first->length());
    EXPECT_DOUBLE_EQ(second->distanceFromStart(), first->length());
    EXPECT_DOUBLE_EQ(p[2]->distanceFromStart(), first->length() + second->length());
    EXPECT_DOUBLE_EQ(third->distanceFromStart(), p[2]->distanceFromStart());
    EXPECT_EQ(stroke->segments().size(), 3u);
    EXPECT_EQ(stroke->controlPoints().size(), 5u);
}

TEST(MVPainterStrokeTests, SinglePointsCountAsItemsAndCarryTheirDistance) {
    auto stroke = MVPainterStroke::stroke(std::make_shared<MVLinearInterpolantFactory>(), pointAt(0, 0));
    auto first = stroke->addSegmentTo(pointAt(10, 0));
    auto single = pointAt(10, 20);
    stroke->addPointAt(single);
    EXPECT_DOUBLE_EQ(single->distanceFromStart(), first->length() + 20);
    auto next = stroke->addSegmentTo(pointAt(10, 30));
    EXPECT_EQ(next->index(), 2u);
    EXPECT_DOUBLE_EQ(next->distanceFromStart(), single->distanceFromStart());
    auto items = stroke->segments();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<MVPainterPoint>>(items[1]));
    // A copy: adding later does not change the list handed out before.
    stroke->addPointAt(pointAt(0, 0));
    EXPECT_EQ(items.size(), 3u);
}

// A degenerate segment has no length of its own, so the jump from (0,0) to (3,4), which is 5, is
// counted before the segment begins. Both the segment and its control point therefore report 5.
TEST(MVPainterStrokeTests, DegenerateSegmentsAdvanceByTheJumpBetweenControlPoints) {
    auto stroke = MVPainterStroke::stroke(std::make_shared<MVDegenerateInterpolantFactory>(), pointAt(0, 0));
    auto segment = stroke->addSegmentTo(pointAt(3, 4));
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->length(), 0);
    EXPECT_DOUBLE_EQ(segment->distanceFromStart(), 5);
    EXPECT_DOUBLE_EQ(stroke->controlPoints()[1]->distanceFromStart(), 5);
}

// Both arguments are checked when the stroke is made, and the exception's reason names the one
// that was null.
TEST(MVPainterStrokeTests, FactoryAndStartingPointAreRequired) {
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([] { MVPainterStroke::stroke(nullptr, pointAt(0, 0)); }),
                    "factory");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(
                        [] { MVPainterStroke::stroke(std::make_shared<MVLinearInterpolantFactory>(), nullptr); }),
                    "startingPoint");
}
