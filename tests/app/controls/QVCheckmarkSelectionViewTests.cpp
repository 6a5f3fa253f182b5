#include "app/controls/QVCheckmarkSelectionView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "platform/ui/render/ShapeLayer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace checkmark_selection_view_tests {

using pf::Rect;

// The checkmark's vertices relative to its box, in drawing order.
const std::vector<cv::Point2d> kCheckVertices = {{12.61, 25.37}, {0, 12.61}, {3.96, 8.8},
                                                 {12.61, 17.45}, {30.21, 0}, {34.03, 3.96}};

class CheckmarkSelectionViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        window->setRootView(root);
        root->setBackgroundColor(pf::Color::black());
    }
    int shapeLayerCount(const pf::View& view) const {
        int n = 0;
        for (const auto& l : view.layer()->sublayers())
            if (dynamic_cast<pf::ShapeLayer*>(l.get())) ++n;
        return n;
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<pf::View> root = pf::View::make();
};

TEST_F(CheckmarkSelectionViewTest, TheCheckSitsOnWholePointOffsetsAFixedFractionPastThem) {
    struct Case {
        Rect bounds;
        double x0, y0;
    };
    for (const Case& c :
         {Case{Rect::make(0, 0, 100, 100), 36.33, 36.83}, Case{Rect::make(0, 0, 157, 157), 67.33, 64.83},
          Case{Rect::make(10, 20, 60, 40), 10 + 14.33, 20 + 6.83}}) {
        const pf::Rect box = QVCheckmarkSelectionView::createCheckBezierPathWithFrame(c.bounds).boundingBox();
        EXPECT_NEAR(box.minX(), c.x0, 1e-9) << c.bounds.size.width;
        EXPECT_NEAR(box.minY(), c.y0, 1e-9) << c.bounds.size.width;
        EXPECT_NEAR(box.size.width, QVCheckmarkSelectionView::kCheckWidth, 1e-9);
        EXPECT_NEAR(box.size.height, QVCheckmarkSelectionView::kCheckHeight, 1e-9);
    }
}

TEST_F(CheckmarkSelectionViewTest, ColourBeforeLayoutIsUsedAndLaterChangesRecolourAtOnce) {
    auto view = QVCheckmarkSelectionView::make(Rect::make(0, 0, 100, 100));
    view->setSelectionBackgroundColor(pf::Color::rgba(0, 0, 1));
    EXPECT_EQ(view->fillLayer(), nullptr);
    root->addSubview(view);
    view->layoutIfNeeded();
    ASSERT_NE(view->fillLayer(), nullptr);
    EXPECT_EQ(view->fillLayer()->fillColor(), pf::Color::rgba(0, 0, 1));
    EXPECT_EQ(view->fillLayer()->fillRule(), pf::FillRule::EvenOdd);
    EXPECT_EQ(view->checkLayer()->fillColor(), pf::Color::white());
    // Above the check layer.
    const auto& layers = view->layer()->sublayers();
    const auto at = [&](const std::shared_ptr<pf::ShapeLayer>& l) {
        return std::find(layers.begin(), layers.end(), l);
    };
    EXPECT_LT(at(view->checkLayer()), at(view->fillLayer()));

    auto fill = view->fillLayer();
    view->setSelectionBackgroundColor(pf::Color::rgba(1, 0, 0));
    EXPECT_EQ(fill, view->fillLayer());
    EXPECT_EQ(fill->fillColor(), pf::Color::rgba(1, 0, 0));
}

TEST_F(CheckmarkSelectionViewTest, ResizingMovesTheCheckAndLayoutKeepsOneLayerOfEach) {
    auto view = QVCheckmarkSelectionView::make(Rect::make(0, 0, 100, 100));
    root->addSubview(view);
    view->layoutIfNeeded();
    EXPECT_NEAR(view->path().boundingBox().minX(), 36.33, 1e-9);
    view->setFrame(Rect::make(0, 0, 157, 157));
    view->layoutIfNeeded();
    EXPECT_NEAR(view->path().boundingBox().minX(), 67.33, 1e-9);
    EXPECT_NEAR(view->path().boundingBox().minY(), 64.83, 1e-9);
    for (int i = 0; i < 3; ++i) {
        view->setNeedsLayout();
        view->layoutIfNeeded();
    }
    EXPECT_EQ(shapeLayerCount(*view), 2);
}

// The drawn check against the same polygon filled by OpenCV: inside it white over the tint, the
// tint elsewhere, both at the view's 70 % over the black behind.
TEST_F(CheckmarkSelectionViewTest, DrawnCheckMatchesThePolygonFilledByOpenCV) {
    auto view = QVCheckmarkSelectionView::make(Rect::make(20, 30, 100, 100));
    view->setSelectionBackgroundColor(pf::Color::rgba(0.2, 0.4, 1.0));
    view->setAlpha(0.7);
    root->addSubview(view);
    view->layoutIfNeeded();
    auto rendered = window->renderImage();
    ASSERT_TRUE(rendered.ok());
    const pf::Image& image = **rendered;
    qvtest::saveScreenshot(image.mat(), "checkmark-selection-view");
    const double s = image.scale();

    // The reference: the polygon filled by OpenCV at 8 times the pixel density, averaged down to
    // each pixel's coverage.
    constexpr int kSuper = 8;
    const int cols = image.mat().cols, rows = image.mat().rows;
    cv::Mat fine = cv::Mat::zeros(rows * kSuper, cols * kSuper, CV_8U);
    std::vector<cv::Point> polygon;
    for (const auto& v : kCheckVertices)
        polygon.emplace_back(int(std::lround((20 + 36.33 + v.x) * s * kSuper * 16)),
                             int(std::lround((30 + 36.83 + v.y) * s * kSuper * 16)));
    cv::fillPoly(fine, std::vector<std::vector<cv::Point>>{polygon}, cv::Scalar(255), cv::LINE_8, 4);
    cv::Mat coverage;
    cv::resize(fine, coverage, cv::Size(cols, rows), 0, 0, cv::INTER_AREA);

    const cv::Vec3d white(255, 255, 255), tint(0.2 * 255, 0.4 * 255, 255);
    int checked = 0, inside = 0, off = 0;
    for (int y = int(30 * s); y < int(130 * s); ++y)
        for (int x = int(20 * s); x < int(120 * s); ++x) {
            const double c = coverage.at<std::uint8_t>(y, x) / 255.0;
            // The white check, covering c of the pixel, goes down first; the tinted fill, covering
            // the rest, goes over it.
            const cv::Vec3d expected = (white * c * c + tint * (1 - c)) * 0.7;
            const cv::Vec4b p = qvtest::pixel(image, x, y);
            double d = 0;
            for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(p[i] - expected[i]));
            ++checked;
            if (c > 0.99) ++inside;
            // Anti-aliasing estimates coverage less exactly than the reference along the diagonals.
            if (d > 25) ++off;
        }
    EXPECT_GT(inside, int(200 * s * s));  // the check's area is about 237 square points
    // A few edge pixels of the ~190 along the outline; a check one point off would miss hundreds.
    EXPECT_LE(off, int(16 * s)) << "of " << checked;
}

}  // namespace checkmark_selection_view_tests
}  // namespace
