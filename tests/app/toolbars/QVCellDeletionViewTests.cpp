/*
 * Checks the deletion strip laid over a cell: its height for several screen heights, its touch
 * handling and its highlighted look. The screen height comes from the current device profile,
 * which is global, so the fixture saves it before each test and puts it back afterwards. A test
 * sets the height first and makes the view after that, so that the view is built for the right
 * screen. The highlighted look is judged by rendering the same window before and after the change.
 */
#include "app/toolbars/cells/QVCellDeletionView.h"

#include <gtest/gtest.h>

#include "app/foundation/appearance/QVPalette.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/ImageView.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace cell_deletion_view_tests {

using pf::Rect;

class CellDeletionViewTest : public qvtest::UITest {
protected:
    // Keeps a copy of the profile, not the pointer, because useScreenHeight replaces the current
    // one.
    void SetUp() override { saved = *pf::DeviceProfile::current(); }
    void TearDown() override {
        qvtest::UITest::TearDown();
        pf::DeviceProfile::setCurrent(saved);
    }
    static void useScreenHeight(double height) {
        pf::DeviceProfile p = *pf::DeviceProfile::current();
        // 0.5625 is 9 / 16, the shape of a tall phone screen: a height of 480 gives a width of
        // 270.
        p.screenSize = {height * 0.5625, height};
        pf::DeviceProfile::setCurrent(p);
    }
    pf::DeviceProfile saved;
};

TEST_F(CellDeletionViewTest, TheStripIsOneCellTitleHighAndTheFrameReachesHalfAStripLower) {
    struct Case {
        double screenHeight, strip;
    };
    for (const Case& c : {Case{480, 20}, Case{568, 20}, Case{667, 24}, Case{736, 25}}) {
        SCOPED_TRACE(c.screenHeight);
        useScreenHeight(c.screenHeight);
        auto view = QVCellDeletionView::make(Rect::make(0, 0, 80, 80));
        EXPECT_DOUBLE_EQ(view->intrinsicContentSize().height, c.strip);
        EXPECT_DOUBLE_EQ(view->intrinsicContentSize().width, pf::NoIntrinsicMetric);
        const pf::EdgeInsets insets = view->alignmentRectInsets();
        // The inset is half the strip, so 20 gives 10 and 25 gives 12.5; it is not rounded to a
        // whole point.
        EXPECT_DOUBLE_EQ(insets.bottom, c.strip / 2);
        EXPECT_DOUBLE_EQ(insets.top + insets.left + insets.right, 0);
        view->layoutIfNeeded();
        EXPECT_EQ(view->visibleView()->frame(), Rect::make(0, 0, 80, c.strip));
    }
}

TEST_F(CellDeletionViewTest, HighlightingDarkensTheIconAndTheStripTakesNoTouches) {
    // At this height the strip is 24 points high, so the y of 12 used below is its middle.
    useScreenHeight(667);
    auto window = pf::Window::make();
    auto root = pf::View::make();
    root->setBackgroundColor(pf::Color::rgba(0.9, 0.5, 0.1));
    window->makeKeyAndVisible();
    window->setRootView(root);
    auto view = QVCellDeletionView::make(Rect::make(10, 10, 80, 80));
    view->visibleView()->setBackgroundColor(pf::Color::rgba(0.2, 0.6, 0.3));
    root->addSubview(view);
    root->layoutIfNeeded();

    ASSERT_NE(view->iconView()->image(), nullptr) << "ThumbnailIconDelete";
    EXPECT_DOUBLE_EQ(view->iconView()->alpha(), 0.7);
    EXPECT_FALSE(view->isHighlighted());
    EXPECT_TRUE(view->overlayView()->isHidden());
    // A tap on the strip or its icon hits the deletion view itself.
    EXPECT_EQ(view->hitTest({40, 12}, nullptr).get(), view.get());
    EXPECT_EQ(view->hitTest(view->iconView()->center(), nullptr).get(), view.get());

    auto plain = window->renderImage();
    ASSERT_TRUE(plain.ok());
    view->setIsHighlighted(true);
    EXPECT_TRUE(view->isHighlighted());
    EXPECT_FALSE(view->overlayView()->isHidden());
    auto dark = window->renderImage();
    ASSERT_TRUE(dark.ok());
    qvtest::saveScreenshot((*dark)->mat(), "cell-deletion-view-highlighted");

    // Beside the icon on the strip: the strip's colour, then half of it under half the app's
    // background colour.
    const double s = (*dark)->scale();
    // The view starts at (10, 10), so this is 5 points in and 12 down from its corner, left of the
    // centred icon and inside the strip.
    const int x = int((10 + 5) * s), y = int((10 + 12) * s);
    const cv::Vec4b before = qvtest::pixel(**plain, x, y), after = qvtest::pixel(**dark, x, y);
    const pf::Color bg = qv_backgroundColor();
    const cv::Vec4b expected(cv::saturate_cast<uchar>((0.2 * 0.5 + bg.red * 0.5) * 255),
                             cv::saturate_cast<uchar>((0.6 * 0.5 + bg.green * 0.5) * 255),
                             cv::saturate_cast<uchar>((0.3 * 0.5 + bg.blue * 0.5) * 255), 255);
    EXPECT_LT(qvtest::channelDistance(before, cv::Vec4b(51, 153, 77, 255)), 3);
    EXPECT_LT(qvtest::channelDistance(after, expected), 3);
    // Below the strip the view shows nothing of its own.
    EXPECT_LT(qvtest::channelDistance(qvtest::pixel(**dark, x, int((10 + 60) * s)), cv::Vec4b(230, 128, 26, 255)), 3);
}

}  // namespace cell_deletion_view_tests
}  // namespace
