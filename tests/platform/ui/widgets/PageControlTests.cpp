/*
 * Checks a page control's dots, its limits on the page number and its answer to taps. The fixture
 * places the control in a key window and records the current page at each value-changed event, so
 * a test can tell changes made by touch from changes made in code. Dots are read or tapped after a
 * layout pass.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/PageControl.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::Color;
using pf::PageControl;
using pf::Rect;

class PageControlTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        window->addSubview(dots);
        dots->addAction(
            [this](pf::Control& c, pf::Event*) { changes.push_back(static_cast<PageControl&>(c).currentPage()); },
            pf::ControlEventValueChanged);
    }
    void tapAt(double x) {
        touches.tap({x, 118});
        runLoop();
    }
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<PageControl> dots = PageControl::make(Rect::make(0, 100, 375, PageControl::Height));
    // Built from the window, so it must stay declared after it: members are initialised in
    // declaration order.
    pf::TouchSynthesizer touches{window};
    std::vector<long> changes;
};

TEST_F(PageControlTest, DotsSitCentredAndTheCurrentOneStandsOut) {
    dots->setNumberOfPages(5);
    dots->setCurrentPage(2);
    dots->layoutIfNeeded();
    ASSERT_EQ(dots->dots().size(), 5u);
    for (long i = 0; i < 5; ++i) {
        // 187.5 is half the control's width of 375, so dot 2 of five sits exactly there and dot 0
        // two pitches to its left.
        EXPECT_EQ(dots->dots()[std::size_t(i)]->center(), (pf::Point{187.5 + (i - 2) * PageControl::DotPitch, 18.5}));
        EXPECT_EQ(*dots->dots()[std::size_t(i)]->backgroundColor(),
                  i == 2 ? dots->currentPageIndicatorTintColor() : dots->pageIndicatorTintColor());
    }
    EXPECT_EQ(PageControl::sizeForNumberOfPages(5), (pf::Size{80, PageControl::Height}));
    // The current page stays among the pages; page counts do not go below zero.
    dots->setCurrentPage(9);
    EXPECT_EQ(dots->currentPage(), 4);
    // Fewer pages pull the current page back: 4, the last of five, becomes 2, the last of three.
    dots->setNumberOfPages(3);
    EXPECT_EQ(dots->currentPage(), 2);
    EXPECT_EQ(dots->dots().size(), 3u);
    dots->setNumberOfPages(-2);
    EXPECT_EQ(dots->numberOfPages(), 0);
    EXPECT_EQ(dots->currentPage(), 0);
    // One page hides when asked to.
    dots->setNumberOfPages(1);
    dots->setHidesForSinglePage(true);
    EXPECT_TRUE(dots->dots()[0]->isHidden());
    dots->setNumberOfPages(2);
    EXPECT_FALSE(dots->dots()[0]->isHidden());
}

TEST_F(PageControlTest, ATapBesideTheCurrentDotTurnsOnePageThatWay) {
    dots->setNumberOfPages(4);
    dots->layoutIfNeeded();
    // From page 0, two taps right of the dots give 1 and 2, and one on the left gives 1. How far
    // away the tap lands does not matter.
    tapAt(300);
    tapAt(300);
    tapAt(20);
    EXPECT_EQ(changes, (std::vector<long>{1, 2, 1}));
    // The first of these taps goes from 1 to 0. The second has nowhere to go, so it must send no
    // event at all rather than repeat 0.
    tapAt(20);
    tapAt(20);
    EXPECT_EQ(changes, (std::vector<long>{1, 2, 1, 0})) << "nothing before the first page";
    EXPECT_EQ(dots->currentPage(), 0);
    dots->setCurrentPage(3);
    EXPECT_EQ(changes.size(), 4u) << "changes in code send nothing";
}

TEST_F(PageControlTest, Screenshot) {
    window->setBackgroundColor(Color::rgba(0.2, 0.3, 0.5));
    dots->setNumberOfPages(6);
    dots->setCurrentPage(1);
    dots->layoutIfNeeded();
    auto image = window->renderImage();
    ASSERT_TRUE(image);
    qvtest::saveScreenshot((*image)->mat()(cv::Rect(0, 180, 750, 110)).clone(), "page_control");
    const double s = window->screen()->scale();
    const pf::Point current = dots->dots()[1]->convertPointToView({3.5, 3.5}, nullptr);
    // The background's red is about 51 of 255, so a red channel above 250 can only come from the
    // dot.
    EXPECT_GT(qvtest::pixel(**image, int(current.x * s), int(current.y * s))[0], 250) << "the current dot is white";
}

}  // namespace
