/*
 * Checks quadrilaterals given by four corners in clockwise order on a screen whose y axis points
 * down: which corners are accepted, which points lie inside, and how quads are copied, transformed
 * and compared. Corners pass a validity check on construction and on update, yet concave and
 * self-intersecting quads count as valid, so containment is tested for each of the three kinds.
 * Fixed examples pin exact results, while random quads are compared with OpenCV's answers.
 * Perspective transforms map the unit square onto a quad, and several tests follow points through
 * that mapping and back.
 */
#include <gtest/gtest.h>
#include <limits>

#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <numbers>
#include <opencv2/imgproc.hpp>
#include <random>
#include <set>

#include "MVKit/MVAssert.h"
#include "MVKit/MVGeometry.h"
#include "MVKit/MVQuad.h"

namespace {

using pf::Point;
using pf::Rect;
using std::numbers::pi;

// Compares each coordinate on its own within the tolerance and prints the other one, so a failure
// shows the whole point.
void expectQuadPoint(Point actual, Point expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "y " << actual.y << " vs " << expected.y;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "x " << actual.x << " vs " << expected.x;
}

// Runs the body and looks for the text anywhere in the exception's reason. An exception of another
// type is not caught here and fails the test.
template <class E>
void expectRaise(const std::function<void()>& body, const std::string& text) {
    try {
        body();
        ADD_FAILURE() << "nothing raised; expected " << text;
    } catch (const E& e) {
        EXPECT_NE(e.reason().find(text), std::string::npos) << e.reason();
    }
}

// Narrows the corners to floats for OpenCV's contour functions, so results very near the outline
// can differ from those in double precision.
std::vector<cv::Point2f> contourOf(const MVQuad& quad) {
    std::vector<cv::Point2f> contour;
    for (const auto& c : quad.corners()) contour.emplace_back(c.x, c.y);
    return contour;
}

// The edges v0v1 and v2v3 cross at (5, 5), which makes two triangular lobes, one on the left and
// one on the right.
const MVQuadCorners kBowTie{Point{0, 0}, Point{10, 10}, Point{10, 0}, Point{0, 10}};
// The last corner lies inside the triangle of the other three: at x = 5 that triangle spans y from
// 0 to 5, and the corner has y = 3.
const MVQuadCorners kConcave{Point{0, 0}, Point{10, 0}, Point{10, 10}, Point{5, 3}};

// A derived quad: factories and copies give instances of it back.
class TaggedQuad : public MVQuad {
public:
    // The tag has a default because the factories construct a quad from its corners alone.
    explicit TaggedQuad(const MVQuadCorners& corners, int tag = 0) : MVQuad(corners), tag(tag) {}
    // Carries the tag along; a derived class without its own copy() would lose its type and its
    // extra state.
    std::shared_ptr<MVQuad> copy() const override { return std::make_shared<TaggedQuad>(corners(), tag); }
    int tag;
};

TEST(MVQuad, FromRectangles) {
    auto quad = MVQuad::quadFromRect(Rect::make(0, 0, 10, 20));
    ASSERT_TRUE(quad);
    EXPECT_EQ(quad->v0(), (Point{0, 0}));
    EXPECT_EQ(quad->v1(), (Point{10, 0}));
    EXPECT_EQ(quad->v2(), (Point{10, 20}));
    EXPECT_EQ(quad->v3(), (Point{0, 20}));
    EXPECT_EQ(quad->boundingRect(), Rect::make(0, 0, 10, 20));
    expectQuadPoint(quad->center(), {5, 10});
    EXPECT_EQ(quad->description(), "v0 = (0, 0), v1 = (10, 0), v2 = (10, 20), v3 = (0, 20)");
    EXPECT_EQ(quad->minimalEdgeLength(), 10);
    EXPECT_EQ(quad->maximalEdgeLength(), 20);
    // An empty rectangle puts corners on top of each other, and one negative side mirrors the
    // corner order; both give an empty result, not an exception.
    EXPECT_FALSE(MVQuad::quadFromRect(Rect::make(0, 0, 0, 20)));
    EXPECT_FALSE(MVQuad::quadFromRect(Rect::make(0, 0, 10, -20)));
    EXPECT_TRUE(MVQuad::quadFromRect(Rect::make(0, 0, -10, -20)));  // a half turn: still clockwise

    // The turn is about the rectangle's centre (5, 5): v0 lies at (-5, -5) from it and moves to
    // (5, -5), which is (10, 0).
    auto rotated = MVQuad::quadFromRotatedRect(MVRotatedRect::rect(Rect::make(0, 0, 10, 10), pi / 2));
    ASSERT_TRUE(rotated);
    expectQuadPoint(rotated->v0(), {10, 0});
    expectRaise<MVInvalidArgumentException>([] { MVQuad::quadFromRotatedRect(nullptr); }, "rotatedRect");
    expectRaise<MVInvalidArgumentException>([] { MVQuad::quadWithVerticesOfQuad(nullptr); }, "quad");
}

// Validity covers corner distance, collinearity and order, not shape. The same invalid corners
// raise in the constructor, the copy and the update, while the variants named safe return an empty
// pointer.
TEST(MVQuad, Validity) {
    struct Case {
        const char* what;
        MVQuadCorners corners;
        MVQuadCornersValidity validity;
    };
    const Case cases[] = {
        {"rectangle", {Point{0, 0}, Point{10, 0}, Point{10, 20}, Point{0, 20}}, MVQuadCornersValidityValid},
        {"counter-clockwise",
         {Point{0, 0}, Point{0, 20}, Point{10, 20}, Point{10, 0}},
         MVQuadCornersValidityInvalidDueToOrder},
        {"collinear",
         {Point{0, 0}, Point{1, 0}, Point{2, 0}, Point{3, 0}},
         MVQuadCornersValidityInvalidDueToCollinearity},
        // Proximity is judged first: these corners are also counter-clockwise.
        {"close",
         {Point{0, 0}, Point{1e-11, 0}, Point{10, 20}, Point{10, 0}},
         MVQuadCornersValidityInvalidDueToProximity},
        {"bow-tie", kBowTie, MVQuadCornersValidityValid},
        {"concave", kConcave, MVQuadCornersValidityValid},
        {"triangle with a corner on an edge",
         {Point{0, 0}, Point{5, 0}, Point{10, 0}, Point{5, 5}},
         MVQuadCornersValidityValid},
    };
    for (const auto& c : cases) EXPECT_EQ(MVQuad::validityOfCorners(c.corners), c.validity) << c.what;

    const MVQuadCorners ccw{Point{0, 0}, Point{0, 20}, Point{10, 20}, Point{10, 0}};
    expectRaise<MVInvalidArgumentException>([&] { MVQuad quad(ccw); }, "Invalid corners provided.");
    EXPECT_FALSE(MVQuad::safeQuadWithCorners(ccw));
    auto quad = MVQuad::quadFromRect(Rect::make(0, 0, 1, 1));
    // A refused copy or update must leave the quad as it was, so the check has to come before any
    // corner is stored.
    expectRaise<MVInvalidArgumentException>([&] { quad->copyWithCorners(ccw); }, "Invalid corners provided.");
    expectRaise<MVInvalidArgumentException>([&] { quad->updateWithCorners(ccw); }, "Invalid corners provided.");
    EXPECT_EQ(quad->v1(), (Point{1, 0}));  // unchanged by the refused update
    EXPECT_FALSE(quad->safelyCopyWithCorners(ccw));
}

// NaN compares false with everything, so a check that only looks for bad distances or bad order
// could let it through. No particular reason is expected, only that the corners are not valid.
TEST(MVQuad, NonFiniteCornersAreInvalid) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double bad[] = {nan, inf, -inf};
    for (double value : bad)
        for (int corner = 0; corner < 4; ++corner)
            for (int axis = 0; axis < 2; ++axis) {
                // Built anew on each pass, so that exactly one coordinate is bad at a time.
                MVQuadCorners corners{Point{0, 0}, Point{10, 0}, Point{10, 10}, Point{0, 10}};
                (axis == 0 ? corners[corner].x : corners[corner].y) = value;
                SCOPED_TRACE(testing::Message() << "corner " << corner << " axis " << axis << " value " << value);
                EXPECT_NE(MVQuad::validityOfCorners(corners), MVQuadCornersValidityValid);
                EXPECT_FALSE(MVQuad::safeQuadWithCorners(corners));
                expectRaise<MVInvalidArgumentException>([&] { MVQuad quad(corners); }, "Invalid corners provided.");
            }
}

TEST(MVQuad, BowTieContainsItsLobes) {
    MVQuad quad(kBowTie);
    EXPECT_TRUE(quad.isSelfIntersecting());
    EXPECT_FALSE(quad.isConvex());
    // (8, 5) and (2, 5) lie in the right and left lobes, while (5, 2) and (5, 8) lie above and
    // below the crossing, inside the bounding box but outside the quad.
    EXPECT_TRUE(quad.containsPoint({8, 5}));
    EXPECT_TRUE(quad.containsPoint({2, 5}));
    EXPECT_FALSE(quad.containsPoint({5, 2}));
    EXPECT_FALSE(quad.containsPoint({5, 8}));
    // The containment routines for a single kind of quad raise when called on another kind;
    // containsPoint picks the fitting one and works for all three.
    expectRaise<MVInternalInconsistencyException>(
        [&] {
            quad.convexQuadContainsPoint({1, 1});
        },
        "Method call is illegal for concave quadrilaterals.");
    expectRaise<MVInternalInconsistencyException>(
        [&] {
            quad.simpleConcaveQuadContainsPoint({1, 1});
        },
        "Method call is illegal for complex quadrilaterals.");
    expectRaise<MVInternalInconsistencyException>([&] { quad.indexOfConcavePoint(); }, "Quadrilateral is complex.");
}

TEST(MVQuad, SelfIntersectingQuadAwayFromTheOrigin) {
    // v0v1 crosses v2v3 near (35.2, -86.3); the point lies in the lobe v0, crossing, v3. Far from
    // the origin single precision cannot place the crossing on v0v1 within 1e-6, which must not
    // change which triangles make up the lobes.
    const MVQuadCorners corners{Point{-2.24594, -94.0125}, Point{75.6849, -77.8715}, Point{40.9584, -94.56},
                                Point{-62.0436, 54.2409}};
    // The constructor throws on invalid corners, so the test also relies on these being accepted.
    MVQuad quad(corners);
    ASSERT_TRUE(quad.isSelfIntersecting());
    EXPECT_TRUE(quad.containsPoint({12.971134559064495, -72.004206667114616}));
    EXPECT_TRUE(quad.containsPoint({60, -85}));   // the other lobe
    EXPECT_FALSE(quad.containsPoint({45, -80}));  // between the lobes
    // Moving quad and points together must not change an answer. Near 5000 neighbouring floats are
    // about 0.0005 apart, so an absolute tolerance of 1e-6 cannot hold in single precision there.
    for (double shift : {1000.0, 5000.0}) {
        MVQuad far({corners[0] + Point{shift, shift}, corners[1] + Point{shift, shift},
                    corners[2] + Point{shift, shift}, corners[3] + Point{shift, shift}});
        EXPECT_TRUE(far.containsPoint(Point{12.971134559064495, -72.004206667114616} + Point{shift, shift})) << shift;
        EXPECT_TRUE(far.containsPoint(Point{60, -85} + Point{shift, shift})) << shift;
        EXPECT_FALSE(far.containsPoint(Point{45, -80} + Point{shift, shift})) << shift;
    }
}

TEST(MVQuad, ConcaveQuadLeavesOutItsNotch) {
    MVQuad quad(kConcave);
    EXPECT_FALSE(quad.isConvex());
    EXPECT_FALSE(quad.isSelfIntersecting());
    // Index 3 is the corner (5, 3), where the outline turns inward.
    EXPECT_EQ(quad.indexOfConcavePoint(), 3u);
    EXPECT_TRUE(quad.containsPoint({9, 1}));
    // The edge from (5, 3) to (0, 0) has y = 0.6 * x, so at x = 4 it lies at 2.4 and the point
    // with y = 2 is still inside. (5, 5) is on the hull's edge, beyond the notch.
    EXPECT_TRUE(quad.containsPoint({4, 2}));
    EXPECT_FALSE(quad.containsPoint({5, 5}));
    expectRaise<MVInternalInconsistencyException>(
        [&] {
            quad.complexQuadContainsPoint({1, 1});
        },
        "Method call is illegal for simple quadrilaterals.");
    auto convex = MVQuad::quadFromRect(Rect::make(0, 0, 10, 10));
    expectRaise<MVInternalInconsistencyException>([&] { convex->indexOfConcavePoint(); },
                                                  "Quadrilateral is not concave.");
    expectRaise<MVInternalInconsistencyException>(
        [&] {
            convex->simpleConcaveQuadContainsPoint({1, 1});
        },
        "Method call is illegal for convex quadrilaterals.");
    // Points on the outline count as inside, unlike in the strict comparison with OpenCV further
    // down.
    EXPECT_TRUE(convex->containsPoint({10, 5}));  // on an edge
    EXPECT_TRUE(convex->containsPoint({0, 0}));   // on a corner
    EXPECT_FALSE(convex->containsPoint({10.01, 5}));
}

// Random valid quads of each kind; containment must agree with OpenCV's polygon test (even-odd,
// which is what the lobes of a self-intersecting quad follow) for points off the outline.
TEST(MVQuad, ContainmentMatchesOpenCV) {
    // The fixed seed repeats the same quads on every run with the same library, so a failure can
    // be reproduced.
    std::mt19937 generator(23);
    std::uniform_real_distribution<double> coordinate(-100, 100);
    int kinds[3] = {0, 0, 0};  // convex, concave, self-intersecting
    int tested = 0;
    // Goes on until enough points were compared and each kind of quad turned up at least 50 times,
    // since random corners do not produce the kinds evenly.
    while (tested < 6000 || kinds[0] < 50 || kinds[1] < 50 || kinds[2] < 50) {
        MVQuadCorners corners;
        for (auto& c : corners) c = {coordinate(generator), coordinate(generator)};
        auto quad = MVQuad::safeQuadWithCorners(corners);
        // Random corners often run counter-clockwise; those give no quad and are skipped.
        if (!quad) continue;
        // Convexity is asked first, then self-intersection; what is left is simple and concave.
        // The number also indexes the counters above.
        const int kind = quad->isConvex() ? 0 : quad->isSelfIntersecting() ? 2 : 1;
        ++kinds[kind];
        const auto contour = contourOf(*quad);
        for (int k = 0; k < 20; ++k) {
            const Point p{coordinate(generator), coordinate(generator)};
            // The last argument asks for the signed distance: positive inside, negative outside,
            // zero on the outline.
            const double distance = cv::pointPolygonTest(contour, cv::Point2f(p.x, p.y), true);
            // Too close to the outline, the float contour and the double corners may disagree, so
            // such points are not judged.
            if (std::fabs(distance) < 1e-2) continue;
            ASSERT_EQ(quad->containsPoint(p), distance > 0)
                << quad->description() << " kind " << kind << " point " << p.x << ", " << p.y;
            ++tested;
        }
    }
}

TEST(MVQuad, ConvexityAndHullMatchOpenCV) {
    std::mt19937 generator(29);
    std::uniform_real_distribution<double> coordinate(-100, 100);
    int tested = 0;
    while (tested < 2000) {
        MVQuadCorners corners;
        // Whole numbers survive the narrowing to float unchanged, so the hull points can be
        // compared exactly and the test for a zero cross product below is exact too.
        for (auto& c : corners) c = {std::round(coordinate(generator)), std::round(coordinate(generator))};
        auto quad = MVQuad::safeQuadWithCorners(corners);
        if (!quad) continue;
        // Leave out quads with a collinear turn, where "convex" is a matter of definition.
        bool collinearTurn = false;
        for (int k = 0; k < 4; ++k) {
            const Point a = corners[k], b = corners[(k + 1) % 4], c = corners[(k + 2) % 4];
            // The cross product of three consecutive corners is zero when they lie on one line;
            // the modulo wraps around, so all four turns are looked at.
            collinearTurn |= (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) == 0;
        }
        if (collinearTurn) continue;
        ++tested;
        const auto contour = contourOf(*quad);
        EXPECT_EQ(quad->isConvex(), cv::isContourConvex(contour)) << quad->description();

        std::vector<cv::Point2f> hull;
        cv::convexHull(contour, hull);
        // Sets leave aside where each hull starts and which way it runs; only the points must
        // agree.
        std::set<std::pair<double, double>> expected, actual;
        for (const auto& p : hull) expected.insert({p.x, p.y});
        for (const auto& p : quad->convexHull()) actual.insert({p.x, p.y});
        EXPECT_EQ(actual, expected) << quad->description();
        // The set would hide a point listed twice, so the sizes are compared as well.
        EXPECT_EQ(quad->convexHull().size(), actual.size());
    }
}

TEST(MVQuad, ConvexHullRunsCounterClockwiseFromTheSmallestX) {
    const auto hull = MVQuad(kConcave).convexHull();
    // The concave corner (5, 3) lies inside the hull and is left out.
    ASSERT_EQ(hull.size(), 3u);
    EXPECT_EQ(hull[0], (Point{0, 0}));
    EXPECT_EQ(hull[1], (Point{10, 10}));
    EXPECT_EQ(hull[2], (Point{10, 0}));
    auto rect = MVQuad::quadFromRect(Rect::make(0, 0, 10, 20));
    // v0 and v3 share the smallest x, and the one with the smaller y comes first.
    // Counter-clockwise on screen is the reverse of the quad's own corner order.
    EXPECT_EQ(rect->convexHull(), (std::vector<Point>{rect->v0(), rect->v3(), rect->v2(), rect->v1()}));
}

TEST(MVQuad, TransformMatchesOpenCVsPerspectiveTransform) {
    std::mt19937 generator(31);
    // A jitter of 30 on a 200 by 150 rectangle distorts the quad but keeps the corners apart and
    // in clockwise order, so construction succeeds.
    std::uniform_real_distribution<double> jitter(-30, 30);
    // Listed in the order of v0 to v3; another order would pair the wrong corners and yield a
    // different matrix.
    const cv::Point2f unit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 100; ++i) {
        const MVQuadCorners corners{Point{0 + jitter(generator), 0 + jitter(generator)},
                                    Point{200 + jitter(generator), 0 + jitter(generator)},
                                    Point{200 + jitter(generator), 150 + jitter(generator)},
                                    Point{0 + jitter(generator), 150 + jitter(generator)}};
        MVQuad quad(corners);
        cv::Point2f target[4];
        for (int k = 0; k < 4; ++k) target[k] = cv::Point2f(corners[k].x, corners[k].y);
        const cv::Mat h = cv::getPerspectiveTransform(unit, target);
        const glm::mat3 transform = quad.transform();
        // glm stores matrices column by column, yet element k is compared with row k / 3, column k
        // % 3 of OpenCV's matrix. The transform therefore holds the rows of the mathematical
        // matrix in its columns: element 2 is the x translation.
        const float* m = glm::value_ptr(transform);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(m[k], h.at<double>(k / 3, k % 3), 1e-3 * (1 + std::fabs(h.at<double>(k / 3, k % 3))))
                << "element " << k;
        // The unit square's corners land on the quad's corners.
        auto same = MVQuad::quadFromRect(Rect::make(0, 0, 1, 1), std::make_shared<MVQuad>(corners));
        ASSERT_TRUE(same);
        // Checks the mapping itself and not just the matrix; the tolerance is wide because the
        // transform is in single precision.
        for (int k = 0; k < 4; ++k) expectQuadPoint(same->corners()[k], corners[k], 1e-2);
    }
    // The unit square's own transform is the identity.
    const glm::mat3 identity = MVQuad::quadFromRect(Rect::make(0, 0, 1, 1))->transform();
    // Elements 0, 4 and 8 are the diagonal, which are the ones with k % 4 == 0.
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(glm::value_ptr(identity)[k], k % 4 == 0 ? 1 : 0, 1e-6);
}

TEST(MVQuad, CentreOfTheUnitSquareMapsToTheDiagonalsCrossing) {
    auto quad = std::make_shared<MVQuad>(MVQuadCorners{Point{10, 5}, Point{120, 20}, Point{100, 90}, Point{0, 70}});
    // Only the corner at (0.5, 0.5) matters here; the size merely makes the rectangle valid.
    auto middle = MVQuad::quadFromRect(Rect::make(0.5, 0.5, 0.25, 0.25), quad);
    ASSERT_TRUE(middle);
    // A perspective transform keeps straight lines straight, so the crossing of the square's
    // diagonals lands on the crossing of the quad's diagonals. The average of the four corners
    // would be a different point.
    const Point crossing = MVCrossingPointOfEdges(quad->v0(), quad->v2(), quad->v1(), quad->v3());
    expectQuadPoint(middle->v0(), crossing, 1e-3);
    // Through the matrix laid out for GL: M · (x, y, 1), then the division.
    const glm::mat3 gl = MVGLKMatrix3FromQuadTransform(quad.get());
    // This matrix is laid out for column vectors, so it multiplies directly; the transform
    // compared with OpenCV above would have to be transposed first.
    const glm::vec3 mapped = gl * glm::vec3(0.5f, 0.5f, 1.0f);
    EXPECT_NEAR(mapped.x / mapped.z, crossing.x, 1e-3);
    EXPECT_NEAR(mapped.y / mapped.z, crossing.y, 1e-3);
    // The inverse with scaling scales its input first: (x / 2, y / 4) stands for the quad point (x, y),
    // which goes back to the unit square.
    const glm::vec3 back = MVInverseQuadTransformWithScaling(quad.get(), 2, 4) *
                           glm::vec3(static_cast<float>(crossing.x / 2), static_cast<float>(crossing.y / 4), 1);
    // Dividing by z is needed here as well, because the inverse of a perspective matrix is again
    // one.
    EXPECT_NEAR(back.x / back.z, 0.5, 1e-4);
    EXPECT_NEAR(back.y / back.z, 0.5, 1e-4);
    // Without a quad these two functions return a zero matrix, whereas the factories below raise.
    EXPECT_EQ(MVGLKMatrix3FromQuadTransform(nullptr), glm::mat3(0.0f));
    EXPECT_EQ(MVInverseQuadTransformWithScaling(nullptr, 1, 1), glm::mat3(0.0f));
    expectRaise<MVInvalidArgumentException>([&] { MVQuad::quadFromRect(Rect::null(), quad); }, "!rect.isNull()");
    expectRaise<MVInvalidArgumentException>([&] { MVQuad::quadFromRect(Rect::make(0, 0, 1, 1), nullptr); }, "quad");
}

TEST(MVQuad, Copies) {
    auto quad = MVQuad::quadFromRect(Rect::make(0, 0, 10, 10));
    // A factor of 0 puts all corners on one point, which is invalid, so the copy comes back empty.
    EXPECT_FALSE(quad->copyWithScaling(0));
    // A full turn returns to the start only up to rounding, hence the comparison with a tolerance.
    auto turned = quad->copyWithRotation(2 * pi, quad->center());
    ASSERT_TRUE(turned);
    EXPECT_TRUE(turned->isSimilarTo(*quad, 1e-9));
    auto quarter = quad->copyWithRotation(pi / 2, {0, 0});
    ASSERT_TRUE(quarter);
    expectQuadPoint(quarter->v1(), {0, 10});  // clockwise on screen
    // The corner regions combine as bit flags, and only the chosen corners move: v1 goes from (10,
    // 0) to (13, 4), while v0 and v3 stay.
    auto moved = quad->copyWithTranslation({3, 4}, MVQuadCornerRegionV1 | MVQuadCornerRegionV2);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->v0(), (Point{0, 0}));
    EXPECT_EQ(moved->v1(), (Point{13, 4}));
    EXPECT_EQ(moved->v2(), (Point{13, 14}));
    EXPECT_EQ(moved->v3(), (Point{0, 10}));
    auto doubled = quad->copyWithScaling(2);
    ASSERT_TRUE(doubled);
    // Scaling keeps the centre (5, 5): the half width grows from 5 to 10, so the quad runs from -5
    // to 15.
    EXPECT_EQ(doubled->boundingRect(), Rect::make(-5, -5, 20, 20));
    EXPECT_FALSE(quad->copyWithScaling(1e-12));  // corners closer than 1e-10

    auto copy = quad->copy();
    EXPECT_TRUE(copy->isEqual(*quad));
    EXPECT_EQ(copy->hash(), quad->hash());
    EXPECT_FALSE(copy->isEqual(*moved));
}

TEST(MVQuad, DerivedQuadsStayDerived) {
    auto tagged = MVQuad::quadFromRect<TaggedQuad>(Rect::make(0, 0, 10, 10));
    ASSERT_TRUE(tagged);
    // Set after construction to something other than the default 0, so the moved quad can have a 7
    // only if its state was copied too.
    tagged->tag = 7;
    auto moved = tagged->copyWithTranslation({1, 1});
    auto asTagged = std::dynamic_pointer_cast<TaggedQuad>(moved);
    ASSERT_TRUE(asTagged);
    EXPECT_EQ(asTagged->tag, 7);
    EXPECT_TRUE(std::dynamic_pointer_cast<TaggedQuad>(tagged->copyWithCorners(kConcave)));
    // The source here is a plain quad; the type named in the call decides what is built.
    EXPECT_TRUE(MVQuad::quadWithVerticesOfQuad<TaggedQuad>(std::make_shared<MVQuad>(kConcave)));
}

TEST(MVQuad, NearestPointsOfOutlines) {
    auto a = MVQuad::quadFromRect(Rect::make(0, 0, 10, 10));
    auto overlapping = MVQuad::quadFromRect(Rect::make(5, 5, 10, 10));
    // The outlines cross at (10, 5) and at (5, 10). Both points of the pair are the same crossing,
    // and the test fixes which of the two is reported.
    auto [p, q] = a->nearestPoints(*overlapping);
    expectQuadPoint(p, {10, 5});
    expectQuadPoint(q, {10, 5});
    auto apart = MVQuad::quadFromRect(Rect::make(20, 0, 10, 10));
    std::tie(p, q) = a->nearestPoints(*apart);
    // The facing edges are parallel and 10 apart, so many pairs are equally near; the expected
    // pair is the one at y = 0.
    expectQuadPoint(p, {10, 0});
    expectQuadPoint(q, {20, 0});
    // Skewed quads apart: the distance of the pair is the least distance between the outlines.
    auto skewed = std::make_shared<MVQuad>(MVQuadCorners{Point{30, 3}, Point{40, 0}, Point{45, 12}, Point{25, 20}});
    std::tie(p, q) = a->nearestPoints(*skewed);
    // Finds the distance by brute force: 1001 samples on each edge of the square, measured against
    // the skewed quad's edge from v3 to v0, the one facing the square.
    double least = 1e9;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k <= 1000; ++k) {
            const double t = k / 1000.0;
            const Point s = a->corners()[i] + (a->corners()[(i + 1) % 4] - a->corners()[i]) * t;
            least = std::min(least, MVDistanceFromEdge(skewed->v3(), skewed->v0(), s));
        }
    EXPECT_NEAR(pf::distance(p, q), least, 1e-3);
    expectQuadPoint(a->pointOnEdgeClosestToPoint({15, 4}), {10, 4}, 1e-6);
    // The point lies beyond the ends of both nearby edges, so the nearest point is clamped to
    // their shared corner.
    expectQuadPoint(a->pointOnEdgeClosestToPoint({-3, -3}), {0, 0}, 1e-6);
}

TEST(MVQuad, TransformabilityFindsTranslationRotationAndScaling) {
    auto quad = MVQuad::quadFromRect(Rect::make(0, 0, 10, 10));
    // Rotation and scaling both keep the centre, so the whole shift of the centre from (5, 5) to
    // (105, 55) comes from the translation and can be recovered separately.
    auto other = quad->copyWithRotation(pi / 2, quad->center())->copyWithScaling(2)->copyWithTranslation({100, 50});
    Point translation;
    double rotation = 0, scaling = 0;
    ASSERT_TRUE(quad->isTransformableToQuad(other, 0.001, &translation, &rotation, &scaling));
    expectQuadPoint(translation, {100, 50}, 1e-9);
    // The angle passes through single precision, so the expected value is rounded the same way; pi
    // / 2 in double would not compare equal.
    EXPECT_EQ(rotation, static_cast<double>(static_cast<float>(pi / 2)));
    EXPECT_NEAR(scaling, 2, 1e-6);

    // Moving v1 to (12, 0) makes the edges unequal, and no translation, rotation and uniform
    // scaling can do that to a square.
    auto skewed = std::make_shared<MVQuad>(MVQuadCorners{Point{0, 0}, Point{12, 0}, Point{10, 10}, Point{0, 10}});
    EXPECT_FALSE(quad->isTransformableToQuad(skewed, 0.001, &translation, &rotation, &scaling));
    expectRaise<MVInvalidArgumentException>(
        [&] { quad->isTransformableToQuad(nullptr, 0.1, &translation, &rotation, &scaling); }, "quad");
    expectRaise<MVInvalidArgumentException>(
        [&] { quad->isTransformableToQuad(other, 0.1, nullptr, &rotation, &scaling); }, "translation");
}

TEST(MVQuad, MatrixOfCorners) {
    // One row per corner in the order v0 to v3, with x in column 0 and y in column 1, stored as
    // floats.
    const cv::Mat_<float> mat = MVQuad::matWithQuad(MVQuad(kConcave));
    ASSERT_EQ(mat.rows, 4);
    ASSERT_EQ(mat.cols, 2);
    EXPECT_EQ(mat(3, 0), 5);
    EXPECT_EQ(mat(3, 1), 3);
    // One corner inside is enough: (9, 0.5) lies in the concave quad, while the rectangle's other
    // corners are outside.
    EXPECT_TRUE(MVQuad(kConcave).containsVertexOfQuad(*MVQuad::quadFromRect(Rect::make(9, 0.5, 20, 20))));
    EXPECT_FALSE(MVQuad(kConcave).containsVertexOfQuad(*MVQuad::quadFromRect(Rect::make(20, 20, 5, 5))));
}

}  // namespace
