#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/features/compose/QVComposeFeatureClasses.h"
#include "app/features/compose/QVMixerProcessor.h"
#include "app/features/compose/QVMixerViewController.h"
#include "app/features/compose/collage/QVCollageImageModel.h"
#include "app/features/compose/collage/QVCollageViewController.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/items/QVFeaturePhotoItem.h"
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
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/platform/photos/PhotoLibraryTestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace QVComposeRoadTest_ {

constexpr double kComposeSettleSeconds = 30;
constexpr long kToolsSection = 3;     // Heal, Reshape, Mixer
constexpr long kFinalizeSection = 7;  // Border, Frame, Collage

// The roads a user walks on the launched application, over a camera roll of three photos: a
// feature opened from the features pane, edited with photos from the strip, undone and redone
// inside the feature, accepted as one session edit and found again after a restart.
class QVComposeRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVComposeFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
        pf::DeviceProfile p = qvtest::uprightPhoneProfile();
        // 1 GiB: collages are edited at 1024 and accepted at 3000.
        p.physicalMemory = 1073741824;
        pf::DeviceProfile::setCurrent(p);
        const auto roll = pf::PhotoLibrary::defaultRootDirectory() / pf::PhotoLibrary::CameraRollFolderName;
        pf::phototest::copyFixture("fruits.jpg", roll / "fruits.jpg", 10);
        pf::phototest::copyFixture("leuvenA.jpg", roll / "leuven.jpg", 20);
        pf::phototest::copyFixture("building.jpg", roll / "building.jpg", 30);
    }
    static pf::Point windowPoint(const MVView& canvas, pf::Point content) {
        return canvas.convertPointToView(convertPointFromContentToView(canvas, content), nullptr);
    }
    static bool waitFor(const std::function<bool()>& done) {
        return pf::RunLoop::main()->runUntil(done, kComposeSettleSeconds);
    }
    // Until a finger put at the content point would land on the canvas, with nothing moving.
    static bool canvasTakesTheFingerAt(const MVView& canvas, pf::Point content) {
        const pf::Point p = convertPointFromContentToView(canvas, content);
        return qvtest::waitUntilTakesTheFinger(canvas, pf::Rect{{p.x - 1, p.y - 1}, {2, 2}}, kComposeSettleSeconds);
    }

    // A finger's tap on a button of the state bar (undo, redo, ...) once it shows, enabled and at
    // rest under the finger.
    void tapStateBar(QVFeatureViewController& screen, std::uint64_t item) {
        auto button = screen.stateBar()->buttonForItem(item);
        ASSERT_TRUE(button) << "state bar item " << item;
        ASSERT_TRUE(waitFor([&] { return button->isEnabled() && button->alpha() > 0.99 && qvtest::takesTheFinger(*button); }))
            << "state bar item " << item << " is not there to tap";
        qvtest::tapView(*touches, *button, std::nullopt, 0);
        touches->endInputFrame();
    }

    // Opens the photo and the feature of the features pane's row, by taps.
    template <class Screen>
    std::shared_ptr<Screen> openFeature(long section, long row) {
        auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
        EXPECT_TRUE(opened.ok());
        if (!opened.ok()) return nullptr;
        EXPECT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kComposeSettleSeconds, *opened).ok());
        touches = std::make_unique<pf::TouchSynthesizer>(delegate->window());
        // The screen is up and nothing on it moves once this returns.
        return openFeatureRow<Screen>(*touches, section, row, kComposeSettleSeconds);
    }
    // The photo items of the strip, once the library has filled it.
    static std::vector<std::shared_ptr<QVFeaturePhotoItem>> stripPhotos(const QVFeatureViewController& screen) {
        std::vector<std::shared_ptr<QVFeaturePhotoItem>> photos;
        screen.model()->enumerateItemsWithBlock([&](const QVFeatureItemPtr& item, bool&) {
            if (auto photo = std::dynamic_pointer_cast<QVFeaturePhotoItem>(item)) photos.push_back(photo);
        });
        return photos;
    }
    void acceptAndCheck(QVFeatureViewController& screen, const std::string& description, cv::Size2d size) {
        auto session = main()->session();
        auto accept = screen.topBar()->acceptButton();
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kComposeSettleSeconds))
            << "the accept button is at rest under the finger";
        qvtest::tapView(*touches, *accept, std::nullopt, 0);
        ASSERT_TRUE(waitFor(
            [&] { return !delegate->rootViewController()->presentedViewController() && !main()->featureViewController(); }));
        ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
        EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>(description));
        EXPECT_EQ(session->mainScreenTexture()->size(), size);
        accepted = session->mainScreenTexture()->image();
        project = session->project()->identifier();
    }
    void restartAndFind(cv::Size2d size) {
        quit();
        launch();
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kComposeSettleSeconds).ok());
        auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
        ASSERT_TRUE(reopened) << "the remembered project is opened";
        EXPECT_EQ(reopened->identifier(), project);
        ASSERT_TRUE(main()->session());
        EXPECT_EQ(main()->session()->project()->editingSteps(), 2u);
        EXPECT_EQ(main()->session()->mainScreenTexture()->size(), size);
        EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), accepted), 8);
    }

    std::unique_ptr<pf::TouchSynthesizer> touches;
    cv::Mat accepted;
    std::string project;
};

TEST_F(QVComposeRoadTest, CollageFromGridToFullResolutionAndBackAfterARestart) {
    launch();
    auto screen = openFeature<QVCollageViewController>(kFinalizeSection, 2);
    ASSERT_TRUE(screen) << "the Collage row opens the collage screen";
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    auto pick = [&](const std::vector<std::string>& keyPaths) {
        qvtest::chooseToolbarItems(*screen, *touches, keyPaths, kComposeSettleSeconds);
    };
    // The screen opens with its first grid picked, and nothing to undo.
    ASSERT_TRUE(waitFor([&] { return processor->isReady() && screen->selectedItem() && qvtest::screenStill(); }))
        << "the collage opens with a grid picked";
    EXPECT_TRUE(screen->stateBar()->isItemHidden(QVStateBarItemUndo)) << "no Undo before the user has done anything";

    // A grid and a ratio, each chosen in the toolbar.
    pick({"Grid", "Grid.Thirds"});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(processor->numberOfCollageImages(), 3u);
    pick({"Tools", "Tools.ratio", "Tools.ratio.3x2"});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitFor([&] {
        return processor->outputTexture() && processor->outputTexture()->size() == cv::Size2d(1024, 683);
    })) << "the ratio reshapes the output";
    EXPECT_EQ(processor->outputTexture()->size(), cv::Size2d(1024, 683));

    // Two cells filled from the photo strip; each load moves the selection to the next blank cell.
    pick({"Photos"});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitFor([&] { return stripPhotos(*screen).size() >= 2; })) << "the camera roll fills the strip";
    auto photos = stripPhotos(*screen);
    for (std::size_t k = 0; k < 2; ++k) {
        const auto target = processor->selectedImageModel();
        ASSERT_TRUE(target->isBlank());
        qvtest::tapToolbarItem(*screen, *touches, photos[k], "photo " + std::to_string(k), kComposeSettleSeconds);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitFor([&] { return processor->isReady() && !target->isBlank() && qvtest::screenStill(); }))
            << "photo " << k;
    }
    EXPECT_TRUE(waitFor([&] { return processor->isReady() && processor->numberOfNonBlankCollageImages() == 3u; }));
    EXPECT_EQ(processor->numberOfNonBlankCollageImages(), 3u);

    // A tap on the second cell selects it.
    const auto& canvas = *screen->mvView();
    auto second = processor->cells()[1];
    {
        const pf::Point centre = processor->centerOfModel(*second);
        ASSERT_TRUE(canvasTakesTheFingerAt(canvas, centre)) << "the canvas is at rest under the finger";
        touches->tap(windowPoint(canvas, centre));
        touches->endInputFrame();
    }
    ASSERT_TRUE(waitFor([&] { return processor->selectedImageModel() == second && qvtest::screenStill(); }))
        << "the tap selects the second cell";

    // Two fingers on the second cell's photo spread to 1.3 times their distance while they turn a
    // quarter: one transformation gesture, one step of the in-feature history.
    const double before = second->scaling();
    {
        const pf::Point c = processor->centerOfModel(*second);
        const pf::Rect cell = second->containingQuad()->boundingRect();
        const double spread = std::min(cell.width(), cell.height()) / 8;
        ASSERT_TRUE(canvasTakesTheFingerAt(canvas, {c.x - spread, c.y}) &&
                    canvasTakesTheFingerAt(canvas, {c.x + spread, c.y}))
            << "the canvas is at rest under both fingers";
        auto fingersAt = [&](double t) {
            const double r = spread * (1 + 0.3 * t), a = std::numbers::pi / 2 * t;
            const pf::Point d{r * std::cos(a), r * std::sin(a)};
            return std::vector<std::pair<int, pf::Point>>{{1, windowPoint(canvas, {c.x - d.x, c.y - d.y})},
                                                          {2, windowPoint(canvas, {c.x + d.x, c.y + d.y})}};
        };
        (void)touches->touchesDown(fingersAt(0));
        touches->endInputFrame();
        wait(0.05);
        constexpr int steps = 18;
        for (int step = 1; step <= steps; ++step) {
            touches->touchesMove(fingersAt(double(step) / steps));
            touches->endInputFrame();
            wait(1.0 / 30);
        }
        touches->touchesUp({1, 2});
        touches->endInputFrame();
    }
    auto pinchedCell = [&] { return processor->cells()[1]; };
    EXPECT_TRUE(waitFor([&] {
        return processor->isReady() && screen->featureUndoBehavior()->canUndo() && qvtest::screenStill();
    })) << "the pinch is one step of the history";
    const double pinchedScaling = pinchedCell()->scaling(), pinchedRotation = pinchedCell()->rotation();
    EXPECT_NEAR(pinchedScaling / before, 1.3, 0.03) << "the photo grows with the fingers' distance";
    EXPECT_NEAR(std::abs(pinchedRotation), std::numbers::pi / 2, 0.03) << "the photo turns with the fingers";
    ASSERT_TRUE(screen->featureUndoBehavior()->canUndo());

    // One undo takes back the pinch alone: the grid, the ratio and the loaded photos stay.
    tapStateBar(*screen, QVStateBarItemUndo);
    EXPECT_TRUE(waitFor([&] {
        return processor->isReady() && processor->numberOfNonBlankCollageImages() == 3u &&
               std::abs(processor->cells()[1]->scaling() - before) <= 1e-9 &&
               std::abs(processor->cells()[1]->rotation()) <= 1e-9;
    })) << "the undo takes back the pinch";
    EXPECT_EQ(processor->numberOfNonBlankCollageImages(), 3u);
    EXPECT_EQ(processor->outputTexture()->size(), cv::Size2d(1024, 683));
    EXPECT_NEAR(processor->cells()[1]->scaling(), before, 1e-9);
    EXPECT_NEAR(processor->cells()[1]->rotation(), 0, 1e-9);
    tapStateBar(*screen, QVStateBarItemRedo);
    EXPECT_TRUE(waitFor([&] {
        return processor->isReady() && std::abs(processor->cells()[1]->scaling() - pinchedScaling) <= 1e-9 &&
               std::abs(processor->cells()[1]->rotation() - pinchedRotation) <= 1e-9;
    })) << "the redo brings the pinch back";
    EXPECT_NEAR(processor->cells()[1]->scaling(), pinchedScaling, 1e-9);
    EXPECT_NEAR(processor->cells()[1]->rotation(), pinchedRotation, 1e-9);

    // A finger held on the selected second cell until the long press takes it, then dragged onto
    // the first cell and lifted there: the two photos swap.
    ASSERT_TRUE(waitFor([&] { return processor->selectedImageModel() == processor->cells()[1] && qvtest::screenStill(); }))
        << "the second cell stays selected through undo and redo";
    const auto firstTexture = processor->cells()[0]->imageTexture();
    const auto secondTexture = processor->cells()[1]->imageTexture();
    {
        const pf::Point from = processor->centerOfModel(*processor->cells()[1]);
        const pf::Point to = processor->centerOfModel(*processor->cells()[0]);
        ASSERT_TRUE(canvasTakesTheFingerAt(canvas, from)) << "the canvas is at rest under the finger";
        touches->touchDown(1, windowPoint(canvas, from));
        touches->endInputFrame();
        ASSERT_TRUE(waitFor([&] { return processor->isInSwitchingPositionsState(); }))
            << "the held finger starts the swap";
        constexpr int steps = 20;
        for (int step = 1; step <= steps; ++step) {
            const double t = double(step) / steps;
            touches->touchMove(1, windowPoint(canvas, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}));
            touches->endInputFrame();
            wait(1.0 / 30);
        }
        touches->touchUp(1);
        touches->endInputFrame();
    }
    EXPECT_TRUE(waitFor([&] {
        return !processor->isInSwitchingPositionsState() && processor->cells()[0]->imageTexture() == secondTexture &&
               processor->cells()[1]->imageTexture() == firstTexture && qvtest::screenStill();
    })) << "the photos swap";
    EXPECT_EQ(processor->cells()[0]->imageTexture(), secondTexture);
    EXPECT_EQ(processor->cells()[1]->imageTexture(), firstTexture);

    // A tap selects the third cell and Trash empties it; another pattern and its colour.
    {
        auto third = processor->cells()[2];
        const pf::Point centre = processor->centerOfModel(*third);
        ASSERT_TRUE(canvasTakesTheFingerAt(canvas, centre)) << "the canvas is at rest under the finger";
        touches->tap(windowPoint(canvas, centre));
        touches->endInputFrame();
        ASSERT_TRUE(waitFor([&] { return processor->selectedImageModel() == third && qvtest::screenStill(); }))
            << "the tap selects the third cell";
    }
    tapStateBar(*screen, QVStateBarItemTrash);
    EXPECT_TRUE(waitFor([&] { return processor->cells()[2]->isBlank(); })) << "Trash empties the third cell";
    pick({"Tools", "Tools.pattern", "Tools.pattern.Dots"});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitFor([&] { return processor->patternModelName() == "QVFramePatternDots" && qvtest::screenStill(); }))
        << "the tap on the dots picks their pattern";
    EXPECT_EQ(processor->patternModelName(), "QVFramePatternDots");

    acceptAndCheck(*screen, "Collage", cv::Size2d(3000, 2000));
    screen.reset();
    processor.reset();
    restartAndFind(cv::Size2d(3000, 2000));
}

// Runs after the collage road in the same process: a second launch over other folders finds its
// own camera roll's photos (the photo library and its cache follow the run, not the first one).
TEST_F(QVComposeRoadTest, MixerFromFrontPhotoToAcceptAndBackAfterARestart) {
    launch();
    auto screen = openFeature<QVMixerViewController>(kToolsSection, 2);
    ASSERT_TRUE(screen) << "the Mixer row opens the mixer screen";
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    const cv::Size2d photoSize = screen->featureTexture()->size();
    // The mix shows a front that no longer moves and nothing on screen moves: the next finger or
    // press (some are ignored while the front moves) meets the screen at rest.
    auto frontAtRest = [&] {
        return processor->frontAsset() && processor->quad() && !processor->frontMoves() &&
               !screen->imageProcessorAtPassthroughState() && qvtest::screenStill();
    };

    qvtest::chooseToolbarItems(*screen, *touches, {"Photos"}, kComposeSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitFor([&] { return !stripPhotos(*screen).empty(); })) << "the camera roll fills the strip";
    qvtest::tapToolbarItem(*screen, *touches, stripPhotos(*screen).front(), "the first photo", kComposeSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitFor([&] { return processor->frontAsset() != nullptr && processor->quad() != nullptr; }));
    EXPECT_TRUE(waitFor([&] { return frontAtRest() && screen->mixerMaskBehavior()->isEnabled(); }))
        << "the front is mixed in and at rest";
    EXPECT_FALSE(screen->imageProcessorAtPassthroughState());
    EXPECT_TRUE(screen->mixerMaskBehavior()->isEnabled());

    // A drag with one finger moves the front.
    const pf::Point before = processor->quad()->center();
    const pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
    ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*screen->mvView(), std::nullopt, kComposeSettleSeconds))
        << "the canvas is at rest under the finger";
    touches->touchDown(1, {canvas.midX(), canvas.midY()});
    touches->endInputFrame();
    wait(0.05);
    for (int step = 1; step <= 8; ++step) {
        touches->touchMove(1, {canvas.midX() + 5 * step, canvas.midY() + 3 * step});
        touches->endInputFrame();
        wait(1.0 / 30);
    }
    touches->touchUp(1);
    touches->endInputFrame();
    EXPECT_TRUE(waitFor([&] {
        return frontAtRest() && processor->quad()->center() != before && screen->featureUndoBehavior()->canUndo();
    })) << "the drag moved the front";
    EXPECT_NE(processor->quad()->center(), before) << "the drag moved the front";
    ASSERT_TRUE(screen->featureUndoBehavior()->canUndo()) << "the drag is a step of the in-feature history";

    // A pinch: two fingers spread over the front, which grows about them.
    const auto& view = *screen->mvView();
    auto area = [](const MVQuad& q) {
        const auto c = q.corners();
        double twice = 0;
        for (int i = 0; i < 4; ++i) twice += c[i].x * c[(i + 1) % 4].y - c[(i + 1) % 4].x * c[i].y;
        return std::abs(twice) / 2;
    };
    const double areaBefore = area(*processor->quad());
    {
        const pf::Point c = processor->quad()->center();
        const double spread = std::abs(processor->quad()->v1().x - processor->quad()->v0().x) / 8;
        ASSERT_TRUE(canvasTakesTheFingerAt(view, {c.x - spread, c.y}) && canvasTakesTheFingerAt(view, {c.x + spread, c.y}))
            << "the canvas is at rest under both fingers";
        touches->touchesDown({{1, windowPoint(view, {c.x - spread, c.y})}, {2, windowPoint(view, {c.x + spread, c.y})}});
        touches->endInputFrame();
        wait(0.05);
        for (int step = 1; step <= 6; ++step) {
            const double s = spread * (1 + 0.1 * step);
            touches->touchesMove({{1, windowPoint(view, {c.x - s, c.y})}, {2, windowPoint(view, {c.x + s, c.y})}});
            touches->endInputFrame();
            wait(1.0 / 30);
        }
        touches->touchesUp({1, 2});
        touches->endInputFrame();
        EXPECT_TRUE(waitFor([&] { return frontAtRest() && area(*processor->quad()) > areaBefore * 1.1; }));
    }
    EXPECT_GT(area(*processor->quad()), areaBefore * 1.1) << "the pinch scaled the front up";

    // A corner bent: a drag that starts on the first corner moves it alone.
    {
        const auto corners = processor->quad()->corners();
        const pf::Point corner = corners[0];
        const pf::Point inward{(corners[2].x - corner.x) * 0.1, (corners[2].y - corner.y) * 0.1};
        ASSERT_TRUE(canvasTakesTheFingerAt(view, corner)) << "the canvas is at rest under the finger";
        touches->touchDown(1, windowPoint(view, corner));
        touches->endInputFrame();
        wait(0.05);
        for (int step = 1; step <= 6; ++step) {
            touches->touchMove(1, windowPoint(view, {corner.x + inward.x * step / 6, corner.y + inward.y * step / 6}));
            touches->endInputFrame();
            wait(1.0 / 30);
        }
        touches->touchUp(1);
        touches->endInputFrame();
        EXPECT_TRUE(waitFor([&] {
            const auto now = processor->quad()->corners();
            return frontAtRest() && std::hypot(now[0].x - corner.x, now[0].y - corner.y) > 5;
        })) << "the corner moved";
        const auto bent = processor->quad()->corners();
        EXPECT_GT(std::hypot(bent[0].x - corner.x, bent[0].y - corner.y), 5) << "the corner moved";
        for (int i = 1; i < 4; ++i)
            EXPECT_NEAR(std::hypot(bent[i].x - corners[i].x, bent[i].y - corners[i].y), 0, 1e-6) << "corner " << i;
    }

    // Brought slowly to the canvas's centre (each step shorter than the snap zone) and released a
    // few pixels beside it: the front's centre rests on both centre lines after the release.
    {
        const pf::Point from = processor->quad()->center();
        const pf::Point centre{photoSize.width / 2, photoSize.height / 2};
        ASSERT_GT(std::hypot(from.x - centre.x, from.y - centre.y), 40) << "the front starts away from the centre";
        ASSERT_TRUE(canvasTakesTheFingerAt(view, from)) << "the canvas is at rest under the finger";
        touches->touchDown(1, windowPoint(view, from));
        touches->endInputFrame();
        wait(0.05);
        constexpr int steps = 40;
        for (int step = 1; step <= steps; ++step) {
            const double t = double(step) / steps;
            touches->touchMove(1, windowPoint(view, {from.x + (centre.x + 3 - from.x) * t,
                                                     from.y + (centre.y - 2 - from.y) * t}));
            touches->endInputFrame();
            wait(1.0 / 30);
        }
        touches->touchUp(1);
        touches->endInputFrame();
        EXPECT_TRUE(waitFor([&] {
            return frontAtRest() && std::abs(processor->quad()->center().x - centre.x) <= 0.5 &&
                   std::abs(processor->quad()->center().y - centre.y) <= 0.5;
        })) << "the released front rests on the centre";
        EXPECT_NEAR(processor->quad()->center().x, centre.x, 0.5) << "snapped onto the vertical centre line";
        EXPECT_NEAR(processor->quad()->center().y, centre.y, 0.5) << "snapped onto the horizontal centre line";
    }

    // A blend mode, undone and redone.
    qvtest::chooseToolbarItems(*screen, *touches, {"Blending", "Blending.Screen"}, kComposeSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(
        waitFor([&] { return frontAtRest() && processor->blendMode() == QVMixerBlendMode(QVMixerBlendModeScreen); }));
    EXPECT_EQ(processor->blendMode(), QVMixerBlendMode(QVMixerBlendModeScreen));
    tapStateBar(*screen, QVStateBarItemUndo);
    EXPECT_TRUE(waitFor([&] { return processor->blendMode() == QVMixerBlendMode(QVMixerBlendModeNormal); }));
    EXPECT_EQ(processor->blendMode(), QVMixerBlendMode(QVMixerBlendModeNormal));
    tapStateBar(*screen, QVStateBarItemRedo);
    EXPECT_TRUE(waitFor([&] { return processor->blendMode() == QVMixerBlendMode(QVMixerBlendModeScreen); }));
    EXPECT_EQ(processor->blendMode(), QVMixerBlendMode(QVMixerBlendModeScreen));
    EXPECT_TRUE(waitFor(frontAtRest));

    // Erase along the front's edge: the tool takes the selection away, and the stroke lowers the
    // mask under it.
    qvtest::chooseToolbarItems(*screen, *touches, {"Tools", "Tools.erase"}, kComposeSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitFor([&] { return frontAtRest() && !screen->objectSelectionHandler()->hasSelectedObjects(); }))
        << "the eraser takes the selection away";
    EXPECT_FALSE(screen->objectSelectionHandler()->hasSelectedObjects());
    ASSERT_TRUE(screen->mixerMaskBehavior()->isEnabled());
    {
        const auto corners = processor->quad()->corners();
        ASSERT_TRUE(canvasTakesTheFingerAt(view, corners[0])) << "the canvas is at rest under the finger";
        touches->touchDown(1, windowPoint(view, corners[0]));
        touches->endInputFrame();
        wait(0.05);
        for (int step = 1; step <= 12; ++step) {
            const double t = step / 12.0;
            touches->touchMove(1, windowPoint(view, {corners[0].x + (corners[1].x - corners[0].x) * t,
                                                     corners[0].y + (corners[1].y - corners[0].y) * t + 8}));
            touches->endInputFrame();
            wait(1.0 / 30);
        }
        touches->touchUp(1);
        touches->endInputFrame();
    }
    auto lowestMask = [&] {
        double lowest = 255;
        cv::minMaxLoc(processor->maskTexture()->image(), &lowest);
        return lowest;
    };
    // The mask is read back only once the screen is at rest.
    EXPECT_TRUE(waitFor([&] { return frontAtRest() && lowestMask() < 250; })) << "the stroke lowers the mask";
    const double lowest = lowestMask();
    EXPECT_LT(lowest, 250) << "the stroke erased part of the front";
    // A second tap on the eraser.
    qvtest::tapToolbarItem(*screen, *touches, "Tools.erase", kComposeSettleSeconds);
    EXPECT_TRUE(waitFor(frontAtRest));

    // Flatten bakes the mix into the back and opens the photos: the screen is back at pass-through
    // with no front, and stays there; the strip's photo does not come back as a front. The new back
    // is the mix the canvas showed before Flatten, compared where the front lies (away from its
    // edges, where resampling differs), at points whose old back differs from the mix.
    const cv::Mat backBefore = screen->imageProcessorInputTexture()->image();
    std::vector<std::pair<pf::Point, cv::Vec4b>> shownMix;
    {
        ASSERT_TRUE(waitFor(frontAtRest)) << "the canvas shows the mix at rest";
        auto shown = delegate->window()->renderImage();
        ASSERT_TRUE(shown.ok());
        const cv::Mat& window = (*shown)->mat();
        const double scale = window.cols / delegate->window()->bounds().size.width;
        const auto corners = processor->quad()->corners();
        const pf::Point c = processor->quad()->center();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                // Points on segments from the centre towards the corners, up to 60 % of the way.
                const double t = 0.15 * (j + 1);
                const pf::Point p{c.x + (corners[i].x - c.x) * t, c.y + (corners[i].y - c.y) * t};
                for (const pf::Point& q : {p, pf::Point{p.x + 7, p.y}, pf::Point{p.x, p.y + 7}}) {
                    if (q.x < 0 || q.y < 0 || q.x >= photoSize.width || q.y >= photoSize.height) continue;
                    const pf::Point w = windowPoint(view, q);
                    const int x = int(w.x * scale), y = int(w.y * scale);
                    if (x < 0 || y < 0 || x >= window.cols || y >= window.rows) continue;
                    shownMix.push_back({q, window.at<cv::Vec4b>(y, x)});
                }
            }
    }
    ASSERT_GE(shownMix.size(), 30u);
    tapStateBar(*screen, QVStateBarItemFlatten);
    ASSERT_TRUE(waitFor([&] {
        auto now = screen->featureProcessor();
        return now && !now->frontAsset() && screen->imageProcessorAtPassthroughState() &&
               !screen->mixerMaskBehavior()->isEnabled() && screen->selectedCategory() &&
               screen->selectedCategory()->key() == "Photos" && qvtest::screenStill();
    })) << "Flatten bakes the mix and opens the photos";
    // That the strip's photo does not come back as a front a moment later can only be seen by
    // letting that moment pass.
    wait(0.5);
    processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    EXPECT_FALSE(processor->frontAsset()) << "the flattened front stays gone";
    EXPECT_TRUE(screen->imageProcessorAtPassthroughState());
    EXPECT_FALSE(screen->mixerMaskBehavior()->isEnabled());
    ASSERT_TRUE(screen->selectedCategory());
    EXPECT_EQ(screen->selectedCategory()->key(), "Photos");
    {
        // Each point is read as the mean of the 5 × 5 pixels around it in the back (the canvas shows
        // the photo scaled down) and compared with the window's pixel there.
        const cv::Mat back = screen->imageProcessorInputTexture()->image();
        ASSERT_EQ(back.size(), backBefore.size());
        auto around = [](const cv::Mat& image, pf::Point p) {
            const cv::Rect r = cv::Rect(int(p.x) - 2, int(p.y) - 2, 5, 5) & cv::Rect(0, 0, image.cols, image.rows);
            return cv::mean(image(r));
        };
        auto differs = [](const cv::Scalar& a, const cv::Vec4b& b) {
            double d = 0;
            for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(a[k] - b[k]));
            return d;
        };
        std::vector<double> toNew, toOld;
        for (const auto& [p, pixel] : shownMix) {
            toNew.push_back(differs(around(back, p), pixel));
            toOld.push_back(differs(around(backBefore, p), pixel));
        }
        auto median = [](std::vector<double> v) {
            std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
            return v[v.size() / 2];
        };
        EXPECT_GT(median(toOld), 12) << "the mix on the canvas differs from the old back where the front lies";
        EXPECT_LT(median(toNew), 8) << "the new back is the mix the canvas showed";
    }

    // A second photo mixed into the flattened back.
    const auto photos = stripPhotos(*screen);
    ASSERT_GE(photos.size(), 2u);
    qvtest::tapToolbarItem(*screen, *touches, photos[1], "the second photo", kComposeSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitFor([&] { return processor->frontAsset() != nullptr && processor->quad() != nullptr; }));
    EXPECT_TRUE(waitFor([&] { return frontAtRest() && screen->mixerMaskBehavior()->isEnabled(); }))
        << "the second photo is mixed in and at rest";
    EXPECT_TRUE(processor->frontAsset()->isEqual(*photos[1]->assetFront()));
    EXPECT_FALSE(screen->imageProcessorAtPassthroughState());
    EXPECT_TRUE(screen->mixerMaskBehavior()->isEnabled());

    acceptAndCheck(*screen, "Mixer", photoSize);
    screen.reset();
    processor.reset();
    restartAndFind(photoSize);
}

}  // namespace QVComposeRoadTest_
}  // namespace
