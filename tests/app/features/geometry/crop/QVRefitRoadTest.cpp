// The road a user walks on the launched application: Refit from the features pane, a freeze stroke
// painted with a finger, the horizontal slider dragged (undone and redone), a corner of the crop
// rectangle dragged, accept; the accepted picture is the crop of the recomposed picture, and after
// a restart the project holds the edit.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/features/geometry/QVGeometryFeatureClasses.h"
#include "app/features/geometry/crop/QVCropAndRefitProcessor.h"
#include "app/features/geometry/crop/QVRefitViewController.h"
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
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/SliderDragTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace QVRefitRoadTest_ {

// Drives one launched application through a refit edit with synthesized touches, then launches it
// again and compares what was stored. Each stage waits on the main run loop until both the value
// it needs and the screen are at rest, because the next stage starts from the state left behind.
// Values read along the way, such as the narrowed columns, the chosen rectangle and the recomposed
// picture, become the expectations for undo, redo, accept and the restart. This constant is the
// time limit in seconds for each of those waits.
constexpr double kRefitSettleSeconds = 30;
constexpr long kRefitCanvasSection = 0;  // the features pane's Crop, Skew, Refit, Vavezido
constexpr long kRefitRow = 2;

class QVRefitRoadTest : public qvtest::ApplicationRoadTest {
protected:
    // The feature classes are registered ahead of the base set-up, so they are in place before a
    // test calls launch().
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVGeometryFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
    }
    // The synthesizer takes window coordinates while the test thinks in picture coordinates. The
    // point goes from content to the canvas view, then from the view to the window, which the null
    // target stands for.
    static pf::Point windowPoint(const MVView& canvas, pf::Point content) {
        return canvas.convertPointToView(convertPointFromContentToView(canvas, content), nullptr);
    }

};

TEST_F(QVRefitRoadTest, FreezeRefitCropAcceptAndSurviveARestart) {
    launch();
    // The result is kept because the settling call below needs the opened value, so it may be
    // dereferenced only after the ok() check.
    auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kRefitSettleSeconds, *opened).ok());
    auto session = main()->session();
    ASSERT_TRUE(session);
    pf::TouchSynthesizer touches(delegate->window());

    auto refit = openFeatureRow<QVRefitViewController>(touches, kRefitCanvasSection, kRefitRow, kRefitSettleSeconds);
    ASSERT_TRUE(refit) << "the Refit row opens the refit screen";
    // Keeps the main loop turning until the condition holds or the limit runs out. Callers check
    // the returned flag, so a timeout shows up as a failure at the stage that stalled.
    auto waitFor = [](const std::function<bool()>& done) {
        return pf::RunLoop::main()->runUntil(done, kRefitSettleSeconds);
    };
    auto processor = refit->refitProcessor();
    ASSERT_TRUE(processor);
    ASSERT_TRUE(refit->maskTexture());
    const cv::Size2d photoSize = processor->inputTexture()->size();
    // The mask has half the photo's size with each side rounded to a whole number: a side of 301
    // gives 150.5 and so 151.
    EXPECT_EQ(refit->maskTexture()->size(), cv::Size2d(std::round(photoSize.width / 2), std::round(photoSize.height / 2)));
    auto select = [&](const std::string& item) {
        // Items are chosen as a path, parent first: "freeze" taps "Refit" and then "Refit.freeze".
        qvtest::chooseToolbarItems(*refit, touches, {"Refit", "Refit." + item}, kRefitSettleSeconds);
        EXPECT_TRUE(qvtest::waitForStillScreen(kRefitSettleSeconds)) << "the screen comes to rest";
    };
    auto lowestMask = [&] {
        double lowest = 255;
        // Takes the minimum over the whole mask, so one painted spot is enough to lower it. The
        // starting 255 is overwritten by the call.
        cv::minMaxLoc(refit->maskTexture()->image(), &lowest);
        return lowest;
    };

    // A freeze stroke down the middle of the picture: the mask loses strength under it, and the
    // overlay fades in.
    select("freeze");
    // The exact comparison is sound because 0.5 has an exact float value, and waiting for it means
    // the fade has reached its end and not merely begun.
    EXPECT_TRUE(waitFor([&] { return processor->maskColor().w == 0.5f && qvtest::screenStill(); }))
        << "the overlay fades in";
    EXPECT_FLOAT_EQ(processor->maskColor().w, 0.5f);
    const auto& canvas = *refit->mvView();
    const double x = photoSize.width * 0.5;
    // The stroke runs from 0.2 to 0.8 of the height in twelve moves; move 6, for instance, is at
    // 0.5. The short waits let the run loop handle each touch as a separate event instead of one
    // jump.
    touches.touchDown(0, windowPoint(canvas, {x, photoSize.height * 0.2}));
    wait(0.05);
    for (int i = 1; i <= 12; ++i) {
        touches.touchMove(0, windowPoint(canvas, {x, photoSize.height * (0.2 + 0.6 * i / 12)}));
        wait(1.0 / 30);
    }
    touches.touchUp(0);
    EXPECT_TRUE(waitFor([&] { return qvtest::screenStill() && lowestMask() < 200; }));
    const double lowest = lowestMask();
    EXPECT_LT(lowest, 200) << "the stroke froze part of the picture";

    // The horizontal slider: a drag narrows the picture by whole column pairs.
    select("horizontal");
    EXPECT_TRUE(waitFor([&] { return processor->maskColor().w == 0.0f && qvtest::screenStill(); }));
    EXPECT_FLOAT_EQ(processor->maskColor().w, 0.0f) << "the overlay fades out with mask painting";
    // A finger drawn right across the picture, lifted once a tenth of the columns are gone.
    auto narrowed = [&] { return processor->colsToDecimate() >= photoSize.width * 0.1; };
    EXPECT_TRUE(qvtest::dragAcrossUntil(touches, canvas, 4, narrowed, kRefitSettleSeconds))
        << "a drag across the picture reaches a tenth of its columns";
    // The value can differ from the one that ended the drag, so it is read afresh here. The wait
    // ends once the left limit equals it, the crop edge is within 1e-3 of it and the screen is
    // still.
    EXPECT_TRUE(waitFor([&] {
        const double now = processor->colsToDecimate();
        return now >= photoSize.width * 0.1 && processor->minLeft() == now &&
               std::abs(processor->cropRectangle().x - now) <= 1e-3 && qvtest::screenStill();
    })) << "the drag narrows the picture and the crop follows";
    // Read after the wait, since redo and the later switch to crop are compared with exactly this
    // number.
    const double cols = processor->colsToDecimate();
    EXPECT_GE(cols, photoSize.width * 0.1);
    EXPECT_EQ(cols, std::round(cols));
    EXPECT_DOUBLE_EQ(processor->minLeft(), cols);
    EXPECT_NEAR(processor->cropRectangle().x, cols, 1e-3) << "the crop follows the recomposed picture";

    auto bar = refit->stateBar();
    // One tap must return the count to 0, so the whole drag counts as a single undo step however
    // many moves it had.
    qvtest::tapStateBarButton(touches, *bar, QVStateBarItemUndo, kRefitSettleSeconds);
    EXPECT_TRUE(waitFor([&] { return processor->colsToDecimate() == 0 && qvtest::screenStill(); }))
        << "the undo takes the narrowing back";
    EXPECT_DOUBLE_EQ(processor->colsToDecimate(), 0);
    qvtest::tapStateBarButton(touches, *bar, QVStateBarItemRedo, kRefitSettleSeconds);
    EXPECT_TRUE(waitFor([&] { return processor->colsToDecimate() == cols && qvtest::screenStill(); }))
        << "the redo brings it";
    EXPECT_DOUBLE_EQ(processor->colsToDecimate(), cols);

    // Crop: the bottom-right corner dragged inwards.
    select("crop");
    // This is the controller's saved value, separate from the processor's live one checked above.
    // Both must agree once the slider is left.
    EXPECT_DOUBLE_EQ(refit->colsToDecimate(), cols) << "leaving the slider keeps its value";
    const MVRect before = processor->cropRectangle();
    // The touch starts 4 units inside the corner, within the picture, and near enough to take hold
    // of the corner.
    const pf::Point corner{before.x + before.width - 4, before.y + before.height - 4};
    touches.touchDown(0, windowPoint(canvas, corner));
    wait(0.05);
    for (int i = 1; i <= 8; ++i) {
        // The last move, i = 8, has the full 0.2 offset. A crop 800 wide is pulled in by 160 to
        // about 640, below the 720 that the 0.9 bound allows.
        touches.touchMove(0, windowPoint(canvas, {corner.x - before.width * 0.2 * i / 8,
                                                  corner.y - before.height * 0.2 * i / 8}));
        wait(1.0 / 30);
    }
    touches.touchUp(0);
    EXPECT_TRUE(waitFor([&] { return processor->cropRectangle().width < before.width * 0.9 && qvtest::screenStill(); }))
        << "the corner drag narrows the crop";
    // Read at rest, because the expected region of the accepted picture is built from it.
    const MVRect chosen = processor->cropRectangle();
    EXPECT_LT(chosen.width, before.width * 0.9);
    // The crop may not reach into the columns removed on the left, so minLeft is its lower limit,
    // with 1e-3 for rounding.
    EXPECT_GE(chosen.x, processor->minLeft() - 1e-3);
    // Fetched before accept, while the refit screen is still up. It is the uncropped recomposed
    // picture from which the expected result is cut.
    const cv::Mat recomposed = processor->workingTexture()->image();

    auto accept = refit->topBar()->acceptButton();
    ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kRefitSettleSeconds));
    qvtest::tapView(touches, *accept);
    // Waits for both signs of closing, no presented controller and no feature controller, before
    // the project is read.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return !delegate->rootViewController()->presentedViewController() && !main()->featureViewController(); },
        kRefitSettleSeconds));
    // Fatal on a mismatch, because the next check reads the step at index 1.
    ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and the refit";
    EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Refit"));
    const cv::Mat accepted = session->mainScreenTexture()->image();
    // The crop has fractional coordinates but the picture has whole pixels, so each value is
    // rounded by itself. The size check comes first because the difference is taken pixel by pixel
    // over equal sizes.
    const cv::Rect region(std::lround(chosen.x), std::lround(chosen.y), std::lround(chosen.width),
                          std::lround(chosen.height));
    ASSERT_EQ(accepted.size(), region.size());
    EXPECT_LE(qvtest::largestDifference(accepted, recomposed(region)), 1);
    const std::string project = session->project()->identifier();
    // The test gives up its own references to the controller, processor and session before quit(),
    // so these do not keep the first run's objects alive into the second launch. The identifier is
    // held as a string for the comparison.
    refit.reset();
    processor.reset();
    session.reset();
    quit();

    launch();
    // No photo is passed this time: whatever is on screen must come from the application's own
    // memory of the last project.
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kRefitSettleSeconds).ok());
    auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
    ASSERT_TRUE(reopened) << "the remembered project is opened";
    EXPECT_EQ(reopened->identifier(), project);
    ASSERT_TRUE(main()->session());
    EXPECT_EQ(main()->session()->project()->editingSteps(), 2u);
    // The allowance is 8 and not 1, since this picture has been through storage and a new launch.
    EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), accepted), 8);
}

}  // namespace QVRefitRoadTest_
}  // namespace
