/*
 * Exercises brushes from creation to painted pixels: property checks, the spacing of dabs along a
 * stroke segment, the rects a draw call returns, and the saving and restoring of random
 * generators. Tests that measure or paint dabs set the base diameter first, because dab size and
 * interval derive from it and its default depends on the device's screen. They then build a point
 * or a segment, draw into an off-screen target, and compare the returned rects, given as fractions
 * of the target, with the pixels read back. Generators start from fixed seeds, so a jittered
 * result can be replayed or predicted exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <type_traits>

#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/runtime/ClassRegistry.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

using painttest::pointAt;
using painttest::reasonOf;

namespace {

class MVBrushTests : public gputest::GPUTest3 {
protected:
    std::shared_ptr<MVBrush> brush = nullptr;
    void SetUp() override {
        // The base set-up has to come first: make() creates the brush's texture and program at
        // once, and those need the GPU context to be ready.
        GPUTest3::SetUp();
        brush = MVBrush::make(MVRandom::randomWithSeed(1));
    }
};

// Builds a horizontal segment from two key frames at the same height. `distance` is how far along
// the stroke the segment begins, not its length; the length follows from fromX and toX. Dab
// positions are reported on that stroke-wide scale, so a segment starting at 103 yields distances
// from 103 upwards.
std::shared_ptr<MVPainterStrokeSegment> straight(double fromX, double toX, double distance, double y = 50) {
    auto interpolant = MVLinearInterpolant::interpolantWithKeyFrames({pointAt(fromX, y), pointAt(toX, y)});
    return MVPainterStrokeSegment::segment(0, distance, interpolant);
}

// Adds its two inputs so that a test can tell that both reach the mapper: radius 2 with tolerance
// 1 gives a factor of 3, which neither value alone would give.
class FixedMapper : public MVBrushTouchRadiusMapper {
public:
    double scaleForTouchRadius(double radius, double tolerance) override { return radius + tolerance; }
};

}  // namespace

// No brush exists without its set-up: the kinds cannot be made by a plain constructor, only by
// make(), whose brushes have their texture, program and drawer and answer to their kind's class.
static_assert(!std::is_default_constructible_v<MVBrush>);
static_assert(!std::is_default_constructible_v<MVRoundBrush>);
TEST_F(MVBrushTests, BrushesAreMadeOnlyWithTheirSetUp) {
    auto round = MVBrush::make<MVRoundBrush>(MVRandom::randomWithSeed(2));
    EXPECT_EQ(round->className(), "MVRoundBrush");
    EXPECT_TRUE(round->texture() && round->program() && round->drawer());
    // The registry can only find a class by name once it has been registered, so this must precede
    // the lookup below.
    pf::registerClasses<MVRoundBrush>();
    auto byName = pf::ClassRegistry::make<MVBrush>("MVRoundBrush");
    ASSERT_TRUE(byName.ok());
    EXPECT_EQ((*byName)->className(), "MVRoundBrush");
    EXPECT_TRUE((*byName)->texture() && (*byName)->drawer()) << "made by name through make()";
}

// Pins the starting values that other tests lean on, above all the spacing of 0.05, from which
// they work out their dab intervals. The default texture is a single red-channel pixel at full
// strength, so an untouched brush paints a solid square, and the pixel counts further down depend
// on that.
TEST_F(MVBrushTests, NewBrushDefaults) {
    EXPECT_EQ(brush->scale(), 1);
    EXPECT_EQ(brush->spacing(), 0.05);
    EXPECT_EQ(brush->opacity(), 1);
    EXPECT_EQ(brush->flow(), 1);
    EXPECT_EQ(brush->intensity(), (MVVector4{1, 1, 1, 1}));
    EXPECT_EQ(brush->angle(), 0);
    EXPECT_FALSE(brush->randomAnglePerStroke());
    EXPECT_FALSE(brush->forceConsistentScaleDuringStroke());
    EXPECT_FALSE(brush->scatterEffect() || brush->shapeDynamicsEffect() || brush->colorDynamicsEffect());
    EXPECT_FALSE(brush->touchRadiusMapper());
    ASSERT_TRUE(brush->texture());
    EXPECT_EQ(brush->texture()->size(), cv::Size2d(1, 1));
    EXPECT_EQ(brush->texture()->components(), MVGLPixelComponentsR);
    EXPECT_EQ(brush->texture()->pixelValues({{0, 0}})[0].x, 1.0f);
    // The uniforms hold the properties from the start.
    EXPECT_EQ(brush->program()->objectForKeyedSubscript("intensity").structValue<MVVector4>(), (MVVector4{1, 1, 1, 1}));
    EXPECT_EQ(brush->adjustableProperties(),
              (std::vector<std::string>{"scale", "angle", "spacing", "opacity", "flow"}));
    // A brush cannot go without a generator, so a null one is refused at creation rather than at
    // the first random draw.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([] { MVBrush::make(nullptr); }), "random != nullptr");
}

TEST_F(MVBrushTests, BaseDiameterIsAFixedPhysicalWidthOnScreen) {
    // The profile is shared by the whole process, so a copy is kept and put back at the end;
    // otherwise later tests would run on the altered screen. The check in the loop is an EXPECT,
    // which lets the test go on to that restoring line even when it fails.
    const auto saved = *pf::DeviceProfile::current();
    for (double nativeScale : {2.0, 3.0}) {
        auto profile = saved;
        profile.machine = "iPhone9,1";  // a screen of 326 pixels per inch
        profile.nativeScale = nativeScale;
        pf::DeviceProfile::setCurrent(profile);
        // Only the pixel density counts: 205 pixels at 326 per inch is about 0.63 inch, and the
        // native scale of 2 or 3 leaves the result alone.
        EXPECT_EQ(MVBrush::make(MVRandom::randomWithSeed(1))->baseDiameter(), 205u) << nativeScale;
    }
    pf::DeviceProfile::setCurrent(saved);
}

// Each row names a setter and its getter, a value that is taken, a value just outside the range,
// and the condition quoted in the refusal. NaN needs no check of its own, because any comparison
// with it is false and so `flow >= self.minFlow` fails.
TEST_F(MVBrushTests, BoundedPropertiesCheckTheirRanges) {
    struct Case {
        void (MVBrush::*set)(double);
        double (MVBrush::*get)() const;
        double accepted;
        double refused;
        const char* condition;
    };
    const Case cases[] = {
        {&MVBrush::setScale, &MVBrush::scale, 10, 10.5, "scale <= self.maxScale"},
        {&MVBrush::setScale, &MVBrush::scale, 0.01, 0.005, "scale >= self.minScale"},
        {&MVBrush::setSpacing, &MVBrush::spacing, 0.01, 0.009, "spacing >= self.minSpacing"},
        {&MVBrush::setOpacity, &MVBrush::opacity, 0, -0.1, "opacity >= self.minOpacity"},
        {&MVBrush::setFlow, &MVBrush::flow, 0.01, 0, "flow >= self.minFlow"},
        {&MVBrush::setFlow, &MVBrush::flow, 1, std::nan(""), "flow >= self.minFlow"},
    };
    for (const auto& c : cases) {
        ((*brush).*(c.set))(c.accepted);
        EXPECT_EQ(((*brush).*(c.get))(), c.accepted);
        EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { ((*brush).*(c.set))(c.refused); }), c.condition);
        // A refused value must leave the property as it was, so the setter has to check before it
        // stores.
        EXPECT_EQ(((*brush).*(c.get))(), c.accepted);
    }
    brush->setIntensity({0, 0.5f, 1, 1});
    EXPECT_EQ(brush->intensity(), (MVVector4{0, 0.5f, 1, 1}));
    // The bounds hold per component: one channel at 1.5, or one at -0.1, is enough to refuse the
    // whole vector.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        brush->setIntensity({1, 1, 1, 1.5f});
                    }),
                    "intensity <= self.maxIntensity");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        brush->setIntensity({-0.1f, 0, 0, 1});
                    }),
                    "intensity >= self.minIntensity");
    // Opacity, flow and intensity reach the program at once.
    brush->setOpacity(0.25);
    EXPECT_FLOAT_EQ(brush->program()->objectForKeyedSubscript("opacity").doubleValue(), 0.25);
    // The two refused vectors left no trace in the uniform either; it still holds the last
    // accepted intensity.
    EXPECT_EQ(brush->program()->objectForKeyedSubscript("intensity").structValue<MVVector4>(),
              (MVVector4{0, 0.5f, 1, 1}));
}

// Angles wrap instead of being refused: -π/2 becomes 3π/2, a full turn becomes 0, and 7 becomes
// about 0.717. The tiny negative case shows a rounding edge: 2π - 1e-20 cannot be told from 2π in
// a double, so the stored angle can equal a full turn, and code that reads it must not assume it
// is strictly smaller.
TEST_F(MVBrushTests, AnglesAreBroughtIntoOneTurn) {
    const double turn = 2 * std::numbers::pi;
    const std::pair<double, double> cases[] = {
        {-std::numbers::pi / 2, 3 * std::numbers::pi / 2}, {turn, 0}, {7, 7 - turn}, {-1e-20, turn}, {1, 1}};
    for (auto [given, stored] : cases) {
        brush->setAngle(given);
        EXPECT_DOUBLE_EQ(brush->angle(), stored) << given;
    }
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { brush->setAngle(std::nan("")); }),
                    "angle >= self.minAngle");
    // Infinity itself would satisfy this lower bound, so the refusal shows that the check looks at
    // the wrapped value, which is not a number for infinite input.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { brush->setAngle(INFINITY); }), "angle >= self.minAngle");
}

// The diameter is base × scale × mapper factor ÷ zoom. At zoom 4 that is 205 / 4 = 51.25, so a dab
// shrinks in content units as the user zooms in.
TEST_F(MVBrushTests, DiametersFollowScaleZoomAndTouch) {
    brush->setBaseDiameter(205);
    auto point = pointAt(0, 0);
    EXPECT_DOUBLE_EQ(brush->diameterForPoint(*point), 205);
    point->setZoomScale(4);
    EXPECT_DOUBLE_EQ(brush->diameterForPoint(*point), 51.25);
    point->setZoomScale(2);
    brush->setScale(0.01);
    // The plain formula would give 205 × 0.01 / 2 = 1.025; the result is held at a lower limit of
    // 2.
    EXPECT_DOUBLE_EQ(brush->diameterForPoint(*point), 2);
    brush->setScale(1);
    brush->setTouchRadiusMapper(std::make_shared<FixedMapper>());
    point->setTouchRadius(2);
    point->setTouchRadiusTolerance(1);
    // The mapper returns 2 + 1 = 3 and the zoom is still 2, hence 307.5.
    EXPECT_DOUBLE_EQ(brush->diameterForPoint(*point), 205 * 3 / 2.0);
    // The point accepts a zoom of 0, so the brush has to check it before dividing.
    point->setZoomScale(0);
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { brush->diameterForPoint(*point); }),
                    "point.zoomScale() > 0");
}

// Spacing carries over from one segment to the next by means of the last dab's distance. With an
// interval of 10 and the previous dab at 100, the next is due at 110. A segment starting at 103
// therefore waits 7 before its first dab, one starting at 120 is already past that mark and begins
// at once, and one with no previous dab also begins at its own start.
TEST_F(MVBrushTests, DabsKeepTheirIntervalAcrossSegments) {
    brush->setBaseDiameter(200);  // interval 10 at the default spacing
    auto previous = pointAt(0, 0, 100);
    struct Case {
        double segmentStart;
        bool withPrevious;
        double firstDistance;
    };
    const Case cases[] = {{103, true, 110}, {120, true, 120}, {103, false, 103}};
    for (const auto& c : cases) {
        auto segment = straight(0, 40, c.segmentStart);
        auto points = brush->pointsForStrokeSegment(*segment, c.withPrevious ? previous : nullptr);
        ASSERT_FALSE(points.empty());
        EXPECT_DOUBLE_EQ(points[0]->distanceFromStart(), c.firstDistance);
        EXPECT_DOUBLE_EQ(points[1]->distanceFromStart() - points[0]->distanceFromStart(), 10);
        for (const auto& p : points) EXPECT_EQ(p->diameter(), 200);
    }
    // Diameter 50 at spacing 0.01 gives an interval of 1, not 0.5.
    brush->setBaseDiameter(50);
    brush->setSpacing(0.01);
    auto points = brush->pointsForStrokeSegment(*straight(0, 10, 0), nullptr);
    ASSERT_GE(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points[1]->distanceFromStart(), 1);
    // A fast stroke: table steps of 2 pixels, dabs every pixel, none of them lost.
    EXPECT_EQ(brush->pointsForStrokeSegment(*straight(0, 1000, 0), nullptr).size(), 999u);
}

// The interval is 200 × 0.05 = 10 and the last dab lies at 100, so the next is due at 110, while
// this segment covers only 100 to 103. Nothing is drawn, and the caller's last-point variable is
// overwritten with null; a caller that wants to keep its earlier dab must not pass the only
// pointer to it.
TEST_F(MVBrushTests, ASegmentShorterThanItsOffsetDrawsNothing) {
    drawertest::Target target({64, 64});
    brush->setBaseDiameter(200);
    auto last = pointAt(0, 0);
    auto rects = brush->drawStrokeSegment(*straight(0, 3, 100), pointAt(0, 0, 100), target.fbo, &last);
    EXPECT_TRUE(rects.empty());
    EXPECT_EQ(last, nullptr);
    // countNonZero accepts one channel only, so the four-channel image is viewed as a single wide
    // one; a stray value in any channel would then be counted.
    EXPECT_EQ(cv::countNonZero(target.image().reshape(1)), 0);
}

// With the flag on, a segment takes the size found at the stroke's starting point, here 100 at
// zoom 1, although its own first key frame has zoom 4. The stroke must be started before the
// segment is measured, since that call supplies the point. A single drawn point ignores the flag
// and gives 100 / 4 = 25.
TEST_F(MVBrushTests, ConsistentScaleKeepsTheStartingSizeForSegmentsOnly) {
    brush->setBaseDiameter(100);
    brush->setForceConsistentScaleDuringStroke(true);
    auto start = pointAt(0, 0);
    brush->startNewStrokeAtPoint(start);
    auto far = pointAt(0, 0);
    far->setZoomScale(4);
    auto segment =
        MVPainterStrokeSegment::segment(0, 0, MVLinearInterpolant::interpolantWithKeyFrames({far, pointAt(50, 0)}));
    EXPECT_DOUBLE_EQ(brush->diameterForStrokeSegment(*segment), 100);
    drawertest::Target target({200, 200});
    auto single = brush->drawPoint(*far, target.fbo);
    ASSERT_EQ(single.size(), 1u);
    // Rects are fractions of the target, so the width is multiplied by the 200-pixel side to get
    // pixels back.
    EXPECT_DOUBLE_EQ(single[0]->rect().size.width * 200, 25);
    EXPECT_EQ(far->diameter(), 0);  // a single point's diameter is not written
    brush->setForceConsistentScaleDuringStroke(false);
    EXPECT_DOUBLE_EQ(brush->diameterForStrokeSegment(*segment), 25);
}

// Positions and sizes are divided by the target's own width and height, so a square dab has
// unequal fractions on an uneven target: 20 / 1000 = 0.02 wide but 20 / 500 = 0.04 high.
TEST_F(MVBrushTests, DrawnPointIsReportedNormalisedAndPaintsItsSquare) {
    drawertest::Target target({1000, 500});
    brush->setBaseDiameter(20);
    brush->setIntensity({1, 0, 0, 1});
    auto rects = brush->drawPoint(*pointAt(100, 50), target.fbo);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_DOUBLE_EQ(rects[0]->center().x, 0.1);
    EXPECT_DOUBLE_EQ(rects[0]->center().y, 0.1);
    EXPECT_DOUBLE_EQ(rects[0]->rect().size.width, 0.02);
    EXPECT_DOUBLE_EQ(rects[0]->rect().size.height, 0.04);
    cv::Mat image = target.image();
    // at() takes the row first, so this is the dab's centre, x = 100 and y = 50. The square spans
    // x 90 to 109 and y 40 to 59, which puts the next sample near its corner, where a round dab
    // would leave a gap, and the third one outside it.
    EXPECT_EQ(image.at<cv::Vec4b>(50, 100), cv::Vec4b(255, 0, 0, 255));
    EXPECT_EQ(image.at<cv::Vec4b>(42, 92), cv::Vec4b(255, 0, 0, 255));
    EXPECT_EQ(image.at<cv::Vec4b>(50, 115), cv::Vec4b(0, 0, 0, 0));
    std::vector<cv::Mat> channels;
    cv::split(image, channels);
    EXPECT_EQ(cv::countNonZero(channels[3]), 20 * 20);
}

TEST_F(MVBrushTests, ReportedRectsCarryEachDabsOwnAngle) {
    drawertest::Target target({100, 100});
    brush->setBaseDiameter(10);
    brush->setAngle(0.5);
    auto shape = std::make_shared<MVBrushShapeDynamicsEffect>(MVRandom::randomWithSeed(3));
    shape->setAngleJitter(1);
    brush->setShapeDynamicsEffect(shape);
    auto rects = brush->drawStrokeSegment(*straight(10, 90, 0), nullptr, target.fbo);
    ASSERT_GT(rects.size(), 5u);
    // A second generator with the effect's seed replays its sequence. The shape effect draws three
    // numbers per dab and the angle is the third, so the first two must be drawn and dropped even
    // though size jitter is off. Changing the number or order of draws in the effect breaks this
    // replay, and with it the repeatability of strokes.
    MVRandom reference(3);
    for (const auto& rect : rects) {
        reference.randomDouble();
        reference.randomDouble();
        double turn = reference.randomDoubleBetween(-std::numbers::pi, std::numbers::pi);
        // The jitter is added to the brush's angle without wrapping, so a reported angle can be
        // negative or exceed one turn.
        EXPECT_DOUBLE_EQ(rect->angle(), 0.5 + turn);
    }
}

// On a framebuffer that is not square the reported rect still bounds what the turned dab
// painted: its corners are the dab's corners in pixels, as fractions.
TEST_F(MVBrushTests, ReportedCornersOfTurnedDabsBoundThePaintedPixels) {
    drawertest::Target target({400, 300});
    brush->setBaseDiameter(120);
    brush->setIntensity({1, 1, 1, 1});
    for (double angle : {std::numbers::pi / 4, std::numbers::pi / 2, 0.3, 2.5}) {
        SCOPED_TRACE(angle);
        // The target is reused for all four angles; without clearing, the painted box would also
        // take in the earlier dabs.
        target.fbo->clearWithColor({0, 0, 0, 0});
        brush->setAngle(angle);
        auto rects = brush->drawPoint(*pointAt(200, 150), target.fbo);
        ASSERT_EQ(rects.size(), 1u);
        std::vector<cv::Mat> channels;
        cv::split(target.image(), channels);
        const cv::Rect painted = cv::boundingRect(channels[3]);
        const pf::Rect box = rects[0]->boundingRect();
        const cv::Rect2d reported(box.origin.x * 400, box.origin.y * 300, box.size.width * 400, box.size.height * 300);
        // Half a pixel of slack is allowed on each side, because rasterising turns a slanted edge
        // into whole pixels.
        EXPECT_LE(reported.x, painted.x + 0.5);
        EXPECT_LE(reported.y, painted.y + 0.5);
        EXPECT_GE(reported.x + reported.width, painted.x + painted.width - 0.5);
        EXPECT_GE(reported.y + reported.height, painted.y + painted.height - 0.5);
        // And no more than the turned square's own box.
        const double half = 60 * (std::abs(std::cos(angle)) + std::abs(std::sin(angle)));
        // Half the side is 60, so at π/4 the half extent is 60 × 1.414 = 84.9 and the box is about
        // 169.7 pixels wide, while at π/2 it is back to 120. Both fit inside the 300-pixel height,
        // so the target's edge cuts nothing off.
        EXPECT_NEAR(reported.width, 2 * half, 1e-6);
        EXPECT_NEAR(reported.height, 2 * half, 1e-6);
        // The transform takes the unturned rect's corners onto the reported ones.
        const pf::Point corner = rects[0]->transform().apply(rects[0]->rect().origin);
        EXPECT_NEAR(corner.x, rects[0]->v0().x, 1e-9);
        EXPECT_NEAR(corner.y, rects[0]->v0().y, 1e-9);
    }
}

// With full secondary jitter the dabs vary between the brush's green and the secondary blue, so
// the row through their centres must show both at full strength and never any red. Per-dab colours
// must not stay in the program: afterwards its intensity is the brush's own green again, or the
// next plain draw would come out in the last dab's colour.
TEST_F(MVBrushTests, ColouredDabsPaintTheirColourAndLeaveTheBrushValueBehind) {
    drawertest::Target target({100, 100});
    brush->setBaseDiameter(10);
    brush->setIntensity({0, 1, 0, 1});
    auto colors = std::make_shared<MVBrushColorDynamicsEffect>(MVRandom::randomWithSeed(2));
    colors->setSecondaryColor(pf::Color::rgba(0, 0, 1));
    colors->setSecondaryColorJitter(1);
    brush->setColorDynamicsEffect(colors);
    auto rects = brush->drawStrokeSegment(*straight(10, 90, 0), nullptr, target.fbo);
    ASSERT_FALSE(rects.empty());
    cv::Mat image = target.image();
    int green = 0, blue = 0;
    for (int x = 10; x < 90; ++x) {
        auto px = image.at<cv::Vec4b>(50, x);
        EXPECT_EQ(px[0], 0);
        green += px[1] == 255;
        blue += px[2] == 255;
    }
    EXPECT_GT(green, 0);
    EXPECT_GT(blue, 0);
    EXPECT_EQ(brush->program()->objectForKeyedSubscript("intensity").structValue<MVVector4>(), (MVVector4{0, 1, 0, 1}));
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        // The rects are already fractions, so normalising by a size of 1 × 1 keeps
                        // their values. The empty list then fails to match their count and is
                        // refused.
                        brush->drawColoredRects(brush->normalizedRects(rects, {1, 1}), target.fbo, {});
                    }),
                    "targetRects.size() == sourceRects.size()");
}

// A texture with four components is refused, but null is allowed. Without a texture the rect is
// still reported while no pixel changes, so a returned rect does not prove that something was
// painted.
TEST_F(MVBrushTests, TextureMustHaveOneComponentAndNoneDrawsNothing) {
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        brush->setTexture(MVTexture::byteRGBATextureWithSize({4, 4}));
                    }),
                    "components() == MVGLPixelComponentsR");
    brush->setTexture(nullptr);
    drawertest::Target target({50, 50});
    brush->setBaseDiameter(10);
    auto rects = brush->drawPoint(*pointAt(25, 25), target.fbo);
    EXPECT_EQ(rects.size(), 1u);
    EXPECT_EQ(cv::countNonZero(target.image().reshape(1)), 0);
}

TEST_F(MVBrushTests, RandomStateHoldsThePresentGeneratorsAndRestoresThem) {
    // A state lists only the generators that exist when it is taken, keyed by their path from the
    // brush; an effect adds its entry once it is set.
    EXPECT_EQ(brush->randomState()->states().keys(), (std::vector<pf::Value>{pf::Value("random")}));
    brush->setScatterEffect(std::make_shared<MVBrushScatterEffect>(MVRandom::randomWithSeed(5)));
    EXPECT_EQ(brush->randomState()->states().keys(),
              (std::vector<pf::Value>{pf::Value("random"), pf::Value("scatterEffect.random")}));

    brush->setRandomAnglePerStroke(true);
    auto shape = std::make_shared<MVBrushShapeDynamicsEffect>(MVRandom::randomWithSeed(6));
    shape->setSizeJitter(1);
    shape->setAngleJitter(1);
    brush->setShapeDynamicsEffect(shape);
    auto colors = std::make_shared<MVBrushColorDynamicsEffect>(MVRandom::randomWithSeed(7));
    colors->setHueJitter(1);
    brush->setColorDynamicsEffect(colors);
    brush->setBaseDiameter(20);
    drawertest::Target target({100, 100});

    // The state is taken after all effects are in place, so that it covers their generators too.
    auto state = brush->randomState();
    auto paint = [&] {
        brush->startNewStrokeAtPoint(pointAt(10, 50));
        // Braced initialisation evaluates left to right, so the angle drawn for this stroke is
        // read before the segment is painted.
        return std::pair{brush->angle(), brush->drawStrokeSegment(*straight(10, 90, 0), nullptr, target.fbo)};
    };
    auto [firstAngle, first] = paint();
    auto [otherAngle, other] = paint();
    // The second stroke goes on from where the first left the generators, hence another angle.
    // After restoring, the third repeats the first in its angle and in its rects.
    EXPECT_NE(firstAngle, otherAngle);
    ASSERT_TRUE(brush->setRandomState(*state).ok());
    auto [againAngle, again] = paint();
    EXPECT_EQ(againAngle, firstAngle);
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(again[i]->isEqualToRotatedRect(*first[i])) << i;
}

TEST_F(MVBrushTests, RestoringChecksEveryEntryBeforeMovingAnyGenerator) {
    brush->setScatterEffect(std::make_shared<MVBrushScatterEffect>(MVRandom::randomWithSeed(5)));
    const auto before = brush->random()->currentEngineState();
    // Pairs a valid entry for the brush's own generator with the entry under test. If restoring
    // applied entries as it went, that generator could already stand at 77 when the other entry
    // failed.
    auto state = [](pf::Value key, pf::Value saved) {
        return MVBrushRandomState(
            pf::Dictionary{{pf::Value("random"), pf::Value(MVRandomState::stateWithEngineState("77"))},
                           {std::move(key), std::move(saved)}});
    };
    // A state that cannot be used, here an engine state of 0, comes back as a failed status,
    // whereas the wrong key or value types below throw. Callers have to handle both.
    auto damaged = state(pf::Value("scatterEffect.random"), pf::Value(MVRandomState::stateWithEngineState("0")));
    EXPECT_FALSE(brush->setRandomState(damaged).ok());
    EXPECT_EQ(brush->random()->currentEngineState(), before);
    EXPECT_CONTAINS(
        reasonOf<MVInvalidArgumentException>([&] { (void)brush->setRandomState(state(pf::Value(3), pf::Value())); }),
        "key.isString()");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(
                        [&] { (void)brush->setRandomState(state(pf::Value("scatterEffect.random"), pf::Value("5"))); }),
                    "randomState != nullptr");
    // This path leads to the effect itself, which exists but is not a generator, so it throws. A
    // path through an effect that is not set is merely skipped, and the remaining entries still
    // apply.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        (void)brush->setRandomState(
                            state(pf::Value("scatterEffect"), pf::Value(MVRandomState::stateWithEngineState("5"))));
                    }),
                    "random != nullptr");
    // Key paths without a generator change nothing.
    auto absent = state(pf::Value("shapeDynamicsEffect.random"), pf::Value(MVRandomState::stateWithEngineState("9")));
    ASSERT_TRUE(brush->setRandomState(absent).ok());
    EXPECT_EQ(brush->random()->currentEngineState(), 77u);
}

TEST_F(MVBrushTests, SeedingAWholeBrushGivesEveryGeneratorTheSameStart) {
    auto plain = MVBrushRandomState::randomStateWithSeed(5, *brush);
    EXPECT_EQ(plain->states().size(), 1u);
    EXPECT_EQ(plain->stateForKeyPath("random")->engineState(), "5");
    brush->setScatterEffect(std::make_shared<MVBrushScatterEffect>(MVRandom::randomWithSeed(5)));
    // The seed is 2 to the power 32, whose low 32 bits are all zero. The generators then start at
    // 1 and not at 0, the state that restoring refuses.
    auto seeded = MVBrushRandomState::randomStateWithSeed(4294967296ull, *brush);
    EXPECT_EQ(seeded->stateForKeyPath("random")->engineState(), "1");
    EXPECT_EQ(seeded->stateForKeyPath("scatterEffect.random")->engineState(), "1");
    // States compare by content: two separate ones from the same seed and brush are equal, while
    // the earlier one, with another seed and a single entry, is not.
    EXPECT_TRUE(seeded->isEqual(*MVBrushRandomState::randomStateWithSeed(4294967296ull, *brush)));
    EXPECT_FALSE(seeded->isEqual(*plain));
}

namespace {
// These tests call the effect directly, so they need the GPU context but no brush.
class MVBrushColorDynamicsTextureTests : public gputest::GPUTest3 {};
}  // namespace

TEST_F(MVBrushColorDynamicsTextureTests, BaseColoursAreReadAtTheDabsRelativePlace) {
    // Every pixel of a 100 × 50 texture tells its own position: red = x, green = y.
    cv::Mat image(50, 100, CV_8UC4);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) image.at<cv::Vec4b>(y, x) = cv::Vec4b(x, y, 0, 255);
    auto effect = std::make_shared<MVBrushColorDynamicsEffect>(MVRandom::randomWithSeed(1));
    effect->setBaseColorTexture(MVTexture::textureWithImage(image));
    // A centre is scaled by the texture's size and held inside it: (0.5, 0.5) reads pixel (50,
    // 25), and (1.2, -0.1) is pulled back to the last column and first row, (99, 0). A NaN
    // coordinate counts as 0, and 0.25 × 50 = 12.5 is cut down to row 12.
    MVRotatedRects rects = {MVRotatedRect::rectWithCenter({0.5, 0.5}, {0.1, 0.1}, 0),
                            MVRotatedRect::rectWithCenter({1.2, -0.1}, {0.1, 0.1}, 0),
                            MVRotatedRect::rectWithCenter({std::nan(""), 0.25}, {0.1, 0.1}, 0)};
    // No jitter is set, so the colours come back just as read, and the texture takes precedence
    // over the white passed in.
    auto colors = effect->colorsFromRects(rects, pf::Color::white());
    ASSERT_EQ(colors.size(), 3u);
    const std::pair<int, int> expected[] = {{50, 25}, {99, 0}, {0, 12}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(std::lround(colors[i].red * 255), expected[i].first) << i;
        EXPECT_EQ(std::lround(colors[i].green * 255), expected[i].second) << i;
    }
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        effect->setBaseColorTexture(MVTexture::byteRedTextureWithSize({4, 4}));
                    }),
                    "components() == MVGLPixelComponentsRGBA");
    effect->setBaseColorTexture(nullptr);
    EXPECT_FALSE(effect->baseColorsFromTextureForRects(rects));
}
