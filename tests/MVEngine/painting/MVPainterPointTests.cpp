/*
 * Checks the point record that strokes are made of: its defaults, the clamping in its setters,
 * access by property name, interpolation between two points, and copying. Interpolation produces a
 * set of named values from which a new point is built through the same clamping setters. The
 * distance from the stroke's start stays out of that set, so an interpolated point begins at
 * distance 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MVEngine/painting/MVLinearInterpolant.h"
#include "MVEngine/painting/MVPainterPoint.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

// Zoom and the two touch values start at 1, which makes them neutral as factors, and the remaining
// values start at 0.
TEST(MVPainterPointTests, FreshPointAndClampingSetters) {
    auto point = MVPainterPoint::point();
    EXPECT_EQ(point->zoomScale(), 1);
    EXPECT_EQ(point->touchRadius(), 1);
    EXPECT_EQ(point->touchRadiusTolerance(), 1);
    EXPECT_EQ(point->timestamp(), 0);
    EXPECT_EQ(point->distanceFromStart(), 0);
    EXPECT_EQ(point->diameter(), 0);
    EXPECT_EQ(point->contentPosition(), (pf::Point{0, 0}));
    EXPECT_EQ(point->screenPosition(), (pf::Point{0, 0}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        void (MVPainterPoint::*set)(double);
        double (MVPainterPoint::*get)() const;
    };
    const Case scalars[] = {
        {&MVPainterPoint::setTimestamp, &MVPainterPoint::timestamp},
        {&MVPainterPoint::setZoomScale, &MVPainterPoint::zoomScale},
        {&MVPainterPoint::setTouchRadius, &MVPainterPoint::touchRadius},
        {&MVPainterPoint::setTouchRadiusTolerance, &MVPainterPoint::touchRadiusTolerance},
        {&MVPainterPoint::setDistanceFromStart, &MVPainterPoint::distanceFromStart},
        {&MVPainterPoint::setDiameter, &MVPainterPoint::diameter},
    };
    for (const auto& c : scalars) {
        // Scalars are clamped rather than refused: -3 and NaN both become 0, while 1e300 passes
        // unchanged, so no upper limit applies there. Zero is therefore a possible zoom, and code
        // that divides by it has to check.
        for (auto [given, stored] : {std::pair{-3.0, 0.0}, std::pair{nan, 0.0}, std::pair{1e300, 1e300}}) {
            ((*point).*(c.set))(given);
            EXPECT_EQ(((*point).*(c.get))(), stored) << given;
        }
    }
    // Positions are not clamped, as a stroke may leave the canvas on any side.
    point->setContentPosition({-5, -7});
    EXPECT_EQ(point->contentPosition(), (pf::Point{-5, -7}));
    point->setScreenPositionY(-2);
    EXPECT_EQ(point->screenPosition(), (pf::Point{0, -2}));
}

TEST(MVPainterPointTests, BuildingFromInterpolatedProperties) {
    // Properties that are not given keep the values of a fresh point, so the zoom is 1 here and
    // not 0.
    auto point = MVPainterPoint::pointWithInterpolatedProperties({{"contentPositionX", 10}, {"diameter", 4}});
    EXPECT_EQ(point->contentPosition(), (pf::Point{10, 0}));
    EXPECT_EQ(point->diameter(), 4);
    EXPECT_EQ(point->zoomScale(), 1);
    EXPECT_EQ(point->distanceFromStart(), 0);
    // The setters' clamps apply.
    EXPECT_EQ(MVPainterPoint::pointWithInterpolatedProperties({{"touchRadius", -1}})->touchRadius(), 0);

    // The distance is a real property of the point but not an interpolated one, so passing it is
    // an error and is not silently ignored.
    auto reason = painttest::reasonOf<MVInvalidArgumentException>([] {
        MVPainterPoint::pointWithInterpolatedProperties({{"distanceFromStart", 3}});
    });
    EXPECT_CONTAINS(reason,
                    "Keys of the given properties ({distanceFromStart}) must be subset of "
                    "propertiesToInterpolate ({contentPositionX, contentPositionY, screenPositionX, ");
}

TEST(MVPainterPointTests, PropertiesAreReadableByNameAndInterpolateAsKeyFrames) {
    auto a = painttest::pointAt(0, 10);
    auto b = painttest::pointAt(20, 30);
    a->setTimestamp(1);
    b->setTimestamp(3);
    b->setZoomScale(3);
    b->setDistanceFromStart(50);
    EXPECT_EQ(a->propertiesToInterpolate().size(), 9u);
    EXPECT_EQ(b->valueForKey("contentPositionY")->doubleValue(), 30);
    // Setting by name goes through the ordinary setter, so -4 is clamped to 0 and the call still
    // reports success.
    ASSERT_TRUE(b->setValueForKey(pf::Value(-4.0), "zoomScale").ok());
    EXPECT_EQ(b->zoomScale(), 0);
    // Put back to 3 so that the midpoint below is (1 + 3) / 2 = 2.
    b->setZoomScale(3);

    auto middle = MVLinearInterpolant::interpolantWithKeyFrames({a, b})->valueAtKeyAs<MVPainterPoint>(0.5);
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->contentPosition(), (pf::Point{10, 20}));
    EXPECT_EQ(middle->timestamp(), 2);
    EXPECT_EQ(middle->zoomScale(), 2);
    // Interpolating the distance would have given 25, halfway between 0 and 50.
    EXPECT_EQ(middle->distanceFromStart(), 0);
}

TEST(MVPainterPointTests, CopiesAreIndependentAndEqualityIsIdentity) {
    auto point = painttest::pointAt(3, 4, 12);
    point->setDiameter(9);
    point->setTouchRadiusTolerance(0.5);
    auto copy = point->copy();
    // Unlike interpolation, a copy does carry the distance over.
    EXPECT_EQ(copy->distanceFromStart(), 12);
    EXPECT_EQ(copy->diameter(), 9);
    EXPECT_EQ(copy->touchRadiusTolerance(), 0.5);
    copy->setContentPosition({100, 100});
    EXPECT_EQ(point->contentPosition(), (pf::Point{3, 4}));

    // The twin holds the same values yet is not equal, so a search or comparison by equality finds
    // only the very same object.
    auto twin = point->copy();
    EXPECT_FALSE(point->isEqual(*twin));
    EXPECT_TRUE(point->isEqual(*point));
    EXPECT_CONTAINS(point->description(),
                    "content: {3, 4}, zoomScale: 1, touch radius: 1, timestamp: 0, distance: 12, "
                    "diameter: 9>");
}
