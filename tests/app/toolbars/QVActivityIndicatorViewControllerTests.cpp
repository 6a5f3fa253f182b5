/*
 * Puts the activity overlay into a real window and follows one piece of work from begin to end or
 * cancellation. With a delegate the overlay has a cancel button; a tap disables it, calls the
 * delegate while the spinner still turns, and then ends the indication. Without a delegate there
 * is only the spinner, and cancelling running work throws. The screen height has to be set before
 * an overlay is made, because the button's height and font follow it. The last test reads pixels
 * from a rendered window to check the colours.
 */
#include "app/toolbars/bars/QVActivityIndicatorViewController.h"

#include <gtest/gtest.h>

#include "MVKit/MVException.h"
#include "app/foundation/appearance/QVPalette.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/ActivityIndicatorView.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace activity_indicator_view_controller_tests {

// Records each cancellation together with what the overlay looked like during the call.
class CancelRecorder : public QVActivityIndicatorViewControllerDelegate {
public:
    // The overlay is read inside the callback because the order cannot be seen afterwards: by the
    // time a tap is over, spinner and button are hidden again.
    void activityIndicatorViewControllerCancelActivity(QVActivityIndicatorViewController& overlay) override {
        ++calls;
        spinnerAnimatingDuringCall = overlay.activityIndicatorView()->isAnimating();
        buttonEnabledDuringCall = overlay.cancellationButton()->isEnabled();
        buttonShownDuringCall = !overlay.cancellationButton()->isHidden();
    }
    int calls = 0;
    // Each flag starts as the opposite of what the test expects, so a callback that never ran
    // cannot pass for a correct one.
    bool spinnerAnimatingDuringCall = false;
    bool buttonEnabledDuringCall = true;
    bool buttonShownDuringCall = false;
};

class ActivityOverlayTest : public qvtest::UITest {
protected:
    void SetUp() override { saved = *pf::DeviceProfile::current(); }
    // The window side is torn down first, while the test's screen profile is still in force; only
    // then does the saved profile return for other tests.
    void TearDown() override {
        qvtest::UITest::TearDown();
        pf::DeviceProfile::setCurrent(saved);
    }
    // Changes only the size in a copy of the current profile. The width follows at 9:16, so a
    // height of 667 gives about 375.
    static void useScreenHeight(double height) {
        pf::DeviceProfile p = *pf::DeviceProfile::current();
        p.screenSize = {height * 0.5625, height};
        pf::DeviceProfile::setCurrent(p);
    }
    // Forces a layout and runs the loop once, so frames are valid when it returns. Callers keep
    // the returned window for as long as they use the overlay.
    std::shared_ptr<pf::Window> present(const std::shared_ptr<QVActivityIndicatorViewController>& overlay) {
        auto window = pf::Window::make();
        window->makeKeyAndVisible();
        window->setRootViewController(overlay);
        overlay->view()->layoutIfNeeded();
        runLoop();
        return window;
    }
    pf::DeviceProfile saved;
};

TEST_F(ActivityOverlayTest, WithoutDelegateOnlyTheSpinnerShowsAndCancellingIsAProgrammingError) {
    useScreenHeight(667);
    auto overlay = QVActivityIndicatorViewController::make();
    auto window = present(overlay);
    const auto& spinner = overlay->activityIndicatorView();
    EXPECT_EQ(overlay->cancellationButton(), nullptr);
    EXPECT_FALSE(overlay->isCancellationAllowed());
    // The single subview is the spinner: without a delegate the button is not merely hidden, it
    // does not exist.
    EXPECT_EQ(overlay->view()->subviews().size(), 1u);

    // Ending before anything began leaves it idle.
    overlay->endActivityIndication();
    EXPECT_FALSE(overlay->isActivityInProgress());
    EXPECT_TRUE(spinner->isHidden());

    overlay->beginActivityIndication();
    EXPECT_TRUE(overlay->isActivityInProgress());
    EXPECT_FALSE(spinner->isHidden());
    // Centred on the overlay, large style.
    const pf::Rect bounds = overlay->view()->bounds();
    EXPECT_NEAR(spinner->center().x, bounds.width() / 2, 0.5);
    EXPECT_NEAR(spinner->center().y, bounds.height() / 2, 0.5);
    EXPECT_EQ(spinner->style(), pf::ActivityIndicatorViewStyle::WhiteLarge);
    // Only running work makes this an error here. The state is checked right after, since a throw
    // halfway through could leave the spinner stopped.
    EXPECT_THROW(overlay->requestActivityCancellation(), MVInternalInconsistencyException);
    EXPECT_TRUE(overlay->isActivityInProgress()) << "a refused cancellation leaves the work running";

    overlay->endActivityIndication();
    EXPECT_FALSE(overlay->isActivityInProgress());
    EXPECT_TRUE(spinner->isHidden());
}

TEST_F(ActivityOverlayTest, ATapOnCancelAsksTheDelegateOnceAndEndsTheIndication) {
    useScreenHeight(667);
    auto recorder = std::make_shared<CancelRecorder>();
    const pf::Color orange = pf::Color::rgba(1.0, 0.5, 0.0);
    auto overlay = QVActivityIndicatorViewController::withDelegate(recorder, orange);
    auto window = present(overlay);
    const auto& button = overlay->cancellationButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(overlay->activityIndicatorColor(), orange);
    EXPECT_EQ(button->currentTitle(), std::optional<std::string>("Cancel"));
    EXPECT_EQ(button->titleColorForState(pf::ControlStateNormal), std::optional<pf::Color>(qv_inactiveColor()));
    EXPECT_EQ(button->backgroundColor(), std::optional<pf::Color>(qv_mvViewBackgroundColor()));
    EXPECT_EQ(overlay->view()->backgroundColor(), std::optional<pf::Color>(qv_dimmingViewBackgroundColor()));
    EXPECT_TRUE(button->isHidden()) << "hidden until the work begins";

    // Along the bottom edge, as wide as the overlay.
    const pf::Rect bounds = overlay->view()->bounds();
    // On a screen 667 high the button is 55 high and starts at 612.
    EXPECT_EQ(button->frame(), pf::Rect::make(0, bounds.height() - 55, bounds.width(), 55));

    pf::TouchSynthesizer touches(window);
    // 20 points above the bottom edge lies well within the 55 points of the button, so both the
    // ignored tap and the accepted ones hit the same spot.
    const pf::Point onButton{bounds.width() / 2, bounds.height() - 20};
    touches.tap(onButton);
    advance(0.5);
    EXPECT_EQ(recorder->calls, 0) << "a hidden button takes no tap";

    overlay->beginActivityIndication();
    EXPECT_FALSE(button->isHidden());
    EXPECT_TRUE(button->isEnabled());
    auto shot = window->renderImage();
    ASSERT_TRUE(shot.ok());
    qvtest::saveScreenshot((*shot)->mat(), "activity-overlay-cancellable");

    touches.tap(onButton);
    advance(0.5);
    // Fatal on purpose: the recorded flags say nothing unless exactly one call was made.
    ASSERT_EQ(recorder->calls, 1);
    EXPECT_TRUE(recorder->spinnerAnimatingDuringCall);
    EXPECT_FALSE(recorder->buttonEnabledDuringCall) << "disabled before the delegate runs";
    EXPECT_TRUE(recorder->buttonShownDuringCall);
    EXPECT_FALSE(overlay->isActivityInProgress());
    EXPECT_TRUE(overlay->activityIndicatorView()->isHidden());
    EXPECT_TRUE(button->isHidden());

    // A cancellation while idle is ignored.
    overlay->requestActivityCancellation();
    EXPECT_EQ(recorder->calls, 1);

    // The next piece of work shows the button enabled again.
    overlay->beginActivityIndication();
    EXPECT_FALSE(button->isHidden());
    // The last cancellation had disabled the button. Without enabling it again the overlay could
    // be cancelled only once in its life.
    EXPECT_TRUE(button->isEnabled());
    touches.tap(onButton);
    advance(0.5);
    EXPECT_EQ(recorder->calls, 2);
}

// Goes through the steps of the table: 44 points at a height of 480, 50 at 568 and 55 from 667 up,
// while the font grows from 16 to 17 only at the last step. The static functions and a laid-out
// button must agree, so each row is checked both ways.
TEST_F(ActivityOverlayTest, TheButtonFollowsTheScreenHeightTable) {
    struct Case {
        double screenHeight, buttonHeight, fontSize;
    };
    for (const Case& c :
         {Case{480, 44, 16}, Case{568, 50, 16}, Case{667, 55, 17}, Case{736, 55, 17}, Case{1366, 55, 17}}) {
        SCOPED_TRACE(c.screenHeight);
        // Has to come first in each round, since the static functions take the screen height from
        // the current profile.
        useScreenHeight(c.screenHeight);
        EXPECT_DOUBLE_EQ(QVActivityIndicatorViewController::cancellationButtonHeight(), c.buttonHeight);
        EXPECT_DOUBLE_EQ(QVActivityIndicatorViewController::cancellationButtonFontSize(), c.fontSize);
        auto overlay =
            QVActivityIndicatorViewController::withDelegate(std::make_shared<CancelRecorder>(), std::nullopt);
        auto window = present(overlay);
        EXPECT_DOUBLE_EQ(overlay->cancellationButton()->frame().height(), c.buttonHeight);
        EXPECT_DOUBLE_EQ(overlay->cancellationButton()->titleLabel()->font().pointSize(), c.fontSize);
    }
}

TEST_F(ActivityOverlayTest, TheOverlayDimsWhatLiesBelow) {
    useScreenHeight(568);
    auto overlay = QVActivityIndicatorViewController::withDelegate(std::make_shared<CancelRecorder>(), std::nullopt);
    auto window = present(overlay);
    overlay->beginActivityIndication();
    auto shot = window->renderImage();
    ASSERT_TRUE(shot.ok());
    // Away from spinner and button: the dimming colour over the window's (black) backdrop.
    const pf::Color dim = qv_dimmingViewBackgroundColor();
    const cv::Vec4b px = qvtest::pixel(**shot, 5, 5);
    // Over black the backdrop adds nothing, so a channel is just colour times alpha. A red of 0.4
    // at alpha 0.5, for instance, would give 0.4 * 0.5 * 255 = 51.
    EXPECT_NEAR(px[0], dim.red * dim.alpha * 255, 3);
    EXPECT_NEAR(px[1], dim.green * dim.alpha * 255, 3);
    EXPECT_NEAR(px[2], dim.blue * dim.alpha * 255, 3);
    // On the button: the canvas background colour, opaque.
    const pf::Rect button = overlay->cancellationButton()->frame();
    // Frames are in points but the image is in pixels; the ratio of the widths converts one to the
    // other.
    const double scale = (*shot)->mat().cols / overlay->view()->bounds().width();
    // Two points in from the left and bottom edges keeps clear of the title. With a scale of 2 and
    // the bottom edge at 568 this is column 4, row 1132.
    const cv::Vec4b onButton = qvtest::pixel(**shot, int(2 * scale), int((button.maxY() - 2) * scale));
    const pf::Color bg = qv_mvViewBackgroundColor();
    // No alpha enters here, unlike above: an opaque button shows its own colour whatever lies
    // beneath it.
    EXPECT_NEAR(onButton[0], bg.red * 255, 3);
    EXPECT_NEAR(onButton[2], bg.blue * 255, 3);
    qvtest::saveScreenshot((*shot)->mat(), "activity-overlay-568");
    overlay->endActivityIndication();
}

}  // namespace activity_indicator_view_controller_tests
}  // namespace
