/*
 * Checks the activity indicator by moving a test clock and reading the angle that its inner
 * spinner layer shows. The fixture puts a stopped grey spinner into a visible window, and the
 * tests take it through starting, stopping, restyling and leaving the window. Angles come from the
 * presentation layer, so they follow the clock, while the screenshot test reads rendered pixels.
 * Times are counted from 100, the moment at which the animation starts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/ActivityIndicatorView.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::ActivityIndicatorView;
using pf::ActivityIndicatorViewStyle;

class ActivityIndicatorViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        window->addSubview(spinner);
    }
    // For a pure rotation a is the cosine and b the sine, so atan2 gives the angle, between minus
    // pi and pi.
    double turn() const {
        auto shown = spinner->spinner()->layer()->presentationLayer();
        return std::atan2(shown->transform().b, shown->transform().a);
    }
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<ActivityIndicatorView> spinner = ActivityIndicatorView::make(ActivityIndicatorViewStyle::Gray);
};

TEST_F(ActivityIndicatorViewTest, ItTurnsASpokeAtATimeWhileAnimatingAndHidesWhenStopped) {
    EXPECT_TRUE(spinner->isHidden()) << "stopped, it hides";
    EXPECT_EQ(spinner->frame().size, (pf::Size{20, 20}));
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
    const double step = 2 * std::numbers::pi / ActivityIndicatorView::Spokes;
    const double perStep = ActivityIndicatorView::TurnDuration / ActivityIndicatorView::Spokes;
    // Between steps the spokes stand still; each step turns a twelfth.
    for (int k : {1, 4, 7}) {
        // The extra half step samples the middle of a step, away from the jump at its edge. For k
        // = 7 the spokes stand at 210 degrees, which atan2 reports as -150; remainder folds the
        // difference of 360 degrees to 0.
        clock->setNow(100 + (k + 0.5) * perStep);
        EXPECT_NEAR(std::remainder(turn() - k * step, 2 * std::numbers::pi), 0, 1e-9) << k;
    }
    // Three whole turns cancel out, which leaves step 2, or 60 degrees.
    clock->setNow(100 + 3 * ActivityIndicatorView::TurnDuration + 2.5 * perStep);
    EXPECT_NEAR(std::remainder(turn() - 2 * step, 2 * std::numbers::pi), 0, 1e-9) << "it goes on turning";

    spinner->stopAnimating();
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_TRUE(spinner->spinner()->layer()->animationKeys().empty());
    spinner->setHidesWhenStopped(false);
    EXPECT_FALSE(spinner->isHidden());
}

TEST_F(ActivityIndicatorViewTest, TheStyleSetsTheSizeAndAViewBackOnScreenSpinsOn) {
    spinner->setStyle(ActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(spinner->intrinsicContentSize(), (pf::Size{37, 37}));
    EXPECT_EQ(spinner->color(), pf::Color::white());
    spinner->startAnimating();
    // The spinner is still animating when it leaves, so the animation must be there on its return
    // without a second startAnimating.
    spinner->removeFromSuperview();
    window->addSubview(spinner);
    EXPECT_NE(spinner->spinner()->layer()->animationForKey(ActivityIndicatorView::AnimationKey), nullptr);
    spinner->stopAnimating();
}

TEST_F(ActivityIndicatorViewTest, Screenshot) {
    window->setBackgroundColor(pf::Color::white());
    spinner->setStyle(ActivityIndicatorViewStyle::WhiteLarge);
    spinner->sizeToFit();
    // The style sets a colour of its own, white here, so the grey has to come after it.
    spinner->setColor(pf::Color::grey(0.3));
    spinner->setCenter({60, 60});
    spinner->startAnimating();
    auto image = window->renderImage();
    ASSERT_TRUE(image);
    qvtest::saveScreenshot((*image)->mat()(cv::Rect(0, 0, 240, 240)).clone(), "activity_indicator");
    // The leading spoke points up from the centre, dark on white; the middle stays white.
    const double s = window->screen()->scale();
    // Grey 0.3 is about 77 of 255, well below the limit of 120, and one channel is enough for a
    // grey.
    EXPECT_LT(qvtest::pixel(**image, int(60 * s), int((60 - 13) * s))[0], 120);
    EXPECT_GT(qvtest::pixel(**image, int(60 * s), int(60 * s))[0], 240);
    spinner->stopAnimating();
}

}  // namespace
