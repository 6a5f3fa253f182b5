/*
 * Checks that a progress bar's fill has the right width, animates between values and draws in its
 * tints. The fixture puts a bar 200 points wide on a white root view, so a fraction times 200 is
 * the expected fill width. The fill view's frame holds the target, while its presentation layer
 * shows where an animation stands.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/ProgressView.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::Color;
using pf::ProgressView;
using pf::Rect;

class ProgressViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        window->setRootView(root);
        root->setBackgroundColor(Color::white());
        root->addSubview(bar);
    }
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<pf::View> root = pf::View::make();
    std::shared_ptr<ProgressView> bar = ProgressView::make(pf::ProgressViewStyle::Default, Rect::make(20, 100, 200, 4));
};

TEST_F(ProgressViewTest, TheFillFollowsTheProgressWithinItsRange) {
    struct Case {
        double progress, width;
    };
    // Values outside 0 to 1 are limited, so 1.7 fills all 200 points and -3 none, and NaN counts
    // as 0. The last case leaves 0.5 set for the wider bar below, where 0.5 * 300 gives 150.
    for (const Case c : {Case{0.25, 50}, {1, 200}, {1.7, 200}, {-3, 0}, {std::nan(""), 0}, {0.5, 100}}) {
        bar->setProgress(c.progress);
        EXPECT_EQ(bar->fillView()->frame(), Rect::make(0, 0, c.width, 4)) << c.progress;
        // NaN fails both comparisons, so this also catches a NaN that was stored as it came.
        EXPECT_TRUE(bar->progress() >= 0 && bar->progress() <= 1) << c.progress;
    }
    // A wider bar keeps the fraction.
    bar->setFrame(Rect::make(20, 100, 300, 4));
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->fillView()->frame().width(), 150);
    EXPECT_EQ(bar->sizeThatFits({123, 50}), (pf::Size{123, ProgressView::DefaultHeight}));
}

TEST_F(ProgressViewTest, AnimatedProgressMovesTheFillOverTime) {
    bar->setProgress(0.2);
    bar->setProgress(0.8, true);
    // The progress itself changes at once; only the drawn fill takes time.
    EXPECT_EQ(bar->progress(), 0.8);
    advance(ProgressView::AnimationDuration / 2);
    const double midway = bar->fillView()->layer()->presentationLayer()->frame().width();
    // The fill runs from 0.2 * 200 = 40 to 0.8 * 200 = 160, and halfway it must have left the one
    // and not reached the other.
    EXPECT_GT(midway, 40);
    EXPECT_LT(midway, 160);
    advance(ProgressView::AnimationDuration);
    EXPECT_EQ(bar->fillView()->layer()->presentationLayer()->frame().width(), 160);
}

TEST_F(ProgressViewTest, DrawsTheTrackAndTheFillInTheirTints) {
    bar->setProgressTintColor(Color::rgba(1, 0, 0));
    bar->setTrackTintColor(Color::rgba(0, 0, 1));
    bar->setProgress(0.5);
    bar->setFrame(Rect::make(20, 100, 200, 10));
    auto image = window->renderImage();
    ASSERT_TRUE(image);
    qvtest::saveScreenshot((*image)->mat(), "progress_view");
    const double s = window->screen()->scale();
    // At half progress the fill covers x 20 to 120 and the bare track 120 to 220, so 60 and 180
    // lie well inside each. A bar 10 points thick has its middle at y 105.
    const auto fill = qvtest::pixel(**image, int(60 * s), int(105 * s));
    const auto track = qvtest::pixel(**image, int(180 * s), int(105 * s));
    EXPECT_LE(qvtest::channelDistance(fill, cv::Vec4b(255, 0, 0, 255)), 2);
    EXPECT_LE(qvtest::channelDistance(track, cv::Vec4b(0, 0, 255, 255)), 2);
}

}  // namespace
