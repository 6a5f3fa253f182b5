#include <gtest/gtest.h>

#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/vg/shapes/QVVGShape.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/SVGReader.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace vgshapereferencetest {

// The drawing's box in the file's own coordinates: where the normalised decal's unit square lies.
pf::Rect drawingBox(const std::filesystem::path& file) {
    auto document = pf::SVGReader::readFile(file);
    EXPECT_TRUE(document.ok());
    if (!document.ok()) return pf::Rect::null();
    auto tree = QVVGShape::layerTreeFromSVGNode(document.value().root);
    qv_flattenLayerTree(*tree);
    QVVGShape::removeNonShapeLayers(*tree);
    QVVGShape::setFrameToNecessaryDimensions(*tree);
    return tree->frame();
}

// rsvg-convert's rendering of the file at the scale, as premultiplied RGBA; empty when the tool
// is not installed.
cv::Mat rsvgRendering(const std::filesystem::path& file, double scale, const qvtest::TemporaryDirectory& folder) {
    const auto png = folder.path() / (file.stem().string() + ".png");
    const std::string command = "rsvg-convert --zoom=" + std::to_string(scale) + " -o '" + png.string() + "' '" +
                                file.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    cv::Mat bgra = cv::imread(png.string(), cv::IMREAD_UNCHANGED);
    if (bgra.empty() || bgra.channels() != 4) return {};
    cv::Mat rgba;
    cv::cvtColor(bgra, rgba, cv::COLOR_BGRA2RGBA);
    for (int y = 0; y < rgba.rows; ++y)
        for (int x = 0; x < rgba.cols; ++x) {
            cv::Vec4b& p = rgba.at<cv::Vec4b>(y, x);
            for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<std::uint8_t>(p[c] * p[3] / 255.0);
        }
    return rgba;
}

}  // namespace vgshapereferencetest

using namespace vgshapereferencetest;

class QVVGShapeReferenceTest : public gputest::GPUTest3 {};

// Each decal normalised, then drawn through the quad of its drawing's box at twice the file's
// size, against librsvg rasterising the file at that size. Antialiased edges differ between the
// two rasterisers, and the files' own strokes are drawn at the normalised width (decal outlines
// come from the object's stroke instead), so a band of two pixels around every edge of the
// reference is left out; everywhere else the colours agree, and so does the covered area.
TEST_F(QVVGShapeReferenceTest, NormalisedDecalsDrawAsLibrsvgRastersTheirFiles) {
    qvtest::TemporaryDirectory folder("quarvel-vg-rsvg");
    const double scale = 2;
    for (const char* identifier : {"DecalHeart", "DecalRing", "DecalTall", "DecalNested"}) {
        SCOPED_TRACE(identifier);
        auto file = QVVGShape::vectorFilePathForIdentifier(pf::Bundle::main(), identifier);
        ASSERT_TRUE(file);
        const cv::Mat reference = rsvgRendering(*file, scale, folder);
        if (reference.empty()) QV_SKIP_WITHOUT_REFERENCE_TOOL("rsvg-convert (librsvg2-bin) is not installed");

        auto shape = QVVGShape::loadVGShapeOfType(QVVGObjectType(QVVGObjectTypeShape), *file);
        ASSERT_TRUE(shape);
        const pf::Rect box = drawingBox(*file);
        EXPECT_NEAR(shape->aspectRatio(), box.width() / box.height(), 1e-6);
        auto texture = MVTexture::byteRGBATextureWithSize(cv::Size2d(reference.cols, reference.rows));
        texture->clearWithColor(MVVector4{0, 0, 0, 0});
        shape->renderIntoTexture(*texture,
                                 MVQuad::quadFromRect(pf::Rect::make(box.minX() * scale, box.minY() * scale,
                                                                     box.width() * scale, box.height() * scale)),
                                 scale);
        const cv::Mat drawn = texture->image();
        ASSERT_EQ(drawn.size(), reference.size());

        cv::Mat alpha, edges;
        cv::extractChannel(reference, alpha, 3);
        cv::Mat grey;
        cv::cvtColor(reference, grey, cv::COLOR_RGBA2GRAY);
        cv::Mat gradient = cv::Mat::zeros(reference.size(), CV_8UC1);
        for (const cv::Mat& plane : {alpha, grey}) {
            cv::Mat g;
            cv::morphologyEx(plane, g, cv::MORPH_GRADIENT, cv::Mat::ones(3, 3, CV_8U));
            gradient = cv::max(gradient, g);
        }
        cv::threshold(gradient, edges, 8, 255, cv::THRESH_BINARY);
        cv::dilate(edges, edges, cv::Mat::ones(5, 5, CV_8U));

        int compared = 0, wrong = 0, covered = 0, coveredBoth = 0;
        for (int y = 0; y < drawn.rows; ++y)
            for (int x = 0; x < drawn.cols; ++x) {
                const cv::Vec4b d = drawn.at<cv::Vec4b>(y, x), r = reference.at<cv::Vec4b>(y, x);
                if (r[3] > 127 || d[3] > 127) {
                    ++covered;
                    if (r[3] > 127 && d[3] > 127) ++coveredBoth;
                }
                if (edges.at<std::uint8_t>(y, x)) continue;
                ++compared;
                if (cv::norm(d, r, cv::NORM_INF) > 3) ++wrong;
            }
        EXPECT_GT(compared, drawn.total() / 2);
        EXPECT_EQ(wrong, 0);
        // Intersection over union of the covered pixels, edges included (the house's own strokes
        // widen librsvg's drawing by their width all round).
        if (std::string(identifier) != "DecalNested") {
            EXPECT_GT(static_cast<double>(coveredBoth) / covered, 0.97);
        }
    }
}
