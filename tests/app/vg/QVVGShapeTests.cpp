/*
 * Follows decals from an identifier in the bundle to a file, a normalised layer tree, a shape
 * object and finally pixels. The first tests stay with layers: the normalised geometry, files that
 * yield nothing, the identifiers that are accepted, the silhouette behind a stroke and the copies
 * handed out by the layer cache. The fixture tests then render the ring decal and compare it with
 * circles drawn by OpenCV, once for its hole and once for its shadow. Loading reports failure
 * through an empty result, so the tests check it before using the tree or shape.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "app/vg/shapes/QVVGShape.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/render/ShapeLayer.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/app/vg/QVVGTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

pf::Bundle resourcesBundle() {
    return pf::Bundle::main();
}

// A missing decal is recorded as a failure and gives an empty path. gtest's ASSERT macros cannot
// be used in a function that returns a value, hence the fallback.
std::filesystem::path decal(const std::string& identifier) {
    auto path = QVVGShape::vectorFilePathForIdentifier(resourcesBundle(), identifier);
    EXPECT_TRUE(path) << identifier;
    return path.value_or("");
}

// Every point of every shape layer's path in the tree.
std::vector<pf::Point> pathPoints(pf::Layer& tree) {
    std::vector<pf::Point> points;
    // Only direct sublayers are visited, which is enough for normalised trees: the first test
    // below checks that their shapes have no sublayers.
    for (const auto& layer : tree.sublayers())
        if (auto* shape = dynamic_cast<pf::ShapeLayer*>(layer.get()); shape && shape->path())
            shape->path()->forEachElement([&](const pf::PathElement& e) {
                for (pf::Point p : e.points) points.push_back(p);
            });
    return points;
}

std::filesystem::path writeFile(const qvtest::TemporaryDirectory& folder, const std::string& name,
                                const std::string& text) {
    const auto path = folder.path() / name;
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // the file closed before the path is returned.
    std::ofstream(path) << text;
    return path;
}

}  // namespace

TEST(QVVGShapeTest, DecalFilesNormaliseIntoTheUnitSquare) {
    struct Case {
        const char* identifier;
        // Frame height once the width is 1, that is, height over width: 70 / 80 gives 0.875.
        double height;
        std::size_t shapes;
    };
    for (const auto& c : std::vector<Case>{{"DecalTall", 2, 2}, {"DecalRing", 1, 1}, {"DecalNested", 70.0 / 80, 3},
                                           {"DecalHeart", 88.0 / 100, 1}}) {
        SCOPED_TRACE(c.identifier);
        auto tree = QVVGShape::loadNormalizedLayerTreeFromPath(decal(c.identifier));
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->frame().origin, (pf::Point{0, 0}));
        // The width must be exactly 1, while the height comes out of a division and gets a
        // tolerance.
        EXPECT_EQ(tree->frame().size.width, 1);
        EXPECT_NEAR(tree->frame().size.height, c.height, 1e-9);
        EXPECT_EQ(tree->sublayers().size(), c.shapes);
        // The bounds start inverted, so the first point replaces all four.
        double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
        for (const auto& layer : tree->sublayers()) {
            // This check has to stop the test on failure: the loop below casts the same layers
            // without testing them.
            ASSERT_TRUE(dynamic_cast<pf::ShapeLayer*>(layer.get()));
            EXPECT_TRUE(layer->sublayers().empty());
        }
        // Paths are mapped as a whole: with their frames' origins they span the unit square.
        for (const auto& layer : tree->sublayers()) {
            auto* shape = static_cast<pf::ShapeLayer*>(layer.get());
            const pf::Point o = shape->frame().origin;
            shape->path()->forEachElement([&](const pf::PathElement& e) {
                for (pf::Point p : e.points) {
                    // Points are relative to their layer's frame, so the origin is added before
                    // shapes are compared with each other.
                    minX = std::min(minX, p.x + o.x);
                    minY = std::min(minY, p.y + o.y);
                    maxX = std::max(maxX, p.x + o.x);
                    maxY = std::max(maxY, p.y + o.y);
                }
            });
        }
        EXPECT_NEAR(minX, 0, 1e-5);
        EXPECT_NEAR(minY, 0, 1e-5);
        EXPECT_NEAR(maxX, 1, 1e-5);
        // The points end at 1 in y as well, whatever the frame height: DecalTall has a frame of
        // height 2 and still fills just the unit square. The proportions live in the frame, not in
        // the path.
        EXPECT_NEAR(maxY, 1, 1e-5);
    }
}

// Files without a drawing of some width and height give no object rather than reaching the
// object's width check.
TEST(QVVGShapeTest, FilesWithoutADrawingGiveNoObject) {
    qvtest::TemporaryDirectory folder("qv-vg-shapes");
    // In order: an empty drawing, text and an empty group without shapes, a line without width, a
    // line without height, a rectangle of zero width, and text that is not a vector file. The
    // lines have strokes, but that does not give them an extent.
    const std::vector<std::string> texts = {
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"/>)svg",
        R"svg(<svg xmlns="http://www.w3.org/2000/svg"><text>only words</text><g/></svg>)svg",
        R"svg(<svg xmlns="http://www.w3.org/2000/svg"><line x1="5" y1="0" x2="5" y2="10" stroke="red"/></svg>)svg",
        R"svg(<svg xmlns="http://www.w3.org/2000/svg"><line x1="0" y1="5" x2="10" y2="5" stroke="red"/></svg>)svg",
        R"svg(<svg xmlns="http://www.w3.org/2000/svg"><rect width="0" height="4"/></svg>)svg",
        "not a vector file",
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The index gives each text its own file, so a result cannot come from the one before.
        const auto path = writeFile(folder, "file" + std::to_string(i) + ".svg", texts[i]);
        // Both ways in are tried: the shape loader must pass the empty tree on as an empty result
        // and not build an object from it.
        EXPECT_FALSE(QVVGShape::loadNormalizedLayerTreeFromPath(path)) << texts[i];
        EXPECT_FALSE(QVVGShape::loadVGShapeOfType(QVVGObjectType(QVVGObjectTypeShape), path)) << texts[i];
    }
    EXPECT_FALSE(QVVGShape::loadNormalizedLayerTreeFromPath(folder.path() / "missing.svg"));
}

TEST(QVVGShapeTest, IdentifiersNameOnlyVectorFilesOfTheBundle) {
    const auto bundle = resourcesBundle();
    EXPECT_TRUE(QVVGShape::vectorFilePathForIdentifier(bundle, "DecalRing"));
    // Read as a path, en.lproj/../DecalRing leads back to the decal accepted above, so it has to
    // be refused for its form and not for a missing file. DecalRing.svg shows that the extension
    // is not part of an identifier.
    for (const char* identifier : {"", "../DecalRing", "en.lproj/../DecalRing", "/etc/passwd", "sub/DecalRing",
                                   "..", "NoSuchDecal", "DecalRing.svg", "MVEngine.bundle"})
        EXPECT_FALSE(QVVGShape::vectorFilePathForIdentifier(bundle, identifier)) << identifier;
}

TEST(QVVGShapeTest, TheSilhouetteShowsFromAHundredthOfTheStrokeRange) {
    auto shape = QVVGShape::loadVGShapeOfType(QVVGObjectType(QVVGObjectTypeShape), decal("DecalHeart"));
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->strokeOpacity(), 1);
    // The silhouette layer exists from loading on but hangs under no layer until the stroke is
    // wide enough.
    EXPECT_FALSE(shape->silhouetteLayer()->superlayer());
    struct Case {
        double width;
        bool shown;
    };
    // The range ends at 5, so a hundredth is 0.05, which itself still counts as shown. The widths
    // go up and down so that the layer is attached and detached repeatedly. The last width, 5, is
    // what the checks after the loop rely on.
    for (const auto& c : std::vector<Case>{{0.05, true}, {0.049, false}, {2, true}, {0, false}, {5, true}}) {
        shape->setStrokeWidth(c.width);
        EXPECT_EQ(shape->silhouetteLayer()->superlayer() == shape->rootLayer(), c.shown) << c.width;
        // The line width follows the setter even while the silhouette is detached.
        EXPECT_EQ(shape->silhouetteLayer()->lineWidth(), c.width);
        if (c.shown) {
            const auto& layers = shape->rootLayer()->sublayers();
            ASSERT_EQ(layers.size(), 2u);
            // The silhouette has to be put back at the front of the list each time, not appended
            // after the drawing's layer.
            EXPECT_EQ(layers[0], shape->silhouetteLayer());
            EXPECT_EQ(layers[1], shape->frontLayer());
        }
    }
    shape->setStrokeColor(MVVector3{1, 0, 0});
    // Opacity changes only the alpha of the silhouette's colour. Whether the layer is attached
    // depends on the width alone, so it stays in the tree at opacity 0.
    shape->setStrokeOpacity(0);
    EXPECT_EQ(shape->silhouetteLayer()->superlayer(), shape->rootLayer());
    EXPECT_EQ(shape->silhouetteLayer()->strokeColor(), pf::Color::rgba(1, 0, 0, 0));
    // The silhouette is filled with the stroke colour as well as outlined in it.
    EXPECT_EQ(shape->silhouetteLayer()->fillColor(), pf::Color::rgba(1, 0, 0, 0));
    EXPECT_THROW(shape->setStrokeOpacity(1.5), MVInvalidArgumentException);

    auto copy = std::dynamic_pointer_cast<QVVGShape>(shape->copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->silhouetteLayer(), shape->silhouetteLayer());
    // The copied silhouette must hang under the copy's own root; left under the original's, it
    // would change with the wrong object.
    EXPECT_EQ(copy->silhouetteLayer()->superlayer(), copy->rootLayer());
    EXPECT_EQ(copy->silhouetteLayer()->strokeColor(), pf::Color::rgba(1, 0, 0, 0));
    EXPECT_EQ(copy->silhouetteLayer()->lineWidth(), 5);
}

TEST(QVVGShapeTest, CachedTreesAreCopiesSoObjectsRecolourAlone) {
    QVVGShapeLayerCache cache;
    QVVGShapeImportModel plain("DecalHeart", QVVGObjectType(QVVGObjectTypeShape));
    // Same identifier as the model above but another kind, so a lookup with it shows whether the
    // kind is part of the key.
    QVVGShapeImportModel mutableModel("DecalHeart", QVVGObjectType(QVVGObjectTypeMutableShape));
    // A lookup before anything is stored gives an empty result.
    EXPECT_FALSE(cache.layersForImportModel(plain));
    auto tree = QVVGShape::loadNormalizedLayerTreeFromPath(decal("DecalHeart"));
    ASSERT_TRUE(tree);
    cache.setLayersForImportModel(*tree, plain);
    // One entry per identifier, whatever the kind.
    auto first = std::dynamic_pointer_cast<QVVGMutableShape>(QVVGShape::shapeOfTypeWithNormalizedLayerTree(
        QVVGObjectType(QVVGObjectTypeMutableShape), cache.layersForImportModel(mutableModel)));
    auto second = std::dynamic_pointer_cast<QVVGMutableShape>(QVVGShape::shapeOfTypeWithNormalizedLayerTree(
        QVVGObjectType(QVVGObjectTypeMutableShape), cache.layersForImportModel(plain)));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->frontLayer()->frame(), tree->frame());
    EXPECT_EQ(first->fillColor(), (MVVector3{0, 0, 0}));
    // 0.5 and 1 are exact in floating point, so the colour can be compared for equality after its
    // way through the layer.
    first->setFillColor(MVVector3{0, 0.5f, 1});
    EXPECT_EQ(first->fillColor(), (MVVector3{0, 0.5f, 1}));
    // Had both shapes been given the same layers, this one would have turned blue along with the
    // first.
    EXPECT_EQ(second->fillColor(), (MVVector3{0, 0, 0}));
    // Fetched after the recolouring, to show that the cache's own tree kept its black fill and its
    // whole path.
    auto again = cache.layersForImportModel(plain);
    auto* cachedShape = dynamic_cast<pf::ShapeLayer*>(again->sublayers()[0].get());
    ASSERT_TRUE(cachedShape);
    EXPECT_EQ(cachedShape->fillColor(), pf::Color::rgba(0, 0, 0));
    EXPECT_EQ(pathPoints(*again).size(), pathPoints(*tree).size());
}

class QVVGShapeRenderTest : public gputest::GPUTest3 {};

// The ring decal drawn over its own 100 x 100 box against OpenCV's filled circles: the even-odd
// hole stays empty through the normalisation, the object's copies and the render.
TEST_F(QVVGShapeRenderTest, RingDecalKeepsItsHole) {
    auto shape = QVVGShape::loadVGShapeOfType(QVVGObjectType(QVVGObjectTypeShape), decal("DecalRing"));
    ASSERT_TRUE(shape);
    auto texture = MVTexture::byteRGBATextureWithSize(cv::Size2d(100, 100));
    texture->clearWithColor(MVVector4{0, 0, 0, 0});
    // The ring fills its quad from 10 to 90, so its centre is (50, 50) and its outer radius 40.
    shape->renderIntoTexture(*texture, MVQuad::quadFromRect(pf::Rect::make(10, 10, 80, 80)), 1);
    const cv::Mat drawn = texture->image();
    cv::Mat expected = cv::Mat::zeros(100, 100, CV_8UC1), edges = expected.clone();
    // Coordinates and radii are in sixteenths of a pixel because of the shift of 4: 800 is 50, 640
    // is 40 and 320 is 20. The inner circle is drawn second because it clears the hole.
    cv::circle(expected, {800, 800}, 640, 255, cv::FILLED, cv::LINE_8, 4);
    cv::circle(expected, {800, 800}, 320, 0, cv::FILLED, cv::LINE_8, 4);
    cv::circle(edges, {800, 800}, 640, 255, 3, cv::LINE_8, 4);
    cv::circle(edges, {800, 800}, 320, 255, 3, cv::LINE_8, 4);
    int wrong = 0, hole = 0, compared = 0;
    const cv::Vec4b red(0xe8, 0x46, 0x3c, 255);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            if (edges.at<std::uint8_t>(y, x)) continue;
            ++compared;
            const bool inside = expected.at<std::uint8_t>(y, x) != 0;
            // Measured from the pixel's centre. A radius of 18 keeps clear of the outline at 20
            // and takes in about 1018 pixels, which is why more than 800 are expected below.
            if (!inside && std::hypot(x + 0.5 - 50, y + 0.5 - 50) < 18) ++hole;
            const cv::Vec4b want = inside ? red : cv::Vec4b(0, 0, 0, 0);
            if (cv::norm(drawn.at<cv::Vec4b>(y, x), want, cv::NORM_INF) > 2) ++wrong;
        }
    // Guards against a comparison that skips too much: more than 8000 of the 10000 pixels have to
    // be judged.
    EXPECT_GT(compared, 8000);
    EXPECT_GT(hole, 800);
    EXPECT_EQ(wrong, 0);
}

// The object's shadow is cast by its drawing (the decal's layers under its root layer): the ring,
// shifted by the offset, shows in the shadow colour where the ring itself does not cover it.
TEST_F(QVVGShapeRenderTest, ADecalCastsItsShadowAtTheOffset) {
    auto shape = QVVGShape::loadVGShapeOfType(QVVGObjectType(QVVGObjectTypeShape), decal("DecalRing"));
    ASSERT_TRUE(shape);
    // The shadow opacity has to be raised, since at 0 there would be no shadow to see. A blur
    // radius of 0 keeps its edge sharp, so that it can be compared with a shifted mask.
    shape->setShadowOpacity(1);
    shape->setShadowColor(MVVector3{0, 0, 1});
    shape->setShadowBlurRadius(0);
    shape->setShadowOffsetX(10);
    shape->setShadowOffsetY(10);
    // The shadow reaches 90 + 10 = 100, so 120 pixels hold it whole.
    auto texture = MVTexture::byteRGBATextureWithSize(cv::Size2d(120, 120));
    texture->clearWithColor(MVVector4{0, 0, 0, 0});
    shape->renderIntoTexture(*texture, MVQuad::quadFromRect(pf::Rect::make(10, 10, 80, 80)), 1);
    const cv::Mat drawn = texture->image();
    cv::Mat ring = cv::Mat::zeros(120, 120, CV_8UC1);
    cv::circle(ring, {800, 800}, 640, 255, cv::FILLED, cv::LINE_8, 4);
    cv::circle(ring, {800, 800}, 320, 0, cv::FILLED, cv::LINE_8, 4);
    cv::Mat shadow;
    // The rows stand for x + 10 and y + 10, the same shift as the two shadow offsets.
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 10, 0, 1, 10);
    cv::warpAffine(ring, shadow, shift, ring.size());
    // Two pixels around either outline are left out (edges are smoothed).
    cv::Mat outlines, shadowOutlines;
    cv::Canny(ring, outlines, 50, 150);
    cv::Canny(shadow, shadowOutlines, 50, 150);
    // An empty kernel means 3 x 3, so two passes widen the outlines by two pixels on each side.
    cv::dilate(outlines | shadowOutlines, outlines, cv::Mat(), {-1, -1}, 2);
    int shaded = 0, wrong = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            // Where the ring itself lies it covers its shadow, so only the pixels beside it and in
            // its hole are judged; part of the shifted ring shows through the hole.
            if (outlines.at<std::uint8_t>(y, x) || ring.at<std::uint8_t>(y, x)) continue;
            const cv::Vec4b px = drawn.at<cv::Vec4b>(y, x);
            if (shadow.at<std::uint8_t>(y, x)) {
                ++shaded;
                if (cv::norm(px, cv::Vec4b(0, 0, 255, 255), cv::NORM_INF) > 2) ++wrong;
            } else if (px[3] > 2) {
                ++wrong;
            }
        }
    // Without this count a render with no shadow pixels to judge could not be told from a correct
    // one by the mask alone.
    EXPECT_GT(shaded, 500);
    EXPECT_EQ(wrong, 0);
}
