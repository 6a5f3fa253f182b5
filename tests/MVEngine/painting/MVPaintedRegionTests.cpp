/*
 * Checks that a region built up from added rects equals their union, using a pixel mask painted
 * with the same rects as the reference. The rects handed back must cover that mask exactly without
 * overlapping, and area, bounds and emptiness must agree with it. One test uses small layouts with
 * a known number of rects, the other a long run of overlapping dabs added in both orders.
 */
#include "MVEngine/painting/MVPaintedRegion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace {
namespace painted_region {

// The rectangles drawn into a mask, the reference for the region's union.
cv::Mat maskOf(const std::vector<cv::Rect>& rects, cv::Size size) {
    cv::Mat mask(size, CV_8UC1, cv::Scalar(0));
    // Clipping to the mask keeps the view valid; a rect of zero or negative size turns into an
    // empty view and paints nothing.
    for (const cv::Rect& rect : rects) mask(rect & cv::Rect(cv::Point(), size)).setTo(255);
    return mask;
}

struct Case {
    std::string name;
    std::vector<cv::Rect> added;
    std::size_t rectCount;  // the fewest disjoint rects the union needs here
};

TEST(MVPaintedRegionTest, ItsRectsAreDisjointAndCoverExactlyTheUnionOfTheAddedOnes) {
    const cv::Size size(120, 100);
    // The counts follow from cutting the union into horizontal bands wherever its outline changes.
    // The diagonal pair changes at y = 25 and y = 40, which gives 3 bands. The bridged gap changes
    // at 5, 10, 30 and 35, which gives 5. Neighbours that touch and line up must merge into one.
    const std::vector<Case> cases{
        {"one", {{10, 10, 20, 30}}, 1},
        {"far apart", {{0, 0, 10, 10}, {90, 80, 30, 20}}, 2},
        {"the same twice", {{5, 5, 10, 10}, {5, 5, 10, 10}}, 1},
        {"one inside another", {{10, 10, 50, 50}, {20, 20, 5, 5}}, 1},
        {"side by side, touching", {{10, 10, 10, 20}, {20, 10, 10, 20}}, 1},
        {"stacked, touching", {{10, 10, 20, 10}, {10, 20, 20, 10}}, 1},
        {"overlapping diagonally", {{10, 10, 30, 30}, {25, 25, 30, 30}}, 3},
        {"a cross", {{40, 0, 10, 100}, {0, 40, 120, 10}}, 3},
        {"a gap between bands bridged later", {{0, 0, 10, 10}, {0, 30, 10, 10}, {5, 5, 10, 30}}, 5},
        {"empty ones", {{10, 10, 0, 5}, {10, 10, 5, -1}}, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MVPaintedRegion region;
        for (const cv::Rect& rect : test.added) region.addRect(rect);
        const std::vector<cv::Rect> rects = region.rects();
        EXPECT_EQ(rects.size(), test.rectCount);
        cv::Mat covered(size, CV_8UC1, cv::Scalar(0));
        for (const cv::Rect& rect : rects) {
            ASSERT_GT(rect.area(), 0);
            // Looking before painting is what reveals an overlap: a pixel already set belongs to
            // an earlier rect.
            EXPECT_EQ(cv::countNonZero(covered(rect)), 0) << "pixels covered twice at " << rect;
            covered(rect).setTo(255);
        }
        EXPECT_EQ(cv::countNonZero(covered != maskOf(test.added, size)), 0);
        EXPECT_EQ(region.area(), cv::countNonZero(covered));
        EXPECT_EQ(region.isEmpty(), rects.empty());
        // Empty rects are skipped and the first real one replaces the default, so that neither
        // their position nor the origin stretches the expected bounds.
        cv::Rect bounds;
        for (const cv::Rect& rect : test.added)
            if (rect.area() > 0) bounds = bounds.area() > 0 ? (bounds | rect) : rect;
        EXPECT_EQ(region.boundingRect(), bounds);
    }
}

// Many overlapping squares along a wavy path, as a brush's dabs fall: the union matches the mask
// of all of them, whatever the order they came in.
TEST(MVPaintedRegionTest, AStrokesWorthOfDabsInAnyOrder) {
    const cv::Size size(400, 300);
    std::vector<cv::Rect> dabs;
    // The sides run from 9 to 31 and x advances by 2, so successive dabs overlap heavily. The path
    // stays inside the 400 × 300 mask, so the reference loses nothing to clipping.
    for (int i = 0; i < 150; ++i) {
        const int x = 10 + i * 2, y = 120 + static_cast<int>(80 * std::sin(i * 0.11));
        const int side = 9 + (i * 7) % 23;
        dabs.emplace_back(x - side / 2, y - side / 2, side, side);
    }
    const cv::Mat reference = maskOf(dabs, size);
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "in order");
        MVPaintedRegion region;
        if (reversed)
            for (auto it = dabs.rbegin(); it != dabs.rend(); ++it) region.addRect(*it);
        else
            for (const cv::Rect& dab : dabs) region.addRect(dab);
        cv::Mat covered(size, CV_8UC1, cv::Scalar(0));
        long long total = 0;
        for (const cv::Rect& rect : region.rects()) {
            total += rect.area();
            covered(rect).setTo(255);
        }
        // The sum of the areas equals the number of covered pixels only if no two rects overlap,
        // given that the next check finds the same pixels covered.
        EXPECT_EQ(total, cv::countNonZero(reference)) << "some pixel is covered twice";
        EXPECT_EQ(cv::countNonZero(covered != reference), 0);
        EXPECT_LT(region.area(), region.boundingRect().area() / 2) << "far less than the bounding box";
    }
    // clear() must also reset the bounds, not just drop the rects.
    MVPaintedRegion region;
    region.addRect(dabs.front());
    region.clear();
    EXPECT_TRUE(region.isEmpty());
    EXPECT_TRUE(region.rects().empty());
    EXPECT_EQ(region.boundingRect(), cv::Rect());
}

}  // namespace painted_region
}  // namespace
