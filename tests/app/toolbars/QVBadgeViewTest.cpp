/*
 * Checks a count badge in a real window: the count drives the label's text, the hiding of the
 * image behind it and that image's width, while a setter taking normal and highlighted colours
 * drives how the image is drawn. Frames are compared after a layout pass, because the widths
 * depend on the new text. Drawn colours are sampled from the image's own pixels. The last test
 * calls the drawing method directly, with no window.
 */
#include "app/toolbars/bars/QVBadgeView.h"

#include <gtest/gtest.h>

#include "MVKit/MVException.h"
#include "platform/ui/views/Window.h"

namespace {

// The badge is 80 points wide, so a centred image has its middle at x = 40 in the badge's own
// coordinates, whatever the count.
struct BadgeInWindow {
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<QVBadgeView> badge = QVBadgeView::make(pf::Rect::make(10, 10, 80, 30));
    BadgeInWindow() { window->addSubview(badge); }
    void layout() { window->layoutIfNeeded(); }
};

pf::Color pixelAt(const pf::Image& image, int x, int y) {
    // OpenCV's at takes the row first, so y comes before x; both count pixels, not points.
    const cv::Vec4b p = image.mat().at<cv::Vec4b>(y, x);
    return pf::Color::rgba(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0);
}

bool near(const pf::Color& a, const pf::Color& b) {
    // 0.02 of the full range is about five steps of an 8-bit channel (0.02 * 255 = 5.1), which
    // absorbs rounding in the drawn image.
    return std::abs(a.red - b.red) < 0.02 && std::abs(a.green - b.green) < 0.02 && std::abs(a.blue - b.blue) < 0.02 &&
           std::abs(a.alpha - b.alpha) < 0.02;
}

TEST(QVBadgeViewTest, CountShowsOnABadgeElevenPointsWiderThanItsText) {
    BadgeInWindow t;
    EXPECT_TRUE(t.badge->badgeCountLabel()->isHidden());
    EXPECT_TRUE(t.badge->backgroundView()->isHidden());
    for (std::uint64_t count : {7u, 128u}) {
        t.badge->setBadgeCount(count);
        t.layout();
        EXPECT_EQ(t.badge->badgeCountLabel()->text(), std::to_string(count));
        EXPECT_FALSE(t.badge->backgroundView()->isHidden());
        const pf::Rect label = t.badge->badgeCountLabel()->frame();
        const pf::Rect image = t.badge->backgroundView()->frame();
        EXPECT_NEAR(image.size.width, label.size.width + 11, 1e-6) << count;
        EXPECT_NEAR(image.size.height, 22, 1e-6);
        EXPECT_NEAR(image.origin.x + image.size.width / 2, 40, 1e-6);  // centred in the badge view
    }
    t.badge->setBadgeCount(0);
    EXPECT_TRUE(t.badge->backgroundView()->isHidden());
}

TEST(QVBadgeViewTest, LooksChangeOnlyThroughTheCombinedSetters) {
    BadgeInWindow t;
    t.badge->setBadgeCount(3);
    const pf::Color before = t.badge->badgeCountLabel()->textColor();
    // The overload with one colour must leave the label as it is; the pair of normal and
    // highlighted colours below does reach it.
    t.badge->setTextColor(std::optional<pf::Color>(pf::Color::rgba(1, 0, 0)));
    EXPECT_EQ(t.badge->badgeCountLabel()->textColor(), before);
    t.badge->setTextColor(pf::Color::rgba(1, 0, 0), pf::Color::rgba(0, 0, 1));
    EXPECT_EQ(t.badge->badgeCountLabel()->textColor(), pf::Color::rgba(1, 0, 0));

    EXPECT_FALSE(t.badge->currentBackgroundImage());
    t.badge->setBackgroundColors(pf::Color::rgba(0, 1, 0), pf::Color::rgba(0, 0, 1), pf::Color::white(),
                                 pf::Color::black());
    // The badge's colour is its own: the view's background stays transparent.
    EXPECT_FALSE(t.badge->backgroundColor().has_value() && t.badge->backgroundColor()->alpha > 0);
    auto normal = t.badge->currentBackgroundImage();
    ASSERT_TRUE(normal);
    t.badge->setHighlighted(true);
    auto highlighted = t.badge->currentBackgroundImage();
    ASSERT_TRUE(highlighted);
    EXPECT_NE(normal, highlighted);
    EXPECT_EQ(t.badge->badgeCountLabel()->textColor(), pf::Color::rgba(0, 0, 1));

    // Centre: fill colour; a point of the 2-point ring: ring colour; a corner: transparent.
    const int w = normal->mat().cols, h = normal->mat().rows;
    // Treats the image as 22 points wide, so s is pixels per point. For an image 44 pixels wide s
    // is 2, and row 1 * s = 2 falls in the middle of the ring's four rows.
    const double s = w / 22.0;
    EXPECT_TRUE(near(pixelAt(*normal, w / 2, h / 2), pf::Color::rgba(0, 1, 0)));
    EXPECT_TRUE(near(pixelAt(*normal, w / 2, static_cast<int>(1 * s)), pf::Color::white()));
    EXPECT_TRUE(near(pixelAt(*highlighted, w / 2, h / 2), pf::Color::rgba(0, 0, 1)));
    EXPECT_TRUE(near(pixelAt(*highlighted, w / 2, static_cast<int>(1 * s)), pf::Color::black()));
    EXPECT_EQ(pixelAt(*normal, 0, 0).alpha, 0);
}

TEST(QVBadgeViewTest, ImagesNeedRoomForTheRing) {
    auto badge = QVBadgeView::make();
    try {
        // The ring takes 2 points on each side, 4 from each dimension: a width of 4 leaves 0 and
        // is refused, a height of 3 leaves -1, and 4.5 leaves 0.5, which is enough.
        badge->backgroundImageWithRect(pf::Rect::make(0, 0, 4, 22), false);
        FAIL();
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_NE(e.reason().find("Inner background rect width must be of positive size"), std::string::npos);
    }
    EXPECT_THROW(badge->backgroundImageWithRect(pf::Rect::make(0, 0, 22, 3), false), MVInvalidArgumentException);
    EXPECT_TRUE(badge->backgroundImageWithRect(pf::Rect::make(0, 0, 4.5, 4.5), false));
}

}  // namespace
