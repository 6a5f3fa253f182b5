#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/features/tone/dualmask/QVDualMaskViewController.h"
#include "app/features/tone/duo/QVDuoProcessor.h"
#include "app/features/tone/duo/QVDuoViewController.h"
#include "app/features/tone/target/QVTargetProcessor.h"
#include "app/features/tone/target/QVTargetViewController.h"
#include "app/features/tone/tiltshift/QVTiltShiftProcessor.h"
#include "app/features/tone/tiltshift/QVTiltShiftViewController.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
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
#include "tests/support/CapturingLogTarget.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/FeatureFingerSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace QVDualMaskRoadTest_ {

constexpr double kDualMaskSettleSeconds = 30;
constexpr long kImageSection = 1;    // Adjust, Clarity, Target
constexpr long kFiltersSection = 2;  // B&W, Analog, Duo, Urban, Tilt-shift, Effects

// The road a user walks on the launched application for each dual-mask feature: the feature from
// the features pane, the mask placed by a tap on the photo and its centre dragged with a finger,
// a value of the feature changed, each undone and redone, the result accepted as one session
// edit, and the edit found again after a restart.
class QVDualMaskRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
    }

    // A point of the photo in window coordinates.
    static pf::Point windowPointOfContent(const QVDualMaskViewController& screen, MVVector2 content) {
        auto canvas = screen.mvView();
        const double s = canvas->contentScaleFactor();
        auto view = canvas->viewForContentCoordinates();
        return view->convertPointToView({content.x / s, content.y / s}, nullptr);
    }

    // Opens the feature of the row, places the mask by a tap, drags its centre, runs `edit` (which
    // changes the feature's own value and returns a check that it holds), undoes and redoes both,
    // accepts and finds the edit after a restart.
    template <class Screen>
    void walk(long section, long row, const std::string& title,
              const std::function<std::function<bool()>(Screen&, pf::TouchSynthesizer&)>& edit) {
        const auto photo = qvtest::fixturePath("photos/building.jpg");
        launch();
        auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
        ASSERT_TRUE(opened.ok());
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kDualMaskSettleSeconds, *opened).ok());
        auto session = main()->session();
        ASSERT_TRUE(session);
        pf::TouchSynthesizer touches(delegate->window());

        auto& log = CapturingLogTarget::shared();
        auto screen = openFeatureRow<Screen>(touches, section, row, kDualMaskSettleSeconds);
        ASSERT_TRUE(screen) << "the row opens the " << title << " screen";
        // An ordinary opening warns of nothing: a mask at none or over the whole photo is a state of
        // the screen's own, not a value the model does not know.
        for (const auto& line : log.lines())
            EXPECT_EQ(line.find("[WARNING]"), std::string::npos) << line;
        auto& mask = *screen->dualMaskProcessor();
        const cv::Mat original = session->mainScreenTexture()->image();

        // The Tools bar with nothing selected: the widget is off and a tap places the mask.
        qvtest::chooseToolbarItems(*screen, touches, {"Tools"}, kDualMaskSettleSeconds);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(qvtest::waitForStillScreen(kDualMaskSettleSeconds));
        // A second tap on a selected item's cell lets it go.
        if (auto selected = screen->selectedItem()) {
            wait(pf::TouchSynthesizer::MultiTapInterval);
            qvtest::tapToolbarItem(*screen, touches, selected, selected->keyPath(), kDualMaskSettleSeconds);
            ASSERT_TRUE(waitFor([&] { return !screen->selectedItem() && qvtest::screenStill(); }))
                << "a second tap on " << selected->keyPath() << " lets it go";
        }
        ASSERT_TRUE(waitFor([&] { return !screen->isWidgetOn() && qvtest::screenStill(); }));
        ASSERT_FALSE(screen->isWidgetOn());
        const cv::Size2d content = screen->mvView()->contentSize();
        const MVVector2 target{static_cast<float>(content.width * 0.3), static_cast<float>(content.height * 0.4)};
        const pf::Point tapAt = windowPointOfContent(*screen, target);
        touches.tap(tapAt);
        EXPECT_TRUE(waitFor([&] {
            return mask.hasPlacedMask() && std::abs(mask.center().x - target.x) <= 4 &&
                   std::abs(mask.center().y - target.y) <= 4 && screen->isWidgetOn() && qvtest::screenStill();
        })) << "the tap places the mask there and selects the widget";
        ASSERT_TRUE(mask.hasPlacedMask());
        EXPECT_NEAR(mask.center().x, target.x, 4);
        EXPECT_NEAR(mask.center().y, target.y, 4);
        ASSERT_TRUE(screen->isWidgetOn()) << "the tap selects the widget";
        EXPECT_EQ(screen->interactionBehavior()->activeInteraction(), screen->widgetInteractionBehavior()->interaction());
        const MVVector2 placed = mask.center();

        // One finger from the centre moves it, as one step.
        const pf::Point from = windowPointOfContent(*screen, placed);
        qvtest::dragFinger(touches, {from, {from.x + 40, from.y + 25}}, {.steps = 5, .after = 0});
        EXPECT_TRUE(waitFor([&] {
            return mask.center().x > placed.x + 20 && mask.center().y > placed.y + 10 &&
                   !screen->isWidgetBeingInteracted() && qvtest::screenStill();
        })) << "the centre follows the finger and the drag ends";
        const MVVector2 dragged = mask.center();
        EXPECT_GT(dragged.x, placed.x + 20) << "the centre follows the finger";
        EXPECT_GT(dragged.y, placed.y + 10);
        EXPECT_FALSE(screen->isWidgetBeingInteracted());

        auto engine = screen->featureUndoBehavior()->playbackEngine();
        const auto beforeEdit = engine->nextStepIndex();
        auto holds = edit(*screen, touches);
        ASSERT_TRUE(holds());
        // The edit is a step or two (a colour is picked by a hue drag and a box drag).
        const auto editSteps = engine->nextStepIndex() - beforeEdit;
        ASSERT_GE(editSteps, 1u);
        ASSERT_LE(editSteps, 2u);

        for (std::uint64_t i = 0; i < editSteps; ++i) qvtest::tapUndo(*screen, touches, kDualMaskSettleSeconds);
        EXPECT_FALSE(holds());
        qvtest::tapUndo(*screen, touches, kDualMaskSettleSeconds);
        EXPECT_FLOAT_EQ(mask.center().x, placed.x) << "the drag was one step";
        for (std::uint64_t i = 0; i <= editSteps; ++i) qvtest::tapRedo(*screen, touches, kDualMaskSettleSeconds);
        EXPECT_FLOAT_EQ(mask.center().x, dragged.x);
        EXPECT_TRUE(holds());
        ASSERT_TRUE(qvtest::waitForStillScreen(kDualMaskSettleSeconds));
        screen->imageProcessor()->process();
        const cv::Mat expected = screen->featureTexture()->image();
        ASSERT_GT(qvtest::largestDifference(expected, original), 10) << "the edit shows";

        auto accept = screen->topBar()->acceptButton();
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kDualMaskSettleSeconds));
        qvtest::tapView(touches, *accept);
        ASSERT_TRUE(pf::RunLoop::main()->runUntil(
            [&] { return !delegate->rootViewController()->presentedViewController() && !main()->featureViewController(); },
            kDualMaskSettleSeconds));
        ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
        EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>(title));
        EXPECT_LE(qvtest::largestDifference(session->mainScreenTexture()->image(), expected), 8);
        const std::string project = session->project()->identifier();
        session.reset();
        screen.reset();
        quit();

        launch();
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kDualMaskSettleSeconds).ok());
        auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
        ASSERT_TRUE(reopened) << "the remembered project is opened";
        EXPECT_EQ(reopened->identifier(), project);
        ASSERT_TRUE(main()->session());
        EXPECT_EQ(main()->session()->project()->editingSteps(), 2u);
        EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), expected), 8);
    }

    static bool waitFor(const std::function<bool()>& done) {
        return pf::RunLoop::main()->runUntil(done, kDualMaskSettleSeconds);
    }

    // A slider of the feature, chosen by taps, dragged to the right, in one step.
    static void dragSlider(QVFeatureViewController& screen, pf::TouchSynthesizer& touches,
                           const std::vector<std::string>& keyPaths) {
        qvtest::chooseToolbarItems(screen, touches, keyPaths, kDualMaskSettleSeconds);
        EXPECT_TRUE(qvtest::waitForStillScreen(kDualMaskSettleSeconds));
        // Along the bottom of the canvas, away from the mask's widget.
        qvtest::dragAcrossCanvas(screen, touches, 0.3, 0.7, 0.85, kDualMaskSettleSeconds);
    }

};

TEST_F(QVDualMaskRoadTest, TargetOpensEditsUndoesAcceptsAndSurvivesARestart) {
    walk<QVTargetViewController>(kImageSection, 2, "Target", [](QVTargetViewController& screen, pf::TouchSynthesizer& touches) {
        dragSlider(screen, touches, {"Tools.Tone", "Tools.Tone.Exposure"});
        auto processor = screen.featureProcessor();
        EXPECT_TRUE(waitFor([&] { return processor->exposure() > 0.1; })) << "the drag raises the exposure";
        const double exposure = processor->exposure();
        EXPECT_GT(exposure, 0.1);
        return std::function<bool()>([processor, exposure] { return processor->exposure() == exposure; });
    });
}

TEST_F(QVDualMaskRoadTest, DuoOpensEditsUndoesAcceptsAndSurvivesARestart) {
    walk<QVDuoViewController>(kFiltersSection, 2, "Duo", [](QVDuoViewController& screen, pf::TouchSynthesizer& touches) {
        qvtest::chooseToolbarItems(screen, touches, {"Colors", "Colors.Blue Color"}, kDualMaskSettleSeconds);
        EXPECT_TRUE(waitFor([&] { return screen.colorPicker() && qvtest::screenStill(); }))
            << "the colour picker shows";
        auto& picker = *screen.colorPicker();
        qvtest::dragColorPickerTo(touches, picker, pf::Color::rgba(0.1, 0.9, 0.2));
        const pf::Color picked = picker.color();
        qvtest::putColorPickerAway(screen, touches, "Colors.Blue Color", kDualMaskSettleSeconds);
        const MVVector4 wanted{float(picked.red), float(picked.green), float(picked.blue), 1};
        auto processor = screen.featureProcessor();
        EXPECT_TRUE(waitFor([&] { return processor->blueColor() == wanted && qvtest::screenStill(); }));
        EXPECT_NEAR(processor->blueColor().y, 0.9f, 0.02) << "the picked green";
        return std::function<bool()>([processor, wanted] { return processor->blueColor() == wanted; });
    });
}

TEST_F(QVDualMaskRoadTest, TiltShiftOpensEditsUndoesAcceptsAndSurvivesARestart) {
    walk<QVTiltShiftViewController>(kFiltersSection, 4, "Tilt-Shift", [](QVTiltShiftViewController& screen, pf::TouchSynthesizer& touches) {
        auto processor = screen.featureProcessor();
        EXPECT_DOUBLE_EQ(processor->intensity(), 0.5) << "it opens with a visible blur";
        dragSlider(screen, touches, {"Tools", "Tools.Strength"});
        EXPECT_TRUE(waitFor([&] { return processor->intensity() > 0.55; })) << "the drag raises the strength";
        const double intensity = processor->intensity();
        EXPECT_GT(intensity, 0.55);
        return std::function<bool()>([processor, intensity] { return processor->intensity() == intensity; });
    });
}

}  // namespace QVDualMaskRoadTest_
}  // namespace
