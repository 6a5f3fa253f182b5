/*
 * Drives the launched application with synthesized touches and checks each gesture against the
 * adjust processor's values, the rendered texture and, at the end, the stored project. The stages
 * form one chain: values read after a gesture are kept and compared again after undo and redo, and
 * the picture rendered last is the reference for the accepted photo and for the restarted
 * application. The order therefore matters, since each undo expects the step of the stage before
 * it on top. Between gestures the test runs the main run loop until a condition holds.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/features/tone/adjust/QVAdjustProcessor.h"
#include "app/features/tone/adjust/QVAdjustViewController.h"
#include "app/features/tone/adjust/QVCurvesView.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Application.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace QVAdjustRoadTest_ {

// An upper limit for waiting on a condition, not a pause: the fixed pauses between touch events
// are given separately, in fractions of a second.
constexpr double kAdjustSettleSeconds = 30;
constexpr long kAdjustImageSection = 1;  // the features pane's Adjust, Clarity, Target

// The road a user walks on the launched application: Adjust from the features pane, a slider
// dragged, a grey picked on the photo, the red curve's middle point dragged by a finger, each
// undone and redone inside the feature, the result accepted as one session edit, and the edit
// found again after a restart.
class QVAdjustRoadTest : public qvtest::ApplicationRoadTest {
protected:
    // The feature classes are registered before the base fixture's set-up, and so before any test
    // body calls launch().
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
    }

};

TEST_F(QVAdjustRoadTest, AdjustOpensEditsUndoesAcceptsAndSurvivesARestart) {
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
    // Checked first because the next line dereferences the result.
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kAdjustSettleSeconds, *opened).ok());
    auto session = main()->session();
    ASSERT_TRUE(session);
    pf::TouchSynthesizer touches(delegate->window());

    auto screen = openFeatureRow<QVAdjustViewController>(touches, kAdjustImageSection, 0, kAdjustSettleSeconds);
    ASSERT_TRUE(screen) << "the Adjust row opens the adjust screen";
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    // Runs the main run loop while it waits, so the application goes on handling its events, and
    // returns whether the condition was met. Callers wrap it in EXPECT to go on after a timeout,
    // or in ASSERT to stop there.
    auto waitFor = [](const std::function<bool()>& done) {
        return pf::RunLoop::main()->runUntil(done, kAdjustSettleSeconds);
    };
    // The picture before any edit, kept to prove near the end that the edits changed it visibly.
    const cv::Mat original = screen->featureTexture()->image();

    // A slider drag: the brightness rises, in one step.
    qvtest::chooseToolbarItems(*screen, touches, {"Light", "Light.Brightness"}, kAdjustSettleSeconds);
    // A fatal assertion inside a helper function returns only from that helper. This check stops
    // the test as well, and is repeated after the later helper calls for the same reason.
    ASSERT_FALSE(HasFatalFailure());
    // A finger drawn sideways across the canvas.
    {
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*screen->mvView(), std::nullopt, kAdjustSettleSeconds))
            << "the canvas is at rest under the finger";
        const pf::Point middle = qvtest::windowCentreOf(*screen->mvView());
        // A level stroke of 180 units centred on the canvas: with the centre at x = 400 it runs
        // from 310 to 490.
        qvtest::dragFinger(touches, {{middle.x - 90, middle.y}, {middle.x + 90, middle.y}});
    }
    EXPECT_TRUE(waitFor([&] { return processor->brightness() > 0.1; })) << "the drag raises the brightness";
    const double brightness = processor->brightness();
    // The exact value is the reference for the undo and redo checks below, so the test stops here
    // if the drag had no clear effect.
    ASSERT_GT(brightness, 0.1);

    // Pick gray: one finger over the photo sets temperature and tint from the unadjusted pixel.
    qvtest::chooseToolbarItems(*screen, touches, {"Tools", "Tools.PickGray"}, kAdjustSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(screen->interactionBehavior()->activeBehavior(), screen->colorSamplingBehavior());
    // The canvas bounds in window coordinates, which is what the synthesizer's touches are given
    // in.
    const pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
    ASSERT_TRUE(qvtest::waitForStillScreen(kAdjustSettleSeconds));
    touches.touchDown(0, {canvas.midX() - 40, canvas.midY() - 60});
    wait(0.1);
    // The finger moves while it is down, so the pick passes over more than one place. The single
    // undo below must still take all of it back.
    touches.touchMove(0, {canvas.midX() - 20, canvas.midY() - 50});
    wait(0.1);
    touches.touchUp(0);
    // Either value is enough, because a sampled colour may need a shift on one axis alone and
    // leave the other at exactly 0.
    EXPECT_TRUE(waitFor([&] {
        return (processor->temperature() != 0 || processor->tint() != 0) && qvtest::screenStill();
    })) << "the pick sets the white balance";
    const double temperature = processor->temperature(), tint = processor->tint();
    EXPECT_TRUE(temperature != 0 || tint != 0) << "the sample of the building is not a neutral grey";
    EXPECT_DOUBLE_EQ(processor->brightness(), brightness);

    // Undo takes back the pick (one step for the whole touch), then the slider; redo brings both.
    auto bar = screen->stateBar();
    // Taps a state bar item, then waits for both the restored values and a still screen, so that
    // the next tap does not meet a moving interface. It only records a failure, which is why the
    // values are compared again after the calls: those checks print what was actually there.
    auto press = [&](std::uint64_t item, const std::function<bool()>& brought, const char* what) {
        qvtest::tapStateBarButton(touches, *bar, item, kAdjustSettleSeconds);
        EXPECT_TRUE(waitFor([&] { return brought() && qvtest::screenStill(); })) << what;
    };
    press(QVStateBarItemUndo, [&] { return processor->temperature() == 0 && processor->tint() == 0; },
          "the undo takes back the pick");
    EXPECT_DOUBLE_EQ(processor->temperature(), 0);
    EXPECT_DOUBLE_EQ(processor->tint(), 0);
    EXPECT_DOUBLE_EQ(processor->brightness(), brightness);
    press(QVStateBarItemUndo, [&] { return processor->brightness() == 0; }, "the second undo takes back the slider");
    EXPECT_DOUBLE_EQ(processor->brightness(), 0);
    // Exact equality of doubles is intended: redo has to bring back the very value read after the
    // drag, not one near it.
    press(QVStateBarItemRedo, [&] { return processor->brightness() == brightness; }, "the redo brings the slider");
    press(QVStateBarItemRedo, [&] { return processor->temperature() == temperature && processor->tint() == tint; },
          "the second redo brings the pick");
    EXPECT_DOUBLE_EQ(processor->brightness(), brightness);
    EXPECT_DOUBLE_EQ(processor->temperature(), temperature);
    EXPECT_DOUBLE_EQ(processor->tint(), tint);

    // The red curve: its editor over the canvas, the middle point dragged up by a finger, one step.
    qvtest::chooseToolbarItems(*screen, touches, {"Tools.Curves", "Tools.Curves.Red"}, kAdjustSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitFor([&] {
        // Curve number 2 is the red one here; 0 stands for no open editor, as the closing check
        // further down expects.
        return screen->curvesView() && !screen->curvesView()->isHidden() && screen->activeCurve() == 2u &&
               qvtest::screenStill();
    })) << "the red curve's editor comes up over the canvas";
    auto curves = screen->curvesView();
    ASSERT_TRUE(curves);
    ASSERT_FALSE(curves->isHidden());
    EXPECT_EQ(screen->activeCurve(), 2u);
    // Processed explicitly before the texture is read, so the picture taken for comparison belongs
    // to the current values. The same is done after the drag and before the final reference.
    processor->process();
    const cv::Mat beforeCurve = screen->featureTexture()->image();
    const pf::Dictionary redBefore = processor->controlPoints()->redControlPoints();
    // Turns curve coordinates, where both axes run from 0 to 1, into window coordinates for a
    // touch. The mapping is worked out anew at each call.
    auto onCurves = [&](double x, double y) { return curves->convertPointToView(curves->modelToView({x, y}), nullptr); };
    touches.touchDown(1, onCurves(0.5, 0.5));
    wait(1.0 / 30);
    for (int step = 1; step <= 5; ++step) {
        // Five steps of 0.05 carry the finger from 0.5 to 0.75, with x held at 0.5.
        touches.touchMove(1, onCurves(0.5, 0.5 + 0.05 * step));
        wait(1.0 / 30);
    }
    touches.touchUp(1);
    EXPECT_TRUE(waitFor([&] {
        const pf::Dictionary red = processor->controlPoints()->redControlPoints();
        // Three points mean that the existing middle point moved and no new one was added. Its key
        // is still exactly 0.5 because the drag is vertical, and 0.65 leaves a margin of 0.1 below
        // the finger's end at 0.75.
        return red.size() == 3u && red.get(pf::Value(0.5)).doubleValue() > 0.65 && qvtest::screenStill();
    })) << "the middle of the red curve follows the finger up";
    const pf::Dictionary redAfter = processor->controlPoints()->redControlPoints();
    ASSERT_EQ(redAfter.size(), 3u);
    EXPECT_GT(redAfter.get(pf::Value(0.5)).doubleValue(), 0.65) << "the middle of the red curve follows the finger up";
    // The grey curve is compared with the red curve's starting points, which works because both
    // start out with the same ones.
    EXPECT_EQ(processor->controlPoints()->greyControlPoints(), redBefore) << "the other curves stay";
    processor->process();
    EXPECT_GT(qvtest::largestDifference(screen->featureTexture()->image(), beforeCurve), 10);

    // The editor hides the state bar: a second tap on the red item closes it and brings the bar
    // back for undo and redo, a third opens it again.
    auto showCurves = [&](bool shown) {
        // The tap is the same for opening and closing, and the argument only says which state to
        // expect afterwards. Calls must therefore alternate: asking for the state already present
        // would switch away from it and fail.
        qvtest::tapToolbarItem(*screen, touches, "Tools.Curves.Red", kAdjustSettleSeconds);
        ASSERT_TRUE(waitFor([&] {
            // The editor and the state bar are never expected together: with the editor shown the
            // bar is hidden, and the other way round.
            return (screen->activeCurve() == (shown ? 2u : 0u)) && curves->isHidden() == !shown &&
                   bar->isHidden() == shown && qvtest::screenStill();
        })) << (shown ? "the tap on the red item opens its editor" : "the tap on the red item closes its editor");
    };
    showCurves(false);
    ASSERT_FALSE(HasFatalFailure());
    press(QVStateBarItemUndo, [&] { return processor->controlPoints()->redControlPoints() == redBefore; },
          "the undo takes back the curve drag");
    EXPECT_EQ(processor->controlPoints()->redControlPoints(), redBefore);
    // The pick lies just below the curve drag in the history, so an undo that went too far would
    // show in the temperature.
    EXPECT_DOUBLE_EQ(processor->temperature(), temperature) << "one step for the whole drag";
    press(QVStateBarItemRedo, [&] { return processor->controlPoints()->redControlPoints() == redAfter; },
          "the redo brings the curve drag");
    EXPECT_EQ(processor->controlPoints()->redControlPoints(), redAfter);
    showCurves(true);
    ASSERT_FALSE(HasFatalFailure());

    // A tap on the curve adds a point, a long press on it removes it again: a step each.
    ASSERT_EQ(curves->controlPoints(), redAfter);
    // Entry 40 of the curve's table belongs to x = 40/255, about 0.157. Taking y from the table
    // puts the tap on the drawn curve, well away from the middle point at 0.5.
    const double sampleX = 40 / 255.0, sampleY = curves->model()->curveValues()(40);
    touches.tap(onCurves(sampleX, sampleY));
    EXPECT_TRUE(waitFor([&] {
        return processor->controlPoints()->redControlPoints().size() == 4u && qvtest::screenStill();
    })) << "the tap adds a point";
    ASSERT_EQ(processor->controlPoints()->redControlPoints().size(), 4u);
    // The finger comes back after a pause a second tap would not have (so it is no double tap) and
    // is held until the long press takes the point away.
    wait(pf::TouchSynthesizer::MultiTapInterval);
    touches.touchDown(2, onCurves(sampleX, sampleY));
    // The finger is still down here, so only the points are awaited; the wait for a still screen
    // follows once it is lifted.
    EXPECT_TRUE(waitFor([&] { return processor->controlPoints()->redControlPoints() == redAfter; }))
        << "the long press removes the point";
    touches.touchUp(2);
    EXPECT_TRUE(qvtest::waitForStillScreen(kAdjustSettleSeconds));
    EXPECT_EQ(processor->controlPoints()->redControlPoints(), redAfter);
    showCurves(false);
    ASSERT_FALSE(HasFatalFailure());
    press(QVStateBarItemUndo, [&] { return processor->controlPoints()->redControlPoints().size() == 4u; },
          "the undo brings the removed point back");
    EXPECT_EQ(processor->controlPoints()->redControlPoints().size(), 4u);
    press(QVStateBarItemRedo, [&] { return processor->controlPoints()->redControlPoints() == redAfter; },
          "the redo takes the point away again");
    EXPECT_EQ(processor->controlPoints()->redControlPoints(), redAfter);

    ASSERT_TRUE(qvtest::waitForStillScreen(kAdjustSettleSeconds));
    processor->process();
    const cv::Mat expected = screen->featureTexture()->image();
    // The accepted photo may differ from this reference by at most 8, so an unedited photo, more
    // than 10 away, could not pass for the result.
    ASSERT_GT(qvtest::largestDifference(expected, original), 10);

    auto accept = screen->topBar()->acceptButton();
    ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kAdjustSettleSeconds));
    qvtest::tapView(touches, *accept);
    // Acceptance is finished only when nothing is presented any more and the main controller has
    // let go of the feature screen; the project is read after that.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return !delegate->rootViewController()->presentedViewController() && !main()->featureViewController(); },
        kAdjustSettleSeconds));
    // Fatal because index 1 is read next. The slider, the pick and the curve steps all count as a
    // single edit in the project.
    ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
    EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Adjust"));
    EXPECT_LE(qvtest::largestDifference(session->mainScreenTexture()->image(), expected), 8);
    // Copied out as a string so that it outlives the session and can be compared after the
    // restart.
    const std::string project = session->project()->identifier();
    // The test's own references to the session, processor and screen are dropped before quitting,
    // so these variables do not keep objects of the first launch alive into the second.
    session.reset();
    processor.reset();
    screen.reset();
    quit();

    launch();
    // No photo is opened this time: whatever becomes the active asset was found by the application
    // itself.
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kAdjustSettleSeconds).ok());
    auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
    ASSERT_TRUE(reopened) << "the remembered project is opened";
    EXPECT_EQ(reopened->identifier(), project);
    ASSERT_TRUE(main()->session());
    EXPECT_EQ(main()->session()->project()->editingSteps(), 2u);
    // Measured against the picture rendered before accepting, with the same limit, so a loss on
    // saving or loading would show here.
    EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), expected), 8);
}

}  // namespace QVAdjustRoadTest_
}  // namespace
