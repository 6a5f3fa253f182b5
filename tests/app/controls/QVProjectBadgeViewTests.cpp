/*
 * Draws a badge made of two triangles that meet on a diagonal and compares the rendered pixels
 * with a geometric model of the same shape. The fixture shows a window, the test puts the badge
 * straight into it, and after each change of colour or frame a layout or a frame's step comes
 * before the next rendering. The pixel check takes the badge's frame as window coordinates, so it
 * holds only for a direct subview of the window.
 */
#include "app/controls/QVProjectBadgeView.h"

#include <gtest/gtest.h>

#include <memory>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "app/foundation/appearance/QVPalette.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace project_badge_tests {

cv::Vec4b bytes(const pf::Color& c) {
    return {cv::saturate_cast<uchar>(c.red * 255), cv::saturate_cast<uchar>(c.green * 255),
            cv::saturate_cast<uchar>(c.blue * 255), cv::saturate_cast<uchar>(c.alpha * 255)};
}

class QVProjectBadgeViewTest : public qvtest::UITest {
protected:
    void SetUp() override { window->makeKeyAndVisible(); }

    // Every pixel of the badge against the two triangles as OpenCV sees them (inside, outside or
    // on the edge of each polygon, in pixel coordinates); pixels within 1.5 pixels of the
    // diagonal are antialiased and left out. Returns the number of pixels checked.
    int checkAgainstPolygons(const pf::Rect& frame, const cv::Vec4b& lower, const cv::Vec4b& upper) {
        auto image = window->renderImage();
        EXPECT_TRUE(image.ok());
        if (!image.ok()) return 0;
        // Frames are in points and the image is in pixels, so at a scale of 2 a 30-point badge
        // covers 60 pixels.
        const double s = (*image)->scale();
        const float x0 = float(frame.minX() * s), y0 = float(frame.minY() * s);
        const float w = float(frame.width() * s), h = float(frame.height() * s);
        const std::vector<cv::Point2f> lowerTriangle{{x0, y0}, {x0, y0 + h}, {x0 + w, y0 + h}};
        const std::vector<cv::Point2f> upperTriangle{{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}};
        int checked = 0;
        for (int y = int(y0) + 1; y < int(y0 + h) - 1; ++y)
            for (int x = int(x0) + 1; x < int(x0 + w) - 1; ++x) {
                const cv::Point2f centre(x + 0.5f, y + 0.5f);
                // With the last argument true OpenCV returns a signed distance to the nearest
                // edge, positive inside, so the sign picks the triangle and the size tells how
                // near the diagonal is.
                const double inLower = cv::pointPolygonTest(lowerTriangle, centre, true);
                const double inUpper = cv::pointPolygonTest(upperTriangle, centre, true);
                if (std::abs(inLower) < 1.5 || std::abs(inUpper) < 1.5) continue;
                const cv::Vec4b expected = inLower > 0 ? lower : upper;
                EXPECT_LE(qvtest::channelDistance(qvtest::pixel(**image, x, y), expected), 2)
                    << "pixel " << x << "," << y << (inLower > 0 ? " (lower)" : " (upper)");
                ++checked;
                // HasFailure covers the whole test, so one wrong drawing gives one message instead
                // of thousands.
                if (HasFailure()) return checked;
            }
        return checked;
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
};

TEST_F(QVProjectBadgeViewTest, TheTrianglesMeetOnTheDiagonalAtAnySize) {
    auto badge = QVProjectBadgeView::make(pf::Rect::make(40, 60, 30, 30));
    window->addSubview(badge);
    EXPECT_EQ(badge->backgroundColor(), qv_backgroundColor());
    EXPECT_EQ(badge->lowerTriangle()->superlayer(), badge->layer());
    EXPECT_EQ(badge->layer()->sublayers().back(), badge->lowerTriangle()) << "the lower triangle lies above";

    // Never coloured, the lower triangle shows the shape layer's default fill (black).
    badge->layoutIfNeeded();
    advance(1.0 / 60);
    // The lower bound on the count keeps the check from passing without looking at pixels. At
    // scale 1 a 30 by 30 badge has 28 by 28 = 784 inner pixels, of which about 650 remain beside
    // the diagonal.
    EXPECT_GT(checkAgainstPolygons(badge->frame(), {0, 0, 0, 255}, bytes(qv_mvViewBackgroundColor())), 500);

    const pf::Color unsaved = qv_unsavedProjectBadgeColor();
    badge->setTriangleColor(unsaved);
    EXPECT_EQ(badge->triangleColor(), unsaved);
    advance(1.0 / 60);
    EXPECT_GT(checkAgainstPolygons(badge->frame(), bytes(unsaved), bytes(qv_mvViewBackgroundColor())), 500);

    // A resized, non-square badge follows at the next layout pass.
    badge->setFrame(pf::Rect::make(100, 200, 80, 36));
    badge->layoutIfNeeded();
    advance(1.0 / 60);
    EXPECT_GT(checkAgainstPolygons(badge->frame(), bytes(unsaved), bytes(qv_mvViewBackgroundColor())), 2000);
    auto image = window->renderImage();
    ASSERT_TRUE(image.ok());
    qvtest::saveScreenshot((*image)->mat(), "project-badge");
}

}  // namespace project_badge_tests
}  // namespace
