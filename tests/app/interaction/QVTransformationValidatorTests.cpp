/*
 * Feeds an object before and after a step, together with a movement event, to two validators and
 * checks both the verdict and the corrected object. isValidTransformedObject judges the step, and
 * transformedObjectForInvalidObject answers with a rescaled or moved copy, the object before the
 * step, or the step's object unchanged. The first validator takes its area from a canvas stub the
 * tests can change and limits edge lengths; the second works from fixed output dimensions and
 * limits the scale. Brute-force outline distances and OpenCV serve as independent references.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "MVEngine/view/MVView.h"
#include "MVKit/MVException.h"
#include "app/interaction/events/QVObjectRotationEvent.h"
#include "app/interaction/events/QVObjectScalingEvent.h"
#include "app/interaction/events/QVObjectTranslationEvent.h"
#include "app/interaction/objects/QVFeatureContentDimensionsProvider.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "app/interaction/transformation/QVObjectTransformationInputData.h"
#include "app/interaction/validation/QVFeatureContentTransformationValidator.h"
#include "app/interaction/validation/QVTransformationValidator.h"

namespace {
namespace transformation_validator_tests {

// A canvas stub with open fields: writing visible stands for a zoom or a pan, and the validator is
// expected to follow it at the next boundingQuad call.
class ContentDimensions : public MVViewContentDimensionProvider {
public:
    double contentScaleFactor() const override { return 1; }
    cv::Size2d contentSize() const override { return size; }
    cv::Rect2d visibleContentRect() const override { return visible; }
    cv::Size2d size{1000, 800};
    cv::Rect2d visible{0, 0, 1000, 800};
};

// The scale of a quad is measured against the output width of 1200, not the input width: a quad
// 600 wide has scale 0.5.
class OutputDimensions : public QVFeatureContentDimensionsProvider {
public:
    pf::Size inputSize() const override { return {600, 400}; }
    pf::Size outputSize() const override { return {1200, 900}; }
};

// An object placed by a transformable quad it holds, as vector control objects are.
class QuadHolder : public pf::Object, public QVTransformableObject, public QVTransformableQuadHolding {
    PF_CLASS(QuadHolder, pf::Object)
public:
    explicit QuadHolder(std::shared_ptr<QVTransformableQuad> q) : held(std::move(q)) {}
    std::shared_ptr<MVQuad> quad() const override { return held; }
    std::shared_ptr<pf::Object> transformableCopy() const override {
        // The held quad is copied too. Sharing it would let a correction applied to the copy move
        // the original, whose edge length the holder test checks afterwards.
        return std::make_shared<QuadHolder>(std::dynamic_pointer_cast<QVTransformableQuad>(held->transformableCopy()));
    }
    void translate(pf::Point t) override { held->translate(t); }
    void scale(double f, pf::Point p) override { held->scale(f, p); }
    void rotateByAngle(double a, pf::Point p) override { held->rotateByAngle(a, p); }
    void objectTranslated(pf::Point t, pf::Point p) override { held->objectTranslated(t, p); }
    void objectScaled(double f, pf::Point p) override { held->objectScaled(f, p); }
    void objectRotated(double a, pf::Point p) override { held->objectRotated(a, p); }
    std::shared_ptr<QVTransformableQuad> held;
};

// Adds no behaviour, but it is a class of its own, which lets a test pair two holders of different
// kinds.
class OtherHolder : public QuadHolder {
    PF_CLASS(OtherHolder, QuadHolder)
public:
    using QuadHolder::QuadHolder;
};

std::shared_ptr<QVTransformableQuad> quadOf(MVQuadCorners corners) { return std::make_shared<QVTransformableQuad>(corners); }
std::shared_ptr<QVTransformableQuad> rectQuad(double x, double y, double w, double h) {
    return MVQuad::quadFromRect<QVTransformableQuad>(pf::Rect::make(x, y, w, h));
}

pf::Value data(const std::shared_ptr<pf::Object>& original, std::shared_ptr<QVObjectMovementEvent> event) {
    // The state is read before event is moved into the input data. States other than began and
    // ended count as active.
    const auto s = event->state().value();
    const auto state = s == QVObjectMovementEventStateBegan ? QVObjectTransformationEventStateBegan
                       : s == QVObjectMovementEventStateEnded ? QVObjectTransformationEventStateEnded
                                                              : QVObjectTransformationEventStateActive;
    return pf::Value(QVObjectTransformationInputData::make(QVObjectTransformationEventState(state), original, std::move(event)));
}
pf::Value drag(const std::shared_ptr<pf::Object>& o) {
    // The one-pixel translation is not tied to how far the tests move their quads. What counts is
    // that this is a drag in its active state.
    return data(o, QVObjectTranslationEvent::translationActiveEventWithLocation({0, 0}, {1, 0}));
}
pf::Value pinch(const std::shared_ptr<pf::Object>& o, pf::Point anchor) {
    // The factor 0.5 does not match the factors the tests scale by, such as 0.2, 200 or 8, so the
    // expected corrections follow from the two objects and the anchor.
    return data(o, QVObjectScalingEvent::scalingActiveEventWithAnchorPoint(anchor, 0.5));
}
pf::Value turn(const std::shared_ptr<pf::Object>& o, pf::Point anchor) {
    return data(o, QVObjectRotationEvent::rotationActiveEventWithAnchorPoint(anchor, 0.1));
}

std::vector<cv::Point2f> cvQuad(const MVQuad& q) {
    std::vector<cv::Point2f> out;
    for (auto p : q.corners()) out.emplace_back(float(p.x), float(p.y));
    return out;
}

double segmentDistance(pf::Point p, pf::Point a, pf::Point b) {
    const pf::Point d = b - a;
    // t is the place of the projection along the segment, clamped so that a point beyond an end is
    // measured to that end. For (5, 3) and the segment from (0, 0) to (10, 0), t is 50 / 100 = 0.5
    // and the distance is 3. The end points must differ, or the division is by zero.
    const double t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / (d.x * d.x + d.y * d.y), 0.0, 1.0);
    return pf::distance(p, {a.x + t * d.x, a.y + t * d.y});
}
// The nearest distance between two outlines, by brute force over every corner and edge pair
// (two segments that do not cross are nearest at an end point of one of them).
double outlineDistance(const MVQuad& a, const MVQuad& b) {
    double best = 1e300;
    const auto& ca = a.corners();
    const auto& cb = b.corners();
    // Outlines that cross away from their corners still give a positive value, so a result near
    // zero means that a corner of one lies on an edge of the other. The index (j + 1) % 4 closes
    // the outline from v3 to v0.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            best = std::min(best, segmentDistance(ca[i], cb[j], cb[(j + 1) % 4]));
            best = std::min(best, segmentDistance(cb[j], ca[i], ca[(i + 1) % 4]));
        }
    return best;
}

class QuadValidatorTest : public ::testing::Test {
protected:
    std::shared_ptr<ContentDimensions> canvas = std::make_shared<ContentDimensions>();
    // Has to be declared after canvas, because members are initialised in declaration order.
    // GoogleTest builds a new fixture for each test, so a changed visible area does not carry over
    // to the next one.
    std::shared_ptr<QVTransformationValidator> validator = QVTransformationValidator::make(canvas);
    // Passing o as the object both before and after satisfies the rule that the two are of one
    // kind, so the verdict rests on its geometry.
    bool valid(const std::shared_ptr<pf::Object>& o) { return validator->isValidTransformedObject(o, drag(o)); }
};

TEST_F(QuadValidatorTest, EdgeLimitsIncludeTheirBoundaries) {
    EXPECT_DOUBLE_EQ(validator->maximumRenderQuadEdgeLength(), 10000);
    struct Case {
        std::shared_ptr<QVTransformableQuad> quad;
        bool valid;
        QVQuadEdgeValidity validity;
    };
    // Lengths from 5 to 10000 pass, both ends included. The long quads start at x = −4500 so that
    // they still cross the visible area and the edge length alone decides.
    const std::vector<Case> cases = {
        {rectQuad(400, 300, 5, 40), true, QVQuadEdgeValidityValid},
        {rectQuad(400, 300, 4.999, 40), false, QVQuadEdgeValidityTooShort},
        {rectQuad(-4500, 300, 10000, 40), true, QVQuadEdgeValidityValid},
        {rectQuad(-4500, 300, 10000.01, 40), false, QVQuadEdgeValidityTooLong},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validator->edgeValidityOfQuad(*c.quad), c.validity) << c.quad->maximalEdgeLength();
        EXPECT_EQ(valid(c.quad), c.valid) << c.quad->minimalEdgeLength() << " " << c.quad->maximalEdgeLength();
    }
}

// Placement of a new object: a quad outside the edge limits is scaled about its centre to just
// within them, keeping its class and shape, and a drag of the result is then accepted as it is; a
// quad within them is kept; one too slender for both limits keeps its longest edge within.
TEST_F(QuadValidatorTest, PlacementScalesAQuadAboutItsCentreToJustWithinTheEdgeLimits) {
    struct Case {
        const char* what;
        std::shared_ptr<QVTransformableQuad> quad;
        double factor;  // expected scale about the centre
    };
    // The targets lie inside the limits by a factor of 1.001: 43580 becomes 10000 / 1.001, about
    // 9990, and 2 becomes 5.005. For the 40000 × 4 quad the long edge takes precedence; the factor
    // is about 0.25 and the short edge ends near 1.
    const std::vector<Case> cases = {
        {"a long line of text", rectQuad(-20000, 300, 43580, 80), 10000 / 1.001 / 43580},
        {"a tiny object", rectQuad(400, 300, 2, 10), 5 * 1.001 / 2},
        {"within the limits", rectQuad(400, 300, 300, 60), 1},
        {"too slender for both", rectQuad(-20000, 300, 40000, 4), 10000 / 1.001 / 40000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto placed = validator->quadWithinEdgeLimits(c.quad);
        ASSERT_TRUE(placed);
        EXPECT_TRUE(std::dynamic_pointer_cast<QVTransformableQuad>(placed)) << "the quad keeps its class";
        if (c.factor == 1) {
            EXPECT_EQ(placed, c.quad) << "kept as it is";
        }
        EXPECT_NEAR(placed->center().x, c.quad->center().x, 1e-6);
        EXPECT_NEAR(placed->center().y, c.quad->center().y, 1e-6);
        // (Edge lengths are measured in single precision.)
        EXPECT_NEAR(placed->maximalEdgeLength(), c.quad->maximalEdgeLength() * c.factor, 1e-6 * c.quad->maximalEdgeLength());
        EXPECT_NEAR(placed->minimalEdgeLength(), c.quad->minimalEdgeLength() * c.factor, 1e-6 * c.quad->maximalEdgeLength());
        EXPECT_LE(placed->maximalEdgeLength(), validator->maximumRenderQuadEdgeLength());
        // The slender quad is left out: bringing its long edge under 10000 leaves the short one
        // under 5, so it cannot be valid.
        if (std::string(c.what) != "too slender for both") {
            EXPECT_EQ(validator->edgeValidityOfQuad(*placed), QVQuadEdgeValidityValid);
            EXPECT_TRUE(valid(placed)) << "a drag of it is accepted";
        }
    }
}

TEST_F(QuadValidatorTest, APinchIsStoppedJustWithinTheEdgeLimitsAboutItsAnchor) {
    auto before = rectQuad(400, 300, 20, 60);
    const auto beforeCorners = before->corners();
    const pf::Point anchor{405, 310};
    // 20 × 60 scaled by 0.2 is 4 × 12, and 4 is below the minimum of 5.
    auto tiny = std::dynamic_pointer_cast<QVTransformableQuad>(before->copyWithScaling(0.2, anchor));
    auto answer = std::dynamic_pointer_cast<QVTransformableQuad>(validator->transformedObjectForInvalidObject(tiny, pinch(before, anchor)));
    ASSERT_TRUE(answer);
    EXPECT_NEAR(answer->minimalEdgeLength(), 5.005, 1e-5) << "edge lengths are single precision";
    // The answer is the original scaled by 5.005 / 20 = 0.25025 about the anchor, so the x of v0
    // goes from 400 to 405 − 5 × 0.25025, about 403.749.
    const double f = 5.005 / 20;
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(answer->corners()[k].x, anchor.x + (beforeCorners[k].x - anchor.x) * f, 1e-9);
        EXPECT_NEAR(answer->corners()[k].y, anchor.y + (beforeCorners[k].y - anchor.y) * f, 1e-9);
    }
    EXPECT_EQ(before->corners(), beforeCorners) << "the object before the step is not changed";

    auto huge = std::dynamic_pointer_cast<QVTransformableQuad>(before->copyWithScaling(200, anchor));
    answer = std::dynamic_pointer_cast<QVTransformableQuad>(validator->transformedObjectForInvalidObject(huge, pinch(before, anchor)));
    EXPECT_NEAR(answer->maximalEdgeLength(), 10000 / 1.001, 1e-2);
    EXPECT_LE(answer->maximalEdgeLength(), 10000);
    EXPECT_TRUE(valid(answer));

    // A rotation that leaves the limits (a quad just at the limit that rounding pushed over) is
    // rescaled about its own centre.
    auto turned = rectQuad(400, 300, 4.99, 30);
    answer = std::dynamic_pointer_cast<QVTransformableQuad>(validator->transformedObjectForInvalidObject(turned, turn(before, {0, 0})));
    EXPECT_NEAR(answer->minimalEdgeLength(), 5.005, 1e-5) << "edge lengths are single precision";
    EXPECT_NEAR(pf::distance(answer->center(), turned->center()), 0, 1e-9);
    // A drag that leaves them is undone.
    EXPECT_EQ(validator->transformedObjectForInvalidObject(tiny, drag(before)), before);
}

// A folded quad is undone whatever the gesture: a drag of one corner, but also a rotation or a
// pinch of a quad dragged almost flat, which rounding can fold.
TEST_F(QuadValidatorTest, AFoldedQuadIsAnsweredAsItWasBeforeTheStepForEveryGesture) {
    auto before = quadOf({pf::Point{100, 100}, {300, 100}, {300, 300}, {100, 300}});
    // This makes the quad concave at v3, although no two of its edges cross.
    auto folded = quadOf({pf::Point{100, 100}, {300, 100}, {50, 400}, {100, 300}});  // v2 dragged across
    ASSERT_FALSE(folded->isConvex());
    EXPECT_FALSE(valid(folded));
    for (const auto& d : {drag(before), pinch(before, {200, 200}), turn(before, {200, 200})})
        EXPECT_EQ(validator->transformedObjectForInvalidObject(folded, d), before);
    // Began and Ended steps are answered as they are.
    EXPECT_EQ(validator->transformedObjectForInvalidObject(folded, data(before, QVObjectTranslationEvent::translationBeganEventWithLocation({0, 0}))),
              folded);
    EXPECT_EQ(validator->transformedObjectForInvalidObject(folded, data(before, QVObjectScalingEvent::scalingEndedEventWithLocation({0, 0}))),
              folded);
}

TEST_F(QuadValidatorTest, AQuadCarriedOutOfTheBoundingQuadIsMovedBackUntilTheOutlinesTouch) {
    auto bounding = validator->boundingQuad();
    // 1000 × 800 visible: inset by 50 on each side.
    EXPECT_EQ(bounding->corners()[0], (pf::Point{50, 50}));
    EXPECT_EQ(bounding->corners()[2], (pf::Point{950, 750}));

    auto before = rectQuad(900, 700, 40, 40);
    // The starting places lie past the bottom right corner, to the right, past the top left corner
    // and below, three of them rotated, so the move back is tried from different sides.
    for (auto [x, y, angle] : std::vector<std::tuple<double, double, double>>{
             {990, 780, 0}, {1500, 300, 0.3}, {-400, -300, 1.0}, {400, 790, 0.7}}) {
        auto outside = rectQuad(x, y, 40, 40);
        outside->rotateByAngle(angle, outside->center());
        const auto outsideCorners = outside->corners();
        ASSERT_FALSE(valid(outside));
        auto answer = std::dynamic_pointer_cast<QVTransformableQuad>(validator->transformedObjectForInvalidObject(outside, drag(before)));
        ASSERT_TRUE(answer);
        EXPECT_NE(answer, outside);
        EXPECT_NEAR(outlineDistance(*answer, *bounding), 0, 1e-6) << x << " " << y;
        EXPECT_NEAR(answer->minimalEdgeLength(), outside->minimalEdgeLength(), 1e-9) << "only moved";
        EXPECT_EQ(outside->corners(), outsideCorners) << "not changed";
    }
    // Overlapping by a corner, or covering the whole bounding quad, is valid.
    EXPECT_TRUE(valid(rectQuad(940, 740, 40, 40)));
    // This quad covers the bounding quad with none of its own corners inside it, so a test of its
    // corners alone would refuse it.
    EXPECT_TRUE(valid(rectQuad(-100, -100, 1200, 1000)));
    EXPECT_TRUE(valid(rectQuad(400, 300, 40, 40)));
}

TEST_F(QuadValidatorTest, TheBoundingQuadFollowsZoomAndPan) {
    // The inset is a twentieth of the visible width in these examples and the same on both axes:
    // 1000 gives 50, 400 gives 20 and 700 gives 35.
    canvas->visible = cv::Rect2d(200, 100, 400, 300);  // zoomed in: m = 40
    auto bounding = validator->boundingQuad();
    EXPECT_EQ(bounding->corners()[0], (pf::Point{220, 120}));
    EXPECT_EQ(bounding->corners()[2], (pf::Point{580, 380}));
    EXPECT_FALSE(valid(rectQuad(50, 50, 40, 40))) << "visible before the zoom, not after";
    canvas->visible = cv::Rect2d(-300, -200, 1000, 800);  // panned past the top-left corner: clipped to 700 × 600
    bounding = validator->boundingQuad();
    EXPECT_EQ(bounding->corners()[0], (pf::Point{35, 35}));
    EXPECT_EQ(bounding->corners()[2], (pf::Point{665, 565}));
}

// Convexity and overlap against OpenCV on random quads, folded and nearly flat ones included.
TEST_F(QuadValidatorTest, ConvexityAndOverlapAgreeWithOpenCV) {
    // A fixed seed repeats the same quads on the next run, so a failure reported with its index i
    // can be found again.
    std::mt19937 random(61);
    std::uniform_real_distribution<double> coordinate(-300, 1300);
    std::uniform_real_distribution<double> offset(-200, 200);
    const auto bounding = validator->boundingQuad();
    const auto cvBounding = cvQuad(*bounding);
    int convexSeen = 0, foldedSeen = 0, overlapSeen = 0, apartSeen = 0;
    for (int i = 0; i < 3000; ++i) {
        const pf::Point c{coordinate(random), coordinate(random)};
        MVQuadCorners corners{};
        for (auto& p : corners) p = {c.x + offset(random), c.y + offset(random)};
        // Every tenth quad gets v2 within about a hundredth of a pixel of the midpoint between v1
        // and v3. The outline is almost straight there, where a small error could flip the
        // convexity answer.
        if (i % 10 == 0) corners[2] = corners[1] + (corners[3] - corners[1]) * 0.5 + pf::Point{1e-2, -1e-2};  // nearly flat
        // Crossed (bow-tie) corners make no quad at all; folded, concave ones do.
        if (MVQuad::validityOfCorners(corners) != MVQuadCornersValidityValid) continue;
        auto quad = quadOf(corners);
        const auto contour = cvQuad(*quad);
        if (std::abs(cv::contourArea(contour)) < 1) continue;  // degenerate: no reference answer
        const bool convex = cv::isContourConvex(contour);
        EXPECT_EQ(quad->isConvex(), convex) << i;
        (convex ? convexSeen : foldedSeen)++;
        // Concave quads are invalid wherever they lie, and intersectConvexConvex needs convex
        // input, so the overlap comparison is left out for them.
        if (!convex) {
            EXPECT_FALSE(valid(quad));
            continue;
        }
        std::vector<cv::Point2f> intersection;
        // The last argument makes nested polygons count as intersecting, which is needed for quads
        // lying wholly inside the bounding quad.
        const float area = cv::intersectConvexConvex(contour, cvBounding, intersection, true);
        if (area > 0 && area <= 1e-3f) continue;  // touching within rounding: no reference answer
        EXPECT_EQ(validator->transformedQuadInAllowedArea(*quad), area > 0) << i;
        (area > 0 ? overlapSeen : apartSeen)++;
        bool cornerInside = false, onEdge = false;
        for (const auto& corner : contour) {
            const double test = cv::pointPolygonTest(cvBounding, corner, false);
            cornerInside |= test > 0;
            onEdge |= test == 0;
        }
        // A corner that is on the edge in single precision may fall on either side in double
        // precision, so such quads are not compared.
        if (!onEdge) {
            EXPECT_EQ(bounding->containsVertexOfQuad(*quad), cornerInside) << i;
        }
    }
    // Quads are skipped in several places above, so these counts make sure that each outcome was
    // really compared more than 100 times.
    EXPECT_GT(convexSeen, 100);
    EXPECT_GT(foldedSeen, 100);
    EXPECT_GT(overlapSeen, 100);
    EXPECT_GT(apartSeen, 100);
}

TEST_F(QuadValidatorTest, HoldersOfAQuadAreValidatedThroughTheirQuad) {
    auto before = std::make_shared<QuadHolder>(rectQuad(400, 300, 20, 60));
    auto tiny = std::make_shared<QuadHolder>(rectQuad(400, 300, 2, 6));
    EXPECT_FALSE(validator->isValidTransformedObject(tiny, pinch(before, {405, 310})));
    auto answer = std::dynamic_pointer_cast<QuadHolder>(validator->transformedObjectForInvalidObject(tiny, pinch(before, {405, 310})));
    ASSERT_TRUE(answer);
    // The correction has to come as a new holder around a new quad; the shortest edge of the
    // original still measures 20 afterwards.
    EXPECT_NE(answer, before);
    EXPECT_NEAR(answer->held->minimalEdgeLength(), 5.005, 1e-5);
    EXPECT_DOUBLE_EQ(before->held->minimalEdgeLength(), 20);
    auto outside = std::make_shared<QuadHolder>(rectQuad(2000, 300, 40, 40));
    answer = std::dynamic_pointer_cast<QuadHolder>(validator->transformedObjectForInvalidObject(outside, drag(before)));
    EXPECT_NEAR(outlineDistance(*answer->held, *validator->boundingQuad()), 0, 1e-6);
    // Both objects of a step are of one kind.
    EXPECT_THROW(validator->isValidTransformedObject(rectQuad(0, 0, 10, 10), drag(before)), MVInvalidArgumentException);
    auto other = std::make_shared<OtherHolder>(rectQuad(400, 300, 20, 60));
    // OtherHolder derives from QuadHolder and is refused all the same: a derived class does not
    // count as the same kind.
    EXPECT_THROW(validator->isValidTransformedObject(other, drag(before)), MVInvalidArgumentException);
    EXPECT_THROW(QVTransformationValidator::make(nullptr), MVInvalidArgumentException);
}

// --- The feature-content validator, in output pixels of a 1200 × 900 output.

class ContentValidatorTest : public ::testing::Test {
protected:
    std::shared_ptr<OutputDimensions> output = std::make_shared<OutputDimensions>();
    std::shared_ptr<QVFeatureContentTransformationValidator> validator = QVFeatureContentTransformationValidator::make(output);
};

TEST_F(ContentValidatorTest, APinchOutOfTheScaleRangeStopsExactlyAtTheLimit) {
    auto before = rectQuad(300, 250, 600, 400);  // scale 600 / 1200 = 0.5
    // The anchor is also the centre of before, (300 + 300, 250 + 200), which is why the centre of
    // the answer is expected to stay on it.
    const pf::Point anchor{600, 450};
    EXPECT_DOUBLE_EQ(validator->scaleFactorForQuad(*before), 0.5);
    // 0.5 × 0.4 = 0.2 falls below the lower limit of 1/3, and 0.5 × 8 = 4 goes over the upper
    // limit of 3.
    for (auto [factor, limit] : std::vector<std::pair<double, double>>{{0.4, 1.0 / 3}, {8, 3}}) {
        auto pinched = std::dynamic_pointer_cast<QVTransformableQuad>(before->copyWithScaling(factor, anchor));
        ASSERT_FALSE(validator->isValidTransformedObject(pinched, pinch(before, anchor)));
        auto answer = std::dynamic_pointer_cast<MVQuad>(validator->transformedObjectForInvalidObject(pinched, pinch(before, anchor)));
        ASSERT_TRUE(answer);
        // The tolerance has no room for a margin such as the 1.001 of the edge limits: the scale
        // ends on the limit itself.
        EXPECT_NEAR(validator->scaleFactorForQuad(*answer), limit, 1e-12) << factor;
        EXPECT_NEAR(pf::distance(answer->center(), anchor), 0, 1e-9) << "scaled about the anchor";
    }
    // The limits themselves are valid.
    for (auto atLimit : {rectQuad(400, 300, 400, 300), rectQuad(-1200, -1000, 3600, 2000)})
        EXPECT_TRUE(validator->isValidTransformedObject(atLimit, pinch(before, anchor))) << validator->scaleFactorForQuad(*atLimit);
    // A drag out of range is not rescaled.
    auto big = rectQuad(-1800, -500, 4800, 1000);
    auto answer = std::dynamic_pointer_cast<MVQuad>(validator->transformedObjectForInvalidObject(big, drag(before)));
    EXPECT_DOUBLE_EQ(validator->scaleFactorForQuad(*answer), 4);
    EXPECT_EQ(answer, big) << "it overlaps the area, so it is answered as it is";
}

TEST_F(ContentValidatorTest, AQuadDraggedOutOfTheCentralAreaIsMovedBackToTouchIt) {
    auto bounding = validator->boundingQuad();
    // The area leaves out a tenth of the output on each side, 120 of 1200 and 90 of 900, so unlike
    // the canvas area its inset differs between the axes.
    EXPECT_EQ(bounding->corners()[0], (pf::Point{120, 90}));
    EXPECT_EQ(bounding->corners()[2], (pf::Point{1080, 810}));
    auto before = rectQuad(300, 250, 600, 400);
    // The widths give scales of 0.375, 1 and 2.5, all within range, so the position alone is
    // wrong: (1100, 820) lies right of 1080 and below 810.
    for (double w : {450.0, 1200.0, 3000.0}) {
        auto outside = rectQuad(1100, 820, w, w * 0.6);
        auto answer = std::dynamic_pointer_cast<MVQuad>(validator->transformedObjectForInvalidObject(outside, drag(before)));
        EXPECT_NEAR(outlineDistance(*answer, *bounding), 0, 1e-6) << w;
        EXPECT_EQ(outside->corners()[0], (pf::Point{1100, 820})) << "not changed";
    }
    EXPECT_THROW(validator->isValidTransformedObject(std::make_shared<QuadHolder>(rectQuad(0, 0, 1, 1)), drag(before)),
                 MVInvalidArgumentException);
}

}  // namespace transformation_validator_tests
}  // namespace
