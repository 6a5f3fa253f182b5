/*
 * Checks a stroke that caps how many dabs are painted, from the bottom up: first the segment that
 * trims another segment's points, then the stroke that holds one such segment, then real pixels.
 * The first two tests need no canvas and compare points, lengths and exception texts. The last two
 * replay strokes through a painter and read the alpha channel of the result. Expected counts rest
 * on a line measuring 499/500 of the distance between its ends, so a point due exactly at the far
 * end is not produced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MVEngine/painting/MVPainter.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "app/features/brushes/strokes/QVPainterLimitedStroke.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

using painttest::pointAt;

namespace limitedstroketest {

std::shared_ptr<MVPainterStrokeSegment> line(pf::Point from, pf::Point to) {
    auto interpolant = MVLinearInterpolantFactory().interpolantWithKeyFrames({pointAt(from.x, from.y), pointAt(to.x, to.y)});
    return MVPainterStrokeSegment::segment(0, 0, interpolant);
}

// The fixture is only for the tests that paint; the segment and structure tests are plain TESTs.
class QVPainterLimitedStrokeTests : public gputest::GPUTest3 {};

}  // namespace limitedstroketest

using limitedstroketest::QVPainterLimitedStrokeTests;

// The cap against the engine segment's own points: min(maximum, the points the line holds), the
// same first points in order, each request on its own.
TEST(QVPainterLimitedStrokeSegmentTests, HandsOutTheFirstPointsOfTheWrappedSegment) {
    auto wrapped = limitedstroketest::line({0, 0}, {100, 0});
    const auto all = wrapped->pointsWithInterval(10, 0);
    ASSERT_EQ(all.size(), 10u);  // 0, 10, ..., 90: the table ends just short of 100
    struct Case {
        std::uint64_t maximum;
        double interval;
        double offset;
    };
    // The cap runs from zero through below, equal to and above the 10 points available. With {5,
    // 200, 0} the interval is longer than the line, so only the point at 0 exists and min(5, 1)
    // gives 1.
    for (const Case& c : std::vector<Case>{{0, 10, 0}, {1, 10, 0}, {3, 10, 0}, {10, 10, 0}, {50, 10, 0},
                                           {4, 7.5, 2.5}, {2, 40, 30}, {5, 200, 0}}) {
        QVPainterLimitedStrokeSegment limited(wrapped, c.maximum);
        const auto reference = wrapped->pointsWithInterval(c.interval, c.offset);
        // Asking twice proves that the cap isn't used up: with a maximum of 3 the second request
        // must again return 3 points, not 0.
        for (int request = 0; request < 2; ++request) {
            const auto points = limited.pointsWithInterval(c.interval, c.offset);
            ASSERT_EQ(points.size(), std::min<std::size_t>(c.maximum, reference.size()))
                << c.maximum << " " << c.interval << " " << c.offset;
            for (std::size_t i = 0; i < points.size(); ++i) {
                EXPECT_EQ(points[i]->contentPosition().x, reference[i]->contentPosition().x);
                EXPECT_EQ(points[i]->distanceFromStart(), reference[i]->distanceFromStart());
            }
        }
    }
    // The cap affects the points alone. Three points at interval 10 reach only to 20, yet the
    // length stays that of the whole wrapped line.
    QVPainterLimitedStrokeSegment limited(wrapped, 3);
    EXPECT_EQ(limited.length(), wrapped->length());
    EXPECT_EQ(limited.distanceFromStart(), wrapped->distanceFromStart());
    EXPECT_EQ(limited.index(), wrapped->index());
    EXPECT_EQ(limited.startPoint(), wrapped->startPoint());
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>([] { QVPainterLimitedStrokeSegment(nullptr, 1); }),
                    "segment");
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>([&] { limited.pointsWithInterval(0, 0); }),
                    "interval > 0");
}

TEST(QVPainterLimitedStrokeStructureTests, OneSegmentFromTheStartPointAndNoGrowing) {
    auto stroke = std::make_shared<QVPainterLimitedStroke>(pointAt(5, 7), pointAt(45, 37), 4);
    const auto items = stroke->segments();
    ASSERT_EQ(items.size(), 1u);
    const auto* segment = std::get_if<std::shared_ptr<MVPainterStrokeSegment>>(&items[0]);
    // get_if gives null when the item holds another alternative, so both the variant and the
    // shared pointer are checked before the dereference below.
    ASSERT_TRUE(segment && *segment);
    EXPECT_TRUE(*segment == stroke->segment());
    EXPECT_EQ(stroke->segment()->maximumNumberOfPoints(), 4u);
    // The offsets 40 and 30 make a distance of 50, of which the line measures 49.9.
    EXPECT_NEAR(stroke->segment()->length(), 50 * 499.0 / 500, 1e-6);
    EXPECT_EQ(stroke->startingPoint()->contentPosition(), (pf::Point{5, 7}));
    EXPECT_TRUE(stroke->validateGeometry().ok());

    EXPECT_CONTAINS(painttest::reasonOf<MVInternalInconsistencyException>([&] { stroke->addSegmentTo(pointAt(1, 1)); }),
                    "abstract method");
    EXPECT_CONTAINS(painttest::reasonOf<MVInternalInconsistencyException>([&] { stroke->addPointAt(pointAt(1, 1)); }),
                    "abstract method");
    // The two rejected calls must leave the list as it was.
    EXPECT_EQ(stroke->segments().size(), 1u);

    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>(
                        [] { QVPainterLimitedStroke(nullptr, pointAt(1, 1), 1); }),
                    "startingPoint");
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>(
                        [] { QVPainterLimitedStroke(pointAt(1, 1), nullptr, 1); }),
                    "endPoint");
}

// Painted with the painter's replay: dabs of 10 pixels every 20 pixels from the start point,
// (k = 0, 1, ...) at x = 15 + 20k while k < min(maximum, 9) (the 180-pixel line holds 9), the gaps
// between them untouched.
TEST_F(QVPainterLimitedStrokeTests, ThePainterPaintsAtMostTheMaximumNumberOfDabs) {
    for (std::uint64_t maximum : {0u, 1u, 3u, 9u, 100u}) {
        // Each maximum gets a fresh canvas, so dabs from a larger cap can't hide a missing one.
        drawertest::Target canvas({220, 40});
        auto painter = MVPainter::painterWithMode(1, canvas.texture);
        auto brush = MVBrush::make<MVRoundBrush>(MVRandom::randomWithSeed(1));
        brush->setBaseDiameter(10);
        // Spacing counts in diameters: 2 × 10 gives the 20-pixel step.
        brush->setSpacing(2);
        painter->setBrush(brush);
        ASSERT_TRUE(painter->paintStroke(std::make_shared<QVPainterLimitedStroke>(pointAt(15, 20), pointAt(195, 20), maximum))
                        .ok());
        const cv::Mat image = canvas.image();
        const std::size_t expected = std::min<std::uint64_t>(maximum, 9);
        // Ten positions are read though nine fit: k = 9 falls on x = 195, the end point, and must
        // stay empty even with a maximum of 100.
        for (int k = 0; k < 10; ++k) {
            const int x = 15 + 20 * k;
            EXPECT_EQ(image.at<cv::Vec4b>(20, x)[3] > 0, static_cast<std::size_t>(k) < expected)
                << "maximum " << maximum << ", dab " << k;
            // Halfway between centres, 5 pixels clear of the dabs on either side.
            EXPECT_EQ(image.at<cv::Vec4b>(20, x + 10)[3], 0) << "maximum " << maximum << ", gap after dab " << k;
        }
    }
}

TEST_F(QVPainterLimitedStrokeTests, AStrokeOfEqualEndsPaintsOneDab) {
    drawertest::Target canvas({60, 60});
    auto painter = MVPainter::painterWithMode(1, canvas.texture);
    auto brush = MVBrush::make<MVRoundBrush>(MVRandom::randomWithSeed(1));
    brush->setBaseDiameter(10);
    painter->setBrush(brush);
    // The cap of 5 leaves room for more dabs, so the single one comes from the line having no
    // length.
    ASSERT_TRUE(painter->paintStroke(std::make_shared<QVPainterLimitedStroke>(pointAt(30, 30), pointAt(30, 30), 5)).ok());
    const cv::Mat image = canvas.image();
    cv::Mat alpha;
    cv::extractChannel(image, alpha, 3);
    const cv::Rect painted = cv::boundingRect(alpha);
    // This check gives the size limits meaning, since a blank canvas has an empty bounding box and
    // would pass them.
    EXPECT_GT(alpha.at<std::uint8_t>(30, 30), 0);
    // The 10-pixel diameter plus one pixel for a partly covered edge.
    EXPECT_LE(painted.width, 11);
    EXPECT_LE(painted.height, 11);
}
