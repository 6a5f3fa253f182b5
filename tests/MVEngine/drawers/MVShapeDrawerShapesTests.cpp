/*
 * Checks elliptic and triangular mesh shapes in two ways: by the vertices they generate and by the
 * pixels they draw. The pixel tests draw premultiplied colours into a transparent target and paint
 * the same figures with OpenCV from back to front, next to masks of the regions. Comparison then
 * leaves out a margin around the edges, where anti-aliasing and OpenCV's hard edges differ.
 * Ellipses build their vertices at a draw, so the vertex tests draw first and look afterwards.
 */
#include <cmath>

#include "MVEngine/drawers/MVShapeDrawer.h"
#include "MVEngine/drawers/MVShapeDrawerEllipticShape.h"
#include "MVEngine/drawers/MVShapeDrawerParams.h"
#include "MVEngine/drawers/MVShapeDrawerTriangularMeshShape.h"
#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVKit/MVException.h"
#include "MVKit/MVRotatedRect.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"

using namespace drawertest;
using namespace gputest;

namespace {

// Gives source + destination × (1 - source alpha) for colour and alpha alike. The source weight is
// one because the colours are already multiplied by their alpha.
void blendPremultiplied(MVGLContext& context) {
    context.setBlendEnabled(true);
    context.setBlendFunc({GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    context.setBlendEquation({GL_FUNC_ADD, GL_FUNC_ADD});
}

// Blending is set inside the preserving scope, after the target is bound, so it holds for this
// draw and is gone afterwards. The size is passed on because the framebuffer is already bound.
cv::Mat drawn(MVShapeDrawer& drawer, cv::Size size) {
    Target target(size);
    target.fbo->bindAndDraw([&] {
        MVGLContext::currentContext()->executeAndPreserveState([&](MVGLContext& c) {
            blendPremultiplied(c);
            drawer.drawInFramebufferWithSize(size);
        });
    });
    return target.image();
}

// OpenCV's ellipse at subpixel precision, GL's pixel centres at +0.5.
void ellipse(cv::Mat& image, cv::Point2d center, cv::Size2d axes, double angle, cv::Scalar color) {
    // Eight fractional bits make one unit 1/256 pixel: a centre at 60 becomes (60 - 0.5) × 256 =
    // 15232. cv::ellipse takes half axes and degrees, so callers pass half the size of the
    // rectangle and an angle in radians.
    const int shift = 8;
    cv::ellipse(image, cv::Point(cvRound((center.x - 0.5) * 256), cvRound((center.y - 0.5) * 256)),
                cv::Size(cvRound(axes.width * 256), cvRound(axes.height * 256)), angle * 180 / M_PI, 0, 360, color,
                cv::FILLED, cv::LINE_8, shift);
}

// Uses the same fixed-point form as ellipse(), so a corner at (130, 20) becomes (33152, 4992). The
// final 8 tells fillPoly how many bits are fractional.
void polygon(cv::Mat& image, const std::vector<cv::Point2d>& corners, cv::Scalar color) {
    std::vector<cv::Point> points;
    for (const auto& p : corners) points.emplace_back(cvRound((p.x - 0.5) * 256), cvRound((p.y - 0.5) * 256));
    cv::fillPoly(image, std::vector<std::vector<cv::Point>>{points}, color, cv::LINE_8, 8);
}

class MVEllipticShapeTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVEllipticShapeTest);

TEST_P(MVEllipticShapeTest, OutlinesAreRingsOfSegmentsAndFillsOneQuad) {
    MVShapeDrawer drawer;
    auto circle = drawer.addCircleWithCenter({30, 40}, 10);
    EXPECT_EQ(circle->size(), (pf::Size{20, 20}));
    EXPECT_EQ(circle->translation(), (pf::Point{30, 40}));
    EXPECT_TRUE(circle->strokeVertices().empty()) << "built at the first draw";
    Target target({80, 80});
    drawer.drawInFramebuffer(target.fbo);
    // A circumference of about 62.8 in 126 segments makes them about half a unit long, with two
    // triangles, or six vertices, per segment.
    EXPECT_EQ(circle->strokeVertices().size(), 126u * 6);
    EXPECT_EQ(circle->shadowVertices().size(), 126u * 6);
    // The outer side lies at the radius 10 plus half the line width, 0.5, plus one further unit.
    // Positions are local: the centre (30, 40) is in the translation, not in the vertices.
    EXPECT_NEAR(circle->strokeVertices()[1].position.x, 10 + 1.5, 1e-5) << "the first segment starts on the x axis";
    EXPECT_NEAR(circle->strokeVertices()[1].position.y, 0, 1e-5);

    auto wide = drawer.addEllipseInRotatedRect(MVRotatedRect::rectWithCenter({200, 100}, {400, 100}, 0));
    drawer.drawInFramebuffer(target.fbo);
    ASSERT_EQ(wide->strokeVertices().size(), 6000u) << "capped at 1000 segments";
    // The last segment starts at index 5994. Its triangles are (0, 1, 2) and (1, 3, 2), so its
    // vertex 3 is at 5994 + 4.
    const MVCommonDrawableShapeVertex& last = wide->strokeVertices()[5998];  // vertex 3 of the last
    EXPECT_NEAR(last.position.x, 200 + 1.5, 1e-3) << "the ring closes at a full turn";
    EXPECT_NEAR(last.position.y, 0, 1e-3);

    auto params = std::make_shared<MVShapeDrawerParams>();
    params->setShadowWidth(2);
    // Made without a drawer, from parameters of its own.
    auto filled = MVShapeDrawerEllipticShape::shapeWithRotatedRect(
        MVRotatedRect::rectWithCenter({50, 60}, {40, 20}, 0.3), true, params);
    EXPECT_EQ(filled->translation(), (pf::Point{50, 60}));
    EXPECT_EQ(filled->rotationAngle(), 0.3);
    // Drawn just to have the vertices built; no pixels are looked at.
    filled->drawInFramebufferWithSize({80, 80});
    ASSERT_EQ(filled->strokeVertices().size(), 6u);
    const MVCommonDrawableShapeVertex* quad = filled->strokeVertices().data();
    // 22.5 is the half width 20 plus the shadow width 2 plus half a unit, and 12.5 follows from 10
    // in the same way. The quad is not turned by 0.3, since the angle is kept apart in
    // rotationAngle().
    EXPECT_EQ(quad[0].position, (MVVector2{-22.5f, -12.5f}));
    EXPECT_EQ(quad[2].position, (MVVector2{-22.5f, 12.5f}));
    EXPECT_EQ(quad[4].position, (MVVector2{22.5f, 12.5f}));
    EXPECT_EQ(quad[0].lineBounds, (MVVector4{20, 10, 0, 0}));
    EXPECT_EQ(quad[0].shadowBounds, (MVVector4{3, 0, 0, 0}));
    EXPECT_EQ(quad[0].color, params->fillColor());

    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(
                        [&] { MVShapeDrawerEllipticShape::shapeWithRotatedRect(nullptr, false, nullptr); }),
                    "rotatedRect");
}

TEST_P(MVEllipticShapeTest, RebuildsOnlyWhenItsParametersChange) {
    MVShapeDrawer drawer;
    auto circle = drawer.addCircleWithCenter({20, 20}, 8);
    Target target({40, 40});
    drawer.drawInFramebuffer(target.fbo);
    // The parameters the present vertices were built from. The checks below compare pointers, so
    // they tell a rebuild from a reuse even where the values are equal.
    auto built = circle->paramsForExistingVertices();
    const std::size_t count = circle->strokeVertices().size();
    drawer.drawInFramebuffer(target.fbo);
    EXPECT_EQ(circle->paramsForExistingVertices(), built) << "no rebuild for an unchanged copy";
    circle->translation();

    // Only the stroke colour differs, so the rebuilt ring must have the same number of vertices as
    // before.
    auto red = circle->params()->copy();
    red->setStrokeColor({1, 0, 0, 1});
    circle->setParams(red);
    drawer.drawInFramebuffer(target.fbo);
    EXPECT_NE(circle->paramsForExistingVertices(), built);
    EXPECT_EQ(circle->strokeVertices().size(), count) << "replaced, not doubled";
    EXPECT_EQ(circle->strokeVertices().front().color, (MVVector4{1, 0, 0, 1}));
}

TEST_P(MVEllipticShapeTest, FillsAndOutlinesMatchOpenCVsEllipses) {
    MVShapeDrawer drawer;
    // These are the drawer's own parameters, and a shape takes the values in force when it is
    // added. The line width and stroke colour set further down therefore reach the ring but not
    // the filled ellipse.
    auto params = drawer.drawingParameters();
    params->setShadowWidth(6);
    params->setFillColor({0.9f, 0.3f, 0.1f, 1});
    params->setShadowColor({0, 0.2f, 0, 1});
    const cv::Point2d center(60, 50);
    const double angle = 0.4;
    drawer.fillEllipseInRotatedRect(MVRotatedRect::rectWithCenter({center.x, center.y}, {70, 40}, angle));
    params->setLineWidth(4);
    params->setStrokeColor({0.2f, 0.4f, 1, 1});
    drawer.addEllipseInRotatedRect(MVRotatedRect::rectWithCenter({150, 50}, {60, 36}, -0.2));
    const cv::Mat picture = drawn(drawer, {200, 100});

    // Painted back to front, because OpenCV overwrites: shadow, then fill or line, then whatever
    // shows inside the ring. The masks record the same regions for the comparisons.
    cv::Mat reference(picture.size(), CV_8UC4, cv::Scalar::all(0));
    cv::Mat fill(picture.size(), CV_8U, cv::Scalar(0)), shadow = fill.clone(), ring = fill.clone();
    // The shadow band of a filled ellipse reaches the shadow width beyond its edge; that of the
    // ring, the shadow width beyond both sides of the line.
    ellipse(reference, center, {41, 26}, angle, {0, 51, 0, 255});
    // The half axes 35 and 20 grow by the shadow width 6 to 41 and 26.
    ellipse(shadow, center, {41, 26}, angle, 255);
    ellipse(reference, center, {35, 20}, angle, {230, 77, 26, 255});
    ellipse(fill, center, {35, 20}, angle, 255);
    // The ring's line runs along half axes 30 and 18 and is 4 wide, so it covers 28 to 32 and 16
    // to 20. The shadow adds 6 on both sides, which gives 38 and 26 outside, 22 and 10 inside.
    ellipse(reference, {150, 50}, {38, 26}, -0.2, {0, 51, 0, 255});
    ellipse(shadow, {150, 50}, {38, 26}, -0.2, 255);
    ellipse(reference, {150, 50}, {32, 20}, -0.2, {51, 102, 255, 255});
    ellipse(ring, {150, 50}, {32, 20}, -0.2, 255);
    ellipse(reference, {150, 50}, {28, 16}, -0.2, {0, 51, 0, 255});
    cv::Mat inner(picture.size(), CV_8U, cv::Scalar(0)), hole = inner.clone();
    ellipse(inner, {150, 50}, {28, 16}, -0.2, 255);
    // Cuts the inside away, leaving the line itself.
    ring &= ~inner;
    // Back to transparent: the shadow does not reach the middle of the ring.
    ellipse(reference, {150, 50}, {22, 10}, -0.2, {0, 0, 0, 0});
    ellipse(hole, {150, 50}, {22, 10}, -0.2, 255);

    EXPECT_LE(maximalDifference(picture, reference, awayFromEdges(fill, 2)), 1);
    EXPECT_LE(maximalDifference(picture, reference, awayFromEdges(ring, 2)), 1);
    // Shadow pixels at a distance from fill, line and hole, together with those between the ring's
    // inner side and its hole. A positive margin keeps pixels inside a mask, a negative one those
    // outside it.
    const cv::Mat bands = (awayFromEdges(shadow, 2) & awayFromEdges(fill | ring, -2) & awayFromEdges(hole, -2)) |
                          (awayFromEdges(inner, 2) & awayFromEdges(hole, -2));
    // An empty mask would let the next comparison pass without comparing anything.
    EXPECT_GT(countOf(bands), 300);
    EXPECT_LE(maximalDifference(picture, reference, bands), 1);
    // Beyond the shadow and in the hole nothing may be written, so no tolerance is given.
    EXPECT_EQ(maximalDifference(picture, reference, awayFromEdges(shadow, -2) | awayFromEdges(hole, 2)), 0);
}

class MVTriangularMeshShapeTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVTriangularMeshShapeTest);

TEST_P(MVTriangularMeshShapeTest, OrientsTrianglesAndMovesTheirEdgesOutByTheShadowWidth) {
    MVShapeDrawer drawer;
    drawer.drawingParameters()->setShadowWidth(2);
    auto mesh = drawer.addTriangularMeshWithTranslation({0, 0}, 0);
    const CGTriangle kept{{{{0, 0}, {10, 0}, {0, 10}}}};
    // An edge is kept as line coefficients (x, y, z). For the one from (10, 0) to (0, 10) the line
    // is 0.1x + 0.1y - 1 = 0, which gives -1 at the opposite corner (0, 0): negative values lie
    // inside.
    const auto edges = MVShapeDrawerTriangularMeshShape::edgesFromTriangle(kept);
    EXPECT_NEAR(edges.edges[1].x, 0.1, 1e-7);
    EXPECT_NEAR(edges.edges[1].y, 0.1, 1e-7);
    EXPECT_EQ(edges.edges[1].z, -1);

    drawer.fillTriangle(kept, 0);
    const MVShapeDrawerTriangle& t = mesh->filledTriangles().at(0);
    // Every edge moves out by 2. The slanted one becomes x + y = 10 + 2√2, about 12.83, and meets
    // y = -2 at x = 14.83.
    const MVVector2 enlarged[3] = {{-2, -2}, {14.83f, -2}, {-2, 14.83f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(t.vertices[i].position.x, enlarged[i].x, 0.005) << i;
        EXPECT_NEAR(t.vertices[i].position.y, enlarged[i].y, 0.005) << i;
        EXPECT_EQ(t.vertices[i].edge12, edges.edges[1]) << "the given triangle's lines";
        // The first three components mark the shadowed edges, the fourth holds the shadow width.
        EXPECT_EQ(t.vertices[i].shadowMaskAndWidth.w, 2);
    }
    EXPECT_EQ(t.vertices[1].barycentric, (MVVector3{0, 1, 0}));

    // Given the other way round, with the edge from (0, 0) to (0, 10) shadowed: stored turned, and
    // the mask still names that edge.
    drawer.fillTriangle({{{{0, 0}, {0, 10}, {10, 0}}}}, 1);
    // Stored as (0, 0), (10, 0), (0, 10), so its edge lines equal those of the first triangle. The
    // shadowed edge was the first as given and is the third as stored, which moves the mark from x
    // to z.
    const MVShapeDrawerTriangle& turned = mesh->filledTriangles().at(1);
    EXPECT_EQ(turned.vertices[0].edge01, edges.edges[0]);
    EXPECT_EQ(turned.vertices[0].shadowMaskAndWidth, (MVVector4{0, 0, 1, 2}));

    // Bits 0 to 2 select the edges. Bit 3, the value 8, names no edge and has no effect, and the
    // width stays 2 even when no edge is marked.
    const std::pair<std::uint64_t, MVVector4> masks[] = {{7, {1, 1, 1, 2}}, {0, {0, 0, 0, 2}}, {8, {0, 0, 0, 2}}};
    for (const auto& [mask, expected] : masks) {
        drawer.fillTriangle(kept, mask);
        EXPECT_EQ(mesh->filledTriangles().back().vertices[2].shadowMaskAndWidth, expected) << mask;
    }

    // No shadow width: the triangle itself.
    drawer.drawingParameters()->setShadowWidth(0);
    // fillTriangle extends the last mesh, so the next triangle goes into this one and not into the
    // mesh with a shadow.
    auto plain = drawer.addTriangularMeshWithTranslation({0, 0}, 0);
    drawer.fillTriangle(kept, 7);
    EXPECT_EQ(plain->filledTriangles().at(0).vertices[1].position, (MVVector2{10, 0}));
}

TEST_P(MVTriangularMeshShapeTest, TrianglesWithoutAreaAddNothingAndDrawNothing) {
    MVShapeDrawer drawer;
    drawer.drawingParameters()->setShadowWidth(3);
    auto mesh = drawer.addTriangularMeshWithTranslation({0, 0}, 0);
    // The corners coincide or lie on one line, slanted or horizontal, so no inside can be told
    // from an outside.
    const CGTriangle degenerate[] = {
        {{{{5, 5}, {5, 5}, {20, 9}}}},     // two equal corners
        {{{{0, 0}, {20, 20}, {40, 40}}}},  // collinear: its enlarged corners would be meaningless
        {{{{10, 30}, {40, 30}, {25, 30}}}},
    };
    for (const CGTriangle& t : degenerate) drawer.fillTriangle(t, 7);
    EXPECT_TRUE(mesh->filledTriangles().empty());
    // reshape(1) lays the four channels out as one, so a nonzero byte in any channel counts. The
    // empty mesh is still part of the drawer and must draw without failing.
    EXPECT_EQ(countOf(drawn(drawer, {64, 64}).reshape(1)), 0);
}

TEST_P(MVTriangularMeshShapeTest, FillsAndShadowsChosenEdgesLikeOpenCVsPolygons) {
    MVShapeDrawer drawer;
    auto params = drawer.drawingParameters();
    const double s = 5;
    params->setShadowWidth(s);
    params->setFillColor({1, 0.9f, 0.5f, 1});
    params->setShadowColor({0.3f, 0, 0.3f, 1});
    drawer.addTriangularMeshWithTranslation({0, 0}, 0);
    // A triangle shadowed along its first edge only, and a square of two triangles shadowed along
    // its four sides, sharing an unshadowed diagonal.
    const cv::Point2d a(20, 20), b(100, 34), c(44, 90);
    drawer.fillTriangle({{{{a.x, a.y}, {b.x, b.y}, {c.x, c.y}}}}, MVShapeDrawerTriangleEdge01);
    // The first two edges are the top and right sides. The third, back from (190, 80) to (130,
    // 20), is the diagonal and stays unmarked.
    drawer.fillTriangle({{{{130, 20}, {190, 20}, {190, 80}}}},
                        MVShapeDrawerTriangleEdge01 | MVShapeDrawerTriangleEdge12);
    // Starts at the opposite corner, so the marked edges are the bottom and left sides and the
    // unmarked third is the diagonal again.
    drawer.fillTriangle({{{{190, 80}, {130, 80}, {130, 20}}}},
                        MVShapeDrawerTriangleEdge01 | MVShapeDrawerTriangleEdge12);
    const cv::Mat picture = drawn(drawer, {210, 110});

    // The band beyond edge a→b: between its line and the line moved out by s, bounded by the
    // lines of the two unshadowed edges.
    auto meet = [](cv::Point2d p, cv::Point2d q, cv::Point2d r, cv::Point2d t) {
        // Meeting point of the lines pq and rt: p + k·u lies on rt when its offset from r has no
        // cross product with v. Parallel lines would divide by zero, which does not arise between
        // two sides of a real triangle.
        const cv::Point2d u = q - p, v = t - r;
        const double k = (r - p).cross(v) / u.cross(v);
        return p + k * u;
    };
    // ab is (80, 14), so n is about (0.17, -0.98). With y growing downwards this points up, while
    // c lies below the edge.
    const cv::Point2d ab = b - a, n = cv::Point2d(ab.y, -ab.x) / cv::norm(ab);  // outwards: away from c
    // Stops the test if n points inwards, since the reference band would then lie on the wrong
    // side.
    ASSERT_LT((c - a).dot(n), 0);
    // The band ends where the moved line crosses the lines of the other two sides, so its ends are
    // slanted rather than square.
    const cv::Point2d a2 = meet(a + s * n, b + s * n, a, c), b2 = meet(a + s * n, b + s * n, b, c);
    cv::Mat reference(picture.size(), CV_8UC4, cv::Scalar::all(0));
    cv::Mat shape(picture.size(), CV_8U, cv::Scalar(0)), fill = shape.clone();
    polygon(reference, {a, a2, b2, b}, {77, 0, 77, 255});
    polygon(shape, {a, a2, b2, b}, 255);
    // The bands of neighbouring sides meet on the diagonal's line: moved up by 5, the top side
    // crosses it at (125, 15), and so does the left side moved out by 5. Together they fill the
    // corners completely.
    polygon(reference, {{130 - s, 20 - s}, {190 + s, 20 - s}, {190 + s, 80 + s}, {130 - s, 80 + s}}, {77, 0, 77, 255});
    polygon(shape, {{130 - s, 20 - s}, {190 + s, 20 - s}, {190 + s, 80 + s}, {130 - s, 80 + s}}, 255);
    polygon(reference, {a, b, c}, {255, 230, 128, 255});
    polygon(fill, {a, b, c}, 255);
    polygon(reference, {{130, 20}, {190, 20}, {190, 80}, {130, 80}}, {255, 230, 128, 255});
    polygon(fill, {{130, 20}, {190, 20}, {190, 80}, {130, 80}}, 255);
    shape |= fill;

    // The diagonal, an unshadowed edge inside the square, leaves no seam.
    EXPECT_LE(maximalDifference(picture, reference, awayFromEdges(fill, 2)), 1);
    const cv::Mat band = awayFromEdges(shape, 2) & awayFromEdges(fill, -2);
    EXPECT_GT(countOf(band), 300);
    EXPECT_LE(maximalDifference(picture, reference, band), 1);
    EXPECT_EQ(maximalDifference(picture, reference, awayFromEdges(shape, -2)), 0);
    // Pixel centres such as (132.5, 22.5) lie exactly on the diagonal. Rows 22 to 77 stay clear of
    // the two corners, and the colour must be exact, with no blending between the triangles.
    for (int k = 22; k < 78; ++k)
        EXPECT_EQ(picture.at<cv::Vec4b>(k, 130 + (k - 20)), cv::Vec4b(255, 230, 128, 255)) << "on the diagonal, " << k;
}

}  // namespace
