#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/ImageView.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::Color;
using pf::ImageView;
using pf::Rect;

std::shared_ptr<pf::Image> filled(cv::Scalar rgba, int w = 20, int h = 20) {
    return *pf::Image::withMat(cv::Mat(h, w, CV_8UC4, rgba));
}

class ImageViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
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
    view->setHighlightedImage(lit);
    EXPECT_EQ(view->shownImage(), lit);
    EXPECT_EQ(view->layer()->contents(), lit);
    view->setHighlighted(false);
    EXPECT_EQ(view->shownImage(), normal);
    EXPECT_EQ(view->intrinsicContentSize(), (pf::Size{20, 20}));
}

// A tinted image view shows the image's shape in the tint: its alpha, whatever its colours.
TEST_F(ImageViewTest, ATintFillsTheImagesShape) {
    cv::Mat pixels(20, 40, CV_8UC4, cv::Scalar(200, 30, 90, 0));
    pixels(cv::Rect(0, 0, 20, 20)).setTo(cv::Scalar(10, 20, 30, 255));   // opaque on the left half
    pixels(cv::Rect(20, 0, 10, 20)).setTo(cv::Scalar(10, 20, 30, 128));  // half transparent next
    auto view = ImageView::make(*pf::Image::withMat(pixels));
    view->setFrame(Rect::make(10, 10, 40, 20));
    window->addSubview(view);
    view->setTintColor(Color::rgba(0, 0.5, 1));
    const auto tinted = view->shownImage();
    ASSERT_NE(tinted, view->image());
    EXPECT_EQ(tinted->mat().at<cv::Vec4b>(5, 5), cv::Vec4b(0, 128, 255, 255));
    EXPECT_EQ(tinted->mat().at<cv::Vec4b>(5, 25), cv::Vec4b(0, 128, 255, 128));
    EXPECT_EQ(tinted->mat().at<cv::Vec4b>(5, 35)[3], 0);
    view->setHighlighted(true);
    EXPECT_EQ(view->shownImage(), tinted) << "made once for the same image";

    auto image = window->renderImage();
    ASSERT_TRUE(image);
    qvtest::saveScreenshot((*image)->mat()(cv::Rect(0, 0, 120, 80)).clone(), "image_view_tint");
    const double s = window->screen()->scale();
    EXPECT_LE(qvtest::channelDistance(qvtest::pixel(**image, int(15 * s), int(20 * s)), cv::Vec4b(0, 128, 255, 255)),
              2);
    EXPECT_LE(qvtest::channelDistance(qvtest::pixel(**image, int(45 * s), int(20 * s)), cv::Vec4b(255, 255, 255, 255)),
              2);
    view->setTintColor(std::nullopt);
    EXPECT_EQ(view->shownImage(), view->image());
}

}  // namespace
