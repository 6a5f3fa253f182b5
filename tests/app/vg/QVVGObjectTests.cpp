/*
 * Checks a vector-graphic object from its property ranges down to its rendered pixels. The plain
 * tests build an object over a shape in unit coordinates and drive its setters, its layer copying
 * and its render cache through a small bitmap context. The fixture tests render into textures and
 * compare the pixels with OpenCV's or with counts worked out by hand. The cache is observed
 * through the stored tree and the stored quad: the same tree pointer before and after a render
 * means the tree was reused. A render at scaling 1 has to come first in those tests, since that is
 * what fills the cache.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "platform/graphics/BitmapContext.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/app/vg/QVVGTestSupport.h"

using namespace vgtest;

namespace {

std::shared_ptr<MVQuad> rectQuad(double x, double y, double w, double h) {
    return MVQuad::quadFromRect(pf::Rect::make(x, y, w, h));
}

// An opaque red square that leaves a margin of a tenth on each side of the unit square. Each call
// builds a new object, so setters and cached trees of one case cannot reach the next.
std::shared_ptr<StrokeOpacityObject> squareObject() {
    return mutableShapeObject(frontLayerWithShape(
        shapeWithPath(polygonPath({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}), pf::Color::rgba(1, 0, 0))));
}

// The cache tests look at the object's state and not at these pixels, so one context serves many
// renders without being cleared.
std::shared_ptr<pf::BitmapContext> scratchContext() {
    return pf::BitmapContext::make(64, 64, pf::BitmapFormat::PremultipliedRGBA8).value();
}

}  // namespace

TEST(QVVGObjectTest, RefusesFrontLayersThatAreNotNormalised) {
    // The first frame falls just short of width 1; the second has no height, for which width over
    // height would have no finite value.
    for (pf::Rect frame : {pf::Rect::make(0, 0, 0.999, 1), pf::Rect::make(0, 0, 1, 0)}) {
        auto layer = pf::Layer::make();
        layer->setFrame(frame);
        EXPECT_THROW(QVVGObject{layer}, MVInvalidArgumentException) << frame.size.width << " x " << frame.size.height;
    }
    auto layer = pf::Layer::make();
    layer->setFrame(pf::Rect::make(0, 0, 1, 0.25));
    QVVGObject object(layer);
    // Width over height: 1 / 0.25 is exactly 4 in binary, so no tolerance is needed.
    EXPECT_EQ(object.aspectRatio(), 4);
    // The object keeps the very layer it was given, not a copy, and hangs it under its root layer.
    EXPECT_EQ(object.frontLayer(), layer);
    ASSERT_EQ(object.rootLayer()->sublayers().size(), 1u);
    EXPECT_EQ(object.rootLayer()->sublayers()[0], layer);
}

TEST(QVVGObjectTest, FreshObjectsHaveTheDefaultsAndRangesAreChecked) {
    auto object = squareObject();
    EXPECT_EQ(object->shadowOffsetX(), 10);
    EXPECT_EQ(object->shadowOffsetY(), 10);
    EXPECT_EQ(object->shadowBlurRadius(), 5);
    EXPECT_EQ(object->shadowOpacity(), 0);
    EXPECT_EQ(object->shadowColor(), (MVVector3{0, 0, 0}));
    EXPECT_EQ(object->strokeColor(), (MVVector3{0, 0, 0}));
    // An unset fill still reads as white, so fillColorIsSet() is the way to tell it from a fill
    // that was set to white.
    EXPECT_FALSE(object->fillColorIsSet());
    EXPECT_EQ(object->fillColor(), (MVVector3{1, 1, 1}));
    EXPECT_EQ(object->strokeWidth(), 0);
    EXPECT_EQ(object->opacity(), 1);
    EXPECT_EQ(object->blendMode().value(), QVVGObjectBlendModeNormal);
    // The complexity is worked out on request: it is empty until computeComplexity() has run.
    EXPECT_FALSE(object->complexity());
    object->computeComplexity();
    EXPECT_EQ(object->complexity()->value(), QVVGObjectComplexityComplex);
    // The shadow values reach the root layer.
    object->setShadowOffsetY(-3);
    object->setShadowBlurRadius(2);
    // Only the vertical offset was set, so the untouched default of 10 must still stand beside it
    // on the layer.
    EXPECT_EQ(object->rootLayer()->shadowOffset().width, 10);
    EXPECT_EQ(object->rootLayer()->shadowOffset().height, -3);
    EXPECT_EQ(object->rootLayer()->shadowRadius(), 2);

    // The values lie just past a bound, except the NaN: it compares false with every bound, so a
    // test for "too small or too large" alone would let it through.
    EXPECT_THROW(object->setShadowOffsetX(10.5), MVInvalidArgumentException);
    EXPECT_THROW(object->setStrokeWidth(-0.1), MVInvalidArgumentException);
    EXPECT_THROW(object->setShadowColor(MVVector3{0.5, 1.1, 0}), MVInvalidArgumentException);
    EXPECT_THROW(object->setOpacity(std::nan("")), MVInvalidArgumentException);
    // A refused value leaves the earlier one in place.
    EXPECT_EQ(object->shadowOffsetX(), 10);
}

// Whether a render at the quad and scaling served from the cache: a render that copies the tree at
// scaling 1 replaces the cached tree.
struct CacheCase {
    const char* name;
    // Zero here means no shadow, and a zero stroke width means no stroke; these two decide which
    // movements a cached tree can survive.
    double shadowOpacity;
    double strokeWidth;
    // Rotation and scale come on top of a fixed translation, so the quad moves even in the case
    // with 0 and 1.
    double rotation;
    double scale;
    bool reused;
};

TEST(QVVGObjectTest, RenderCacheIsReusedOnlyWhereStrokesAndShadowsStayRight) {
    // A shadow's offset and blur do not turn or grow with the quad, so a cached tree with a shadow
    // can only be moved. A stroke keeps its width under rotation, but a scale of 1.2 would widen
    // it by a fifth. With neither, the cached tree fits after any of these changes.
    const std::vector<CacheCase> cases = {
        {"shadow, moved", 0.5, 0, 0, 1, true},
        {"shadow, turned", 0.5, 0, 0.1, 1, false},
        {"shadow, turned back", 0.5, 0, -0.1, 1, false},
        {"shadow, scaled", 0.5, 0, 0, 1.2, false},
        {"plain, turned and scaled", 0, 0, 0.7, 1.5, true},
        {"stroke, turned", 0, 2, 0.5, 1, true},
        {"stroke, scaled", 0, 2, 0, 1.2, false},
    };
    auto context = scratchContext();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = squareObject();
        object->setShadowOpacity(c.shadowOpacity);
        object->setStrokeWidth(c.strokeWidth);
        auto quad = rectQuad(10, 10, 20, 20);
        // Scaling 1 makes this render store its tree; the second render is then judged against it.
        object->renderInContext(*context, quad, 1);
        auto cached = object->storedTransformedRootLayer();
        ASSERT_TRUE(cached);
        ASSERT_TRUE(object->storedQuad());
        // The translation takes the square to (17, 7)–(37, 27). The turning point (24, 14) lies
        // inside it but off its centre, so a rotation shifts the square as well as turning it.
        auto moved = quad->copyWithTranslation({7, -3})->copyWithRotation(c.rotation, {24, 14})->copyWithScaling(c.scale);
        object->renderInContext(*context, moved, 1);
        EXPECT_EQ(object->storedTransformedRootLayer() == cached, c.reused);
    }
}

TEST(QVVGObjectTest, ShadowSettersAndOtherScalingsKeepTheCacheHonest) {
    auto context = scratchContext();
    auto object = squareObject();
    auto quad = rectQuad(10, 10, 20, 20);
    // A render at scaling 2 does not fill the cache; one at scaling 1 does.
    object->renderInContext(*context, quad, 2);
    EXPECT_FALSE(object->storedQuad());
    object->renderInContext(*context, quad, 1);
    auto cached = object->storedTransformedRootLayer();
    ASSERT_TRUE(object->storedQuad());

    // The tree cached at scaling 1 holds line widths for scaling 1: a render at scaling 2 whose
    // target quad is the cached one must copy the tree anew, and leaves the cache as it was.
    auto half = quad->copyWithScaling(0.5);
    // Half the quad is the square at (5, 5) of size 10, and scaling 2 brings it back to (10, 10)
    // and size 20. Comparing the target quad alone would therefore report a hit.
    EXPECT_FALSE(object->renderWithoutCopyingInContext(*context, half, 2));
    object->renderInContext(*context, half, 2);
    EXPECT_EQ(object->storedTransformedRootLayer(), cached);
    EXPECT_TRUE(object->storedQuad()->isEqual(*quad));

    // The return value tells whether the cache could serve the render: here both quad and scaling
    // are those of the stored tree.
    EXPECT_TRUE(object->renderWithoutCopyingInContext(*context, quad, 1));
    object->setShadowColor(MVVector3{0.2f, 0.2f, 0.2f});
    // The copied layers carry the shadow values, so a shadow setter has to drop the cache. This
    // holds even while the shadow opacity is still 0.
    EXPECT_FALSE(object->storedQuad());
    EXPECT_FALSE(object->renderWithoutCopyingInContext(*context, quad, 1));
    // Setting the quad leaves the cache alone.
    object->renderInContext(*context, quad, 1);
    // Renders take their quad as an argument, so the object's own quad has no part in the stored
    // tree.
    object->setQuad(rectQuad(0, 0, 5, 5));
    EXPECT_TRUE(object->storedQuad());
}

// The properties fall into three groups: the path goes through the matrix; line width, dashes,
// shadow offset and shadow radius are multiplied by the last argument; colours, opacity, fill
// rule, caps and joins stay as they are. A new layer property needs to be placed in one of these
// groups.
TEST(QVVGObjectTest, LayerCopyMapsPathsAndScalesWidthsKeepingTheDrawingState) {
    auto shape = pf::ShapeLayer::make();
    // The origin is not zero, so a mapping that left the frame out of account would give wrong
    // points.
    shape->setFrame(pf::Rect::make(0.25, 0.5, 0.5, 0.25));
    pf::Path path;
    path.moveTo({0, 0});
    path.lineTo({0.5, 0});
    path.lineTo({0.5, 0.25});
    shape->setPath(path);
    shape->setFillColor(pf::Color::rgba(0.1, 0.2, 0.3));
    shape->setStrokeColor(pf::Color::rgba(0.4, 0.5, 0.6));
    shape->setLineWidth(1.5);
    shape->setOpacity(0.75);
    shape->setFillRule(pf::FillRule::EvenOdd);
    shape->setLineCap(pf::LineCap::Round);
    shape->setLineJoin(pf::LineJoin::Bevel);
    shape->setLineDashPattern({2, 1});
    shape->setShadowOffset({1, 2});
    shape->setShadowRadius(3);
    auto plain = pf::Layer::make();
    plain->setFrame(pf::Rect::make(0, 0, 1, 1));
    plain->setBackgroundColor(pf::Color::rgba(0, 1, 0));
    plain->setShadowOpacity(0.5);
    plain->addSublayer(shape);

    // Doubles x and moves by (10, 20).
    glm::mat3 m(1.0f);
    m[0][0] = 2;
    // glm indexes by column first, so m[2] is the translation column and not the bottom row.
    m[2] = glm::vec3(10, 20, 1);
    auto copy = QVVGObject::copyLayerTree(*plain, m, 3);
    // A plain layer stays plain, and its background colour is not carried over, unlike its shadow
    // opacity.
    EXPECT_EQ(dynamic_cast<pf::ShapeLayer*>(copy.get()), nullptr);
    EXPECT_FALSE(copy->backgroundColor());
    EXPECT_EQ(copy->shadowOpacity(), 0.5);
    ASSERT_EQ(copy->sublayers().size(), 1u);
    auto* shapeCopy = dynamic_cast<pf::ShapeLayer*>(copy->sublayers()[0].get());
    ASSERT_NE(shapeCopy, nullptr);
    EXPECT_EQ(shapeCopy->frame(), shape->frame());
    // A point p of the layer is mapped as p + origin, then by the matrix, then less the origin.
    std::vector<pf::Point> points;
    shapeCopy->path()->forEachElement([&](const pf::PathElement& element) {
        for (pf::Point p : element.points) points.push_back(p);
    });
    ASSERT_EQ(points.size(), 3u);
    // For the first point, (0, 0) plus the origin is (0.25, 0.5), the matrix gives (10.5, 20.5),
    // and less the origin that is (10.25, 20).
    const pf::Point expected[] = {{10.25, 20}, {11.25, 20}, {11.25, 20.25}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-5) << i;
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-5) << i;
    }
    // 1.5 times 3; the matrix doubles x but has no say in the widths.
    EXPECT_EQ(shapeCopy->lineWidth(), 4.5);
    EXPECT_EQ(shapeCopy->shadowOffset().width, 3);
    EXPECT_EQ(shapeCopy->shadowOffset().height, 6);
    EXPECT_EQ(shapeCopy->shadowRadius(), 9);
    EXPECT_EQ(shapeCopy->fillColor(), shape->fillColor());
    EXPECT_EQ(shapeCopy->strokeColor(), shape->strokeColor());
    EXPECT_EQ(shapeCopy->opacity(), 0.75);
    EXPECT_EQ(shapeCopy->fillRule(), pf::FillRule::EvenOdd);
    EXPECT_EQ(shapeCopy->lineCap(), pf::LineCap::Round);
    EXPECT_EQ(shapeCopy->lineJoin(), pf::LineJoin::Bevel);
    EXPECT_EQ(shapeCopy->lineDashPattern(), (std::vector<double>{6, 3}));

    // A layer with a transform of its own is refused. It sits below the tree's top layer, so the
    // check has to reach the sublayers too.
    shape->setTransform(pf::AffineTransform::identity().scaledBy(2, 2));
    EXPECT_THROW(QVVGObject::copyLayerTree(*plain, m, 1), MVInvalidArgumentException);
}

TEST(QVVGObjectTest, CopiesAreDeepAndKeepTheValues) {
    auto object = squareObject();
    object->setQuad(rectQuad(5, 5, 40, 40));
    object->setShadowOpacity(0.25);
    object->setStrokeWidth(1);
    object->setStrokeOpacity(0.5);
    object->setBlendMode(QVVGObjectBlendMode(QVVGObjectBlendModeScreen));
    object->computeComplexity();
    // The copy has to be of the derived type as well; a base object would make this cast come back
    // null.
    auto copy = std::dynamic_pointer_cast<StrokeOpacityObject>(object->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->aspectRatio(), object->aspectRatio());
    EXPECT_EQ(copy->importModel(), object->importModel());
    // Equal corners but separate quads: isEqual() compares values, the next line compares
    // pointers.
    EXPECT_TRUE(copy->quad()->isEqual(*object->quad()));
    EXPECT_NE(copy->quad(), object->quad());
    EXPECT_NE(copy->frontLayer(), object->frontLayer());
    EXPECT_EQ(copy->strokeWidth(), 1);
    EXPECT_EQ(copy->shadowOpacity(), 0.25);
    EXPECT_EQ(copy->blendMode().value(), QVVGObjectBlendModeScreen);
    // The complexity was computed before copying and travels with the copy.
    EXPECT_TRUE(copy->complexity());
    // Changing the copy must not reach the original's root layer, which a shared layer would let
    // through.
    copy->setShadowOpacity(1);
    EXPECT_EQ(object->rootLayer()->shadowOpacity(), 0.25);
}

class QVVGObjectRenderTest : public gputest::GPUTest3 {};

// Renders into a texture compared with OpenCV: the unit square's shape mapped through the
// perspective transform that cv::getPerspectiveTransform gives for the same corners, filled by
// cv::fillPoly. Pixels on the antialiased outline are not compared.
TEST_F(QVVGObjectRenderTest, RendersThroughTheQuadsPerspectiveAsOpenCVMapsIt) {
    // Corners are paired by index with the list below, so both must run in the same order. The
    // target is no parallelogram, so an affine mapping could not reach all four corners.
    const std::vector<cv::Point2f> unit = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<cv::Point2f> corners = {{20, 12}, {100, 30}, {90, 86}, {14, 70}};
    auto quad = std::make_shared<MVQuad>(
        MVQuadCorners{pf::Point{20, 12}, pf::Point{100, 30}, pf::Point{90, 86}, pf::Point{14, 70}});
    const cv::Mat h = cv::getPerspectiveTransform(unit, corners);

    // The quad's matrix against OpenCV's.
    const glm::mat3 m = MVGLKMatrix3FromQuadTransform(quad.get());
    std::vector<cv::Point2f> probes = {{0.3f, 0.2f}, {0.9f, 0.6f}, {0.5f, 0.5f}}, mapped;
    cv::perspectiveTransform(probes, mapped, h);
    for (std::size_t i = 0; i < probes.size(); ++i) {
        // The result is homogeneous: x and y become positions only after division by the third
        // component.
        glm::vec3 q = m * glm::vec3(probes[i].x, probes[i].y, 1);
        EXPECT_NEAR(q.x / q.z, mapped[i].x, 1e-3);
        EXPECT_NEAR(q.y / q.z, mapped[i].y, 1e-3);
    }

    // An outer square with an even-odd hole.
    pf::Path path = polygonPath({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}});
    // Both squares run the same way round, so a non-zero winding rule would fill the inner one;
    // only the even-odd rule leaves a hole.
    path.addPath(polygonPath({{0.3, 0.3}, {0.7, 0.3}, {0.7, 0.7}, {0.3, 0.7}}));
    auto shape = shapeWithPath(path, pf::Color::rgba(0, 0, 1));
    shape->setFillRule(pf::FillRule::EvenOdd);
    auto object = mutableShapeObject(frontLayerWithShape(shape));

    auto texture = MVTexture::byteRGBATextureWithSize(cv::Size2d(120, 100));
    // Pixels outside the shape are compared with transparent black, so the texture has to start
    // out that way.
    texture->clearWithColor(MVVector4{0, 0, 0, 0});
    object->renderIntoTexture(*texture, quad, 1);
    cv::Mat drawn = texture->image();

    auto mappedPolygon = [&](std::vector<cv::Point2f> points) {
        std::vector<cv::Point2f> out;
        cv::perspectiveTransform(points, out, h);
        std::vector<cv::Point> rounded;
        // Fixed-point coordinates with four fractional bits: 12.5 becomes 200. The factor 16 must
        // match the shift of 4 in the drawing calls below.
        for (auto p : out) rounded.emplace_back(cvRound(p.x * 16), cvRound(p.y * 16));
        return rounded;
    };
    const auto outer = mappedPolygon({{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}, {0.1f, 0.9f}});
    const auto inner = mappedPolygon({{0.3f, 0.3f}, {0.7f, 0.3f}, {0.7f, 0.7f}, {0.3f, 0.7f}});
    // The clone gives the edge mask its own pixels; plain assignment of a cv::Mat would share
    // them.
    cv::Mat expected = cv::Mat::zeros(drawn.size(), CV_8UC1), edges = expected.clone();
    cv::fillPoly(expected, std::vector<std::vector<cv::Point>>{outer}, 255, cv::LINE_8, 4);
    // Drawn after the outer polygon, since it clears the hole out of it.
    cv::fillPoly(expected, std::vector<std::vector<cv::Point>>{inner}, 0, cv::LINE_8, 4);
    // The shift applies to the points only; the thickness of 3 is in whole pixels.
    cv::polylines(edges, std::vector<std::vector<cv::Point>>{outer, inner}, true, 255, 3, cv::LINE_8, 4);

    int compared = 0, wrong = 0, holePixels = 0;
    for (int y = 0; y < drawn.rows; ++y)
        for (int x = 0; x < drawn.cols; ++x) {
            if (edges.at<std::uint8_t>(y, x)) continue;
            const cv::Vec4b p = drawn.at<cv::Vec4b>(y, x);
            const bool inside = expected.at<std::uint8_t>(y, x) != 0;
            const cv::Vec4b want = inside ? cv::Vec4b(0, 0, 255, 255) : cv::Vec4b(0, 0, 0, 0);
            ++compared;
            // The infinity norm is the largest difference of any one channel, so up to 2 steps of
            // rounding per channel pass.
            if (cv::norm(p, want, cv::NORM_INF) > 2) ++wrong;
            // The inner polygon is in sixteenths of a pixel, so the pixel position is scaled to
            // match. A result above 0 means strictly inside.
            if (!inside && cv::pointPolygonTest(inner, cv::Point2f(x * 16.f, y * 16.f), false) > 0) ++holePixels;
        }
    // Of 12000 pixels more than 10000 must have been judged, so that a mask grown too large cannot
    // make the test pass with nothing compared.
    EXPECT_GT(compared, 10000);
    EXPECT_GT(holePixels, 200);
    EXPECT_EQ(wrong, 0);

    // The same drawing served from the cache after a move.
    auto movedQuad = quad->copyWithTranslation({7, 5});
    auto second = MVTexture::byteRGBATextureWithSize(cv::Size2d(120, 100));
    second->clearWithColor(MVVector4{0, 0, 0, 0});
    auto cached = object->storedTransformedRootLayer();
    object->renderIntoTexture(*second, movedQuad, 1);
    EXPECT_EQ(object->storedTransformedRootLayer(), cached);
    cv::Mat shifted = cv::Mat::zeros(drawn.size(), drawn.type());
    // A move by whole pixels shifts the picture without resampling it: 120 - 7 = 113 columns and
    // 100 - 5 = 95 rows remain. The moved corners reach at most x 107 and y 91, so nothing of the
    // drawing is cut off.
    drawn(cv::Rect(0, 0, 113, 95)).copyTo(shifted(cv::Rect(7, 5, 113, 95)));
    cv::Mat difference;
    cv::absdiff(second->image(), shifted, difference);
    EXPECT_LE(cv::norm(difference, cv::NORM_INF), 2);
}

// A stroke drawn at scaling 2 is twice as wide as at scaling 1, whatever the cache holds.
TEST_F(QVVGObjectRenderTest, StrokeWidthFollowsTheScalingOfEachRender) {
    auto shape = shapeWithPath(polygonPath({{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}}), pf::Color::rgba(0, 0, 0, 0));
    shape->setFillColor(std::nullopt);
    shape->setStrokeColor(pf::Color::rgba(1, 1, 1));
    shape->setLineWidth(4);
    auto object = mutableShapeObject(frontLayerWithShape(shape));
    object->setStrokeWidth(4);
    auto quad = rectQuad(10, 10, 40, 40);
    auto inkOfRow = [](const cv::Mat& image, int row) {
        int count = 0;
        // Counts pixels that are more than half opaque; the comparison adds 0 or 1.
        for (int x = 0; x < image.cols; ++x) count += image.at<cv::Vec4b>(row, x)[3] > 127;
        return count;
    };
    auto once = MVTexture::byteRGBATextureWithSize(cv::Size2d(60, 60));
    once->clearWithColor(MVVector4{0, 0, 0, 0});
    // This has to run first: it fills the cache with line widths for scaling 1, which the second
    // render must not pick up.
    object->renderIntoTexture(*once, quad, 1);
    // Half the quad at scaling 2 lands on the cached quad.
    auto twice = MVTexture::byteRGBATextureWithSize(cv::Size2d(60, 60));
    twice->clearWithColor(MVVector4{0, 0, 0, 0});
    object->renderIntoTexture(*twice, quad->copyWithScaling(0.5), 2);
    // Row 30 crosses the left and right edges of the square outline.
    EXPECT_EQ(inkOfRow(once->image(), 30), 8);
    EXPECT_EQ(inkOfRow(twice->image(), 30), 16);
}
