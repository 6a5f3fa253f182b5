/*
 * Drives the launched application with simulated touches, from opening a photo to relaunching, and
 * checks the outcome in the pixels of the screen's own textures. The steps form one chain: each
 * works on the state the one before it left, so their order matters. Copies of the canvas and of
 * the result are taken along the way and serve as the reference for the undos, for the accepted
 * edit and for the project reopened after the restart. References to the screen and session are
 * dropped before the steps that end them.
 */
#include <gtest/gtest.h>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/artistic/QVArtisticFeatureClasses.h"
#include "app/features/artistic/QVSketchProcessor.h"
#include "app/features/artistic/QVSketchViewController.h"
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
#include "platform/ui/views/Application.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace QVSketchRoadTest_ {

// A ceiling for one wait, not a fixed pause: the waits are given a condition and this limit.
constexpr double kSketchSettleSeconds = 30;
constexpr long kSketchArtisticSection = 4;  // Painting, Sketch
// Rows count from zero, so 1 is the second of the names listed beside the section.
constexpr long kSketchRow = 1;

// Counts the pixels strictly below low or strictly above high; the bounds themselves count as
// inside. With 0 and 0.51, a pixel at 0.5 adds nothing and one at 0.6 adds one.
int sketchCountOutside(const cv::Mat& values, float low, float high) {
    // The canvas's memory holds 16-bit floats.
    cv::Mat f;
    // A second header is laid over the same memory, keeping its row step, so no pixels are copied
    // until convertTo writes them to f. The const_cast is there because the cv::Mat constructor
    // takes a non-const pointer; the memory is only read.
    cv::Mat(values.size(), CV_16FC1, const_cast<unsigned char*>(values.data), values.step).convertTo(f, CV_32F);
    int n = 0;
    for (int y = 0; y < f.rows; ++y)
        for (int x = 0; x < f.cols; ++x) n += f.at<float>(y, x) < low || f.at<float>(y, x) > high;
    return n;
}

// The road a user walks on the launched application: Sketch from the features pane, a paper
// chosen and turned all the way round, another stroke image, a darken and a lighten stroke by
// finger, a clear undone and redone, a preset, a wipe of the mask, accepted as one session edit
// and found again after a restart.
class QVSketchRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        // Registered before the base set-up and so before launch(): the feature model names its
        // processor class as text.
        QVFeatureRegisterClasses();
        QVArtisticFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
    }

};

TEST_F(QVSketchRoadTest, SketchOpensPaintsClearsUndoesAcceptsAndSurvivesARestart) {
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSketchSettleSeconds, *opened).ok());
    auto session = main()->session();
    ASSERT_TRUE(session);
    pf::TouchSynthesizer touches(delegate->window());

    auto screen = openFeatureRow<QVSketchViewController>(touches, kSketchArtisticSection, kSketchRow, kSketchSettleSeconds);
    ASSERT_TRUE(screen) << "the Sketch row opens the sketch screen";
    auto processor = screen->sketchProcessor();
    ASSERT_TRUE(processor);
    // Runs the main loop until the condition holds or the time is up, and returns which it was.
    // Callers here check it with EXPECT, so a timeout is reported and the test goes on to the more
    // exact checks that follow.
    auto waitFor = [](const std::function<bool()>& done) {
        return pf::RunLoop::main()->runUntil(done, kSketchSettleSeconds);
    };
    // EXPECT rather than ASSERT: a fatal assertion inside a lambda would leave the lambda, not the
    // test.
    auto settle = [] { EXPECT_TRUE(qvtest::waitForStillScreen(kSketchSettleSeconds)) << "the screen comes to rest"; };
    // Takes the category first and then the full key path of an item in it, such as "Paper" and
    // "Paper.Cream", and returns with the screen at rest.
    auto choose = [&](const char* category, const char* keyPath) {
        qvtest::chooseToolbarItems(*screen, touches, {category, keyPath}, kSketchSettleSeconds);
        settle();
    };
    // Converted to window coordinates, because the synthesizer sends its touches to the window. It
    // is read once and used for all later strokes.
    const pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
    auto stroke = [&](double dy) {
        qvtest::dragFinger(touches,
                           {{canvas.midX() - 80, canvas.midY() + dy}, {canvas.midX() + 80, canvas.midY() + dy}},
                           {.steps = 4, .hold = 0.05, .step = 0.05, .after = 0});
        settle();
    };
    auto bar = screen->stateBar();

    // A paper, tapped four more times: all the way round.
    choose("Paper", "Paper.Cream");
    EXPECT_EQ(processor->paperTextureName(), std::optional<std::string>("SketchPaperCream.png"));
    // Choosing the paper left it at 0, so four taps give 1, 2, 3 and then 0 again.
    for (std::uint64_t expected : {1u, 2u, 3u, 0u}) {
        // Apart by more than a double tap's interval: single taps on the selected paper.
        wait(pf::TouchSynthesizer::MultiTapInterval);
        qvtest::tapToolbarItem(*screen, touches, "Paper.Cream", kSketchSettleSeconds);
        // The screen must be still as well, so that the next tap does not land on a moving
        // toolbar. The value is checked again below to print the actual number after a timeout.
        EXPECT_TRUE(waitFor([&] { return processor->paperRotation().value() == expected && qvtest::screenStill(); }));
        EXPECT_EQ(processor->paperRotation().value(), expected);
    }
    choose("Strokes", "Strokes.Charcoal");
    EXPECT_EQ(processor->sketchTextureName(), std::optional<std::string>("SketchStrokesCharcoal.png"));

    // A darken and a lighten stroke by finger.
    choose("Brushes", "Brushes.Darken");
    EXPECT_EQ(screen->mode(), QVBrushesBaseViewController::kModeBrush);
    stroke(-60);
    EXPECT_TRUE(waitFor([&] {
        return !screen->processToScreen() && sketchCountOutside(screen->canvasTexture()->image(), 0.0f, 0.49f) > 0;
    })) << "the darken stroke ends, painted";
    EXPECT_FALSE(screen->processToScreen()) << "the stroke ended";
    ASSERT_GT(sketchCountOutside(screen->canvasTexture()->image(), 0.0f, 0.49f), 0) << "the darken stroke painted";
    choose("Brushes", "Brushes.Lighten");
    stroke(60);
    // The neutral 0.5 and darkened values down to 0 lie inside these bounds, so what is counted
    // here was raised by the lighten stroke.
    EXPECT_TRUE(waitFor([&] { return sketchCountOutside(screen->canvasTexture()->image(), 0.0f, 0.51f) > 0; }));
    // A copy of its own, since the clear, undo and redo below change the canvas.
    const cv::Mat painted = screen->canvasTexture()->image().clone();
    ASSERT_GT(sketchCountOutside(painted, 0.0f, 0.51f), 0) << "the lighten stroke painted";
    // The screen's own result, not one the test renders: what the user sees.
    settle();
    const cv::Mat sketched = screen->featureTexture()->image().clone();

    // Clear, undo (the strokes come back), redo (cleared again).
    choose("Brushes", "Brushes.ClearBrushes");
    // Neutral is 0.5, and a count of zero means that every pixel is within 0.001 of it.
    EXPECT_EQ(sketchCountOutside(screen->canvasTexture()->image(), 0.499f, 0.501f), 0);
    qvtest::tapStateBarButton(touches, *bar, QVStateBarItemUndo, kSketchSettleSeconds);
    EXPECT_TRUE(waitFor([&] {
        // The images are compared only once the screen is still. A difference of zero is required,
        // so the undo must restore the strokes exactly.
        return qvtest::screenStill() && qvtest::largestDifference(screen->canvasTexture()->image(), painted) == 0;
    })) << "the undo brings the strokes back";
    EXPECT_EQ(qvtest::largestDifference(screen->canvasTexture()->image(), painted), 0);
    EXPECT_EQ(qvtest::largestDifference(screen->featureTexture()->image(), sketched), 0)
        << "the screen shows the sketch of the strokes brought back";
    qvtest::tapStateBarButton(touches, *bar, QVStateBarItemRedo, kSketchSettleSeconds);
    EXPECT_TRUE(waitFor([&] {
        return qvtest::screenStill() && sketchCountOutside(screen->canvasTexture()->image(), 0.499f, 0.501f) == 0;
    })) << "the redo clears again";
    EXPECT_EQ(sketchCountOutside(screen->canvasTexture()->image(), 0.499f, 0.501f), 0);
    // Leaves the strokes on the canvas, so that the preset, the wipe and the accepted edit work on
    // a painted sketch.
    qvtest::tapStateBarButton(touches, *bar, QVStateBarItemUndo, kSketchSettleSeconds);
    EXPECT_TRUE(waitFor([&] {
        return qvtest::screenStill() && qvtest::largestDifference(screen->canvasTexture()->image(), painted) == 0;
    })) << "the second undo brings the strokes back again";

    // A preset: its images and values, the lightness from the intensity.
    qvtest::chooseToolbarItems(*screen, touches, {"Presets"}, kSketchSettleSeconds);
    // A fatal failure inside a helper returns only from that helper; this check stops the test
    // itself.
    ASSERT_FALSE(HasFatalFailure());
    auto presets = std::dynamic_pointer_cast<QVFeatureItemCollection>(screen->model()->itemForKeyPath("Presets"));
    ASSERT_TRUE(presets);
    QVFeatureItemPtr pencil;
    // A preset may stand directly in the collection or one level down in a group, so both places
    // are searched. Deeper nesting would not be found, and pencil would stay null for the
    // assertion below.
    for (const auto& collection : presets->items()) {
        if (auto inner = std::dynamic_pointer_cast<QVFeatureItemCollection>(collection)) {
            for (const auto& preset : inner->items())
                if (preset->key() == "Pencil") pencil = preset;
        } else if (collection->key() == "Pencil") {
            pencil = collection;
        }
    }
    ASSERT_TRUE(pencil) << "the Pencil preset";
    // Tapped through the item found, since its key path depends on whether it sits in a group.
    qvtest::tapToolbarItem(*screen, touches, pencil, "the Pencil preset", kSketchSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitFor([&] {
        return processor->sketchTextureName() == std::optional<std::string>("SketchStrokesPencil.png") &&
               processor->details() == 0.4 && qvtest::screenStill();
    })) << "the preset's images and values";
    EXPECT_EQ(processor->sketchTextureName(), std::optional<std::string>("SketchStrokesPencil.png"));
    EXPECT_DOUBLE_EQ(processor->details(), 0.4);

    // The mask wiped along a stroke keeps the photo there.
    choose("Mask", "Mask.Wipe");
    stroke(0);
    EXPECT_TRUE(waitFor([&] {
        cv::Mat under;
        // Mask values under 128 become 255 in the output and the rest 0, so countNonZero gives the
        // number of wiped pixels. More than 50 are asked for, so a few stray pixels do not pass.
        cv::compare(screen->maskTexture()->image(), 128, under, cv::CMP_LT);
        return cv::countNonZero(under) > 50;
    }));
    cv::Mat wiped;
    cv::compare(screen->maskTexture()->image(), 128, wiped, cv::CMP_LT);
    ASSERT_GT(cv::countNonZero(wiped), 50) << "the wipe takes the effect away";
    settle();
    // Copied before accepting, because the screen is gone afterwards; the session and the reopened
    // project are both measured against it.
    const cv::Mat expected = screen->featureTexture()->image().clone();

    auto accept = screen->topBar()->acceptButton();
    ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kSketchSettleSeconds));
    // Released before the tap, so that these two pointers do not keep the screen and its processor
    // alive while it closes. The lambdas choose and waitFor's conditions reach the screen through
    // this variable, so they must not use it from here on.
    processor.reset();
    screen.reset();
    qvtest::tapView(touches, *accept);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return !delegate->rootViewController()->presentedViewController() && !main()->featureViewController(); },
        kSketchSettleSeconds));
    // Index 0 is the original and index 1 the sketch: the strokes, the clear, the preset and the
    // wipe together make a single step.
    ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
    EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Sketch"));
    EXPECT_LE(qvtest::largestDifference(session->mainScreenTexture()->image(), expected), 8);
    // The identifier is copied as a string, so it outlives the session and the first run.
    const std::string project = session->project()->identifier();
    session.reset();
    quit();

    launch();
    // No photo is passed this time: the relaunched application has to find the project by itself.
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSketchSettleSeconds).ok());
    auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
    ASSERT_TRUE(reopened) << "the remembered project is opened";
    EXPECT_EQ(reopened->identifier(), project);
    ASSERT_TRUE(main()->session());
    EXPECT_EQ(main()->session()->project()->editingSteps(), 2u);
    EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), expected), 8);
}

}  // namespace QVSketchRoadTest_
}  // namespace
