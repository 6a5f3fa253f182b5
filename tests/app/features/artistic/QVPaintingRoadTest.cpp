#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <opencv2/core.hpp>
#include <string>
#include <typeinfo>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVView.h"
#include "app/controls/QVBoxColorPicker.h"
#include "app/controls/QVColorPickerViewController.h"
#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/features/artistic/QVArtisticFeatureClasses.h"
#include "app/features/artistic/QVPaintingProcessor.h"
#include "app/features/artistic/QVPaintingViewController.h"
#include "app/library/drawer/QVDrawerView.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/playback/QVPlaybackMultiProviderEngine.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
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
#include "tests/support/SliderDragTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace QVPaintingRoadTest_ {

constexpr double kPaintingSettleSeconds = 30;
constexpr long kPaintingArtisticSection = 4;  // Painting, Sketch
constexpr long kPaintingRow = 0;

// The road a user walks on the launched application: Painting from the features pane, a surface
// (the depth goes to 0.5), a style tapped four times (back to unmirrored), the light direction and
// shininess sliders dragged, the canvas colour dragged in the picker's box (one undo step), a
// preset at a quarter of its intensity (realism 0.75), a wipe of the mask by finger, undo and
// redo, accepted as one session edit and found again after a restart.
class QVPaintingRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVArtisticFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
    }
    static bool waitFor(const std::function<bool()>& condition) {
        return pf::RunLoop::main()->runUntil(condition, kPaintingSettleSeconds);
    }
    static pf::Point centreOf(const pf::View& view) {
        return view.convertPointToView({view.bounds().size.width / 2, view.bounds().size.height / 2}, nullptr);
    }
};

TEST_F(QVPaintingRoadTest, PaintingOpensEditsUndoesAcceptsAndSurvivesARestart) {
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kPaintingSettleSeconds, *opened).ok());
    auto session = main()->session();
    ASSERT_TRUE(session);
    const cv::Mat original = session->mainScreenTexture()->image();
    pf::TouchSynthesizer touches(delegate->window());
    // A finger drag in small steps between two window points.
    auto drag = [&](pf::Point from, pf::Point to) {
        qvtest::dragFinger(touches, {from, to}, {.steps = 6, .hold = 0.05, .step = 0.05, .after = 0});
        EXPECT_TRUE(qvtest::waitForStillScreen(kPaintingSettleSeconds)) << "the screen comes to rest after the drag";
    };

    auto screen =
        openFeatureRow<QVPaintingViewController>(touches, kPaintingArtisticSection, kPaintingRow, kPaintingSettleSeconds);
    ASSERT_TRUE(screen) << "the Painting row opens the Painting screen";
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    auto select = [&](const std::string& category, const std::string& keyPath) {
        qvtest::chooseToolbarItems(*screen, touches, {category, keyPath}, kPaintingSettleSeconds);
        EXPECT_TRUE(qvtest::waitForStillScreen(kPaintingSettleSeconds)) << "the toolbars come to rest";
    };
    auto undo = screen->featureUndoBehavior();
    auto bar = screen->stateBar();

    select("CanvasCategory", "CanvasCategory.surface.Linen");
    EXPECT_DOUBLE_EQ(processor->depth(), 0.5);
    select("StyleCategory", "StyleCategory.style.Broad");
    EXPECT_EQ(processor->stylization()->samplingTextureName(), "PaintingStrokesBroad.png");
    for (int tap = 0; tap < 4; ++tap) {
        // Apart by more than a double tap's interval: single taps on the selected style.
        wait(pf::TouchSynthesizer::MultiTapInterval);
        qvtest::tapToolbarItem(*screen, touches, "StyleCategory.style.Broad", kPaintingSettleSeconds);
        EXPECT_TRUE(qvtest::waitForStillScreen(kPaintingSettleSeconds));
        if (tap == 0) {
            EXPECT_NE(processor->samplingTransform().value(), 0u) << "a tap on the selected style mirrors it";
        }
    }
    EXPECT_EQ(processor->samplingTransform().value(), 0u) << "four taps come back unmirrored";

    // The light direction and shininess sliders, each dragged by finger across the canvas.
    const pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
    select("LightCategory", "LightCategory.LightDirection");
    drag({canvas.midX() - 60, canvas.midY()}, {canvas.midX() + 60, canvas.midY()});
    EXPECT_TRUE(waitFor([&] { return processor->lightDirection() != 0; }));
    EXPECT_NE(processor->lightDirection(), 0) << "the light direction moved";
    const double shininess = processor->shininess();
    select("LightCategory", "LightCategory.Shininess");
    drag({canvas.midX() + 60, canvas.midY()}, {canvas.midX() - 60, canvas.midY()});
    EXPECT_TRUE(waitFor([&] { return processor->shininess() != shininess; }));
    EXPECT_NE(processor->shininess(), shininess) << "the shininess moved";

    // The canvas colour: the picker's drawer pulled open, a drag in its box.
    select("CanvasCategory", "CanvasCategory.canvasColor");
    auto picker = screen->colorPicker();
    ASSERT_TRUE(picker);
    ASSERT_FALSE(picker->hidden()) << "the colour item shows the picker";
    // The handle is what a finger at its centre touches, and a drag of it opens the drawer.
    {
        const auto& handle = picker->drawerView()->handleView();
        const pf::Point centre = centreOf(*handle);
        auto hit = delegate->window()->hitTest(centre, nullptr);
        std::string chain;
        for (auto v = hit; v; v = v->superview()) {
            const pf::View& shown = *v;
            chain += std::string(typeid(shown).name()) + " < ";
        }
        EXPECT_TRUE(hit && (hit == handle || hit->isDescendantOfView(handle.get())))
            << "a finger on the handle lands on " << chain;
        ASSERT_FALSE(picker->isDrawerOpen());
        // A flick: the finger lifts while still moving up, so the drawer is carried open.
        touches.touchDown(0, centre);
        for (int step = 1; step <= 6; ++step) {
            wait(0.03);
            touches.touchMove(0, {centre.x, centre.y - 50 * step});
        }
        EXPECT_GT(picker->drawerView()->openPercentage(), 0.3) << "the body follows the finger on the handle";
        touches.touchUp(0);
        EXPECT_TRUE(waitFor([&] { return picker->isDrawerOpen() && qvtest::screenStill(); }))
            << "the flicked drawer comes to rest open";
    }
    ASSERT_TRUE(picker->isDrawerOpen()) << "dragging the handle up opens the drawer";
    const MVVector3 colourBefore = processor->canvasColor();
    const std::uint64_t stepsBefore = undo->playbackEngine()->nextStepIndex();
    {
        const pf::View& box = *picker->colorPicker()->box();
        const pf::Size size = box.bounds().size;
        auto at = [&](double u, double v) { return box.convertPointToView({u * size.width, v * size.height}, nullptr); };
        drag(at(0.8, 0.2), at(0.3, 0.7));
    }
    EXPECT_TRUE(waitFor([&] {
        return processor->canvasColor() != colourBefore && undo->playbackEngine()->nextStepIndex() == stepsBefore + 1;
    })) << "the drag changes the canvas colour in one step";
    const MVVector3 dragged = processor->canvasColor();
    EXPECT_NE(dragged, colourBefore) << "the drag changed the canvas colour";
    EXPECT_EQ(undo->playbackEngine()->nextStepIndex(), stepsBefore + 1) << "the whole drag is one undo step";
    // The picker stands where the state bar was: a second tap on the colour item puts it away and
    // brings the bar back for undo and redo.
    qvtest::tapToolbarItem(*screen, touches, "CanvasCategory.canvasColor", kPaintingSettleSeconds);
    ASSERT_TRUE(waitFor([&] { return picker->hidden() && !bar->isHidden() && qvtest::screenStill(); }))
        << "the second tap on the colour item puts the picker away";
    EXPECT_EQ(processor->canvasColor(), dragged) << "putting the picker away keeps the colour";
    qvtest::tapStateBarButton(touches, *bar, QVStateBarItemUndo, kPaintingSettleSeconds);
    EXPECT_TRUE(waitFor([&] { return processor->canvasColor() == colourBefore; }));
    EXPECT_EQ(processor->canvasColor(), colourBefore);
    qvtest::tapStateBarButton(touches, *bar, QVStateBarItemRedo, kPaintingSettleSeconds);
    EXPECT_TRUE(waitFor([&] { return processor->canvasColor() == dragged; }));
    EXPECT_EQ(processor->canvasColor(), dragged);

    // A preset at about a quarter of its intensity, from a finger drawn left across the photo:
    // realism follows the intensity alone.
    select("Presets", "Presets.Quarvel.Study");
    ASSERT_TRUE(qv_preset(*processor));
    EXPECT_EQ(processor->stylization()->samplingTextureName(), "PaintingStrokesFine.png");
    EXPECT_TRUE(qvtest::dragAcrossUntil(touches, *screen->mvView(), -2,
                                        [&] { return qv_presetIntensity(*processor) <= 0.25; }, kPaintingSettleSeconds))
        << "a drag across the photo lowers the preset's intensity";
    EXPECT_TRUE(qvtest::waitForStillScreen(kPaintingSettleSeconds));
    const double intensity = qv_presetIntensity(*processor);
    EXPECT_GT(intensity, 0.15) << "the finger lifts near a quarter";
    EXPECT_LE(intensity, 0.25);
    EXPECT_NEAR(processor->realism(), 1 - intensity, 1e-9);
    EXPECT_TRUE(qv_preset(*processor)) << "the drag keeps the preset";

    // The mask wiped by finger across the middle keeps the photo there.
    select("Mask", "Mask.Wipe");
    drag({canvas.midX() - 100, canvas.midY()}, {canvas.midX() + 100, canvas.midY()});
    auto wipedPixels = [&] {
        cv::Mat under;
        cv::compare(screen->maskTexture()->image(), 128, under, cv::CMP_LT);
        return cv::countNonZero(under);
    };
    EXPECT_TRUE(waitFor([&] { return wipedPixels() > 50; }));
    cv::Mat wiped;
    cv::compare(screen->maskTexture()->image(), 128, wiped, cv::CMP_LT);
    ASSERT_GT(cv::countNonZero(wiped), 50) << "the wipe takes the painting away";

    // Undo (the wipe goes) and redo (it comes back) inside the feature.
    ASSERT_TRUE(undo->canUndo());
    qvtest::tapStateBarButton(touches, *bar, QVStateBarItemUndo, kPaintingSettleSeconds);
    EXPECT_TRUE(waitFor([&] { return qvtest::screenStill() && wipedPixels() == 0; }));
    cv::compare(screen->maskTexture()->image(), 128, wiped, cv::CMP_LT);
    EXPECT_EQ(cv::countNonZero(wiped), 0) << "the undone wipe";
    qvtest::tapStateBarButton(touches, *bar, QVStateBarItemRedo, kPaintingSettleSeconds);
    EXPECT_TRUE(waitFor([&] { return qvtest::screenStill() && wipedPixels() > 50; }));
    cv::compare(screen->maskTexture()->image(), 128, wiped, cv::CMP_LT);
    EXPECT_GT(cv::countNonZero(wiped), 50) << "the redone wipe";
    // The screen's own result, not one the test renders: what the user sees before accepting.
    const cv::Mat expected = screen->featureTexture()->image().clone();
    EXPECT_GT(qvtest::largestDifference(expected, original), 20) << "the painting differs from the photo";

    auto accept = screen->topBar()->acceptButton();
    ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kPaintingSettleSeconds));
    processor.reset();
    picker.reset();
    screen.reset();
    qvtest::tapView(touches, *accept);
    ASSERT_TRUE(
        waitFor([&] { return !delegate->rootViewController()->presentedViewController() && !main()->featureViewController(); }))
        << "the accepted screen goes away";
    ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
    EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Painting"));
    const cv::Mat edited = session->mainScreenTexture()->image();
    EXPECT_LE(qvtest::largestDifference(edited, expected), 8);

    // The main screen's undo and redo: the photo shows the original, then the painting again.
    auto mainBar = main()->stateBar();
    auto shows = [&](bool edited, const cv::Mat& photo) {
        return session->project()->canUndo() == edited && qvtest::screenStill() &&
               qvtest::largestDifference(session->mainScreenTexture()->image(), photo) <= 8;
    };
    qvtest::tapStateBarButton(touches, *mainBar, QVStateBarItemUndo, kPaintingSettleSeconds);
    EXPECT_TRUE(waitFor([&] { return shows(false, original); })) << "the main screen's undo shows the original";
    EXPECT_LE(qvtest::largestDifference(session->mainScreenTexture()->image(), original), 8);
    qvtest::tapStateBarButton(touches, *mainBar, QVStateBarItemRedo, kPaintingSettleSeconds);
    EXPECT_TRUE(waitFor([&] { return shows(true, expected); })) << "the main screen's redo shows the painting";
    EXPECT_LE(qvtest::largestDifference(session->mainScreenTexture()->image(), expected), 8);
    const std::string project = session->project()->identifier();
    session.reset();
    quit();

    launch();
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kPaintingSettleSeconds).ok());
    auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
    ASSERT_TRUE(reopened) << "the remembered project is opened";
    EXPECT_EQ(reopened->identifier(), project);
    ASSERT_TRUE(main()->session());
    EXPECT_EQ(main()->session()->project()->editingSteps(), 2u);
    EXPECT_EQ(main()->session()->project()->descriptionOfEditingStepAtIndex(1),
              std::optional<std::string>("Painting"));
    EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), expected), 8);
}

}  // namespace QVPaintingRoadTest_
}  // namespace
