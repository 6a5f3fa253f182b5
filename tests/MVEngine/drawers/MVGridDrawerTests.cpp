/*
 * Checks a drawer that rules grid lines over a region of a target, with a line width fixed in
 * pixels whatever the magnification. The vertex tests look at the bands built around each line,
 * and the pixel tests compare the result with a reference that fills the same bands through
 * OpenCV. That comparison is exact, so regions are chosen to keep band edges off pixel centres.
 * Colour, opacity, on-screen flipping and the region's transform have tests of their own.
 */
#include "MVEngine/drawers/MVGridDrawer.h"

#include <cmath>

#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVProgram.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"

using namespace drawertest;
using namespace gputest;

namespace {

// The lattice as OpenCV fills it: each line's band of `width` pixels as a filled polygon over the
// pixels whose centres the band covers (GL's rule for pixel centres on a band's edge: the left
// and top edges cover, the others do not).
cv::Mat referenceGrid(cv::Size2d grid, const cv::Rect2d& region, cv::Size framebuffer, unsigned width,
                      cv::Scalar color) {
    cv::Mat out(framebuffer, CV_8UC4, cv::Scalar::all(0));
    // Framebuffer pixels per grid unit, separately for each axis. Line positions are multiplied by
    // it but the line width is not, so magnifying a region spreads the lines without thickening
    // them.
    const double sx = framebuffer.width / region.width, sy = framebuffer.height / region.height;
    // Gives the first and last pixel whose centres lie in the half-open band. A band from 9 to 11
    // gives 9 and 10; a band from 9.5 to 10.5 gives only 9, because the centre on its left edge
    // counts and the one on its right does not.
    auto pixels = [](double from, double to) {
        return std::pair<int, int>(int(std::ceil(from - 0.5)), int(std::ceil(to - 0.5)) - 1);
    };
    auto fill = [&](std::pair<int, int> columns, std::pair<int, int> rows) {
        // A band that covers no pixel centre gives a last index below the first. It must be
        // skipped, because fillPoly also paints the outline and would draw the reversed box.
        if (columns.second < columns.first || rows.second < rows.first) return;
        const std::vector<cv::Point> box = {{columns.first, rows.first},
                                            {columns.second, rows.first},
                                            {columns.second, rows.second},
                                            {columns.first, rows.second}};
        cv::fillPoly(out, std::vector<std::vector<cv::Point>>{box}, color);
    };
    const double half = width / 2.0;
    // Both ends are included, so a grid 10 units wide has 11 vertical lines. Lines outside the
    // region are computed too and clipped by fillPoly.
    for (double k = 0; k <= grid.width; ++k) {
        const double x = (k - region.x) * sx;
        // A line ends at the grid's border, not the framebuffer's. With region.y = -1, a height of
        // 8 and 10 pixels per unit, it runs from 10 to 90.
        fill(pixels(x - half, x + half), pixels(-region.y * sy, (grid.height - region.y) * sy));
    }
    for (double k = 0; k <= grid.height; ++k) {
        const double y = (k - region.y) * sy;
        fill(pixels(-region.x * sx, (grid.width - region.x) * sx), pixels(y - half, y + half));
    }
    return out;
}

class MVGridDrawerTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVGridDrawerTest);

TEST_P(MVGridDrawerTest, BuildsOneBandPerWholeGridUnitVerticalLinesFirst) {
    auto drawer = MVGridDrawer::drawerWithSize({2, 1});
    const auto vertical = drawer->verticesForVerticalGridLines();
    const auto horizontal = drawer->verticesForHorizontalGridLines();
    // Lines at x = 0, 1 and 2 give three bands of two triangles, 18 vertices; y = 0 and 1 give two
    // bands, 12 vertices.
    ASSERT_EQ(vertical.size(), 18u);
    ASSERT_EQ(horizontal.size(), 12u);
    // The band of the line x = 1: corners A, B, C, B, D, C one unit either side of it.
    const MVGridDrawerVertex* band = &vertical[6];
    // Position minus offset gives the point on the line itself: (0, 0) - (-1, 0) = (1, 0), and for
    // band[4] (2, 1) - (1, 0) = (1, 1).
    EXPECT_EQ(band[0].position, (MVVector2{0, 0}));
    EXPECT_EQ(band[0].offset, (MVVector2{-1, 0}));
    EXPECT_EQ(band[1].position, (MVVector2{2, 0}));
    EXPECT_EQ(band[2].position, (MVVector2{0, 1}));
    EXPECT_EQ(band[4].position, (MVVector2{2, 1}));
    EXPECT_EQ(band[4].offset, (MVVector2{1, 0}));
    EXPECT_EQ(horizontal[6].position, (MVVector2{0, 0}));
    EXPECT_EQ(horizontal[6].offset, (MVVector2{0, -1}));
    // Every corner minus its offset lies on its own line.
    for (std::size_t i = 0; i < horizontal.size(); ++i)
        EXPECT_EQ(horizontal[i].position.y - horizontal[i].offset.y, static_cast<float>(i / 6)) << i;

    // A fractional size has lines at the whole units only.
    auto fractional = MVGridDrawer::drawerWithSize({2.5, 2.5});
    // A size of 2.5 has lines at 0, 1 and 2, so again three bands of six vertices.
    EXPECT_EQ(fractional->verticesForVerticalGridLines().size(), 18u);
    EXPECT_EQ(fractional->verticesForHorizontalGridLines().size(), 18u);
}

TEST_P(MVGridDrawerTest, DrawsTheRegionsLinesAtAFixedWidthLikeOpenCVFillingTheirBands) {
    struct Case {
        const char* name;
        cv::Rect2d region;
        cv::Size framebuffer;
        unsigned width;
    };
    // Regions are chosen so that the bands' edges fall between pixel centres.
    const Case cases[] = {
        {"whole grid, one pixel per unit times ten", {0, 0, 10, 8}, {100, 80}, 2},
        {"part of the grid magnified", {2, 1, 5, 4}, {100, 80}, 2},
        {"half the region doubles the spacing, not the width", {2, 1, 2.5, 2}, {100, 80}, 2},
        {"the grid's border inside the framebuffer", {-1, -1, 12, 10}, {120, 100}, 2},
        {"odd widths about lines between pixel centres", {2.025, 0.975, 5, 4}, {100, 80}, 1},
        {"three pixels wide", {1.025, 1.025, 8, 4}, {160, 80}, 3},
    };
    const cv::Size2d grid(10, 8);
    // One drawer serves all cases, so width, region and framebuffer size must take effect anew
    // with each draw.
    auto drawer = MVGridDrawer::drawerWithSize(grid);
    drawer->setColor({0.2f, 0.6f, 1, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawer->setWidth(c.width);
        Target target(c.framebuffer);
        drawer->drawSubGridInRegion(c.region, target.fbo);
        // The colour is the drawer's times 255: 0.2 gives 51 and 0.6 gives 153. Alpha is 1, so
        // premultiplying changes nothing.
        const cv::Mat reference = referenceGrid(grid, c.region, c.framebuffer, c.width, {51, 153, 255, 255});
        EXPECT_EQ(maximalDifference(target.image(), reference), 0);
        // Guards against two empty pictures agreeing.
        EXPECT_GT(countOf(reference.reshape(1) > 0), 0);
    }
}

TEST_P(MVGridDrawerTest, ColourReachesTheProgramPremultipliedByTheClampedOpacity) {
    auto drawer = MVGridDrawer::drawerWithSize({4, 4});
    drawer->setColor({1, 0, 0, 1});
    drawer->setOpacity(0.5);
    Target target({40, 40});
    drawer->drawSubGridInRegion({0, 0, 4, 4}, target.fbo);
    EXPECT_EQ(MVVector4Value(drawer->program()->objectForKeyedSubscript("color")), (MVVector4{0.5f, 0, 0, 0.5f}));
    // Lines stand 10 pixels apart. A band one pixel wide around x = 10 reaches from 9.5 to 10.5
    // and covers column 9 only; likewise the line at y = 20 covers row 19, which leaves row 20
    // empty at column 15. The channel value 0.5 * 255 = 127.5 is stored as 128.
    EXPECT_EQ(target.image().at<cv::Vec4b>(20, 9), cv::Vec4b(128, 0, 0, 128));
    EXPECT_EQ(target.image().at<cv::Vec4b>(20, 15), cv::Vec4b(0, 0, 0, 0));

    // NaN has to end as 1. It fails every comparison, so reordering the comparisons of a clamp can
    // change this result even when ordinary numbers still pass.
    const std::pair<double, double> clamps[] = {{1.5, 1}, {-0.2, 0}, {0.25, 0.25}, {NAN, 1}};
    for (const auto& [given, stored] : clamps) {
        drawer->setOpacity(given);
        EXPECT_EQ(drawer->opacity(), stored) << given;
    }
}

TEST_P(MVGridDrawerTest, OnScreenThePictureIsTheOffScreenOneWithANegativePixelHeight) {
    auto drawer = MVGridDrawer::drawerWithSize({10, 8});
    // An asymmetric region, so that a missing flip shows; band edges between pixel centres.
    const cv::Rect2d region(0.525, 0.275, 6, 3.5);
    // Both axes have 20 pixels per unit, so the lines at 1 fall on x = 9.5 and y = 14.5. The first
    // line sits at a different distance from the top than the last from the bottom, which a
    // flipped picture would reveal.
    Target offScreen({120, 70}), onScreen({120, 70});
    drawer->drawSubGridInRegion(region, offScreen.fbo);
    onScreen.fbo->bindAndDrawOnScreen([&] { drawer->drawSubGridInRegion(region, onScreen.fbo->size()); });
    EXPECT_LT(MVVector2Value(drawer->program()->objectForKeyedSubscript("pixelSize")).y, 0);
    EXPECT_EQ(maximalDifference(onScreen.pictureDrawnOnScreen(), offScreen.image()), 0);
    EXPECT_FALSE(context->clockwiseFrontFacingPolygons()) << "the winding is restored";
}

TEST_P(MVGridDrawerTest, TheRegionOfTheWholeFramebufferIsTheIdentity) {
    EXPECT_EQ(MVGridDrawer::modelviewForGridRegion({0, 0, 30, 20}, {30, 20}), glm::mat4(1.0f));
    // The region's corners go to the framebuffer's: x is scaled by 40 / 10 = 4 and y by 40 / 5 =
    // 8, so (12, 9) gives (10 * 4, 5 * 8) = (40, 40). These numbers are exact in floats, which
    // allows comparison without tolerance.
    const glm::mat4 m = MVGridDrawer::modelviewForGridRegion({2, 4, 10, 5}, {40, 40});
    EXPECT_EQ(m * glm::vec4(2, 4, 0, 1), glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(m * glm::vec4(12, 9, 0, 1), glm::vec4(40, 40, 0, 1));
}

}  // namespace
