#include <gtest/gtest.h>

#include <functional>
#include <opencv2/imgproc.hpp>

#include "platform/ui/widgets/VisualEffectView.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::BlurEffectStyle;
using pf::Color;
using pf::Rect;
using pf::View;
using pf::VisualEffectView;

// Black and white stripes 10 points wide under a backdrop in the middle of the screen.
class VisualEffectViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        window->setRootView(root);
        root->setBackgroundColor(Color::white());
        for (int i = 0; i < 38; i += 2) {
            auto stripe = View::make(Rect::make(i * 10, 0, 10, 667));
            stripe->setBackgroundColor(Color::black());
            root->addSubview(stripe);
        }
    }
    cv::Mat render() {
        auto image = window->renderImage();
        EXPECT_TRUE(image) << image.error().localizedDescription();
        return image ? (*image)->mat().clone() : cv::Mat();
    }
    // The pixels of the view's area in a render at the window's scale.
    cv::Mat crop(const cv::Mat& m, const Rect& r) {
        const double s = window->screen()->scale();
        return m(cv::Rect(int(r.minX() * s), int(r.minY() * s), int(r.width() * s), int(r.height() * s)));
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<View> root = View::make();
    const Rect area = Rect::make(100, 200, 160, 120);
};

TEST_F(VisualEffectViewTest, TheBackdropIsTheTintedGaussianBlurOfWhatLiesBehind) {
    // The reference: what lies behind, blurred by OpenCV and tinted.
    const cv::Mat plain = render();
    const double s = window->screen()->scale();
    const double sigma = VisualEffectView::BlurRadius / 2 * s;
    cv::Mat reference;
    cv::GaussianBlur(plain, reference, cv::Size(), sigma, sigma, cv::BORDER_REFLECT);
    const Color tint = VisualEffectView::tintColor(BlurEffectStyle::Dark);
    cv::Mat expected = crop(reference, area).clone();
    cv::addWeighted(
        expected, 1 - tint.alpha,
        cv::Mat(expected.size(), expected.type(), cv::Scalar(tint.red * 255, tint.green * 255, tint.blue * 255, 255)),
        tint.alpha, 0, expected);

    auto backdrop = VisualEffectView::make(BlurEffectStyle::Dark, area);
    root->addSubview(backdrop);
    // A view in front of the backdrop stays out of its blur, and the content view shows on top.
    auto front = View::make(Rect::make(240, 180, 60, 60));
    front->setBackgroundColor(Color::rgba(1, 0, 0));
    root->addSubview(front);
    auto badge = View::make(Rect::make(10, 10, 20, 20));
    badge->setBackgroundColor(Color::rgba(0, 0, 1));
    backdrop->contentView()->addSubview(badge);
    const cv::Mat shown = render();
    qvtest::saveScreenshot(shown, "blur_backdrop");

    cv::Mat got = crop(shown, area).clone();
    // Leave out the parts that the front view and the badge cover.
    cv::Mat exclude = cv::Mat::zeros(got.size(), CV_8U);
    cv::rectangle(exclude, cv::Rect(int(140 * s), 0, int(20 * s), int(40 * s)), 255, cv::FILLED);
    cv::rectangle(exclude, cv::Rect(int(10 * s), int(10 * s), int(20 * s), int(20 * s)), 255, cv::FILLED);
    EXPECT_LE(qvtest::countDifferent(got, expected, 3, exclude), got.total() / 1000);
    // No red has bled into the blur below or beside the front view.
    const cv::Vec4b nearFront = got.at<cv::Vec4b>(int(45 * s), int(150 * s));
    EXPECT_LE(std::abs(int(nearFront[0]) - int(nearFront[1])), 3);
    EXPECT_EQ(got.at<cv::Vec4b>(int(20 * s), int(20 * s)), (cv::Vec4b(0, 0, 255, 255))) << "the content view";
    // The stripes are washed out: far less contrast inside than outside.
    cv::Scalar meanIn, devIn, meanOut, devOut;
    cv::meanStdDev(got, meanIn, devIn, exclude == 0);
    cv::meanStdDev(crop(shown, area.offsetBy(0, 200)), meanOut, devOut);
    EXPECT_LT(devIn[0], devOut[0] / 5);
}

// A sharp black and white edge, which a blur turns into its steepest ramp (several levels a pixel):
// a backdrop shifted or smeared by a pixel against the full-size blur shows here, where the washed
// out stripes above would hide it. Edges across the backdrop in both directions.
TEST_F(VisualEffectViewTest, ASharpEdgeBehindBlursAsTheFullSizeGaussianDoes) {
    for (const auto& stripe : std::vector<std::shared_ptr<View>>(root->subviews())) stripe->removeFromSuperview();
    auto dark = View::make(Rect::make(0, 0, 180, 667));
    dark->setBackgroundColor(Color::black());
    root->addSubview(dark);
    auto band = View::make(Rect::make(0, 255, 375, 30));
    band->setBackgroundColor(Color::rgba(0.2, 0.6, 1));
    root->addSubview(band);
    const cv::Mat plain = render();
    const double s = window->screen()->scale();
    const double sigma = VisualEffectView::BlurRadius / 2 * s;
    cv::Mat reference;
    cv::GaussianBlur(plain, reference, cv::Size(), sigma, sigma, cv::BORDER_REFLECT);
    const Color tint = VisualEffectView::tintColor(BlurEffectStyle::Light);
    cv::Mat expected = crop(reference, area).clone();
    cv::addWeighted(
        expected, 1 - tint.alpha,
        cv::Mat(expected.size(), expected.type(), cv::Scalar(tint.red * 255, tint.green * 255, tint.blue * 255, 255)),
        tint.alpha, 0, expected);

    root->addSubview(VisualEffectView::make(BlurEffectStyle::Light, area));
    const cv::Mat got = crop(render(), area).clone();
    // The edge really is steep in the reference: a pixel's shift would move it by several levels.
    const int row = int(20 * s), edge = int((180 - area.minX()) * s);
    EXPECT_GT(int(expected.at<cv::Vec4b>(row, edge + 2)[0]) - int(expected.at<cv::Vec4b>(row, edge - 2)[0]), 6);
    EXPECT_LE(qvtest::countDifferent(got, expected, 2), got.total() / 1000);
}

// A backdrop that does not show when it is displayed (a pane slid out of the window, a hidden or
// transparent container) is not captured then; once it shows, it is the blur of what lies behind
// where it now is, without anyone asking for it again.
TEST_F(VisualEffectViewTest, ABackdropIsCapturedOnceItShowsAndWhereItShows) {
    const cv::Mat plain = render();
    const double s = window->screen()->scale();
    const double sigma = VisualEffectView::BlurRadius / 2 * s;
    cv::Mat reference;
    cv::GaussianBlur(plain, reference, cv::Size(), sigma, sigma, cv::BORDER_REFLECT);
    const Color tint = VisualEffectView::tintColor(BlurEffectStyle::Light);
    cv::Mat expected = crop(reference, area).clone();
    cv::addWeighted(
        expected, 1 - tint.alpha,
        cv::Mat(expected.size(), expected.type(), cv::Scalar(tint.red * 255, tint.green * 255, tint.blue * 255, 255)),
        tint.alpha, 0, expected);

    struct Case {
        const char* name;
        std::function<void(View&)> hide, show;
    };
    const Case cases[] = {
        {"slid out of the window", [&](View& pane) { pane.setFrame(area.offsetBy(window->bounds().width(), 0)); },
         [&](View& pane) { pane.setFrame(area); }},
        {"in a hidden container", [](View& pane) { pane.setHidden(true); }, [](View& pane) { pane.setHidden(false); }},
        {"in a transparent container", [](View& pane) { pane.setAlpha(0); }, [](View& pane) { pane.setAlpha(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pane = View::make(area);
        auto backdrop = VisualEffectView::make(BlurEffectStyle::Light, pane->bounds());
        pane->addSubview(backdrop);
        c.hide(*pane);
        root->addSubview(pane);
        render();
        EXPECT_EQ(backdrop->layer()->contents(), nullptr) << "captured while it does not show";
        c.show(*pane);
        const cv::Mat got = crop(render(), area).clone();
        ASSERT_NE(backdrop->layer()->contents(), nullptr);
        EXPECT_LE(qvtest::countDifferent(got, expected, 2), got.total() / 1000);
        pane->removeFromSuperview();
    }
}

TEST_F(VisualEffectViewTest, WithoutBlurOrEffectItIsAFlatVeilAndItCapturesAgainWhenAsked) {
    auto backdrop = VisualEffectView::make(BlurEffectStyle::ExtraLight, area);
    backdrop->setBlursBackdrop(false);
    root->addSubview(backdrop);
    cv::Mat shown = render();
    EXPECT_EQ(*backdrop->layer()->backgroundColor(), VisualEffectView::veilColor(BlurEffectStyle::ExtraLight));
    EXPECT_EQ(backdrop->layer()->contents(), nullptr);
    const double s = window->screen()->scale();
    // Over a black stripe and a white one: the veil lets each show through a little.
    const auto overBlack = shown.at<cv::Vec4b>(int(205 * s), int(105 * s));
    const auto overWhite = shown.at<cv::Vec4b>(int(205 * s), int(115 * s));
    EXPECT_NEAR(overBlack[0], 0.97 * 0.9 * 255, 2);
    EXPECT_NEAR(overWhite[0], (0.97 * 0.9 + 0.1) * 255, 2);

    backdrop->setEffect(std::nullopt);
    render();
    EXPECT_FALSE(backdrop->layer()->backgroundColor().has_value()) << "no effect, nothing drawn";

    // A captured blur stays until asked for again.
    backdrop->setEffect(BlurEffectStyle::Light);
    backdrop->setBlursBackdrop(true);
    render();
    auto first = backdrop->layer()->contents();
    ASSERT_NE(first, nullptr);
    root->setBackgroundColor(Color::rgba(0, 1, 0));
    render();
    EXPECT_EQ(backdrop->layer()->contents(), first);
    backdrop->setNeedsDisplay();
    render();
    EXPECT_NE(backdrop->layer()->contents(), first);
    const auto green = backdrop->layer()->contents()->mat().at<cv::Vec4b>(0, 15);
    EXPECT_GT(green[1], green[0] + 20) << "the new backdrop shows what lies behind now";
}

}  // namespace
