// The intro in the application's desktop window, paged with the desktop's mouse: at the first start
// it fills the window, and later it opens again from the product menu's "Intro" row. Each page is
// reached by a sideways drag across the window, and the X server's screen shows the page's
// picture, title and text there, not only the page dots.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "app/menu/screen/QVMenuDataSource.h"
#include "app/menu/screen/QVMenuViewController.h"
#include "app/menu/top/QVMenuTopViewController.h"
#include "app/toolbars/bars/QVBadgedTopBarButton.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "app/tutorials/QVVideoView.h"
#include "app/tutorials/intro/QVIntroScreenView.h"
#include "app/tutorials/intro/QVIntroScreenViewController.h"
#include "app/tutorials/intro/QVIntroViewController.h"
#include "app/toolbars/selector/QVPageViewController.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/containers/TableView.h"
#include "platform/ui/widgets/Label.h"
#include "platform/ui/widgets/PageControl.h"
#include "tests/support/WindowRoadSupport.h"

namespace qvtest {

class QVIntroWindowRoadTest : public WindowRoadTest {
protected:
    // The application starts for the first time: the intro comes before the main screen.
    void SetUp() override {
        if (!pf::WindowHost::isAvailable())
            GTEST_SKIP() << "no window system (DISPLAY unset or EGL_PLATFORM=surfaceless)";
        launched().reset();
        auto launch = std::make_unique<Launch>();
        launch->savedProfile = *pf::DeviceProfile::current();
        launch->previousInjector = pf::Injector::defaultInjector();
        pf::AppFolders::setRootOverride(launch->home.path());
        pf::DeviceProfile::setCurrent(uprightPhoneProfile());
        launched() = std::move(launch);
        QVRootViewController::setIntroAtFirstStartEnabled(true);
        start();
        if (HasFatalFailure()) return;
        takeHands();
    }
    void TearDown() override {
        QVRootViewController::setIntroAtFirstStartEnabled(false);
        launched().reset();
    }

    // The rectangle of a view in the screenshot's pixels, kept inside it.
    static cv::Rect pixelsOf(const pf::View& view, const cv::Mat& shot) {
        const pf::Rect r = view.convertRectToView(view.bounds(), nullptr);
        const pf::Point a = hands().pointToPixel({r.minX(), r.minY()}), b = hands().pointToPixel({r.maxX(), r.maxY()});
        const cv::Rect area(int(std::lround(a.x)), int(std::lround(a.y)), int(std::lround(b.x - a.x)),
                            int(std::lround(b.y - a.y)));
        return area & cv::Rect(0, 0, shot.cols, shot.rows);
    }
    // The share of a rectangle's pixels that differ from the intro's background by more than a
    // faint shade: letters on a label, the frames of a picture.
    static double inkIn(const cv::Mat& shot, const cv::Rect& area, const cv::Vec3b& background) {
        if (area.area() <= 0) return 0;
        int ink = 0;
        for (int y = area.y; y < area.br().y; ++y)
            for (int x = area.x; x < area.br().x; ++x) {
                const cv::Vec4b p = shot.at<cv::Vec4b>(y, x);
                int d = 0;
                for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(p[k]) - int(background[k])));
                ink += d > 40;
            }
        return double(ink) / area.area();
    }

    // Drags the pages along once from the right of the window to its left, as a thumb turns a
    // page, and runs until the next page rests in the middle.
    static void turnPage(QVIntroViewController& intro, std::size_t expected) {
        const pf::Rect r = intro.view()->convertRectToView(intro.view()->bounds(), nullptr);
        const double y = r.minY() + r.height() * 0.45;
        hands().drag({{r.minX() + r.width() * 0.85, y}, {r.minX() + r.width() * 0.15, y}}, 16);
        EXPECT_TRUE(waitFor([&] { return intro.pageViewController()->pageIndex() == expected && still(); }))
            << "a drag across the window brings page " << expected;
    }

    // The page shown now is wholly opaque, and the screen shows its title, its text and its
    // picture where they lie.
    static void expectPageDrawn(QVIntroViewController& intro, std::size_t index, const char* when) {
        SCOPED_TRACE(std::string(when) + ", page " + std::to_string(index + 1));
        auto page = intro.screenControllerForIndex(index);
        ASSERT_TRUE(page && page->introScreenView());
        EXPECT_EQ(intro.pageControl()->currentPage(), long(index));
        EXPECT_NEAR(page->introScreenView()->alpha(), 1, 1e-9) << "the page is not faded out";
        EXPECT_TRUE(page->isVideoPlaying()) << "the page shown plays its clip";
        ASSERT_TRUE(page->videoView());
        // The clip's first frame reaches the screen once its player is ready.
        auto pictureShows = [&](const cv::Mat& shot) {
            const cv::Rect picture = pixelsOf(*page->videoView(), shot);
            if (picture.area() <= 0) return false;
            cv::Mat grey;
            cv::cvtColor(shot(picture), grey, cv::COLOR_RGBA2GRAY);
            cv::Scalar mean, deviation;
            cv::meanStdDev(grey, mean, deviation);
            return deviation[0] > 10;
        };
        cv::Mat shot;
        EXPECT_TRUE(settle());
        EXPECT_TRUE(waitFor([&] {
            shot = hands().screenshot();
            return !shot.empty() && pictureShows(shot);
        }, 10)) << "the picture shows (a flat area has no picture)";
        ASSERT_FALSE(shot.empty());
        saveScreenshot(shot, std::string("window-intro-") + (when[0] == 'f' ? "first-" : "menu-") +
                                 std::to_string(index + 1));
        // The background, read at the window's top-left corner under the top bar or the menu's
        // bar: the intro's own, which every page lies on.
        const auto& screen = *page->introScreenView();
        const cv::Rect text = pixelsOf(*screen.textContainerView(), shot);
        ASSERT_GT(text.area(), 0);
        const cv::Vec4b corner = shot.at<cv::Vec4b>(text.y + 1, std::max(0, text.x + 1));
        const cv::Vec3b background(corner[0], corner[1], corner[2]);
        EXPECT_GT(inkIn(shot, pixelsOf(*screen.titleLabel(), shot), background), 0.02) << "the title is written";
        EXPECT_GT(inkIn(shot, pixelsOf(*screen.bodyLabel(), shot), background), 0.02) << "the text is written";
    }

    static void walkPages(QVIntroViewController& intro, const char* when) {
        const std::size_t pages = intro.screenControllers().size();
        ASSERT_GE(pages, 3u);
        expectPageDrawn(intro, 0, when);
        for (std::size_t i = 1; i < pages; ++i) {
            turnPage(intro, i);
            if (HasFailure()) return;
            expectPageDrawn(intro, i, when);
        }
    }
};

TEST_F(QVIntroWindowRoadTest, EveryPageIsDrawnAtTheFirstStartAndFromTheMenu) {
    auto root = delegate()->rootViewController();
    std::shared_ptr<QVIntroViewController> intro;
    ASSERT_TRUE(waitFor([&] {
        intro = std::dynamic_pointer_cast<QVIntroViewController>(root->activeViewController());
        return intro && still();
    })) << "the first start shows the intro";
    walkPages(*intro, "first start");
    ASSERT_FALSE(HasFailure());

    // The last page's button starts editing; the hint over the main screen goes by itself.
    ASSERT_TRUE(intro->finishButton());
    ASSERT_TRUE(waitFor([&] { return intro->finishButton()->alpha() > 0.99 && still(); }));
    click(*intro->finishButton());
    ASSERT_TRUE(waitFor([&] {
        return main() && root->activeViewController() == main() && root->topPresentedViewController() == main() &&
               main()->session() && still();
    })) << "the main screen comes, and its hint goes";

    // Again from the menu: the product button, then the intro row.
    click(*main()->topBarView()->buttons().at(QVMainTopBarButtonProduct));
    std::shared_ptr<QVMenuTopViewController> menu;
    ASSERT_TRUE(waitFor([&] {
        menu = std::dynamic_pointer_cast<QVMenuTopViewController>(root->topPresentedViewController());
        return menu && still();
    })) << "the product button opens the menu";
    auto& first = *menu->rootController();
    auto item = first.model()->itemWithKey("intro");
    ASSERT_TRUE(item);
    auto path = first.dataSource()->indexPathForItem(*item);
    ASSERT_TRUE(path);
    auto& table = *first.tableView();
    click(table, table.rectForRowAtIndexPath(*path));
    std::shared_ptr<QVIntroViewController> again;
    ASSERT_TRUE(waitFor([&] {
        auto top = menu->splitMasterController()->topViewController();
        again = std::dynamic_pointer_cast<QVIntroViewController>(top);
        if (!again && !menu->detailScreens().empty())
            again = std::dynamic_pointer_cast<QVIntroViewController>(menu->detailScreens().back());
        return again && !again->transitionCoordinator() && still();
    })) << "the intro row opens the intro";
    walkPages(*again, "from the menu");
}

}  // namespace qvtest
