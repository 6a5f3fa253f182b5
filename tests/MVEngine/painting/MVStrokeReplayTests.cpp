#include <gtest/gtest.h>

#include "MVEngine/painting/MVPainterStroke.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "platform/runtime/KeyedArchiver.h"
#include "platform/runtime/KeyedUnarchiver.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

namespace {

class MVStrokeReplayTests : public gputest::GPUTest3 {};

// A soft round brush with every random effect at work.
std::shared_ptr<MVRoundBrush> randomBrush() {
    auto brush = MVBrush::make<MVRoundBrush>(MVRandom::randomWithSeed(11));
    brush->setBaseDiameter(24);
    brush->setHardness(0.4);
    brush->setSpacing(0.3);
    brush->setRandomAnglePerStroke(true);
    auto scatter = std::make_shared<MVBrushScatterEffect>(MVRandom::randomWithSeed(12));
    scatter->setCount(2);
    scatter->setCountJitter(0.5);
    scatter->setScatter(0.8);
    brush->setScatterEffect(scatter);
    auto shape = std::make_shared<MVBrushShapeDynamicsEffect>(MVRandom::randomWithSeed(13));
    shape->setSizeJitter(0.7);
    shape->setAngleJitter(1);
    shape->setRoundnessJitter(0.5);
    brush->setShapeDynamicsEffect(shape);
    auto colors = std::make_shared<MVBrushColorDynamicsEffect>(MVRandom::randomWithSeed(14));
    colors->setHueJitter(0.3);
    colors->setBrightnessJitter(0.2);
    colors->setSecondaryColor(pf::Color::rgba(0.1, 0.2, 0.9));
    colors->setSecondaryColorJitter(0.5);
    brush->setColorDynamicsEffect(colors);
    brush->setIntensity({0.9f, 0.4f, 0.1f, 1});
    return brush;
}

// Paints a Catmull-Rom stroke through the points as the painter does: a segment whenever the
// stroke makes one, each continuing from the last dab of the ones before.
void paint(MVBrush& brush, const std::vector<pf::Point>& points, const std::shared_ptr<MVFbo>& fbo) {
    auto stroke = MVPainterStroke::stroke(std::make_shared<MVCatmullRomInterpolantFactory>(),
                                          painttest::pointAt(points[0].x, points[0].y));
    brush.startNewStrokeAtPoint(stroke->startingPoint());
    std::shared_ptr<MVPainterPoint> previous;
    for (std::size_t i = 1; i < points.size(); ++i) {
        auto segment = stroke->addSegmentTo(painttest::pointAt(points[i].x, points[i].y));
        if (!segment) continue;
        std::shared_ptr<MVPainterPoint> last;
        brush.drawStrokeSegment(*segment, previous, fbo, &last);
        if (last) previous = last;
    }
}

}  // namespace

TEST_F(MVStrokeReplayTests, AStrokeReplayedFromItsPointsAndSavedStatePaintsTheSamePixels) {
    auto brush = randomBrush();
    const std::vector<pf::Point> points = {{20, 30}, {60, 90}, {120, 60}, {180, 140}, {230, 70}, {280, 160}};
    // A warm-up stroke first, so that the state taken is not the one every new brush starts from:
    // only restoring it can bring a rebuilt brush there.
    drawertest::Target warmUp({320, 200});
    paint(*brush, {{300, 20}, {250, 40}, {200, 20}, {150, 40}}, warmUp.fbo);
    drawertest::Target first({320, 200});
    auto state = brush->randomState();
    paint(*brush, points, first.fbo);

    // The generators have moved on: painting again without the state gives other pixels.
    drawertest::Target drifted({320, 200});
    paint(*brush, points, drifted.fbo);
    EXPECT_FALSE(gputest::sameImages(first.image(), drifted.image()));

    drawertest::Target replayed({320, 200});
    ASSERT_TRUE(brush->setRandomState(*state).ok());
    paint(*brush, points, replayed.fbo);
    EXPECT_TRUE(gputest::sameImages(first.image(), replayed.image()));
    EXPECT_GT(cv::countNonZero(first.image().reshape(1)), 1000);

    // A brush rebuilt with the same settings and given the state, stored in an archive with the
    // stroke and read back, paints them too.
    auto archived = pf::KeyedArchiver::archivedData(pf::Value(state));
    ASSERT_TRUE(archived.ok()) << archived.error().debugDescription();
    auto restored = pf::KeyedUnarchiver::unarchiveObject<MVBrushRandomState>(*archived);
    ASSERT_TRUE(restored.ok()) << restored.error().debugDescription();
    EXPECT_TRUE((*restored)->isEqual(*state));
    auto rebuilt = randomBrush();
    drawertest::Target unrestored({320, 200});
    paint(*randomBrush(), points, unrestored.fbo);
    EXPECT_FALSE(gputest::sameImages(first.image(), unrestored.image())) << "a new brush alone does not repeat it";
    ASSERT_TRUE(rebuilt->setRandomState(**restored).ok());
    drawertest::Target again({320, 200});
    paint(*rebuilt, points, again.fbo);
    EXPECT_TRUE(gputest::sameImages(first.image(), again.image()));
}
