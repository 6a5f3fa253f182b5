/*
 * Checks the pixel grid in two steps: first the opacity computed from a zoom scale and the limits
 * on its settings, then the drawing itself into offscreen targets. When drawing, the grid derives
 * the zoom from the content region and the target size, and passes the resulting opacity to its
 * drawer.
 */
#include "MVEngine/view/MVViewPixelGrid.h"

#include <cmath>

#include "MVEngine/drawers/MVGridDrawer.h"
#include "MVKit/MVColorVector.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"

using namespace drawertest;
using namespace gputest;

namespace {

class MVViewPixelGridTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVViewPixelGridTest);

TEST_P(MVViewPixelGridTest, FadesInBetweenItsZoomScales) {
    MVViewPixelGrid grid({40, 30});
    // Without a maximum zoom scale the grid stays invisible at these zooms.
    for (double zoom : {1.0, 5.0, 16.0, 100.0}) EXPECT_EQ(grid.gridOpacityForZoomScale(zoom), 0) << "defaults only";
    grid.setMaxZoomScale(16);
    // The opacity rises linearly from 0 at zoom 5 to 0.5 at 16 and is constant outside. At 10.5,
    // halfway, it is 5.5 / 11 × 0.5 = 0.25.
    const std::pair<double, double> opacities[] = {{4.9, 0}, {5, 0}, {10.5, 0.25}, {16, 0.5}, {40, 0.5}};
    for (const auto& [zoom, opacity] : opacities) EXPECT_DOUBLE_EQ(grid.gridOpacityForZoomScale(zoom), opacity) << zoom;

    grid.setMaxOpacity(2);
    EXPECT_EQ(grid.maxOpacity(), 1);
    grid.setMaxOpacity(-1);
    EXPECT_EQ(grid.maxOpacity(), 0);
    grid.setMinZoomScale(-3);
    EXPECT_EQ(grid.minZoomScale(), 0);
    grid.setMaxZoomScale(-3);
    EXPECT_EQ(grid.maxZoomScale(), 0);

    grid.setColor(pf::Color::rgba(1, 0, 0));
    EXPECT_EQ(grid.gridDrawer()->color(), (MVVector4{1, 0, 0, 1}));
    // No colour means the default one, and the drawer must be given it too.
    grid.setColor(std::nullopt);
    EXPECT_EQ(grid.color(), MVViewPixelGrid::defaultColor());
    EXPECT_EQ(grid.gridDrawer()->color(), (MVVector4{0.2f, 0.2f, 0.2f, 1}));
}

TEST_P(MVViewPixelGridTest, TakesItsZoomFromTheRegionAndShowsOnlyOverOpaquePixels) {
    MVViewPixelGrid grid({100, 50});
    grid.setMaxZoomScale(16);
    Target target({1000, 1000});
    // The region is scaled by 1000 / 100 = 10 across and 1000 / 50 = 20 down.
    target.fbo->bindAndDraw([&] { grid.drawContentRegion({0, 0, 100, 50}, {1000, 1000}); });
    EXPECT_DOUBLE_EQ(grid.gridDrawer()->opacity(), 0.5 * 5 / 11) << "zoom 10, the smaller of the two";

    // Left half opaque red, right half transparent; zoom 16 gives the full opacity 0.5.
    Target canvas({64, 32});
    canvas.fbo->clearWithColor({0, 0, 0, 0});
    cv::Mat pixels = canvas.image();
    pixels(cv::Rect(0, 0, 32, 32)).setTo(cv::Scalar(255, 0, 0, 255));
    canvas.texture->load(pixels);
    MVViewPixelGrid small({4, 2});
    small.setMaxZoomScale(16);
    small.setColor(pf::Color::rgba(0, 0, 1));
    // Half a pixel off, so that the lines cover the columns 0, 16, 32 and 48 and the rows 0 and 16.
    canvas.fbo->bindAndDraw([&] { small.drawContentRegion({-1.0 / 32, -1.0 / 32, 4, 2}, {64, 32}); });
    // Pixels are addressed by row, then column: (10, 16) lies on a vertical line, (16, 10) on a
    // horizontal one.
    const cv::Mat drawn = canvas.image();
    // A line over red: blue at half opacity over red at half; its alpha stays.
    EXPECT_LE(channelDistance(drawn.at<cv::Vec4b>(10, 16), cv::Vec4b(128, 0, 128, 255)), 1);
    EXPECT_LE(channelDistance(drawn.at<cv::Vec4b>(16, 10), cv::Vec4b(128, 0, 128, 255)), 1);
    EXPECT_EQ(drawn.at<cv::Vec4b>(10, 20), cv::Vec4b(255, 0, 0, 255)) << "between lines";
    // Column 48 carries a line in the transparent half, where neither colour nor alpha may change.
    EXPECT_EQ(drawn.at<cv::Vec4b>(10, 48), cv::Vec4b(0, 0, 0, 0)) << "a line over transparent pixels";
    EXPECT_FALSE(context->blendEnabled()) << "the blend state is restored";
}

}  // namespace
