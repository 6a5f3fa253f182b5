/*
 * Drives the launched application through the Heal screen with synthesised touches and checks the
 * processor, the widget and the saved project after each stage. Content positions are turned into
 * window points just before a touch, and the main loop then runs until the expected state holds.
 * Stages build on one another: each starts from the patch or the screen the last one left, so
 * their order matters. The image taken just before accepting is the reference for the accepted
 * edit and again for the project reopened after the restart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/retouch/QVHealViewController.h"
#include "app/features/retouch/QVRetouchFeatureClasses.h"
#include "app/interaction/movement/QVObjectMovementBehavior.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Application.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/FeatureFingerSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace QVHealRoadTest_ {

// An upper limit for one wait, not a pause: a wait ends once its condition holds, and fails when
// this time has passed.
constexpr double kHealSettleSeconds = 30;
// A position in the features pane, of which the test opens row 0. It has to follow when sections
// or rows are reordered.
constexpr long kToolsSection = 3;  // Heal, Reshape, Mixer

// The road a user walks on the launched application: Heal from the features pane, a tap that
// places a patch (its source slides out), the source and then the target dragged with a finger,
// the widget turned and pinched, a long press to peek, flip, a Feathering drag, a switch to Heal,
// Trash, undo, a flatten and a second patch, accept, and the edit found after a restart.
class QVHealRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        // The feature classes are registered ahead of the base SetUp, and so before launch()
        // starts the application that offers them.
        QVFeatureRegisterClasses();
        QVRetouchFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
    }

    // Content pixels are divided by the canvas scale to get points of the content view, which then
    // converts them to the window: at scale 2, content (400, 300) is (200, 150) in that view. The
    // result holds for the canvas as it lies now, so it is worked out afresh for each touch.
    static pf::Point windowPointOfContent(const QVHealViewController& screen, pf::Point content) {
        auto canvas = screen.mvView();
        const double s = canvas->contentScaleFactor();
        auto view = canvas->viewForContentCoordinates();
        return view->convertPointToView({content.x / s, content.y / s}, nullptr);
    }

};

TEST_F(QVHealRoadTest, HealOpensPatchesUndoesAcceptsAndSurvivesARestart) {
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kHealSettleSeconds, *opened).ok());
    auto session = main()->session();
    ASSERT_TRUE(session);
    pf::TouchSynthesizer touches(delegate->window());
    // The second argument is an offset in window points, not an end position.
    auto drag = [&](pf::Point from, pf::Point by) {
        qvtest::dragFinger(touches, {from, {from.x + by.x, from.y + by.y}}, {.steps = 5, .after = 0});
    };
    // Runs the main loop while waiting, which lets animations and gesture timers go on, and
    // returns false when the time is up.
    auto waitFor = [](const std::function<bool()>& done) {
        return pf::RunLoop::main()->runUntil(done, kHealSettleSeconds);
    };

    auto screen = openFeatureRow<QVHealViewController>(touches, kToolsSection, 0, kHealSettleSeconds);
    ASSERT_TRUE(screen) << "the row opens the Heal screen";
    // Asked for at each use and not kept, so the checks read whichever processor the screen holds
    // at that moment. The lambda refers to the screen variable and must not be called after that
    // is reset.
    auto processor = [&] { return screen->patchProcessor(); };
    // The image before the first patch, kept to show later that the patches changed something.
    const cv::Mat original = session->mainScreenTexture()->image();
    qvtest::chooseToolbarItems(*screen, touches, {"Tools"}, kHealSettleSeconds);
    // An ASSERT that fails inside a helper returns from the helper alone; this check ends the test
    // as well.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(qvtest::waitForStillScreen(kHealSettleSeconds));

    // A tap places a patch; in Patch mode the source slides out of the target.
    const cv::Size2d content = screen->mvView()->contentSize();
    const pf::Point target{content.width * 0.45, content.height * 0.5};
    touches.tap(windowPointOfContent(*screen, target));
    ASSERT_TRUE(waitFor([&] { return processor()->circularPatchMode().value() == QVCircularPatchModePatch; }))
        << "the tap places a patch";
    ASSERT_EQ(processor()->circularPatchMode().value(), QVCircularPatchModePatch);
    // The source comes to rest three radii from the target, so with a radius of 50 the wait ends
    // at a distance between 149 and 151. The widget, the state bar and the screen must have
    // settled too, or the next finger could land in the middle of an animation.
    EXPECT_TRUE(waitFor([&] {
        const pf::Point s = processor()->sourceCenter(), t = processor()->targetCenter();
        return std::abs(std::hypot(s.x - t.x, s.y - t.y) - 3 * processor()->radius()) <= 1 &&
               screen->widgetState() == QVHealWidgetStateActive && screen->stateBar()->isUserInteractionEnabled() &&
               qvtest::screenStill();
    })) << "the source slides out and the screen comes to rest";
    EXPECT_NEAR(processor()->targetCenter().x, target.x, 4);
    // Read once the slide is over, since the next drag has to start on the source's resting place.
    const pf::Point placedSource = processor()->sourceCenter();
    const double ring = std::hypot(placedSource.x - processor()->targetCenter().x,
                                   placedSource.y - processor()->targetCenter().y);
    EXPECT_NEAR(ring, 3 * processor()->radius(), 1) << "the source slid out to its candidate";
    ASSERT_EQ(screen->widgetState(), QVHealWidgetStateActive);
    EXPECT_TRUE(screen->stateBar()->isUserInteractionEnabled());

    // Drag the source, then the target, each with one finger.
    drag(windowPointOfContent(*screen, placedSource), {30, 20});
    EXPECT_TRUE(waitFor([&] { return processor()->sourceCenter().x > placedSource.x + 20 && qvtest::screenStill(); }));
    EXPECT_GT(processor()->sourceCenter().x, placedSource.x + 20) << "the source follows the finger";
    const pf::Point placedTarget = processor()->targetCenter();
    drag(windowPointOfContent(*screen, placedTarget), {-25, 15});
    EXPECT_TRUE(waitFor([&] { return processor()->targetCenter().x < placedTarget.x - 15 && qvtest::screenStill(); }));
    EXPECT_LT(processor()->targetCenter().x, placedTarget.x - 15) << "the target follows the finger";

    // Two fingers about the target turn it by 0.4 radians and spread it; a finger held on it
    // peeks under it until it lifts; Flip flips it.
    const pf::Point movedTarget = processor()->targetCenter();
    {
        const pf::Point pivot = windowPointOfContent(*screen, movedTarget);
        const double radius = 60, turn = 0.4, spread = 1.3;
        constexpr int steps = 16;
        // The fingers start 60 points to the left and right of the target, opposite each other.
        touches.touchesDown({{1, pivot + pf::Point{-radius, 0}}, {2, pivot + pf::Point{radius, 0}}});
        wait(1.0 / 30);
        for (int i = 1; i <= steps; ++i) {
            // Turn and spread grow together: halfway the angle is 0.2 and the arm 60 * 1.15 = 69
            // points, at the end 0.4 and 78.
            const double t = double(i) / steps, angle = turn * t, r = radius * (1 + (spread - 1) * t);
            const pf::Point arm{r * std::cos(angle), r * std::sin(angle)};
            // The fingers stay mirrored about the pivot, so their midpoint does not move and the
            // gesture holds no drag.
            touches.touchesMove({{1, pivot - arm}, {2, pivot + arm}});
            wait(1.0 / 30);
        }
        touches.touchesUp({1, 2});
    }
    EXPECT_TRUE(waitFor([&] { return std::abs(processor()->rotation() - 0.4) < 0.02 && qvtest::screenStill(); }))
        << "the target turns with the fingers, to " << processor()->rotation();
    EXPECT_NEAR(processor()->rotation(), 0.4, 0.02);
    {
        // Worked out from the target's present centre, after the drag and the two-finger gesture.
        const pf::Point at = windowPointOfContent(*screen, processor()->targetCenter());
        touches.touchDown(0, at);
        touches.endInputFrame();
        // The finger stays down and still while the loop runs, which is what lets a long press be
        // recognised; lifting it before this wait would make it a tap.
        EXPECT_TRUE(waitFor([&] { return screen->shouldHideWidgetTarget(); })) << "a held finger peeks under the target";
        EXPECT_TRUE(screen->shouldHideWidgetTarget());
        touches.touchUp(0);
        touches.endInputFrame();
        EXPECT_TRUE(waitFor([&] { return !screen->shouldHideWidgetTarget() && qvtest::screenStill(); }))
            << "the target shows again once the finger lifts";
    }
    qvtest::chooseToolbarItem(*screen, touches, screen->model()->itemForKeyPath("Tools.Flip"), "Tools.Flip",
                              kHealSettleSeconds);
    EXPECT_TRUE(waitFor([&] { return processor()->flip() && qvtest::screenStill(); }));
    EXPECT_TRUE(processor()->flip());

    // A Feathering drag hides the target while it runs.
    qvtest::chooseToolbarItems(*screen, touches, {"Tools.Feathering"}, kHealSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(qvtest::waitForStillScreen(kHealSettleSeconds));
    {
        // Along the bottom of the canvas, away from the patch.
        const pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
        const double y = canvas.minY() + canvas.height() * 0.9;
        const pf::Point from{canvas.minX() + canvas.width() * 0.2, y};
        constexpr int steps = 12;
        touches.touchDown(0, from);
        touches.endInputFrame();
        wait(1.0 / 30);
        for (int i = 1; i <= steps; ++i) {
            // Twelve moves of 15 points each to the right, at one height and over about 0.4 s.
            touches.touchMove(0, {from.x + 180.0 * i / steps, y});
            touches.endInputFrame();
            wait(1.0 / 30);
        }
        // Checked before the finger lifts, as the target comes back afterwards.
        EXPECT_TRUE(screen->shouldHideWidgetTarget()) << "the target hides while the drag runs";
        touches.touchUp(0);
        touches.endInputFrame();
    }
    // The flag alone would not show that the drag did anything, so the wait also asks for a
    // feathering above 0.
    EXPECT_TRUE(waitFor([&] { return !screen->shouldHideWidgetTarget() && processor()->featheringAlpha() > 0; }))
        << "the target shows again once the drag has ended";
    EXPECT_FALSE(screen->shouldHideWidgetTarget());
    EXPECT_GT(processor()->featheringAlpha(), 0);

    // Heal: only the target circle stays.
    qvtest::chooseToolbarItem(*screen, touches, screen->model()->itemForKeyPath("Tools.Modes.Heal"),
                              "Tools.Modes.Heal", kHealSettleSeconds);
    // The path has to be there and be empty: in Heal the source layer holds a path without
    // elements, whereas None leaves it without one.
    EXPECT_TRUE(waitFor([&] {
        auto path = screen->overlayWidget()->sourceLayer()->path();
        return processor()->circularPatchMode().value() == QVCircularPatchModeHeal && path && path->isEmpty();
    })) << "only the target circle stays";
    EXPECT_EQ(processor()->circularPatchMode().value(), QVCircularPatchModeHeal);
    ASSERT_TRUE(screen->overlayWidget()->sourceLayer()->path());
    EXPECT_TRUE(screen->overlayWidget()->sourceLayer()->path()->isEmpty());
    // The whole model is kept, so an undo that brought back the mode but lost another setting
    // would fail the comparisons below.
    const pf::Dictionary healed = processor()->inputModel();

    // Trash, undone.
    auto press = [&](std::uint64_t button) {
        qvtest::tapStateBarButton(touches, *screen->stateBar(), button, kHealSettleSeconds);
    };
    press(QVStateBarItemTrash);
    EXPECT_TRUE(waitFor([&] { return processor()->circularPatchMode().value() == QVCircularPatchModeNone; }));
    EXPECT_EQ(processor()->circularPatchMode().value(), QVCircularPatchModeNone);
    press(QVStateBarItemUndo);
    EXPECT_TRUE(waitFor([&] { return processor()->inputModel() == healed; }));
    EXPECT_EQ(processor()->inputModel(), healed);
    press(QVStateBarItemRedo);
    EXPECT_TRUE(waitFor([&] { return processor()->circularPatchMode().value() == QVCircularPatchModeNone; }));
    EXPECT_EQ(processor()->circularPatchMode().value(), QVCircularPatchModeNone);
    // Ends the undo, redo, undo sequence with the patch present; after the redo there would be
    // nothing left to flatten.
    press(QVStateBarItemUndo);
    EXPECT_TRUE(waitFor([&] { return processor()->inputModel() == healed; }));
    EXPECT_EQ(processor()->inputModel(), healed);

    // Flatten bakes it in; a second tap places a new patch.
    press(QVStateBarItemFlatten);
    // The mode is None here as after Trash, but the patch has become part of the image, which the
    // comparison with the original builds on further down.
    EXPECT_TRUE(waitFor(
        [&] { return processor()->circularPatchMode().value() == QVCircularPatchModeNone && qvtest::screenStill(); }));
    EXPECT_EQ(processor()->circularPatchMode().value(), QVCircularPatchModeNone);
    qvtest::chooseToolbarItems(*screen, touches, {"Tools"}, kHealSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(qvtest::waitForStillScreen(kHealSettleSeconds));
    // Well away from the first patch at 45 by 50 percent of the content.
    touches.tap(windowPointOfContent(*screen, {content.width * 0.3, content.height * 0.3}));
    // Asks for a mode other than None and not for Patch, since Heal was the last mode chosen.
    ASSERT_TRUE(waitFor([&] {
        return processor()->circularPatchMode().value() != QVCircularPatchModeNone && qvtest::screenStill();
    })) << "the second tap places a patch";
    ASSERT_NE(processor()->circularPatchMode().value(), QVCircularPatchModeNone);
    // Brings the feature texture up to date before it is read as the reference.
    screen->imageProcessor()->process();
    const cv::Mat expected = screen->featureTexture()->image();
    // More than 10 levels apart, while the comparisons below allow 8: had accepting or reopening
    // lost the patches, the original image could not pass as the expected one.
    ASSERT_GT(qvtest::largestDifference(expected, original), 10) << "the patches show";

    auto accept = screen->topBar()->acceptButton();
    // The button may not react yet while the screen is settling, and a tap made too early would be
    // lost.
    ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kHealSettleSeconds));
    qvtest::tapView(touches, *accept);
    // Accepting is over when nothing is presented any more and the feature's controller is gone;
    // before that the project's steps may not be up to date.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return !delegate->rootViewController()->presentedViewController() && !main()->featureViewController(); },
        kHealSettleSeconds));
    // The flattened patch and the second one count as a single edit: flattening within the screen
    // adds no step of its own to the project.
    ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
    EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Heal"));
    EXPECT_LE(qvtest::largestDifference(session->mainScreenTexture()->image(), expected), 8);
    // Copied out before the session is let go, for comparison with the project found after the
    // restart.
    const std::string project = session->project()->identifier();
    // The test's own references to the session and the screen are dropped before quit(), so that
    // they do not keep these objects alive beyond the application.
    session.reset();
    screen.reset();
    quit();

    launch();
    // No photo is passed this time: the application has to come back to the project by itself.
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kHealSettleSeconds).ok());
    // The cast gives null if the active asset is something other than a project, which the next
    // check catches.
    auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
    ASSERT_TRUE(reopened) << "the remembered project is opened";
    EXPECT_EQ(reopened->identifier(), project);
    ASSERT_TRUE(main()->session());
    EXPECT_EQ(main()->session()->project()->editingSteps(), 2u);
    // The same reference and tolerance as before the restart, so the patches must have been stored
    // with the project and not just shown.
    EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), expected), 8);
}

}  // namespace QVHealRoadTest_
}  // namespace
