/*
 * Renders a gradient layer off screen and compares single pixels with colours computed by a plain
 * linear blend. The fixture keeps one transaction with actions disabled open from SetUp to
 * TearDown, so property changes between two renders apply at once and do not animate. Small
 * tolerances absorb rounding in the renderer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/GradientLayer.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/render/Transaction.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::Color;
using pf::GradientLayer;
using pf::Rect;

class GradientLayerTest : public qvtest::UITest {
protected:
    void SetUp() override {
        pf::Transaction::begin();
        pf::Transaction::setDisableActions(true);
        gradient->setFrame(Rect::make(0, 0, 100, 80));
        gradient->setBackgroundColor(Color::white());
    }
    void TearDown() override {
        // Closes the transaction begun in SetUp; the two must stay paired.
        pf::Transaction::commit();
        UITest::TearDown();
    }
    cv::Mat render() {
        auto compositor = pf::RenderServer::shared().compositor();
        EXPECT_TRUE(compositor.ok());
        pf::Compositor::Frame frame;
        frame.area = gradient->bounds();
        frame.time = now();
        auto image = (*compositor)->renderImage(*gradient, frame);
        EXPECT_TRUE(image.ok());
        // The clone gives the caller its own pixels, independent of the local image. After a
        // failed render the result is an empty matrix.
        return image ? (*image)->mat().clone() : cv::Mat();
    }
    // The colour a straight blend from a to b gives at fraction t, in 8-bit channels.
    static cv::Vec4b blend(Color a, Color b, double t) {
        // Rounds to the nearest step: from 0 to 1 at t = 0.25 gives 63.75, so 64.
        auto c = [&](double x, double y) { return uchar(std::lround(255 * (x + (y - x) * t))); };
        return {c(a.red, b.red), c(a.green, b.green), c(a.blue, b.blue), 255};
    }
    std::shared_ptr<GradientLayer> gradient = GradientLayer::make();
};

TEST_F(GradientLayerTest, ColoursBlendAlongTheLineFromStartToEnd) {
    const Color red = Color::rgba(1, 0, 0), blue = Color::rgba(0, 0, 1), green = Color::rgba(0, 1, 0);
    gradient->setColors({red, blue});
    cv::Mat shot = render();
    qvtest::saveScreenshot(shot, "gradient_layer");
    for (int y : {0, 20, 40, 60, 79}) {
        // Samples at the pixel's centre in a layer 80 high: row 0 gives 0.00625 and row 79 gives
        // 0.99375.
        const double t = (y + 0.5) / 80;
        EXPECT_LE(qvtest::channelDistance(shot.at<cv::Vec4b>(y, 50), blend(red, blue, t)), 2) << y;
        EXPECT_EQ(shot.at<cv::Vec4b>(y, 3), shot.at<cv::Vec4b>(y, 97)) << "a vertical gradient: rows are even";
    }
    // Sideways, over the middle half only: the end colours go on beyond the ends.
    gradient->setStartPoint({0.25, 0.5});
    gradient->setEndPoint({0.75, 0.5});
    shot = render();
    // The line runs from x = 25 to x = 75. Column 10 lies before it and stays red, column 50 is at
    // (50.5 - 25) / 50 = 0.51, and column 90 lies past it and stays blue.
    EXPECT_LE(qvtest::channelDistance(shot.at<cv::Vec4b>(40, 10), blend(red, blue, 0)), 1);
    EXPECT_LE(qvtest::channelDistance(shot.at<cv::Vec4b>(40, 50), blend(red, blue, 0.51)), 3);
    EXPECT_LE(qvtest::channelDistance(shot.at<cv::Vec4b>(40, 90), blend(red, blue, 1)), 1);
    // Locations: green reached at a fifth of the way, then blue at the end.
    gradient->setStartPoint({0, 0});
    gradient->setEndPoint({1, 0});
    gradient->setColors({red, green, blue});
    gradient->setLocations({0, 0.2, 1});
    shot = render();
    // Green sits at x = 20, so column 10 is 10.5 / 20 of the way from red; the remaining 80
    // columns run from green to blue.
    EXPECT_LE(qvtest::channelDistance(shot.at<cv::Vec4b>(40, 10), blend(red, green, 10.5 / 20)), 3);
    EXPECT_LE(qvtest::channelDistance(shot.at<cv::Vec4b>(40, 60), blend(green, blue, (60.5 - 20) / 80)), 3);
    // Locations that are not one per colour are ignored: evenly spread.
    gradient->setLocations({0, 1});
    shot = render();
    // Evenly spread, green sits at 0.5. Column 50 is at 0.505, about 1% towards blue or 2 to 3
    // channel steps, which the tolerance of 6 covers.
    EXPECT_LE(qvtest::channelDistance(shot.at<cv::Vec4b>(40, 50), blend(green, green, 0)), 6);
}

TEST_F(GradientLayerTest, OneColourFillsAndNoneLeavesTheBackground) {
    gradient->setColors({Color::rgba(0, 0.5, 1)});
    cv::Mat shot = render();
    EXPECT_LE(qvtest::channelDistance(shot.at<cv::Vec4b>(10, 10), cv::Vec4b(0, 128, 255, 255)), 1);
    gradient->setColors({});
    shot = render();
    // With no colours, the white background set in SetUp shows.
    EXPECT_EQ(shot.at<cv::Vec4b>(10, 10), cv::Vec4b(255, 255, 255, 255));
    // Points that are not numbers are refused.
    gradient->setStartPoint({std::nan(""), 0});
    // This test never set a start point before, so the value kept is the default, the middle of
    // the top edge.
    EXPECT_EQ(gradient->startPoint(), (pf::Point{0.5, 0}));
}

}  // namespace
