// The main screen's progress overlay: placement in both layouts, its timing on the manual clock and
// what it shows over a canvas.
#include "app/shell/screen/QVMainProgressOverlay.h"

#include <gtest/gtest.h>

#include "MVKit/MVException.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/views/QVProgressAnimationView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace main_progress_overlay_tests {

// A stand-in main screen: a top bar along the top (a column at the left in a compact height), the
// toolbars at the bottom (at the right), the canvas between them and a transparent container over
// all of it, as the main screen's z-layer container above the features pane.
class QVMainProgressOverlayTest : public qvtest::UITest {
protected:
    void SetUp() override { build(false); }
    void TearDown() override {
        // Only build(true) changes the window's screen, so only then is the default phone profile
        // put back, and this happens before the base class tears down.
        if (compact)
            window->setScreen(
                pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(pf::DeviceProfile::phoneDefault())));
        qvtest::UITest::TearDown();
    }
    // Builds a fresh view tree and overlay in the same window. The fixture already ran
    // build(false) in SetUp, so a test that calls this again must first remove the old main view.
    // build(false) does not touch the screen, so it cannot undo an earlier build(true).
    void build(bool compactHeight) {
        if (compactHeight) {
            pf::DeviceProfile landscape;
            landscape.screenSize = {667, 375};
            landscape.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
            window->setScreen(pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(landscape)));
            compact = true;
        }
        // The bounds are read after the screen is set, because every frame below derives from
        // them: 667 by 375 in the compact case.
        window->makeKeyAndVisible();
        const pf::Rect b = window->bounds();
        main = pf::View::make(b);
        window->addSubview(main);
        if (compactHeight) {
            topBar = pf::View::make(pf::Rect::make(0, 0, 44, b.height()));
            toolbars = pf::View::make(pf::Rect::make(b.width() - 100, 0, 100, b.height()));
            // 144 is the 44 point column plus the 100 point toolbars, so at a width of 667 the
            // canvas is 523 wide and starts at x = 44.
            canvas = pf::View::make(pf::Rect::make(44, 0, b.width() - 144, b.height()));
        } else {
            topBar = pf::View::make(pf::Rect::make(0, 0, b.width(), 44));
            toolbars = pf::View::make(pf::Rect::make(0, b.height() - 120, b.width(), 120));
            // 164 is the 44 point bar plus the 120 point toolbars. On a 375 by 667 screen the
            // canvas runs from y = 44 to y = 547.
            canvas = pf::View::make(pf::Rect::make(0, 44, b.width(), b.height() - 164));
        }
        canvas->setBackgroundColor(qv_mvViewBackgroundColor());
        // Subviews added later lie in front, so the container, added last, covers the canvas and
        // both bars.
        for (const auto& v : {canvas, topBar, toolbars}) main->addSubview(v);
        container = pf::View::make(b);
        main->addSubview(container);
        overlay = QVMainProgressOverlay::createProgressAnimationBehavior({main, container, canvas, topBar, toolbars},
                                                                         QVCategory(QVCategoryMain));
        // The tests read the overlay's frames directly, so layout has to run before they start.
        window->layoutIfNeeded();
    }
    // The dimming as drawn at this moment of an animation. The view's alpha holds the target value
    // as soon as a fade begins, so a fade in progress shows only in the presentation layer;
    // without one, the layer's own opacity is used.
    double shownDimming() const {
        auto layer = overlay->dimmingView()->layer()->presentationLayer();
        return (layer ? layer : overlay->dimmingView()->layer())->opacity();
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<pf::View> main, topBar, toolbars, canvas, container;
    std::shared_ptr<QVMainProgressOverlay> overlay;
    bool compact = false;
};

TEST_F(QVMainProgressOverlayTest, TheBarRunsUnderTheTopBarAndTheDimmingCoversTheCanvas) {
    EXPECT_EQ(overlay->progressView()->superview(), container);
    EXPECT_EQ(overlay->dimmingView()->superview(), container);
    EXPECT_EQ(container->subviews().back(), overlay->progressView()) << "the bar above the dimming";
    EXPECT_EQ(overlay->progressView()->frame(), pf::Rect::make(0, 44, 375, 5));
    EXPECT_EQ(overlay->dimmingView()->frame(), canvas->frame());
    EXPECT_EQ(overlay->dimmingView()->backgroundColor(), qv_backgroundColor());
    EXPECT_EQ(overlay->dimmingView()->alpha(), 0) << "undimmed until something starts";
    EXPECT_EQ(overlay->progressView()->progressColor(), *qv_colorForCategory(QVCategory(QVCategoryMain)));
    const auto& behavior = overlay->progressAnimationBehavior();
    EXPECT_EQ(behavior->progressView(), overlay->progressView());
    EXPECT_EQ(behavior->dimmingView(), overlay->dimmingView());
    // These delays set the timing tested further down: dimming begins at once and is complete
    // after 0.2 s, while the bar waits 0.5 s.
    EXPECT_EQ(behavior->progressStartDelay(), 0.5);
    EXPECT_EQ(behavior->fadingStartDelay(), 0);
    EXPECT_EQ(behavior->fadingDuration(), 0.2);
}

TEST_F(QVMainProgressOverlayTest, InACompactHeightTheBarRunsAlongTheTopBetweenTheBars) {
    // Removes the main view that SetUp built for the regular height, so that the window holds only
    // the compact tree.
    window->subviews().front()->removeFromSuperview();
    build(true);
    EXPECT_EQ(overlay->progressView()->frame(), pf::Rect::make(44, 0, 667 - 144, 5));
    EXPECT_EQ(overlay->dimmingView()->frame(), canvas->frame());
}

TEST_F(QVMainProgressOverlayTest, WithoutACanvasTheOverlayIsAnAssertion) {
    // Caught by hand instead of with a throw macro so that the message can be checked too. An
    // exception of another type escapes and fails the test.
    try {
        static_cast<void>(QVMainProgressOverlay::createProgressAnimationBehavior(
            {main, container, nullptr, topBar, toolbars}, QVCategory(QVCategoryMain)));
        ADD_FAILURE() << "made without a canvas";
    } catch (const MVInternalInconsistencyException& e) {
        EXPECT_NE(std::string(e.what()).find("Initialize MVView before calling this method."), std::string::npos);
    }
}

TEST_F(QVMainProgressOverlayTest, WorkShorterThanHalfASecondOnlyDarkensTheCanvasBriefly) {
    const auto& behavior = overlay->progressAnimationBehavior();
    behavior->startAnimation();
    // Halfway through the 0.2 s fade, so the opacity must lie strictly between clear and fully
    // dimmed.
    advance(0.1);
    EXPECT_GT(shownDimming(), 0.05);
    EXPECT_LT(shownDimming(), QVProgressAnimationBehavior::kDimmedAlpha);
    advance(0.15);
    EXPECT_NEAR(shownDimming(), QVProgressAnimationBehavior::kDimmedAlpha, 1e-9) << "dimmed after 0.2 s";
    // The clock stands at 0.25 s here. The checks run from 0.25 s to 0.39 s and the loop leaves it
    // at 0.41 s, still short of the bar's 0.5 s delay.
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(behavior->isProgressAnimationVisible());
        EXPECT_EQ(behavior->presentationProgress(), 0);
        advance(0.02);
    }
    behavior->endAnimation();  // 0.41 s after the start
    EXPECT_EQ(overlay->dimmingView()->alpha(), 0);
    // Moves well past the moment the bar would have started, which shows that ending the work also
    // cancelled the pending start.
    advance(1);
    EXPECT_FALSE(behavior->isProgressAnimationVisible());
    EXPECT_EQ(behavior->presentationProgress(), 0) << "the bar never ran";

    // Longer work shows the bar from half a second on.
    behavior->startAnimation();
    advance(0.44);
    EXPECT_FALSE(behavior->isProgressAnimationVisible());
    // 0.54 s after the second start, just past the delay; the check before it was at 0.44 s.
    advance(0.1);
    EXPECT_TRUE(behavior->isProgressAnimationVisible());
    advance(0.5);
    EXPECT_GT(behavior->presentationProgress(), 0.3);

    // On screen: the canvas under the dimming is the dimming colour at 0.7 over the canvas colour,
    // and the bar under the top bar has the main category's colour.
    window->layoutIfNeeded();
    auto shot = main->snapshotImage();
    ASSERT_TRUE(shot.ok());
    qvtest::saveScreenshot((*shot)->mat(), "QVMainProgressOverlay-running");
    // Screenshot pixels per point, as the main view is 375 points wide. The sample positions below
    // are given in points and multiplied by this.
    const double scale = (*shot)->mat().cols / 375.0;
    const pf::Color under = qv_mvViewBackgroundColor(), dim = qv_backgroundColor();
    // The point (187, 300) is mid-width and inside the canvas, clear of the bar and the toolbars.
    // Channels come in RGBA order, so index 0 is red.
    const cv::Vec4b middle = qvtest::pixel(**shot, int(187 * scale), int(300 * scale));
    EXPECT_NEAR(middle[0], 255 * (0.3 * under.red + 0.7 * dim.red), 3);
    EXPECT_NEAR(middle[1], 255 * (0.3 * under.green + 0.7 * dim.green), 3);
    EXPECT_NEAR(middle[2], 255 * (0.3 * under.blue + 0.7 * dim.blue), 3);
    const pf::Color barColor = *qv_colorForCategory(QVCategory(QVCategoryMain));
    // The bar covers y = 44 to 49, so 46 falls inside it. x = 5 is near its left end, which is
    // already filled: progress above 0.3 covers more than 112 of the 375 points.
    const cv::Vec4b bar = qvtest::pixel(**shot, int(5 * scale), int(46 * scale));
    EXPECT_NEAR(bar[0], 255 * barColor.red, 3);
    EXPECT_NEAR(bar[1], 255 * barColor.green, 3);
    EXPECT_NEAR(bar[2], 255 * barColor.blue, 3);
    behavior->endAnimation();
}

}  // namespace main_progress_overlay_tests
}  // namespace
