/*
 * Drives QVTransformableQuad through its gesture calls and compares the resulting corners with
 * values worked out by hand, by OpenCV or by shapely. A gesture runs as began, step, ended: the
 * began call settles which corners move, and the ended call closes the gesture. Steps are often
 * applied to a fresh transformable copy, so the region and the gesture state have to survive
 * copying. Later tests cover the corner distance and its conversion through the canvas, the
 * snapping geometry, and the free function that offsets a quad's edges.
 */
#include "app/interaction/objects/QVTransformableQuad.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "MVKit/MVException.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "tests/app/interaction/InteractionTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {
namespace transformable_quad_tests {

using namespace interactiontest;

// Corners run clockwise on screen from the top left: rectQuad(0, 0, 100, 60) has v0 (0, 0), v1
// (100, 0), v2 (100, 60) and v3 (0, 60). The expected corners and regions below rely on that
// order.
std::shared_ptr<QVTransformableQuad> rectQuad(double x, double y, double w, double h) {
    return MVQuad::quadFromRect<QVTransformableQuad>(pf::Rect::make(x, y, w, h));
}

std::shared_ptr<QVTransformableQuad> copyOf(const QVTransformableQuad& quad) {
    return std::dynamic_pointer_cast<QVTransformableQuad>(quad.transformableCopy());
}

// The 3 × 3 projective matrix OpenCV fits to the four corner pairs.
cv::Matx33d perspectiveBetween(const MVQuad& from, const MVQuad& to) {
    // The points are passed in single precision, so the fitted matrix carries rounding that the
    // double-precision corner checks do not.
    std::vector<cv::Point2f> a, b;
    for (int i = 0; i < 4; ++i) {
        a.emplace_back(float(from.corners()[i].x), float(from.corners()[i].y));
        b.emplace_back(float(to.corners()[i].x), float(to.corners()[i].y));
    }
    return cv::Matx33d(cv::getPerspectiveTransform(a, b));
}

// Whole-quad moves through the movement calls, each compared with the similarity written out by
// hand (scale s and angle a about the point p, then the translation t) and with the projective
// matrix OpenCV fits to the corners before and after.
TEST(QVTransformableQuadTest, WholeQuadMovesAreTheHandSimilarity) {
    struct Case {
        const char* name;
        double scale, angle;
        pf::Point about, translation;
        std::function<void(QVTransformableQuad&)> gesture;
    };
    const std::vector<Case> cases = {
        {"translation", 1, 0, {0, 0}, {12.5, -7}, [](auto& q) {
             q.objectTranslationBeganAtLocation({50, 50});
             q.objectTranslated({12.5, -7}, {50, 50});
             q.objectTranslationEndedAtLocation({62.5, 43});
         }},
        {"rotation about an outside point", 1, 0.3, {200, -40}, {0, 0}, [](auto& q) {
             q.objectRotationBeganAtLocation({200, -40}, 30);
             q.objectRotated(0.3, {200, -40});
             q.objectRotationEndedAtLocation({200, -40});
         }},
        {"rotation by a negative angle", 1, -2.5, {30, 40}, {0, 0}, [](auto& q) {
             q.objectRotationBeganAtLocation({30, 40}, 30);
             q.objectRotated(-2.5, {30, 40});
             q.objectRotationEndedAtLocation({30, 40});
         }},
        {"scaling about an inside point", 1.75, 0, {60, 70}, {0, 0}, [](auto& q) {
             q.objectScalingBeganAtLocation({60, 70}, 30);
             q.objectScaled(1.75, {60, 70});
             q.objectScalingEndedAtLocation({60, 70});
         }},
        {"scaling about an outside point projects it onto the outline", 0.5, 0, {110, 70}, {0, 0}, [](auto& q) {
             // Corner (10, 20) shows the projection: about (110, 70) it lands on (60, 45), while
             // scaling about the raw (300, 70) would put it at (155, 45).
             q.objectScalingBeganAtLocation({300, 70}, 30);
             q.objectScaled(0.5, {300, 70});  // (300, 70) lies right of the quad: the anchor is (110, 70)
             q.objectScalingEndedAtLocation({300, 70});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto quad = rectQuad(10, 20, 100, 80);
        auto moved = copyOf(*quad);
        c.gesture(*moved);
        EXPECT_EQ(moved->activeGestures(), 0u);
        // Folding the scale into the cosine and sine gives the 2 × 2 part s R(a). The last column
        // is then p − s R(a) p + t, so the point p itself moves by t alone.
        const double cs = std::cos(c.angle) * c.scale, sn = std::sin(c.angle) * c.scale;
        // x' = p + s R(a) (x − p) + t, in matrix form.
        const cv::Matx33d hand(cs, -sn, c.about.x - cs * c.about.x + sn * c.about.y + c.translation.x, sn, cs,
                               c.about.y - sn * c.about.x - cs * c.about.y + c.translation.y, 0, 0, 1);
        for (int i = 0; i < 4; ++i) {
            const pf::Point p = quad->corners()[i], q = moved->corners()[i];
            EXPECT_NEAR(q.x, hand(0, 0) * p.x + hand(0, 1) * p.y + hand(0, 2), 1e-9) << "corner " << i;
            EXPECT_NEAR(q.y, hand(1, 0) * p.x + hand(1, 1) * p.y + hand(1, 2), 1e-9) << "corner " << i;
        }
        // The bottom row of the hand matrix is 0, 0, 1, so this comparison also shows that the
        // gesture added no perspective. The first two columns may differ by 1e-3 and the last by
        // 0.1, since translations are pixel sizes rather than ratios.
        const cv::Matx33d fitted = perspectiveBetween(*quad, *moved);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(fitted(r, k), hand(r, k), 1e-3 * (k == 2 ? 100 : 1)) << r << k;
        // The original is untouched.
        EXPECT_EQ(quad->corners(), rectQuad(10, 20, 100, 80)->corners());
    }
}

TEST(QVTransformableQuadTest, MovesThatWouldBreakTheQuadAreIgnored) {
    auto quad = rectQuad(0, 0, 10, 10);
    const auto before = quad->corners();
    // None of these would leave a usable quad: scale 0 would put all four corners on (5, 5), and a
    // NaN offset or an infinite angle would spread NaN into the coordinates. The corners must stay
    // exactly equal.
    quad->scale(0, {5, 5});
    quad->translate({std::nan(""), 0});
    quad->rotateByAngle(std::numeric_limits<double>::infinity(), {0, 0});
    EXPECT_EQ(quad->corners(), before);

    // A corner drag step that would fold the quad is skipped; the next valid step continues.
    quad->setPerspectiveTransform(true);
    // All four corners of this small quad are within the default distance of 50, so v2 is picked
    // for being the nearest, at distance 0.
    quad->objectTranslationBeganAtLocation({10, 10});
    EXPECT_EQ(quad->regionToUpdate(), unsigned(MVQuadCornerRegionV2));
    quad->objectTranslated({-30, -30}, {10, 10});  // v2 beyond v0: counter-clockwise
    EXPECT_EQ(quad->corners(), before);
    // The refused step left v2 at (10, 10) and the drag still open, so this offset applies from
    // there: (10 + 5, 10 + 2) = (15, 12).
    quad->objectTranslated({5, 2}, {10, 10});
    EXPECT_EQ(quad->v2(), (pf::Point{15, 12}));
    EXPECT_EQ(quad->v0(), before[0]);
    quad->objectTranslationEndedAtLocation({15, 12});
}

// In perspective mode a drag starting near a corner moves that corner only; the bus hears
// "Object Transform" around it; a pinch that starts meanwhile moves the whole quad.
TEST(QVTransformableQuadTest, PerspectiveCornerDragMovesOneCorner) {
    auto recorder = std::make_shared<MovementRecorder>();
    std::vector<std::string> bus;
    struct Listener : pf::Object {
        // Points at the test's local vector without owning it, so the listener has to leave the
        // bus before that vector goes out of scope.
        std::vector<std::string>* log;
        void on(const std::shared_ptr<QVGestureEvent>& e) {
            log->push_back(std::to_string(e->gesture()) + (e->state() == QVGestureEvent::Began ? " began" : " ended"));
        }
    };
    auto listener = std::make_shared<Listener>();
    listener->log = &bus;
    QVEventBus::instance()->observeClass(&QVGestureEvent::staticClass(), listener, "on:", &Listener::on);

    auto quad = rectQuad(0, 0, 100, 100);
    quad->setPerspectiveTransform(true);
    auto step = copyOf(*quad);
    // (95, 3) is about 5.8 from v1 at (100, 0), well inside the default distance of 50. Snapping
    // is off while a single corner is dragged.
    step->objectTranslationBeganAtLocation({95, 3});  // near v1
    EXPECT_EQ(step->regionToUpdate(), unsigned(MVQuadCornerRegionV1));
    EXPECT_FALSE(step->snappingAllowed());
    step = copyOf(*step);  // the next step's copy continues the drag
    // v1 goes from (100, 0) to (110, −5) and the other three stay, which shows that the copy took
    // over the chosen region instead of falling back to the whole quad.
    step->objectTranslated({10, -5}, {95, 3});
    EXPECT_EQ(step->corners(), (MVQuadCorners{pf::Point{0, 0}, {110, -5}, {100, 100}, {0, 100}}));
    step = copyOf(*step);
    // The second gesture widens the region to the whole quad in mid-drag, so snapping is allowed
    // again and the next translation also moves v0, from (0, 0) to (1, 1).
    step->objectScalingBeganAtLocation({50, 50}, 20);
    EXPECT_TRUE(step->snappingAllowed());
    step->objectTranslated({1, 1}, {50, 50});
    EXPECT_EQ(step->v0(), (pf::Point{1, 1}));
    step->objectScalingEndedAtLocation({50, 50});
    step->objectTranslationEndedAtLocation({50, 50});
    EXPECT_EQ(step->activeGestures(), 0u);
    EXPECT_EQ(bus, (std::vector<std::string>{"9 began"}));  // the drag ended as a whole-quad move

    bus.clear();
    step = copyOf(*quad);
    step->objectTranslationBeganAtLocation({1, 99});  // v3
    step->objectTranslationEndedAtLocation({1, 99});
    // The centre is about 70.7 from each corner, beyond the limit of 50, so this drag takes the
    // whole quad and adds nothing to the bus log.
    step->objectTranslationBeganAtLocation({50, 50});  // far from every corner: whole quad
    EXPECT_EQ(step->regionToUpdate(), unsigned(MVQuadCornerRegionAll));
    step->objectTranslationEndedAtLocation({50, 50});
    EXPECT_EQ(bus, (std::vector<std::string>{"9 began", "9 ended"}));
    // The checks up to here are EXPECT ones, so a failed comparison does not skip this removal and
    // leave the bus with a listener whose log is gone.
    QVEventBus::instance()->removeObserverForClass(listener.get(), nullptr);

    // Without perspective every drag moves the whole quad and snapping stays allowed.
    auto flat = rectQuad(0, 0, 100, 100);
    flat->objectTranslationBeganAtLocation({1, 1});
    EXPECT_EQ(flat->regionToUpdate(), unsigned(MVQuadCornerRegionAll));
    EXPECT_TRUE(flat->snappingAllowed());
    // The first drag is still open, so a second began call without an ended one in between is
    // refused.
    EXPECT_THROW(flat->objectTranslationBeganAtLocation({1, 1}), MVInternalInconsistencyException);
}

TEST(QVTransformableQuadTest, TheNearestCornerWinsAndTiesGoToTheEarlierCorner) {
    auto quad = rectQuad(0, 0, 100, 60);
    // 40 lies between the two distances that matter here: the midpoint of a short side is 30 from
    // its two corners and qualifies, while the centre is about 58.3 from every corner and does
    // not.
    quad->setMaximalCornerSnapDistance(40);
    EXPECT_EQ(quad->regionAtLocation({100, 30}), unsigned(MVQuadCornerRegionV1));  // as far from v1 as from v2
    EXPECT_EQ(quad->regionAtLocation({0, 30}), unsigned(MVQuadCornerRegionV0));
    EXPECT_EQ(quad->regionAtLocation({90, 55}), unsigned(MVQuadCornerRegionV2));
    EXPECT_EQ(quad->regionAtLocation({50, 30}), unsigned(MVQuadCornerRegionAll));
    EXPECT_EQ(QVTransformableQuad::cornerRegionForCornerWithIndex(3), 8u);
    EXPECT_THROW(QVTransformableQuad::cornerRegionForCornerWithIndex(4), MVInvalidArgumentException);
}

TEST(QVTransformableQuadTest, BoundedPropertiesAndCopies) {
    auto quad = rectQuad(0, 0, 10, 10);
    EXPECT_EQ(quad->maximalCornerSnapDistance(), 50);
    EXPECT_EQ(quad->snappableVerticesConversionFactor(), 1);
    EXPECT_THROW(quad->setMaximalCornerSnapDistance(-1), std::invalid_argument);
    EXPECT_THROW(quad->setSnappableVerticesConversionFactor(0.49), std::invalid_argument);
    EXPECT_THROW(quad->setSnappableVerticesConversionFactor(1.01), std::invalid_argument);
    // The refused values were neither clamped nor stored: the factor is still the initial one.
    EXPECT_EQ(quad->snappableVerticesConversionFactor(), 1);
    EXPECT_FALSE(quad->validateValueForKey(pf::Value(2.0), "snappableVerticesConversionFactor").ok());

    quad->setMaximalCornerSnapDistance(36);
    quad->setSnappableVerticesConversionFactor(0.95);
    quad->setPerspectiveTransform(true);
    // These two are set to the opposite of what a new copy has, so that the checks below can show
    // that the copy does not take them over.
    quad->setProjectAnchorPointOntoQuad(false);
    quad->setNoAutomaticSelectionUponInsertion(true);
    quad->setRegionToUpdate(4);
    quad->setActiveGestures(3);
    auto copy = copyOf(*quad);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->corners(), quad->corners());
    EXPECT_EQ(copy->maximalCornerSnapDistance(), 36);
    EXPECT_EQ(copy->snappableVerticesConversionFactor(), 0.95);
    EXPECT_TRUE(copy->perspectiveTransform());
    EXPECT_EQ(copy->regionToUpdate(), 4u);
    EXPECT_EQ(copy->activeGestures(), 3u);
    EXPECT_TRUE(copy->projectAnchorPointOntoQuad());
    EXPECT_FALSE(copy->noAutomaticSelectionUponInsertion());
    EXPECT_FALSE(copy->isEqual(*quad));  // identity
    EXPECT_TRUE(std::dynamic_pointer_cast<QVTransformableQuad>(quad->snappableCopy()));

    // A plain quad's transformable copy is a transformable quad with the initial settings.
    auto plain = MVQuad::quadFromRect(pf::Rect::make(0, 0, 10, 10));
    auto fromPlain = std::dynamic_pointer_cast<QVTransformableQuad>(qv_transformableCopyOfObject(*plain));
    ASSERT_TRUE(fromPlain);
    EXPECT_EQ(fromPlain->corners(), plain->corners());
    EXPECT_FALSE(fromPlain->perspectiveTransform());
    EXPECT_TRUE(qv_isSelectableObject(*plain));
    EXPECT_TRUE(qv_objectContainsPoint(*plain, {5, 5}));
    EXPECT_FALSE(qv_objectContainsPoint(*plain, {15, 5}));
}

TEST(QVTransformableQuadTest, SnappableAngleAndVertices) {
    auto quad = rectQuad(10, 10, 100, 50);
    EXPECT_EQ(quad->snappableAngle(), 0);
    // The y axis points down, so a positive rotation is clockwise, while snappableAngle counts the
    // other way within [0, 2π): a turn of 0.1 reads as 2π − 0.1, about 6.183.
    quad->rotateByAngle(0.1, quad->center());  // clockwise on screen
    EXPECT_NEAR(quad->snappableAngle(), 2 * std::numbers::pi - 0.1, 1e-6);
    // The net rotation is 0.1 − 0.6 = −0.5, which reads as 0.5.
    quad->rotateByAngle(-0.6, quad->center());
    EXPECT_NEAR(quad->snappableAngle(), 0.5, 1e-6);
    EXPECT_LT(rectQuad(0, 0, 10, 10)->snappableAngle(), 2 * std::numbers::pi);

    auto box = rectQuad(0, 0, 100, 100);
    // The factor pulls the vertices toward the centre (50, 50): 50 + (0 − 50) × 0.95 = 2.5. The
    // quad's own corners and its snappable centre are not affected.
    box->setSnappableVerticesConversionFactor(0.95);
    const auto vertices = box->snappableVertices();
    const std::vector<pf::Point> expected = {{2.5, 2.5}, {97.5, 2.5}, {97.5, 97.5}, {2.5, 97.5}};
    ASSERT_EQ(vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(vertices[i].x, expected[i].x, 1e-9);
        EXPECT_NEAR(vertices[i].y, expected[i].y, 1e-9);
    }
    EXPECT_EQ(box->corners(), rectQuad(0, 0, 100, 100)->corners());
    EXPECT_EQ(box->snappableCenter(), (pf::Point{50, 50}));
}

// The corner distance is given in view points: with the canvas at two content pixels a point, 36
// points are 72 pixels, so a drag 70 pixels from a corner moves the corner and one 75 away the
// whole quad.
class QVTransformableQuadCanvasTest : public CanvasTest {};

TEST_F(QVTransformableQuadCanvasTest, TheCornerDistanceFollowsTheCanvasScale) {
    canvas->replaceContentWith(MVMMTexture::makeWithImage(proctest::photoLikeImage({750, 500}, 3)));
    frame();
    // Subtracting two converted points cancels the offset of the content within the view and
    // leaves the scale alone.
    const double pixelsPerPoint =
        convertPointFromViewToContent(*canvas, {1, 0}).x - convertPointFromViewToContent(*canvas, {0, 0}).x;
    ASSERT_NEAR(pixelsPerPoint, 2, 1e-6);
    auto quad = rectQuad(100, 100, 400, 300);
    quad->setPerspectiveTransform(true);
    quad->setMaximalCornerSnapDistance(36);
    EXPECT_EQ(quad->convertedMaximalCornerSnapDistance(), 36);
    quad->setCoordinateConverter(canvas);
    EXPECT_NEAR(quad->convertedMaximalCornerSnapDistance(), 72, 1e-4);
    // With the unconverted 36, a point 70 away would already take the whole quad, so this pair
    // tells the two distances apart. The next corner, at (500, 100), is too far off to interfere.
    EXPECT_EQ(quad->regionAtLocation({100 + 70, 100}), unsigned(MVQuadCornerRegionV0));
    EXPECT_EQ(quad->regionAtLocation({100 + 75, 100}), unsigned(MVQuadCornerRegionAll));
    // The converter rides along with copies.
    EXPECT_EQ(copyOf(*quad)->regionAtLocation({100 + 70, 100}), unsigned(MVQuadCornerRegionV0));
}

// The python3 that has shapely, if any; the reference comparison skips without it.
std::optional<std::string> shapelyPython() {
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        const std::string command = std::string(candidate) + " -c 'import shapely' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) return std::string(candidate);
    }
    return std::nullopt;
}

TEST(QVTransformableQuadOffsetTest, TheSquareExamples) {
    auto square = MVQuad::quadFromRect(pf::Rect::make(0, 0, 10, 10));
    // The edges move outward by the offset and the corners are where the moved edges meet, so (0,
    // 0) becomes (−2, −2) and (10, 10) becomes (12, 12).
    auto grown = qv_quadFromSimpleQuadWithOffset(square, 2);
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->corners(), (MVQuadCorners{pf::Point{-2, -2}, {12, -2}, {12, 12}, {-2, 12}}));
    EXPECT_FALSE(qv_quadFromSimpleQuadWithOffset(square, -5));  // every corner on (5, 5)
    // The left edge moves in to x = 6 and the right one to x = 4, past each other. v0 therefore
    // ends at (6, 6), diagonally opposite its old place, and the winding stays clockwise.
    auto crossed = qv_quadFromSimpleQuadWithOffset(square, -6);  // the edges cross over
    ASSERT_TRUE(crossed);
    EXPECT_EQ(crossed->corners(), (MVQuadCorners{pf::Point{6, 6}, {4, 6}, {4, 4}, {6, 4}}));
    EXPECT_EQ(qv_quadFromSimpleQuadWithOffset(square, 0)->corners(), square->corners());

    EXPECT_THROW(qv_quadFromSimpleQuadWithOffset(nullptr, 1), MVInvalidArgumentException);
    auto bowtie = MVQuad::safeQuadWithCorners(MVQuadCorners{pf::Point{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    ASSERT_TRUE(bowtie);
    ASSERT_TRUE(bowtie->isSelfIntersecting());
    EXPECT_THROW(qv_quadFromSimpleQuadWithOffset(bowtie, 1), MVInvalidArgumentException);
}

// Offsets that keep the quad, against shapely's mitred buffer of the same polygon: the same four
// corners (shapely starts and turns its ring its own way, so each corner is matched to the nearest).
TEST(QVTransformableQuadOffsetTest, AgreesWithAMitredBuffer) {
    const auto python = shapelyPython();
    if (!python) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 with shapely is not installed");
    struct Case {
        MVQuadCorners corners;
        double offset;
    };
    const std::vector<Case> cases = {
        {{pf::Point{0, 0}, {100, 0}, {100, 60}, {0, 60}}, 7.5},
        {{pf::Point{10, 5}, {120, 30}, {90, 140}, {-20, 90}}, 12},   // a convex quad in perspective
        {{pf::Point{10, 5}, {120, 30}, {90, 140}, {-20, 90}}, -20},
        {{pf::Point{0, 0}, {100, 0}, {40, 30}, {0, 100}}, 4},         // concave at v2
        {{pf::Point{0, 0}, {100, 20}, {100, 80}, {0, 100}}, -15},      // a trapezoid
    };
    std::ostringstream script;
    // Seventeen significant digits carry a double through text unchanged, so shapely gets the same
    // corners.
    script.precision(17);
    script << "from shapely.geometry import Polygon\n";
    std::vector<std::shared_ptr<MVQuad>> ours;
    for (const auto& c : cases) {
        auto quad = std::make_shared<MVQuad>(c.corners);
        ours.push_back(qv_quadFromSimpleQuadWithOffset(quad, c.offset));
        ASSERT_TRUE(ours.back());
        script << "p = Polygon([";
        for (const auto& v : c.corners) script << "(" << v.x << "," << v.y << "),";
        // A mitred join (join_style=2) keeps the corners sharp, and the limit of 100 keeps these
        // from being bevelled, which would add vertices. The slice drops the ring's last point,
        // which repeats the first.
        script << "]).buffer(" << c.offset << ", join_style=2, mitre_limit=100)\n"
               << "print(' '.join('%.9f %.9f' % xy for xy in list(p.exterior.coords)[:-1]))\n";
    }
    // A folder of its own, removed with the script and its output.
    const qvtest::TemporaryDirectory scratch("offset_oracle");
    const std::string stem = (scratch.path() / "offset_oracle").string();
    const std::string scriptPath = stem + ".py", outputPath = stem + ".out";
    // The stream is a temporary that closes at the end of this statement, so the script is written
    // out before python is started.
    std::ofstream(scriptPath) << script.str();
    ASSERT_EQ(std::system((*python + " " + scriptPath + " > " + outputPath + " 2>&1").c_str()), 0);
    std::ifstream output(outputPath);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        std::string line;
        // The script prints one line per case in the order of ours, so line i belongs to case i.
        ASSERT_TRUE(std::getline(output, line));
        std::istringstream values(line);
        std::vector<pf::Point> reference;
        double x, y;
        while (values >> x >> y) reference.push_back({x, y});
        ASSERT_EQ(reference.size(), 4u) << line;
        for (const auto& corner : ours[i]->corners()) {
            double nearest = 1e300;
            for (const auto& r : reference) nearest = std::min(nearest, std::hypot(r.x - corner.x, r.y - corner.y));
            EXPECT_LT(nearest, 1e-3) << pointText(corner);
        }
    }
}

}  // namespace transformable_quad_tests
}  // namespace
