/*
 * Drives the launched application by synthesized touches through one long urban edit, so each step
 * starts from the state the previous one left. Snapshots of the two masks and the processor's
 * values are taken along the way, and the later undo and redo steps are judged against them. The
 * last rendered picture becomes the reference for the accepted edit and, after quitting and
 * launching again, for the reopened project. A step added or removed in the middle shifts what the
 * run of undos and redos reaches.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/features/tone/QVUrbanProcessor.h"
#include "app/features/tone/QVUrbanViewController.h"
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
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Color.h"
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
namespace QVUrbanRoadTest_ {

// The ceiling for a single wait, not for the whole test; a wait ends as soon as its condition
// holds.
constexpr double kUrbanSettleSeconds = 30;
constexpr long kUrbanFiltersSection = 2;  // the features pane's B&W, Analog, Duo, Urban, …
// Rows count from zero, so Urban, fourth in the list above, is 3. Reordering the pane means
// changing this number.
constexpr long kUrbanRow = 3;

// The road a user walks on the launched application: Urban from the features pane, the threshold
// dragged and a colour picked, the threshold mask painted with both brushes and cleared, the
// user's mask painted and wiped, each undone and redone inside the feature, the result accepted
// as one session edit, and the edit found again after a restart.
class QVUrbanRoadTest : public qvtest::ApplicationRoadTest {
protected:
    // Both registrations come before the base set-up, so the feature classes are known by the time
    // launch() builds the application.
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
    }

};

// Both bounds are inclusive: 127 to 128 counts the two mid greys. Pixels are read as single bytes,
// so the matrix must be 8-bit with one channel; an empty one gives 0.
int countWhere(const cv::Mat& grey, int low, int high) {
    int n = 0;
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x) {
            const int v = grey.at<std::uint8_t>(y, x);
            n += v >= low && v <= high;
        }
    return n;
}

TEST_F(QVUrbanRoadTest, UrbanOpensPaintsUndoesAcceptsAndSurvivesARestart) {
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    launch();
    // The opened result is kept because the settling wait below takes it as well.
    auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kUrbanSettleSeconds, *opened).ok());
    auto session = main()->session();
    ASSERT_TRUE(session);
    pf::TouchSynthesizer touches(delegate->window());

    auto screen = openFeatureRow<QVUrbanViewController>(touches, kUrbanFiltersSection, kUrbanRow, kUrbanSettleSeconds);
    ASSERT_TRUE(screen) << "the Urban row opens the urban screen";
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    // Turns the main run loop until the condition holds and returns false if time runs out, so the
    // caller decides whether that is fatal.
    auto waitFor = [](const std::function<bool()>& done) {
        return pf::RunLoop::main()->runUntil(done, kUrbanSettleSeconds);
    };
    auto settle = [] { EXPECT_TRUE(qvtest::waitForStillScreen(kUrbanSettleSeconds)) << "the screen comes to rest"; };
    auto choose = [&](const char* category, const char* keyPath) {
        qvtest::chooseToolbarItems(*screen, touches, {category, keyPath}, kUrbanSettleSeconds);
        settle();
    };
    // Worked out once and reused by each stroke, which relies on the canvas keeping its place
    // while toolbar items change.
    const pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
    // A horizontal stroke 160 points long, centred on the canvas and shifted by dy: with -40 it
    // runs from (midX - 80, midY - 40) to (midX + 80, midY - 40). It settles before returning, so
    // a mask read next holds the finished stroke.
    auto stroke = [&](double dy) {
        qvtest::dragFinger(touches,
                           {{canvas.midX() - 80, canvas.midY() + dy}, {canvas.midX() + 80, canvas.midY() + dy}},
                           {.after = 0});
        settle();
    };
    auto undo = [&] { qvtest::tapUndo(*screen, touches, kUrbanSettleSeconds); };
    auto redo = [&] { qvtest::tapRedo(*screen, touches, kUrbanSettleSeconds); };

    // The threshold slider dragged by a finger on the canvas: one step.
    choose("Threshold", "Threshold.Threshold");
    qvtest::dragAcrossCanvas(*screen, touches, 0.3, 0.6, 0.5, kUrbanSettleSeconds);
    EXPECT_TRUE(waitFor([&] { return processor->threshold() > 0.55; })) << "the drag raises the threshold";
    // Kept for the check after the redos, where the value must come back exactly.
    const double threshold = processor->threshold();
    ASSERT_GT(threshold, 0.55);

    // A colour from the picker for the dark parts: one step.
    choose("Colors", "Colors.BelowThresholdColor");
    auto picker = screen->colorPicker();
    ASSERT_TRUE(picker);
    qvtest::dragColorPickerTo(touches, *picker, pf::Color::rgba(0.1, 0.2, 0.5), {}, kUrbanSettleSeconds);
    // A fatal assertion inside a helper leaves only that helper; this check stops the test as
    // well.
    ASSERT_FALSE(HasFatalFailure());
    // The reference is the colour the picker reports, not the one requested, since a finger may
    // land just beside the target. It is narrowed to float because the comparison with the
    // processor's vector is exact.
    const pf::Color picked = picker->color();
    const MVVector3 dark{float(picked.red), float(picked.green), float(picked.blue)};
    EXPECT_TRUE(waitFor([&] { return processor->belowThresholdColor() == dark; }));
    ASSERT_EQ(processor->belowThresholdColor(), dark);

    // Both brushes over the threshold mask, then a clear, then the first brush again.
    choose("Threshold", "Threshold.Brush1");
    stroke(-40);
    choose("Threshold", "Threshold.Brush2");
    stroke(40);
    // Holds both strokes, 80 points apart. It is the reference twice: after the clear is undone,
    // and after the later strokes are undone.
    const cv::Mat painted = screen->canvasTexture()->image();
    // The limits sit 13 levels from mid grey on either side, 128 to 141 and 127 to 114, so faint
    // traces of paint do not count.
    ASSERT_GT(countWhere(painted, 141, 255), 50);
    ASSERT_GT(countWhere(painted, 0, 114), 50);
    choose("Threshold", "Threshold.ClearColorBrushes");
    EXPECT_EQ(countWhere(screen->canvasTexture()->image(), 127, 128), painted.rows * painted.cols);
    undo();
    EXPECT_LE(qvtest::largestDifference(screen->canvasTexture()->image(), painted), 1) << "the clear undone";
    choose("Threshold", "Threshold.Brush1");
    stroke(0);
    // The painted mask plus one more stroke through the middle; the redos must lead back to this.
    const cv::Mat finalMask = screen->canvasTexture()->image();

    // The user's mask: painted everywhere by a fill, then wiped along a stroke.
    choose("Mask", "Mask.Wipe");
    stroke(80);
    const cv::Mat wiped = screen->maskTexture()->image();
    // An untouched mask is 255 throughout, as the check after the undos shows, so values up to 100
    // come from the wipe.
    ASSERT_GT(countWhere(wiped, 0, 100), 50) << "the wipe takes the effect away";
    choose("Mask", "Mask.Apply");
    stroke(80);
    const cv::Mat reapplied = screen->maskTexture()->image();
    // The same line is painted again, but the check asks just for fewer dark pixels, not for a
    // full restoration.
    EXPECT_LT(countWhere(reapplied, 0, 100), countWhere(wiped, 0, 100));

    // Undo the mask strokes and the last brush stroke, then redo them all.
    undo();
    undo();
    undo();
    EXPECT_LE(qvtest::largestDifference(screen->canvasTexture()->image(), painted), 1);
    // No tolerance here: a single pixel below 255 fails.
    EXPECT_EQ(countWhere(screen->maskTexture()->image(), 0, 254), 0) << "the mask back at full strength";
    redo();
    redo();
    redo();
    EXPECT_LE(qvtest::largestDifference(screen->canvasTexture()->image(), finalMask), 1);
    EXPECT_LE(qvtest::largestDifference(screen->maskTexture()->image(), reapplied), 1);
    // The threshold and colour steps lie deeper in the stack than the three undone, so they must
    // be untouched.
    EXPECT_DOUBLE_EQ(processor->threshold(), threshold);
    EXPECT_EQ(processor->belowThresholdColor(), dark);
    settle();
    // Renders once more so that the captured picture belongs to the final masks and values.
    processor->process();
    const cv::Mat expected = screen->featureTexture()->image();

    auto accept = screen->topBar()->acceptButton();
    ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kUrbanSettleSeconds));
    qvtest::tapView(touches, *accept);
    // Accepting counts as finished when both hold: nothing is presented over the root, and the
    // main screen has let go of the feature controller.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return !delegate->rootViewController()->presentedViewController() && !main()->featureViewController(); },
        kUrbanSettleSeconds));
    ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
    // Index 0 is the original and index 1 the edit; the strokes, colour and threshold are folded
    // into that one entry.
    EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Urban"));
    EXPECT_LE(qvtest::largestDifference(session->mainScreenTexture()->image(), expected), 8);
    // The identifier is copied out first, since the session is released on the next line and the
    // name is needed after the restart.
    const std::string project = session->project()->identifier();
    // The test's own pointers are dropped before quitting, so they do not carry the old session,
    // processor and screen into the second launch.
    session.reset();
    processor.reset();
    screen.reset();
    quit();

    // No photo is opened this time; the application has to bring back the project by itself.
    launch();
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kUrbanSettleSeconds).ok());
    // The cast gives null when the active asset is something other than a project, which the next
    // assertion catches.
    auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
    ASSERT_TRUE(reopened) << "the remembered project is opened";
    EXPECT_EQ(reopened->identifier(), project);
    ASSERT_TRUE(main()->session());
    EXPECT_EQ(main()->session()->project()->editingSteps(), 2u);
    // The reference still dates from before accepting, so this covers the stored result as well as
    // the reopening.
    EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), expected), 8);
}

}  // namespace QVUrbanRoadTest_
}  // namespace
