/*
 * Tests the shape drawer from its parameters up to finished pictures: value ranges, the list of
 * shapes, the vertices of path segments, strokes over shadows, opacity and program sharing. Path
 * and mesh operations go to the last shape of the fitting kind in the drawer's list, so the order
 * of adding and removing shapes decides what a call changes. Segments get their vertices as soon
 * as they are added and can be inspected without a draw. Pixel tests compare with bands filled by
 * OpenCV, away from anti-aliased edges.
 */
#include "MVEngine/drawers/MVShapeDrawer.h"

#include <cmath>

#include "MVEngine/drawers/MVShapeDrawerEllipticShape.h"
#include "MVEngine/drawers/MVShapeDrawerParams.h"
#include "MVEngine/drawers/MVShapeDrawerPathShape.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVKit/MVException.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"

using namespace drawertest;
using namespace gputest;

namespace {
// Its own namespace: the helpers below have common names, and builds may merge sources.
namespace mv_shape_drawer_tests {

using Vertex = MVCommonDrawableShapeVertex;

// Premultiplied blending, as the overlays that draw shapes use it.
void blendPremultiplied(MVGLContext& context) {
    context.setBlendEnabled(true);
    context.setBlendFunc({GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    context.setBlendEquation({GL_FUNC_ADD, GL_FUNC_ADD});
}

// The polygon in OpenCV's pixel-centre coordinates, with subpixel precision.
void fill(cv::Mat& image, const std::vector<cv::Point2d>& polygon, cv::Scalar color) {
    // Coordinates are handed over in 1/256 pixel, so 20 becomes (20 - 0.5) × 256 = 4992; the last
    // argument of fillPoly states the 8 fractional bits.
    std::vector<cv::Point> points;
    for (const auto& p : polygon) points.emplace_back(cvRound((p.x - 0.5) * 256), cvRound((p.y - 0.5) * 256));
    cv::fillPoly(image, std::vector<std::vector<cv::Point>>{points}, color, cv::LINE_8, 8);
}

// The rectangle around the segment from a to b reaching `along` beyond its ends and `across` to
// each side.
std::vector<cv::Point2d> band(cv::Point2d a, cv::Point2d b, double along, double across) {
    // d is the unit direction of the segment and n is d turned by a quarter. The two points must
    // differ, or the norm is zero. From (0, 0) to (10, 0) with 6 and 9 the corners are (-6, 9),
    // (16, 9), (16, -9) and (-6, -9).
    const cv::Point2d d = (b - a) / cv::norm(b - a), n(-d.y, d.x);
    return {a - along * d + across * n, b + along * d + across * n, b + along * d - across * n,
            a - along * d - across * n};
}

class MVShapeDrawerTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVShapeDrawerTest);

// Works on values alone, hence a plain TEST without the GPU fixture.
TEST(MVShapeDrawerParams, DefaultsRangesCopiesAndEquality) {
    auto params = std::make_shared<MVShapeDrawerParams>();
    EXPECT_EQ(params->lineWidth(), 1);
    EXPECT_EQ(params->shadowWidth(), 0);
    EXPECT_EQ(params->fillColor(), (MVVector4{1, 1, 1, 1}));
    EXPECT_EQ(params->strokeColor(), (MVVector4{1, 1, 1, 1}));
    EXPECT_EQ(params->shadowColor(), (MVVector4{0, 0, 0, 1}));
    // Half the line width, which is what the geometry works with.
    EXPECT_EQ(params->lineRadius(), 0.5);
    EXPECT_EQ(params->maxLineWidth(), 1.7976931348623157e308);

    struct Refusal {
        std::function<void()> set;
        const char* condition;
    };
    // Colours are checked by component: one channel outside 0 to 1 refuses the whole vector, and
    // the message states the condition that failed.
    const Refusal refusals[] = {
        {[&] { params->setLineWidth(0.5); }, "lineWidth >= self.minLineWidth"},
        {[&] { params->setShadowWidth(-1); }, "shadowWidth >= self.minShadowWidth"},
        {[&] {
             params->setFillColor({0.5f, 0.5f, 1.2f, 1});
         },
         "fillColor <= self.maxFillColor"},
        {[&] {
             params->setStrokeColor({0, -0.1f, 0, 1});
         },
         "strokeColor >= self.minStrokeColor"},
        {[&] {
             params->setShadowColor({0, 0, 0, 2});
         },
         "shadowColor <= self.maxShadowColor"},
    };
    for (const Refusal& r : refusals) EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(r.set), r.condition);
    EXPECT_EQ(params->lineWidth(), 1) << "a refused value is not stored";
    // The ends of the ranges are allowed: 1 is the smallest line width and zero the smallest
    // colour component.
    params->setLineWidth(1);
    params->setFillColor({0, 0, 0, 0});

    auto copy = params->copy();
    EXPECT_TRUE(copy->isEqual(*params));
    // The one attempt to set a shadow colour on the source was refused above, yet the copy reports
    // its own as set.
    EXPECT_TRUE(copy->shadowColorIsSet()) << "the copy's values went through the setters";
    copy->setShadowWidth(2);
    EXPECT_FALSE(copy->isEqual(*params));
}

TEST_P(MVShapeDrawerTest, PathOperationsExtendTheLastPathAndFailWithoutOne) {
    MVShapeDrawer drawer;
    EXPECT_TRUE(drawer.shapes().empty());
    // A circle is neither a path nor a mesh, so the list is not empty but the three calls below
    // still find nothing to extend.
    drawer.addCircleWithCenter({5, 5}, 2);
    EXPECT_CONTAINS(reasonOf<MVInternalInconsistencyException>([&] {
                        drawer.moveToPoint({0, 0});
                    }),
                    "moveToPoint can be applied on an existing path.");
    EXPECT_CONTAINS(reasonOf<MVInternalInconsistencyException>([&] {
                        drawer.addLineToPoint({0, 0});
                    }),
                    "addLineToPoint can be applied on an existing path.");
    // The missing mesh is reported even though the triangle passed in is empty.
    EXPECT_CONTAINS(reasonOf<MVInternalInconsistencyException>([&] { drawer.fillTriangle({}, 0); }),
                    "fillTriangle can be applied on an existing triangular mesh.");

    auto first = drawer.addPathWithTranslation({0, 0}, 0);
    auto second = drawer.addPathWithTranslation({0, 0}, 0);
    drawer.addCircleWithCenter({5, 5}, 2);
    drawer.moveToPoint({1, 1});
    drawer.addLineToPoint({4, 1});
    // One segment makes two triangles. The move-to before it adds no vertices.
    EXPECT_EQ(second->strokeVertices().size(), 6u) << "the last path, though an ellipse came after it";
    EXPECT_TRUE(first->strokeVertices().empty());
    // With the second path gone, the first one becomes the last path, and the next line goes
    // there.
    drawer.removeShape(second);
    drawer.addLineToPoint({4, 4});
    EXPECT_EQ(first->strokeVertices().size(), 6u);
    // Asked for the base class, the search matches any kind of shape and so returns the end of the
    // list.
    EXPECT_EQ(drawer.lastShapeOfClass<MVCommonDrawableShape>(), drawer.shapes().back());
    EXPECT_EQ(drawer.shapes().size(), 3u);

    // A shape that has left the list is not changed through the drawer.
    drawer.updateShapeSetTranslation(second, {9, 9});
    // Ignored without an exception, unlike the path operations, which throw when their shape is
    // missing.
    drawer.updateShapeSetRotation(second, 1);
    EXPECT_EQ(second->translation(), (pf::Point{0, 0}));
    EXPECT_EQ(second->rotationAngle(), 0);
    drawer.updateShapeSetTranslation(first, {9, 9});
    EXPECT_EQ(first->translation(), (pf::Point{9, 9}));
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        drawer.addCircleWithCenter({0, 0}, -1);
                    }),
                    "radius >= 0");
    // The refused circle has not been added: two circles and the first path remain.
    EXPECT_EQ(drawer.shapes().size(), 3u);
}

TEST_P(MVShapeDrawerTest, ASegmentIsAQuadWithItsOffsetsAndBounds) {
    auto params = std::make_shared<MVShapeDrawerParams>();
    params->setLineWidth(2);
    params->setShadowWidth(1);
    params->setStrokeColor({1, 0, 0, 1});
    auto path = MVCommonDrawableShape::make<MVShapeDrawerPathShape>(params);
    path->moveToPoint({0, 0});
    path->addLineToPoint({10, 0});
    ASSERT_EQ(path->strokeVertices().size(), 6u);
    ASSERT_EQ(path->shadowVertices().size(), 6u);
    // The triangles (0, 1, 2) and (1, 3, 2).
    const Vertex* v = path->strokeVertices().data();
    // Pairs of position and offset. The quad reaches past the line by the shadow width 1 and one
    // further unit: from -2 to 12 along it, and 1 + 1 + 1 = 3 to each side. Offsets are measured
    // from the segment's middle (5, 0), with the sign of the sideways part turned round.
    const std::pair<MVVector2, MVVector2> corners[] = {
        {{-2, 3}, {-7, -3}}, {{-2, -3}, {-7, 3}}, {{12, 3}, {7, -3}}, {{12, -3}, {7, 3}}};
    const int order[] = {0, 1, 2, 1, 3, 2};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].position, corners[order[i]].first) << i;
        EXPECT_EQ(v[i].offset, corners[order[i]].second) << i;
        // Half the length, 5, and half the line width, 1. The shadow bounds add the shadow width 1
        // to both.
        EXPECT_EQ(v[i].lineBounds, (MVVector4{5, 1, 5, 1}));
        EXPECT_EQ(v[i].shadowBounds, (MVVector4{6, 2, 6, 2}));
        EXPECT_EQ(v[i].color, (MVVector4{1, 0, 0, 1}));
        // Both sets of vertices carry two colours with one of them transparent, so the stroke
        // triangles paint no shadow and the shadow triangles no stroke.
        EXPECT_EQ(v[i].shadowColor, (MVVector4{0, 0, 0, 0}));
        EXPECT_EQ(path->shadowVertices()[i].color, (MVVector4{0, 0, 0, 0}));
        EXPECT_EQ(path->shadowVertices()[i].shadowColor, (MVVector4{0, 0, 0, 1}));
    }

    // A later change of the drawer's parameters is not the path's.
    params->setStrokeColor({0, 1, 0, 1});
    // Continues from (10, 0), the end of the previous segment, without another move-to.
    path->addLineToPoint({10, 10});
    EXPECT_EQ(path->strokeVertices().back().color, (MVVector4{1, 0, 0, 1}));

    // Closing goes back to the last move-to.
    auto closed = MVCommonDrawableShape::make<MVShapeDrawerPathShape>(nullptr);
    closed->addLineToPoint({3, 4});
    // Without a move-to the segment starts at the origin: its first end lies one unit before it.
    const Vertex* first = closed->strokeVertices().data();
    // The direction is (3, 4) / 5 = (0.6, 0.8), so one unit before the origin is (-0.6, -0.8).
    // Averaging vertices 0 and 1, which lie on opposite sides of the line, cancels the sideways
    // part.
    EXPECT_NEAR((first[0].position.x + first[1].position.x) / 2, -0.6, 1e-6);
    EXPECT_NEAR((first[0].position.y + first[1].position.y) / 2, -0.8, 1e-6);
    closed->moveToPoint({1, 1});
    closed->addLineToPoint({5, 1});
    closed->addLineToPoint({5, 5});
    closed->closePath();
    // Four segments of six vertices: the one from the origin, the two after the move-to and the
    // closing one.
    EXPECT_EQ(closed->strokeVertices().size(), 24u);
    // The move-to started a new part of the path, so closing returns to (1, 1) and not to the
    // origin.
    EXPECT_EQ(closed->currentPoint(), (pf::Point{1, 1}));
    EXPECT_EQ(closed->shadowVertices().front().shadowBounds, closed->strokeVertices().front().lineBounds)
        << "a shadow width of 0 still makes shadow triangles";
}

TEST_P(MVShapeDrawerTest, PathsDrawTheirStrokesOverTheirShadowsLikeOpenCVFillingTheBands) {
    MVShapeDrawer drawer;
    auto params = drawer.drawingParameters();
    // Half the line is 3 wide and the shadow adds 6, which explains the 9 across and 6 along used
    // for the reference bands.
    params->setLineWidth(6);
    params->setShadowWidth(6);
    params->setStrokeColor({1, 0.8f, 0.2f, 1});
    params->setShadowColor({0, 0, 0.4f, 1});
    drawer.addPathWithTranslation({0, 0}, 0);
    const cv::Point2d points[] = {{20, 20}, {100, 34}, {60, 90}};
    drawer.moveToPoint({points[0].x, points[0].y});
    drawer.addLineToPoint({points[1].x, points[1].y});
    drawer.addLineToPoint({points[2].x, points[2].y});

    Target target({120, 110});
    target.fbo->bindAndDraw([&] {
        context->executeAndPreserveState([&](MVGLContext& c) {
            blendPremultiplied(c);
            drawer.drawInFramebufferWithSize({120, 110});
        });
    });

    cv::Mat reference(target.size(), CV_8UC4, cv::Scalar::all(0)), stroke(target.size(), CV_8U, cv::Scalar(0));
    cv::Mat shadow = stroke.clone();
    // All shadows come before all strokes. Done segment by segment, the second shadow would cover
    // the end of the first stroke where they meet at (100, 34).
    for (int i = 0; i < 2; ++i) {
        fill(reference, band(points[i], points[i + 1], 6, 9), {0, 0, 102, 255});
        fill(shadow, band(points[i], points[i + 1], 6, 9), 255);
    }
    // The stroke itself ends squarely at the points, with nothing added along its length.
    for (int i = 0; i < 2; ++i) {
        fill(reference, band(points[i], points[i + 1], 0, 3), {255, 204, 51, 255});
        fill(stroke, band(points[i], points[i + 1], 0, 3), 255);
    }
    const cv::Mat drawn = target.image();
    // Anti-aliasing reaches half a pixel either side of an edge.
    const cv::Mat shadowBand = awayFromEdges(shadow, 2) & awayFromEdges(stroke, -2);
    // The stroke is compared first, then the shadow around it, both within one step for rounding.
    // Outside the shadow the target must still be empty, with no tolerance.
    EXPECT_LE(maximalDifference(drawn, reference, awayFromEdges(stroke, 2)), 1);
    EXPECT_LE(maximalDifference(drawn, reference, shadowBand), 1);
    EXPECT_EQ(maximalDifference(drawn, reference, awayFromEdges(shadow, -2)), 0);
    // Makes sure the band mask has pixels, since an empty one would satisfy any comparison.
    EXPECT_GT(countOf(shadowBand), 200);
}

TEST_P(MVShapeDrawerTest, WithoutBlendingTheStrokePassLeavesTheShadowBandAlone) {
    MVShapeDrawer drawer;
    // The stroke's quad reaches 2 + 4 + 1 = 7 units to either side and so covers the whole shadow.
    // Without blending, a transparent pixel written there would erase the shadow drawn before it.
    drawer.drawingParameters()->setLineWidth(4);
    drawer.drawingParameters()->setShadowWidth(4);
    drawer.addPathWithTranslation({0, 0}, 0);
    drawer.moveToPoint({10, 20});
    drawer.addLineToPoint({50, 20});
    Target target({60, 40});
    drawer.drawInFramebuffer(target.fbo);
    const cv::Mat drawn = target.image();
    // The line runs along y = 20, so the stroke covers 18 to 22 and the shadow 14 to 26. Mat::at
    // takes the row first: rows 20, 25 and 31 of column 30 fall in the stroke, the shadow and the
    // empty area.
    EXPECT_EQ(drawn.at<cv::Vec4b>(20, 30), cv::Vec4b(255, 255, 255, 255));
    EXPECT_EQ(drawn.at<cv::Vec4b>(25, 30), cv::Vec4b(0, 0, 0, 255)) << "the shadow band";
    EXPECT_EQ(drawn.at<cv::Vec4b>(31, 30), cv::Vec4b(0, 0, 0, 0));
}

TEST_P(MVShapeDrawerTest, ShapesAreTurnedAndMovedAndDrawnWithTheDrawersOpacity) {
    MVShapeDrawer drawer;
    drawer.drawingParameters()->setLineWidth(2);
    // A quarter turn takes the local x axis to the y axis, which points down, so the local segment
    // to (10, 0) ends at (100, 60).
    auto path = drawer.addPathWithTranslation({100, 50}, M_PI / 2);
    drawer.moveToPoint({0, 0});
    drawer.addLineToPoint({10, 0});
    auto circle = drawer.fillCircleWithCenter({20, 20}, 5);
    circle->setOpacity(0.2);
    // Set after the shapes were added, so it has to take effect at the draw.
    drawer.setOpacity(0.5);

    Target target({120, 70}), onScreen({120, 70});
    drawer.drawInFramebuffer(target.fbo);
    EXPECT_EQ(circle->opacity(), 0.5) << "the drawer's opacity replaces the shape's";
    EXPECT_EQ(path->opacity(), 0.5);
    const cv::Mat drawn = target.image();
    // From (100, 50) down to (100, 60), two pixels wide, at half opacity.
    const cv::Vec4b half(128, 128, 128, 128);
    // Columns 99 and 100 are the two pixels on either side of x = 100. The rows stop short of both
    // ends, where anti-aliasing would change the values.
    for (int y = 51; y < 59; ++y) {
        EXPECT_LE(channelDistance(drawn.at<cv::Vec4b>(y, 99), half), 1) << y;
        EXPECT_LE(channelDistance(drawn.at<cv::Vec4b>(y, 100), half), 1) << y;
    }
    // Beside the line, and then above its start, where a turn in the opposite direction would have
    // put it.
    EXPECT_EQ(drawn.at<cv::Vec4b>(55, 103), cv::Vec4b(0, 0, 0, 0));
    EXPECT_EQ(drawn.at<cv::Vec4b>(46, 100), cv::Vec4b(0, 0, 0, 0));
    EXPECT_LE(channelDistance(drawn.at<cv::Vec4b>(20, 20), half), 1);

    // On screen the local origin is at the top: the same picture.
    onScreen.fbo->bindAndDrawOnScreen([&] { drawer.drawInFramebufferWithSize({120, 70}); });
    EXPECT_LE(maximalDifference(onScreen.pictureDrawnOnScreen(), drawn), 1);
}

TEST_P(MVShapeDrawerTest, ShapesOfAClassShareALinkedProgramEachAsAUserOfItsOwn) {
    auto a = MVCommonDrawableShape::make<MVShapeDrawerPathShape>(nullptr);
    auto b = MVCommonDrawableShape::make<MVShapeDrawerPathShape>(nullptr);
    MVShapeDrawer drawer;
    auto ellipse = drawer.addCircleWithCenter({0, 0}, 1);
    // One GL program, but uniform values and bindings of their own.
    EXPECT_NE(a->program(), b->program());
    EXPECT_TRUE(a->program()->sharesLinkedProgramWith(*b->program()));
    // Another class of shape has a linked program of its own.
    EXPECT_FALSE(a->program()->sharesLinkedProgramWith(*ellipse->program()));
    // Affects the shapes made later: a keeps its program alive, while c is made after the clearing
    // and must still end up with the same attributes.
    MVCommonDrawableShape::clearPrograms();
    auto c = MVCommonDrawableShape::make<MVShapeDrawerPathShape>(nullptr);
    EXPECT_TRUE(glIsProgram(a->program()->name())) << "shapes keep the program they hold";
    EXPECT_EQ(c->program()->attributes(), a->program()->attributes());
}

}  // namespace mv_shape_drawer_tests
}  // namespace
