// The Frame and Border roads a user walks on the launched application, driven by synthetic
// touches in an offscreen window: the feature opened from the features pane, its items chosen,
// the photo moved with Fit by the fingers, the mask wiped, undone and redone inside the feature,
// accepted as one session edit and found again after a restart.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/features/common/frames/QVPatternModels.h"
#include "app/features/compose/QVComposeFeatureClasses.h"
#include "app/features/compose/border/QVBorderViewController.h"
#include "app/features/compose/frame/QVFrameViewController.h"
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
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/FeatureFingerSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace QVFrameBorderRoadTest_ {

constexpr double kFrameRoadSettleSeconds = 30;
constexpr long kFinalizeSection = 7;  // Border, Frame, Collage
constexpr long kBorderRow = 0;
constexpr long kFrameRow = 1;

int countDarkerThan(const cv::Mat& grey, int level) {
    int n = 0;
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x) n += grey.at<std::uint8_t>(y, x) < level;
    return n;
}

double quarterTurnDeviation(const MVQuad& quad) {
    const double angle = std::atan2(quad.v1().y - quad.v0().y, quad.v1().x - quad.v0().x);
    const double quarter = std::numbers::pi / 2;
    return std::abs(angle - std::round(angle / quarter) * quarter);
}

bool sameCorners(const MVQuad& a, const MVQuad& b) {
    for (std::size_t i = 0; i < 4; ++i)
        if (std::abs(a.corners()[i].x - b.corners()[i].x) > 1e-6 || std::abs(a.corners()[i].y - b.corners()[i].y) > 1e-6)
            return false;
    return true;
}

class QVFrameBorderRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVComposeFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
    }
    void TearDown() override {
        touches.reset();
        qvtest::ApplicationRoadTest::TearDown();
    }
    static bool waitFor(const std::function<bool()>& done) {
        return pf::RunLoop::main()->runUntil(done, kFrameRoadSettleSeconds);
    }

    // The photo, then the feature of the pane's row, by taps.
    template <class Screen>
    std::shared_ptr<Screen> openFeature(long row) {
        auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
        EXPECT_TRUE(opened.ok());
        if (!opened.ok()) return nullptr;
        EXPECT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kFrameRoadSettleSeconds, *opened).ok());
        touches = std::make_unique<pf::TouchSynthesizer>(delegate->window());
        // The screen is up and nothing on it moves once this returns.
        return openFeatureRow<Screen>(*touches, kFinalizeSection, row, kFrameRoadSettleSeconds);
    }
    // Each step below runs until nothing on screen moves (a bar sliding in, an undone step drawn)
    // before the test looks or the next finger comes.
    static void settle() {
        EXPECT_TRUE(qvtest::waitForStillScreen(kFrameRoadSettleSeconds)) << "the screen comes to rest";
    }

    // Toolbar items chosen in turn by finger taps where they show.
    void pick(QVFeatureViewController& screen, const std::vector<std::string>& keyPaths) {
        qvtest::chooseToolbarItems(screen, *touches, keyPaths, kFrameRoadSettleSeconds);
        settle();
    }
    void choose(QVFeatureViewController& screen, const std::string& category, const std::string& keyPath) {
        pick(screen, {category, keyPath});
    }
    // A second tap on the selected item's cell, apart from the last tap by more than a double
    // tap's interval.
    void toggle(QVFeatureViewController& screen, const std::string& keyPath) {
        wait(pf::TouchSynthesizer::MultiTapInterval);
        qvtest::tapToolbarItem(screen, *touches, keyPath, kFrameRoadSettleSeconds);
        settle();
    }
    // A finger held on the item's cell until the long press is recognised, which resets it.
    void reset(QVFeatureViewController& screen, const std::string& keyPath) {
        qvtest::longPressToolbarItem(screen, *touches, keyPath, kFrameRoadSettleSeconds);
        settle();
    }
    pf::Point windowPoint(const QVFeatureViewController& screen, pf::Point content) const {
        return screen.mvView()->convertPointToView(convertPointFromContentToView(*screen.mvView(), content), nullptr);
    }
    // One finger from one content point to another, a frame per step.
    void drag(const QVFeatureViewController& screen, pf::Point from, pf::Point to, int steps = 12) {
        const pf::Point a = windowPoint(screen, from), b = windowPoint(screen, to);
        touches->touchDown(1, a);
        touches->endInputFrame();
        wait(1.0 / 30);
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps;
            touches->touchMove(1, {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            touches->endInputFrame();
            wait(1.0 / 30);
        }
        touches->touchUp(1);
        touches->endInputFrame();
        settle();
    }
    // Two fingers about a content point, turned by the angle (degrees) and spread by the factor.
    void twoFingers(const QVFeatureViewController& screen, pf::Point pivotContent, double radius, double degrees,
                    double spread, int steps = 16) {
        const pf::Point pivot = windowPoint(screen, pivotContent);
        touches->touchesDown({{1, pivot + pf::Point{-radius, 0}}, {2, pivot + pf::Point{radius, 0}}});
        wait(1.0 / 30);
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps;
            const double angle = degrees * t * std::numbers::pi / 180, r = radius * (1 + (spread - 1) * t);
            const pf::Point arm{r * std::cos(angle), r * std::sin(angle)};
            touches->touchesMove({{1, pivot - arm}, {2, pivot + arm}});
            wait(1.0 / 30);
        }
        touches->touchesUp({1, 2});
        settle();
    }
    // A stroke across the middle of the canvas.
    void stroke(const QVFeatureViewController& screen) {
        const pf::Rect canvas = screen.mvView()->convertRectToView(screen.mvView()->bounds(), nullptr);
        qvtest::dragFinger(*touches, {{canvas.midX() - 80, canvas.midY()}, {canvas.midX() + 80, canvas.midY()}},
                           {.after = 0});
        settle();
    }
    // A tap on the state bar's undo (redo) button; the step is taken back (brought again).
    void undo(QVFeatureViewController& screen) { qvtest::tapUndo(screen, *touches, kFrameRoadSettleSeconds); }
    void redo(QVFeatureViewController& screen) { qvtest::tapRedo(screen, *touches, kFrameRoadSettleSeconds); }
    void acceptAndRestart(QVFeatureViewController& screen, const std::string& description) {
        auto session = main()->session();
        settle();
        screen.imageProcessor()->process();
        const cv::Mat expected = screen.featureTexture()->image();
        auto accept = screen.topBar()->acceptButton();
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kFrameRoadSettleSeconds))
            << "the accept button is at rest under the finger";
        qvtest::tapView(*touches, *accept);
        ASSERT_TRUE(waitFor(
            [&] { return !delegate->rootViewController()->presentedViewController() && !main()->featureViewController(); }));
        ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
        EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>(description));
        EXPECT_LE(qvtest::largestDifference(session->mainScreenTexture()->image(), expected), 8);
        const std::string project = session->project()->identifier();
        session.reset();
        touches.reset();
        quit();

        launch();
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kFrameRoadSettleSeconds).ok());
        auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
        ASSERT_TRUE(reopened) << "the remembered project is opened";
        EXPECT_EQ(reopened->identifier(), project);
        ASSERT_TRUE(main()->session());
        EXPECT_EQ(main()->session()->project()->editingSteps(), 2u);
        EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), expected), 8);
    }

    std::unique_ptr<pf::TouchSynthesizer> touches;
};

TEST_F(QVFrameBorderRoadTest, FrameFromBundlesAndPatternsToAcceptAndBackAfterARestart) {
    launch();
    auto screen = openFeature<QVFrameViewController>(kFrameRow);
    ASSERT_TRUE(screen) << "the Frame row opens the frame screen";
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    const pf::Size size = processor->inputSize();
    const pf::Point centre{size.width / 2, size.height / 2};

    // Two bundles.
    choose(*screen, "frameBundleName", "frameBundleName.Circle");
    EXPECT_EQ(processor->frameBundleName(), "QVFrameBundleCircle");
    choose(*screen, "frameBundleName", "frameBundleName.Heart");
    EXPECT_EQ(processor->frameBundleName(), "QVFrameBundleHeart");

    // A tiled pattern with its suggested colour, turned three times by a second tap, then reset.
    // The pattern bar inside Tools, then the pattern's cell.
    pick(*screen, {"Tools", "Tools.pattern", "Tools.pattern.Stripes"});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(
        waitFor([&] { return processor->patternModelName() == "QVFramePatternStripes" && qvtest::screenStill(); }));
    ASSERT_EQ(processor->patternModelName(), "QVFramePatternStripes");
    const MVVector3 suggested = QVPatternModels::modelForPatternName("QVFramePatternStripes")->suggestedColor();
    EXPECT_EQ(processor->color(), suggested);
    for (std::uint64_t i = 1; i <= 3; ++i) {
        // Apart by more than a double tap's interval: three single taps.
        wait(pf::TouchSynthesizer::MultiTapInterval);
        qvtest::tapToolbarItem(*screen, *touches, "Tools.pattern.Stripes", kFrameRoadSettleSeconds);
        EXPECT_TRUE(waitFor([&] { return processor->patternRotations() == i && qvtest::screenStill(); }))
            << "tap " << i << " on the selected pattern turns it";
    }
    EXPECT_EQ(processor->patternRotations(), 3u);
    processor->process();
    ASSERT_FALSE(processor->frameProcessors().empty());
    if (auto tiled = std::dynamic_pointer_cast<QVImageTileableFrameProcessor>(processor->frameProcessors().front()))
        EXPECT_NEAR(tiled->additiveAngle(), -3 * std::numbers::pi / 4, 1e-12);
    else
        ADD_FAILURE() << "the stripes are tiled";

    // The colour picker dragged by a finger, hue then box: each drag one step, drawn to the screen
    // while the finger is down; the frame takes the picked colour.
    choose(*screen, "Tools", "Tools.frameColor");
    auto picker = screen->colorPicker();
    ASSERT_TRUE(picker);
    auto engine = screen->featureUndoBehavior()->playbackEngine();
    const auto stepsBeforeColour = engine->nextStepIndex();
    qvtest::dragColorPickerTo(*touches, *picker, pf::Color::rgba(0.7, 0.1, 0.3),
                              [&] { EXPECT_TRUE(screen->processToScreen()) << "drawn to the screen meanwhile"; });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitFor([&] { return !screen->processToScreen(); }));
    EXPECT_FALSE(screen->processToScreen());
    EXPECT_EQ(engine->nextStepIndex(), stepsBeforeColour + 2) << "the hue drag and the box drag, a step each";
    const pf::Color picked = picker->color();
    EXPECT_EQ(processor->color(), (MVVector3{float(picked.red), float(picked.green), float(picked.blue)}));
    qvtest::putColorPickerAway(*screen, *touches, "Tools.frameColor", kFrameRoadSettleSeconds);
    reset(*screen, "Tools.pattern.Stripes");
    EXPECT_EQ(processor->patternRotations(), 0u);
    EXPECT_EQ(processor->color(), suggested) << "the pattern's suggested colour returns";

    // A tap on the canvas selects nothing (a while after the tap, nothing is selected); Fit does.
    settle();
    qvtest::tapView(*touches, *screen->mvView());
    EXPECT_FALSE(screen->objectSelectionHandler()->hasSelectedObjects());
    choose(*screen, "Tools", "Tools.fit");
    ASSERT_TRUE(screen->objectSelectionHandler()->hasSelectedObjects());

    // Pinched smaller, dragged near the centre lines (it snaps onto them), turned near a quarter
    // turn (it snaps onto it).
    twoFingers(*screen, centre, 90, 0, 0.6);
    const double widthAfterPinch = std::hypot(processor->objects()[0]->v1().x - processor->objects()[0]->v0().x,
                                              processor->objects()[0]->v1().y - processor->objects()[0]->v0().y);
    EXPECT_LT(widthAfterPinch, size.width * 0.9) << "the pinch made the photo smaller";
    drag(*screen, processor->objects()[0]->center(),
         processor->objects()[0]->center() + pf::Point{size.width * 0.2, size.height * 0.12});
    const pf::Point away = processor->objects()[0]->center();
    EXPECT_GT(std::abs(away.x - centre.x), size.width * 0.05) << "the drag moved the photo";
    EXPECT_GT(std::abs(away.y - centre.y), size.height * 0.05) << "the drag moved the photo";
    // Brought back slowly (a snap zone is entered with steps shorter than the zone) and released a
    // few pixels from the centre lines: it rests on both, and stays there after the release.
    drag(*screen, away, {centre.x + 3, centre.y - 2}, 40);
    EXPECT_TRUE(waitFor([&] {
        return std::abs(processor->objects()[0]->center().x - centre.x) <= 0.5 &&
               std::abs(processor->objects()[0]->center().y - centre.y) <= 0.5;
    })) << "the released photo rests on the centre lines";
    EXPECT_NEAR(processor->objects()[0]->center().x, centre.x, 0.5) << "snapped onto the vertical centre line";
    EXPECT_NEAR(processor->objects()[0]->center().y, centre.y, 0.5) << "snapped onto the horizontal centre line";
    const auto beforeTurn = processor->objects()[0];
    twoFingers(*screen, centre, 90, 86, 1);
    EXPECT_TRUE(waitFor([&] { return quarterTurnDeviation(*processor->objects()[0]) < 1e-4; }))
        << "the turned photo rests on a quarter turn";
    const auto turned = processor->objects()[0];
    EXPECT_LT(quarterTurnDeviation(*turned), 1e-4) << "snapped onto a quarter turn";
    EXPECT_FALSE(sameCorners(*turned, *beforeTurn)) << "the photo turned";

    // Undo takes the turn back as one step; redo brings it again.
    undo(*screen);
    EXPECT_TRUE(sameCorners(*processor->objects()[0], *beforeTurn));
    redo(*screen);
    EXPECT_TRUE(sameCorners(*processor->objects()[0], *turned));

    // Fit reset: the photo back over the whole canvas.
    reset(*screen, "Tools.fit");
    EXPECT_TRUE(sameCorners(*processor->objects()[0], *processor->defaultImageQuad()));
    undo(*screen);
    EXPECT_TRUE(sameCorners(*processor->objects()[0], *turned)) << "the reset is one step";
    redo(*screen);
    EXPECT_TRUE(sameCorners(*processor->objects()[0], *processor->defaultImageQuad()));

    // The mask wiped along a stroke, undone and redone.
    choose(*screen, "Mask", "Mask.Wipe");
    stroke(*screen);
    EXPECT_TRUE(waitFor([&] { return countDarkerThan(screen->maskTexture()->image(), 100) > 50; }));
    const cv::Mat wiped = screen->maskTexture()->image();
    ASSERT_GT(countDarkerThan(wiped, 100), 50) << "the wipe takes the frame away";
    undo(*screen);
    EXPECT_EQ(countDarkerThan(screen->maskTexture()->image(), 255), 0) << "the mask back at full strength";
    redo(*screen);
    EXPECT_LE(qvtest::largestDifference(screen->maskTexture()->image(), wiped), 1);

    acceptAndRestart(*screen, "Frame");
}

TEST_F(QVFrameBorderRoadTest, BorderFromShuffleToAcceptAndBackAfterARestart) {
    launch();
    auto screen = openFeature<QVBorderViewController>(kBorderRow);
    ASSERT_TRUE(screen) << "the Border row opens the border screen";
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    const pf::Size size = processor->inputSize();
    const pf::Point centre{size.width / 2, size.height / 2};

    // A border, then a second tap shuffles its look; the border model stays.
    choose(*screen, "Borders", "Borders.Waves");
    ASSERT_EQ(processor->frontTextureName(), "BorderWaves.jpg");
    const auto waves = processor->borderModel();
    toggle(*screen, "Borders.Waves");
    const auto firstShuffle = processor->inputModel();
    EXPECT_GE(processor->frontSymmetrization().value(), 1u);
    EXPECT_LE(processor->frontSymmetrization().value(), 7u);
    EXPECT_EQ(processor->borderModel(), waves);
    pf::Dictionary shuffled = firstShuffle;
    for (int i = 0; i < 8 && shuffled == firstShuffle; ++i) {
        toggle(*screen, "Borders.Waves");
        shuffled = processor->inputModel();
    }
    ASSERT_NE(shuffled, firstShuffle) << "a shuffle draws a new look";

    // Colour and width.
    choose(*screen, "Tools", "Tools.borderColor");
    auto picker = screen->colorPicker();
    ASSERT_TRUE(picker);
    qvtest::dragColorPickerTo(*touches, *picker, pf::Color::rgba(0.9, 0.6, 0.1));
    ASSERT_FALSE(HasFatalFailure());
    const pf::Color picked = picker->color();
    EXPECT_EQ(processor->color(), (MVVector3{float(picked.red), float(picked.green), float(picked.blue)}));
    qvtest::putColorPickerAway(*screen, *touches, "Tools.borderColor", kFrameRoadSettleSeconds);
    // The width slider dragged by a finger across the canvas: one step.
    choose(*screen, "Tools", "Tools.width");
    drag(*screen, {size.width * 0.3, centre.y}, {size.width * 0.7, centre.y});
    EXPECT_GT(processor->width(), 0.0) << "the drag widened the border";

    // The photo moved with Fit, one gesture, one step.
    choose(*screen, "Tools", "Tools.fit");
    ASSERT_TRUE(screen->objectSelectionHandler()->hasSelectedObjects());
    const auto before = processor->objects()[0];
    drag(*screen, centre, centre + pf::Point{size.width * 0.15, size.height * 0.1});
    EXPECT_FALSE(processor->objects()[0]->isEqual(*before)) << "the drag moved the photo";
    EXPECT_GT(processor->objects()[0]->center().x, centre.x);

    // The mask wiped.
    choose(*screen, "Mask", "Mask.Wipe");
    stroke(*screen);
    EXPECT_TRUE(waitFor([&] { return countDarkerThan(screen->maskTexture()->image(), 100) > 50; }));
    ASSERT_GT(countDarkerThan(screen->maskTexture()->image(), 100), 50);

    // Undo back to the first shuffle: the same look comes back, not a new draw.
    for (int i = 0; i < 12 && processor->inputModel() != firstShuffle; ++i) undo(*screen);
    EXPECT_EQ(processor->inputModel(), firstShuffle);
    EXPECT_EQ(countDarkerThan(screen->maskTexture()->image(), 255), 0);
    redo(*screen);
    EXPECT_NE(processor->inputModel(), firstShuffle);
    undo(*screen);
    EXPECT_EQ(processor->inputModel(), firstShuffle);

    acceptAndRestart(*screen, "Border");
}

}  // namespace QVFrameBorderRoadTest_
}  // namespace
