/*
 * Checks which image an image view shows and how its layer stretches it, partly through the view's
 * and layer's state and partly through pixels of a rendered window. The fixture supplies a white
 * key window, and a test adds its view there when it needs pixels. Sample positions are given in
 * points and multiplied by the screen's scale before a pixel is read, so the checks hold at other
 * scales too.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/ImageView.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::Color;
using pf::ImageView;
using pf::Rect;

// Gives every pixel the same RGBA value. cv::Mat takes rows before columns, hence h before w. The
// tests compare the returned pointers, not the pixels, to tell which image is shown.
std::shared_ptr<pf::Image> filled(cv::Scalar rgba, int w = 20, int h = 20) {
    return *pf::Image::withMat(cv::Mat(h, w, CV_8UC4, rgba));
}

class ImageViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        // White is what the tint test expects to see through the transparent part of its image.
        window->setBackgroundColor(Color::white());
    }
    std::shared_ptr<pf::Window> window = pf::Window::make();
};

TEST_F(ImageViewTest, HighlightedShowsTheHighlightedImageWhenThereIsOne) {
    auto normal = filled({255, 0, 0, 255}), lit = filled({0, 0, 255, 255});
    auto view = ImageView::make(normal);
    EXPECT_EQ(view->shownImage(), normal);
    view->setHighlighted(true);
    EXPECT_EQ(view->shownImage(), normal) << "no highlighted image: the image";
    // Set while the view is already highlighted, so the shown image must switch at once, without
    // another setHighlighted call.
    view->setHighlightedImage(lit);
    EXPECT_EQ(view->shownImage(), lit);
    EXPECT_EQ(view->layer()->contents(), lit);
    view->setHighlighted(false);
    EXPECT_EQ(view->shownImage(), normal);
    EXPECT_EQ(view->intrinsicContentSize(), (pf::Size{20, 20}));
}

// A tinted image view shows the image's shape in the tint: its alpha, whatever its colours.
TEST_F(ImageViewTest, ATintFillsTheImagesShape) {
    // Columns 30 to 39 keep alpha 0 but a visible colour, so a tint that looked at colour rather
    // than alpha would show up there.
    cv::Mat pixels(20, 40, CV_8UC4, cv::Scalar(200, 30, 90, 0));
    pixels(cv::Rect(0, 0, 20, 20)).setTo(cv::Scalar(10, 20, 30, 255));   // opaque on the left half
    pixels(cv::Rect(20, 0, 10, 20)).setTo(cv::Scalar(10, 20, 30, 128));  // half transparent next
    auto view = ImageView::make(*pf::Image::withMat(pixels));
    view->setFrame(Rect::make(10, 10, 40, 20));
    window->addSubview(view);
    view->setTintColor(Color::rgba(0, 0.5, 1));
    const auto tinted = view->shownImage();
    ASSERT_NE(tinted, view->image());
    // at() takes the row first, so 5, 25 is column 25, in the half transparent band. The tint's
    // 0.5 becomes 128 of 255, and the colour is not multiplied by the alpha: it stays 0, 128, 255
    // where alpha is 128.
    EXPECT_EQ(tinted->mat().at<cv::Vec4b>(5, 5), cv::Vec4b(0, 128, 255, 255));
    EXPECT_EQ(tinted->mat().at<cv::Vec4b>(5, 25), cv::Vec4b(0, 128, 255, 128));
    EXPECT_EQ(tinted->mat().at<cv::Vec4b>(5, 35)[3], 0);
    // With no highlighted image the view falls back to the same image, so the tinted copy must be
    // the very same object and not an equal new one.
    view->setHighlighted(true);
    EXPECT_EQ(view->shownImage(), tinted) << "made once for the same image";

    auto image = window->renderImage();
    ASSERT_TRUE(image);
    qvtest::saveScreenshot((*image)->mat()(cv::Rect(0, 0, 120, 80)).clone(), "image_view_tint");
    const double s = window->screen()->scale();
    // The frame starts at x 10 and is as wide as the image, so x 15 falls in column 5, which is
    // opaque, and x 45 in column 35, where the window's white shows.
    EXPECT_LE(qvtest::channelDistance(qvtest::pixel(**image, int(15 * s), int(20 * s)), cv::Vec4b(0, 128, 255, 255)),
              2);
    EXPECT_LE(qvtest::channelDistance(qvtest::pixel(**image, int(45 * s), int(20 * s)), cv::Vec4b(255, 255, 255, 255)),
              2);
    view->setTintColor(std::nullopt);
    EXPECT_EQ(view->shownImage(), view->image());
}

// A stretchable image: its caps keep their points, its middle stretches over the view.
TEST_F(ImageViewTest, CapInsetsKeepTheCapsAndStretchTheMiddle) {
    cv::Mat pixels(30, 30, CV_8UC4, cv::Scalar(255, 0, 0, 255));
    pixels(cv::Rect(10, 10, 10, 10)).setTo(cv::Scalar(0, 0, 255, 255));
    auto view = ImageView::make(*pf::Image::withMat(pixels));
    view->setFrame(Rect::make(10, 10, 100, 60));
    view->setCapInsets({10, 10, 10, 10});
    window->addSubview(view);
    // The centre is expressed in fractions of the image: a cap of 10 in 30 pixels starts it at
    // 1/3, and 30 - 10 - 10 leaves a width of 1/3.
    const Rect third = view->layer()->contentsCenter();
    EXPECT_NEAR(third.minX(), 1.0 / 3, 1e-9);
    EXPECT_NEAR(third.minY(), 1.0 / 3, 1e-9);
    EXPECT_NEAR(third.width(), 1.0 / 3, 1e-9);
    EXPECT_NEAR(third.height(), 1.0 / 3, 1e-9);
    auto image = window->renderImage();
    ASSERT_TRUE(image);
    qvtest::saveScreenshot((*image)->mat()(cv::Rect(0, 0, 240, 160)).clone(), "image_view_cap_insets");
    const double s = window->screen()->scale();
    // The view covers x 10 to 110, so with caps of 10 the middle runs from 20 to 100. Stretched
    // without caps, the blue would run only from about 43 to 77, and the samples at 25 and 95
    // would be red.
    const auto at = [&](double x, double y) { return qvtest::pixel(**image, int(x * s), int(y * s)); };
    EXPECT_LE(qvtest::channelDistance(at(15, 40), cv::Vec4b(255, 0, 0, 255)), 2) << "the left cap";
    EXPECT_LE(qvtest::channelDistance(at(25, 40), cv::Vec4b(0, 0, 255, 255)), 2) << "the middle, 10 points in";
    EXPECT_LE(qvtest::channelDistance(at(95, 40), cv::Vec4b(0, 0, 255, 255)), 2);
    EXPECT_LE(qvtest::channelDistance(at(105, 40), cv::Vec4b(255, 0, 0, 255)), 2) << "the right cap";
    EXPECT_LE(qvtest::channelDistance(at(60, 65), cv::Vec4b(255, 0, 0, 255)), 2) << "the bottom cap";

    view->setCapInsets({40, 25, 0, 25});  // wider than the image: limited to it, shrunk together
    // Left and right add up to 50 in an image 30 wide, so each shrinks to 25 * 30 / 50 = 15, which
    // is half the image and leaves no middle. The top cap alone is cut from 40 to 30, the whole
    // height.
    const Rect c = view->layer()->contentsCenter();
    EXPECT_NEAR(c.minX(), 0.5, 1e-9);
    EXPECT_NEAR(c.width(), 0, 1e-9);
    EXPECT_NEAR(c.minY(), 1, 1e-9);
    view->setCapInsets({});
    EXPECT_EQ(view->layer()->contentsCenter(), Rect::make(0, 0, 1, 1));
}

// Caps that together are taller than the image shrink together to fit it: the row between them
// stretches, not one picked by the top cap alone, and the caps keep their shares of the image.
TEST_F(ImageViewTest, CapsTallerThanTheImageShrinkTogether) {
    cv::Mat pixels(40, 30, CV_8UC4);
    // Each row's grey is five times its index, at most 195, so a rendered grey tells which image
    // row was drawn there.
    for (int y = 0; y < pixels.rows; ++y) pixels.row(y).setTo(cv::Scalar(5 * y, 5 * y, 5 * y, 255));
    auto view = ImageView::make(*pf::Image::withMat(pixels));
    view->setFrame(Rect::make(10, 10, 30, 120));
    window->addSubview(view);
    struct Case {
        pf::EdgeInsets caps;
        double top, bottom;  // the caps' shares of the image's height
    };
    // For 90 over 30 the sum of 120 is three times the image's 40 rows, so the caps become 30 and
    // 10, shares of 0.75 and 0.25.
    for (const Case& c : {Case{{30, 0, 30, 0}, 0.5, 0.5}, Case{{90, 0, 30, 0}, 0.75, 0.25},
                          Case{{20, 0, 60, 0}, 0.25, 0.75}}) {
        SCOPED_TRACE(std::to_string(c.caps.top) + " over " + std::to_string(c.caps.bottom));
        view->setCapInsets(c.caps);
        const Rect center = view->layer()->contentsCenter();
        EXPECT_NEAR(center.minY(), c.top, 1e-9);
        EXPECT_NEAR(center.maxY(), 1 - c.bottom, 1e-9);
        EXPECT_NEAR(center.height(), 0, 1e-9);

        auto image = window->renderImage();
        ASSERT_TRUE(image);
        const double s = window->screen()->scale();
        // Here y counts from the view's top edge, which lies at 10 in the window.
        const auto grey = [&](double y) { return int(qvtest::pixel(**image, int(25 * s), int((10 + y) * s))[0]); };
        // Each cap shows its share of the image in its share of the image's 40 points; between
        // them the boundary row stretches.
        const double topCap = 40 * c.top, bottomCap = 40 * c.bottom;
        // With shares of 0.75 and 0.25 the samples at 15, 60 and 115 should show rows 15, 30 and
        // 35, greys 75, 150 and 175. The tolerance of 4 stays below the step of 5 between rows.
        EXPECT_NEAR(grey(topCap / 2), 5 * (topCap / 2), 4) << "the top cap";
        EXPECT_NEAR(grey(60), 5 * topCap, 4) << "the stretched middle";
        EXPECT_NEAR(grey(120 - bottomCap / 2), 5 * (40 - bottomCap / 2), 4) << "the bottom cap";
    }
}

}  // namespace
