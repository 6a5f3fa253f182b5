// The road a user walks with Reshape on the launched application, driven by synthetic touches in
// its offscreen window: the feature opened from the features pane, a drag with Refine, Reshape
// and Push Left, a pinch with Bloat, a resting finger with Restore, a freeze region applied, every
// gesture undone and redone from the state bar with its description, the result accepted as one
// session edit and found after a restart.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/retouch/QVReshapeViewController.h"
#include "app/features/retouch/QVRetouchFeatureClasses.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/playback/QVPlaybackDescriptionView.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/widgets/Label.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/FeatureFingerSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace QVReshapeRoadTest_ {

constexpr double kReshapeSettleSeconds = 30;
constexpr long kReshapeToolsSection = 3;  // Heal, Reshape, Mixer

cv::Mat reshapeMesh(const QVReshapeProcessor& processor) {
    cv::Mat floats;
    MVConvertMat(processor.meshDisplacementTexture()->image(), &floats, CV_32FC4);
    return floats;
}

class QVReshapeRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVRetouchFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
    }
    static bool waitFor(const std::function<bool()>& done) {
        return pf::RunLoop::main()->runUntil(done, kReshapeSettleSeconds);
    }
    // One finger from `from` by `by`, in steps of a frame.
    void drag(pf::Point from, pf::Point by, int steps = 8) {
        qvtest::dragFinger(*touches, {from, {from.x + by.x, from.y + by.y}},
                           {.steps = steps, .hold = 1.0 / 30, .after = 0});
        EXPECT_TRUE(qvtest::waitForStillScreen(kReshapeSettleSeconds)) << "the screen comes to rest after the drag";
    }

    std::unique_ptr<pf::TouchSynthesizer> touches;
};

TEST_F(QVReshapeRoadTest, ReshapeWarpsWithEachToolUndoesAcceptsAndSurvivesARestart) {
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kReshapeSettleSeconds, *opened).ok());
    touches = std::make_unique<pf::TouchSynthesizer>(delegate->window());
    auto screen = openFeatureRow<QVReshapeViewController>(*touches, kReshapeToolsSection, 1, kReshapeSettleSeconds);
    ASSERT_TRUE(screen) << "the Reshape row opens the reshape screen";
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    auto session = main()->session();
    const cv::Mat original = screen->featureTexture()->image();
    auto pick = [&](const std::vector<std::string>& keyPaths) {
        qvtest::chooseToolbarItems(*screen, *touches, keyPaths, kReshapeSettleSeconds);
        EXPECT_TRUE(qvtest::waitForStillScreen(kReshapeSettleSeconds)) << "the toolbars come to rest";
    };
    auto undo = screen->featureUndoBehavior();
    ASSERT_TRUE(undo);
    const pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
    const pf::Point middle{canvas.midX(), canvas.midY()};
    std::vector<cv::Mat> meshes;
    auto recordGesture = [&](const char* tool) {
        // The gesture's step is recorded once its transaction has closed.
        EXPECT_TRUE(waitFor([&] {
            return !screen->reshapeUndoBehavior()->isInTransaction() && undo->canUndo() && qvtest::screenStill();
        })) << tool;
        ASSERT_FALSE(screen->reshapeUndoBehavior()->isInTransaction()) << tool;
        ASSERT_TRUE(undo->canUndo()) << tool;
        meshes.push_back(reshapeMesh(*processor));
        const double change = meshes.size() > 1 ? cv::norm(meshes.back(), meshes[meshes.size() - 2], cv::NORM_INF)
                                                : cv::norm(meshes.back(), cv::NORM_INF);
        EXPECT_GT(change, 1e-4) << tool << " moved the mesh";
    };

    // One-finger drags with the three pushing tools.
    pick({"Tools", "Tools.Refine"});
    drag({middle.x - 40, middle.y - 30}, {50, 0});
    recordGesture("Refine");
    pick({"Tools.Reshape"});
    drag({middle.x - 30, middle.y + 20}, {0, 40});
    recordGesture("Reshape");
    pick({"Tools.Push Left"});
    drag({middle.x + 20, middle.y - 40}, {0, 50});
    recordGesture("Push Left");

    // A two-finger pinch with Bloat: the warp stays about where the pinch began.
    pick({"Tools.Bloat"});
    touches->touchesDown({{0, {middle.x - 20, middle.y}}, {1, {middle.x + 20, middle.y}}});
    wait(1.0 / 30);
    for (int i = 1; i <= 6; ++i) {
        touches->touchesMove({{0, {middle.x - 20 - 6 * i + i, middle.y + i}}, {1, {middle.x + 20 + 6 * i + i, middle.y + i}}});
        wait(1.0 / 30);
    }
    const pf::Point bloatCenter = screen->bloatCenter();
    touches->touchesUp({0, 1});
    recordGesture("Bloat");
    EXPECT_EQ(screen->bloatCenter(), bloatCenter);

    // A resting finger with Restore: the airbrush's timer repeats it while it rests.
    pick({"Tools.Restore"});
    touches->touchDown(0, {middle.x - 40, middle.y - 28});
    wait(1.0 / 30);
    for (int i = 1; i <= 4; ++i) {
        touches->touchMove(0, {middle.x - 40 + 8 * i, middle.y - 28});
        wait(1.0 / 30);
    }
    wait(0.5);  // the finger rests
    touches->touchUp(0);
    recordGesture("Restore");

    // Freeze a region: the mask's red goes to 1 under the finger.
    pick({"Freeze", "Freeze.Apply"});
    const cv::Mat maskBefore = screen->maskTexture()->image();
    drag({middle.x + 40, middle.y + 40}, {30, 0});
    const cv::Mat maskAfter = screen->maskTexture()->image();
    cv::Mat red;
    cv::extractChannel(maskAfter, red, 0);
    double lowest = 0, highest = 0;
    cv::minMaxLoc(red, &lowest, &highest);
    EXPECT_GT(highest, 128) << "the apply stroke froze part of the photo";
    EXPECT_EQ(lowest, 0) << "and only part of it";
    EXPECT_GT(cv::norm(maskBefore, maskAfter, cv::NORM_INF), 0);

    // Undo the freeze and every gesture from the state bar, then redo them: each gesture's mesh
    // comes back, and the screen names each step after its tool as it goes.
    auto press = [&](QVStateBarItem item) {
        const auto& label = screen->playbackDescriptionView()->label();
        label->setText("");
        qvtest::tapStateBarStep(*screen, *touches, item, item == QVStateBarItemUndo ? -1 : +1, kReshapeSettleSeconds);
        return label->text();
    };
    std::vector<std::string> undone;
    while (undo->canUndo()) undone.push_back(press(QVStateBarItemUndo));
    EXPECT_TRUE(waitFor([&] {
        return cv::norm(reshapeMesh(*processor), cv::NORM_INF) == 0 && screen->imageProcessorAtPassthroughState() &&
               qvtest::screenStill();
    })) << "every step undone";
    EXPECT_EQ(cv::norm(reshapeMesh(*processor), cv::NORM_INF), 0);
    EXPECT_TRUE(screen->imageProcessorAtPassthroughState());
    std::vector<std::string> redone;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        redone.push_back(press(QVStateBarItemRedo));
        EXPECT_LE(cv::norm(reshapeMesh(*processor), meshes[i], cv::NORM_INF), 1e-6) << "gesture " << i;
    }
    while (undo->canRedo()) redone.push_back(press(QVStateBarItemRedo));
    // Undoing the first gesture reaches the start, which the history names itself.
    EXPECT_EQ(undone, (std::vector<std::string>{"Undo: Apply", "Undo: Restore", "Undo: Bloat", "Undo: Push Left",
                                                "Undo: Reshape", "Starting Point"}));
    EXPECT_EQ(redone, (std::vector<std::string>{"Redo: Refine", "Redo: Reshape", "Redo: Push Left", "Redo: Bloat",
                                                "Redo: Restore", "Redo: Apply"}));
    ASSERT_TRUE(qvtest::waitForStillScreen(kReshapeSettleSeconds));
    const cv::Mat edited = screen->featureTexture()->image();
    EXPECT_GT(qvtest::largestDifference(edited, original), 20) << "the photo is warped";

    // Accept: one session edit named after the feature.
    auto accept = screen->topBar()->acceptButton();
    ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kReshapeSettleSeconds));
    qvtest::tapView(*touches, *accept);
    ASSERT_TRUE(waitFor(
        [&] { return !delegate->rootViewController()->presentedViewController() && !main()->featureViewController(); }));
    ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
    EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Reshape"));
    const cv::Mat accepted = session->mainScreenTexture()->image();
    EXPECT_LE(qvtest::largestDifference(accepted, edited), 1);
    const std::string project = session->project()->identifier();

    quit();
    launch();
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kReshapeSettleSeconds).ok());
    auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
    ASSERT_TRUE(reopened) << "the remembered project is opened";
    EXPECT_EQ(reopened->identifier(), project);
    ASSERT_TRUE(main()->session());
    EXPECT_EQ(main()->session()->project()->editingSteps(), 2u);
    EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), accepted), 8);
}

}  // namespace QVReshapeRoadTest_
}  // namespace
