// The animated session on the launched application, driven by synthetic touches in its offscreen
// window: three Adjust edits made from the features pane, the share screen opened from the top
// bar, "Animate Session" picked, the progress watched, the preview playing, the video saved to the
// camera roll (the photo library stand-in), and the edits found again after a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "app/export/animated/QVAnimatedSessionPreviewViewController.h"
#include "app/export/share/QVExportViewController.h"
#include "app/export/sharers/QVSharerCell.h"
#include "app/export/sharers/QVSharerViewModel.h"
#include "app/export/sharers/QVSharerViewModels.h"
#include "app/export/sharers/QVSharersDataSource.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/views/QVViewObjectTag.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/features/tone/adjust/QVAdjustProcessor.h"
#include "app/features/tone/adjust/QVAdjustViewController.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/shell/pane/QVMainMenuView.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/bars/QVBadgedTopBarButton.h"
#include "app/toolbars/bars/QVCategoryBarView.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "app/toolbars/bars/QVSavingProgressView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "app/tutorials/QVVideoView.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/ProgressView.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/MediaTestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace QVAnimatedSessionRoadTest_ {

constexpr double kSettleSeconds = 60;
constexpr long kAdjustImageSection = 1;  // the features pane's Adjust, Clarity, Target

// Helpers that use ASSERT macros are void, because such a macro returns only from the function it
// stands in; a caller that has to stop too asks HasFatalFailure afterwards. Helpers that return a
// view or a screen record failures with EXPECT or not at all and may return null, which the caller
// asserts on.
class QVAnimatedSessionRoadTest : public qvtest::ApplicationRoadTest {
protected:
    // The library's folder lies under the base fixture's home, so it is made after the base SetUp.
    // Its status is set before it becomes the shared library, so whoever asks the shared library
    // finds access already granted.
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
        library = *pf::PhotoLibrary::libraryWithRootDirectory(home.path() / "Photo Library");
        library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Authorized);
        pf::PhotoLibrary::setSharedPhotoLibrary(library);
    }
    void TearDown() override {
        touches.reset();
        qvtest::ApplicationRoadTest::TearDown();
        pf::PhotoLibrary::setSharedPhotoLibrary(nullptr);
    }
    void launchWithFingers() {
        launch();
        // Without a delegate there is no window to touch, so after a failed launch touches stays
        // null.
        if (delegate) touches = std::make_unique<pf::TouchSynthesizer>(delegate->window());
    }
    // The synthesizer is dropped before quit because it was made for the old window;
    // launchWithFingers then makes one for the new window. The library member is left alone, so
    // the saved video can be counted again after the restart.
    void restart() {
        touches.reset();
        quit();
        launchWithFingers();
    }
    // True if the condition held before the time ran out. The condition is called repeatedly while
    // the loop turns, and several callers rely on that to store the screen they look for or to
    // sample the progress.
    static bool waitFor(const std::function<bool()>& condition) {
        return pf::RunLoop::main()->runUntil(condition, kSettleSeconds);
    }

    // A finger's tap on a category's button in the category bar, or on an item's cell in the bar
    // on screen, once the bars have stopped sliding; then until they rest again.
    void tapItem(QVFeatureViewController& screen, const std::string& keyPath) {
        auto& toolbars = *screen.toolbarsViewController();
        // Used both before and after the tap. The controller's own flag covers the bars'
        // transition and screenStill covers the rest of the screen, so both have to agree before a
        // position is trusted.
        auto sliding = [&] { return toolbars.collectionTransitionAnimationInProgress(); };
        ASSERT_TRUE(waitFor([&] { return !sliding() && qvtest::screenStill(); })) << "the bars slide on before " << keyPath;
        auto item = screen.model()->itemForKeyPath(keyPath);
        ASSERT_TRUE(item) << keyPath << " is not an item of the screen";
        std::shared_ptr<pf::View> view;
        if (auto categories = toolbars.categoryBar()) {
            const auto& all = categories->categories();
            // An item listed among the categories is matched to the bar button whose object tag is
            // that same item. Any other item, or a category for which no button was found, leaves
            // view null and is looked for among the toolbar cells below.
            if (std::find(all.begin(), all.end(), item) != all.end())
                for (const auto& button : categories->subviews())
                    if (qv_objectTag(*button).objectAs<QVFeatureItemCollection>() == item) view = button;
        }
        if (!view) view = qvtest::toolbarCellOnScreen(toolbars, item, keyPath);
        ASSERT_TRUE(view) << keyPath << " is not on screen";
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*view, std::nullopt, kSettleSeconds))
            << keyPath << " is not at rest under the finger";
        qvtest::tapView(*touches, *view, std::nullopt, 0);
        EXPECT_TRUE(waitFor([&] { return !sliding() && qvtest::screenStill(); })) << "the bars rest after " << keyPath;
    }
    // One Adjust edit: the row from the pane, the brightness slider dragged, accept.
    void adjustEdit(std::size_t expectedSteps) {
        // Section kAdjustImageSection, row 0 of the features pane is the Adjust row; the template
        // argument is the screen type that must come up.
        auto screen = openFeatureRow<QVAdjustViewController>(*touches, kAdjustImageSection, 0, kSettleSeconds);
        ASSERT_TRUE(screen) << "the Adjust row opens the adjust screen";
        auto toolbars = screen->toolbarsViewController();
        tapItem(*screen, "Light");
        tapItem(*screen, "Light.Brightness");
        // Either tapItem call may have failed fatally and returned early; going on would drag a
        // slider that was not selected.
        if (HasFatalFailure()) return;
        ASSERT_EQ(screen->selectedItem(), screen->model()->itemForKeyPath("Light.Brightness"))
            << "the taps select the brightness slider";
        // A finger drawn sideways across the canvas raises the slider's value.
        auto processor = screen->featureProcessor();
        ASSERT_TRUE(processor);
        // Taken before the drag, so the check measures a rise and not a fixed value: a later edit
        // may start from whatever brightness its screen shows.
        const double brightness = processor->brightness();
        auto& canvas = *screen->mvView();
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(canvas, std::nullopt, kSettleSeconds))
            << "the canvas is at rest under the finger";
        // The drag runs 120 points from left to right, centred on the canvas: with the centre at x
        // = 200 it goes from 140 to 260 at an unchanged height.
        const pf::Point middle = qvtest::windowCentreOf(canvas);
        qvtest::dragFinger(*touches, {{middle.x - 60, middle.y}, {middle.x + 60, middle.y}});
        ASSERT_TRUE(waitFor([&] { return processor->brightness() > brightness + 0.05; }))
            << "the drag raises the brightness: " << processor->brightness();
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*screen->topBar()->acceptButton(), std::nullopt, kSettleSeconds))
            << "the drag's value is drawn and the accept button is at rest under the finger";
        qvtest::tapView(*touches, *screen->topBar()->acceptButton(), std::nullopt, 0);
        // Accepting is over when neither the root presents a screen nor the main controller holds
        // a feature screen. Only then is the step count read, and the pane is free for the next
        // edit.
        ASSERT_TRUE(waitFor([&] {
            return !delegate->rootViewController()->presentedViewController() && !main()->featureViewController();
        }));
        ASSERT_EQ(main()->session()->project()->editingSteps(), expectedSteps);
    }
    std::shared_ptr<QVExportViewController> pressShare() {
        qvtest::tapView(*touches, *main()->topBarView()->buttons().at(QVMainTopBarButtonShare), std::nullopt, 0);
        std::shared_ptr<QVExportViewController> screen;
        EXPECT_TRUE(waitFor([&] {
            // The screen is fetched anew at each look, as it does not exist until the tap has been
            // handled. After a timeout the last value found is returned, which may be null.
            screen = main()->exportViewController();
            return screen && screen->sharingVisible() && qvtest::screenStill();
        }));
        return screen;
    }
    // Goes from the sharer's name to its class, from the class to its index path, and from there
    // to the cell. Null means that no model has the name, that the data source has no path for it,
    // or that the strip has no cell there at present; bringIntoSight answers all three with
    // another swipe.
    std::shared_ptr<pf::CollectionViewCell> cellOf(QVExportViewController& screen, const std::string& sharerName) {
        for (const auto& model : screen.sharerViewModels()->models())
            if (model->sharerClass() && model->sharerClass()->name() == sharerName)
                if (auto path = screen.dataSource()->indexPathForSharerClass(model->sharerClass()))
                    return screen.sharersSelectorView()->cellForItemAtIndexPath(*path);
        return nullptr;
    }
    // Swipes the strip along its axis, as a finger does, until the sharer's cell lies wholly in
    // its visible part; the cell found then.
    std::shared_ptr<pf::CollectionViewCell> bringIntoSight(QVExportViewController& screen, const std::string& sharerName) {
        auto& selector = *screen.sharersSelectorView();
        auto& strip = *selector.collectionView();
        // Ten swipes bound the search, so a sharer that is not offered ends in null instead of an
        // endless loop.
        for (int swipe = 0; swipe < 10; ++swipe) {
            auto cell = cellOf(screen, sharerName);
            // The direction to take while no cell exists yet: forward. It serves a vertical strip
            // too, since its y of 0 is not below 0 and so gives the sign 1.
            pf::Point towards{1, 0};
            if (cell) {
                const pf::Rect inStrip = cell->convertRectToView(cell->bounds(), &strip);
                if (strip.bounds().contains(inStrip)) return cell;
                // The offset from the strip's middle to the cell's middle; only its sign along the
                // scrolling axis is used below.
                towards = {inStrip.midX() - strip.bounds().midX(), inStrip.midY() - strip.bounds().midY()};
            }
            const pf::Rect r = strip.convertRectToView(strip.bounds(), nullptr);
            const bool vertical = selector.scrollsVertically();
            const double sign = (vertical ? towards.y : towards.x) < 0 ? -1 : 1;
            // The finger moves against the direction the content has to come from.
            const double reach = (vertical ? r.size.height : r.size.width) * 0.3;
            // Starts on the side the content has to come from and crosses the middle. On a
            // horizontal strip 300 wide with the cell to the right, reach is 90: the finger goes
            // down 90 right of the middle and travels 180 to the left in ten moves of 18.
            const pf::Point from{r.midX() + (vertical ? 0 : sign * reach), r.midY() + (vertical ? sign * reach : 0)};
            touches->touchDown(1, from);
            touches->endInputFrame();
            // Each touch event gets an input frame and a thirtieth of a second of its own, so the
            // strip sees a finger travelling over time and not one jump.
            wait(1.0 / 30);
            constexpr int steps = 10;
            for (int step = 1; step <= steps; ++step) {
                const double moved = -2 * sign * reach * step / steps;
                touches->touchMove(1, {from.x + (vertical ? 0 : moved), from.y + (vertical ? moved : 0)});
                touches->endInputFrame();
                wait(1.0 / 30);
            }
            touches->touchUp(1);
            touches->endInputFrame();
            // The next pass measures the cell's place again, which means something only once the
            // strip has stopped dragging and coasting.
            EXPECT_TRUE(waitFor([&] { return !strip.isDragging() && !strip.isDecelerating() && qvtest::screenStill(); }))
                << "the strip comes to rest after the swipe";
        }
        return nullptr;
    }
    std::vector<std::filesystem::path> cameraRoll() const {
        std::vector<std::filesystem::path> files;
        const auto folder = library->rootDirectory() / pf::PhotoLibrary::CameraRollFolderName;
        std::error_code ec;
        // Before anything is saved the folder may not exist, which counts as an empty camera roll;
        // the directory_iterator below would throw on a missing folder.
        if (!std::filesystem::exists(folder, ec)) return files;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
        return files;
    }
    // With the error code given, a folder that cannot be opened yields an empty list instead of an
    // exception. Files with other extensions are ignored.
    static std::vector<std::string> temporaryMovies() {
        std::vector<std::string> movies;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(pf::AppFolders::temporaryDirectory(), ec))
            if (entry.path().extension() == ".mp4") movies.push_back(entry.path().filename().string());
        return movies;
    }

    std::shared_ptr<pf::PhotoLibrary> library;
    std::unique_ptr<pf::TouchSynthesizer> touches;
};

// The strip's last cell, "Animate Session", lies beyond the strip's visible part on a phone: the
// road swipes the strip to it before the tap.
TEST_F(QVAnimatedSessionRoadTest, ThreeEditsBecomeAVideoThatPlaysAndIsSaved) {
    if (!qvtest::ffmpegToolsAvailable()) QV_SKIP_WITHOUT_REFERENCE_TOOL("ffprobe and ffmpeg are not installed");
    launchWithFingers();
    auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
    for (std::size_t edit = 1; edit <= 3; ++edit) {
        // The opened photo is itself the first editing step, so edit 1 must leave 2 steps and edit
        // 3 must leave 4.
        adjustEdit(edit + 1);
        if (HasFatalFailure()) return;
    }
    // Copied as a string, because the restart ends the application that holds this project.
    const std::string project = main()->session()->project()->identifier();

    auto share = pressShare();
    ASSERT_TRUE(share);
    auto cell = std::dynamic_pointer_cast<QVSharerCell>(bringIntoSight(*share, "Animate Session"));
    ASSERT_TRUE(cell) << "the share strip offers the animated session, and a swipe brings it in sight";
    EXPECT_TRUE(cell->isEnabled());
    qvtest::tapView(*touches, *cell, std::nullopt, 0);

    std::shared_ptr<QVAnimatedSessionPreviewViewController> preview;
    ASSERT_TRUE(waitFor([&] {
        // The preview may be presented by the share screen or by the root controller; both are
        // accepted. Until one of them presents a screen of this type the cast gives null and the
        // wait goes on.
        preview = std::dynamic_pointer_cast<QVAnimatedSessionPreviewViewController>(
            share->presentedViewController() ? share->presentedViewController()
                                             : delegate->rootViewController()->presentedViewController());
        return preview != nullptr;
    })) << "the preview screen comes up";
    // The bar grows while the frames, the clips and the merge are made. It is read only while
    // the video is being made: once hidden, the bar is reset to zero for its next use.
    std::vector<double> progress;
    ASSERT_TRUE(waitFor([&] {
        // Any status other than processing ends the wait, a failure included; the assertion after
        // the loop tells which one it was.
        if (preview->status() != QVAnimatedSessionPreviewStatusProcessing) return true;
        const double p = preview->progressView()->progressView()->progress();
        // Equal neighbours are stored once, so two entries prove that the bar moved and the sorted
        // check proves that it did not go back.
        if (progress.empty() || p != progress.back()) progress.push_back(p);
        return false;
    }));
    ASSERT_EQ(preview->status(), QVAnimatedSessionPreviewStatusReady);
    EXPECT_GE(progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(progress.back(), 0.75) << "the merge's share of the bar was shown";
    ASSERT_TRUE(waitFor([&] {
        // The player is asked for at each look and may still be null or not ready at first.
        auto player = preview->videoView()->player();
        return player && player->playerStatus() == pf::VideoPlayerStatus::ReadyToPlay && player->isPlaying();
    })) << "the preview plays the video";
    const double before = preview->videoView()->player()->currentTime();
    // Any difference counts, so a playback that has started over from the beginning also passes.
    EXPECT_TRUE(waitFor([&] { return preview->videoView()->player()->currentTime() != before; }));
    EXPECT_NE(preview->videoView()->player()->currentTime(), before) << "the video runs";

    // The first cell of the preview's selector is the one whose tap puts the video into the camera
    // roll.
    auto save = std::dynamic_pointer_cast<QVSharerCell>(preview->selectorView()->cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(save && save->isEnabled());
    qvtest::tapView(*touches, *save, std::nullopt, 0);
    ASSERT_TRUE(waitFor([&] { return preview->closeReported(); }));
    EXPECT_EQ(preview->status(), QVAnimatedSessionPreviewStatusShared);
    // The temporary video has to be gone before the camera roll is read: the saved file must stand
    // on its own.
    ASSERT_TRUE(waitFor([&] { return !temporaryMovies().size() && qvtest::screenStill(); }));
    const auto files = cameraRoll();
    ASSERT_EQ(files.size(), 1u);
    // The file is judged by an outside tool and not by the program's own reader. The length
    // expected below comes to 6.98 s less 0.833 s, about 6.147 s.
    const auto probed = qvtest::probeVideo(files[0]);
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->codec, "h264");
    EXPECT_EQ(probed->width, 640);
    EXPECT_EQ(probed->height, 640);
    // The opening segment (1.18 s), one of 1.36 s for each of the project's four editing steps
    // (the photo as opened and the three edits) and the closing one (0.36 s), less the 5 joins
    // of 5/30 s.
    EXPECT_NEAR(probed->duration, 1.18 + 4 * 1.36 + 0.36 - 5 * 5.0 / 30, 0.05);

    // These pointers keep screens and cells of the first launch alive, so they are let go before
    // that launch quits.
    share.reset();
    preview.reset();
    cell.reset();
    save.reset();
    restart();
    // No photo is opened this time, so the project checked below has to come from what the first
    // launch stored.
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds).ok());
    auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->identifier(), project);
    EXPECT_EQ(main()->session()->project()->editingSteps(), 4u);
    // Still one file: neither quitting nor launching again saved the video a second time.
    EXPECT_EQ(cameraRoll().size(), 1u);
}

}  // namespace QVAnimatedSessionRoadTest_
}  // namespace
