#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>

#include "app/export/sharers/QVPrintSharer.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImage.h"
#include "MVEngine/view/MVView.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "app/feature/screen/brushes/QVBrushControlBehavior.h"
#include "app/feature/screen/brushes/QVBrushOverlayDrawer.h"
#include "app/features/brushes/QVMaskBehavior.h"
#include "app/feature/items/QVPropertyRange.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/geometry/QVVavezidoProcessor.h"
#include "app/features/geometry/QVVavezidoViewController.h"
#include "app/features/objects/QVDecalsViewController.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/features/tone/QVClarityViewController.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/deeplinks/QVApplicationContext.h"
#include "app/foundation/events/QVWindowLifecycleEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/modules/QVFeatureModule.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/toolbars/cells/QVLargeImageCell.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "app/storage/database/QVStorageModule.h"
#include "app/storage/database/QVStoreLock.h"
#include "app/storage/projects/QVPresetNamingStrategy.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/controllers/AlertAction.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Application.h"
#include "platform/ui/widgets/Label.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/ProgramPaths.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace QVApplicationLaunchTests_ {

constexpr double kSettleSeconds = 30;
constexpr long kImageSection = 1;  // the features pane's Adjust, Clarity, Target

// The largest channel difference between the canvas and the photo decoded by OpenCV, over 15×15
// patch means at a grid of points inside the photo. The canvas shows the photo fitted into the
// framebuffer; the mapping from content pixels to framebuffer pixels is the canvas's own.
int canvasDistanceToPhoto(MVView& canvas, const std::filesystem::path& photoPath) {
    auto snapshot = canvas.snapshotView();
    EXPECT_TRUE(snapshot);
    if (!snapshot) return 255;
    const cv::Mat shown = snapshot->mat();
    const cv::Mat bgr = cv::imread(photoPath.string(), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty()) << photoPath;
    if (bgr.empty()) return 255;
    // The photo as OpenCV decodes it, scaled to the size the canvas shows it at.
    const cv::Size2d content = canvas.contentSize();
    const pf::AffineTransform toFramebuffer = canvas.transformForVisibleContentRect(canvas.visibleContentRect());
    const cv::Size displayed(int(std::lround(content.width * toFramebuffer.a)),
                             int(std::lround(content.height * toFramebuffer.d)));
    cv::Mat resized, rgb;
    cv::resize(bgr, resized, displayed, 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgb, cv::COLOR_BGR2RGB);
    const cv::Point origin(int(std::lround(toFramebuffer.tx)), int(std::lround(toFramebuffer.ty)));
    int worst = 0;
    for (double fy : {0.25, 0.5, 0.75})
        for (double fx : {0.25, 0.5, 0.75}) {
            const cv::Rect inPhoto(int(fx * displayed.width) - 7, int(fy * displayed.height) - 7, 15, 15);
            const cv::Rect inFramebuffer = inPhoto + origin;
            EXPECT_TRUE((inFramebuffer & cv::Rect(0, 0, shown.cols, shown.rows)) == inFramebuffer);
            if ((inFramebuffer & cv::Rect(0, 0, shown.cols, shown.rows)) != inFramebuffer) return 255;
            const cv::Scalar a = cv::mean(shown(inFramebuffer)), b = cv::mean(rgb(inPhoto));
            for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, int(std::lround(std::abs(a[ch] - b[ch]))));
        }
    return worst;
}

// A copy of the resources folder made of links, so that a test can leave files out or damage one.
class ScratchBundle {
public:
    explicit ScratchBundle(bool withDemoPhotos) {
        for (const auto& entry : std::filesystem::directory_iterator(pf::Bundle::main().path())) {
            const std::string name = entry.path().filename().string();
            if (!withDemoPhotos && name.rfind("DemoPhoto", 0) == 0) continue;
            std::filesystem::create_symlink(entry.path(), dir.path() / name);
        }
    }
    const std::filesystem::path& path() const { return dir.path(); }

private:
    qvtest::TemporaryDirectory dir{"quarvel-bundle"};
};

class WindowEventLog : public pf::Object {
    PF_CLASS(WindowEventLog, pf::Object)
public:
    void onEvent(const std::shared_ptr<pf::Object>& event) {
        if (auto e = std::dynamic_pointer_cast<QVWindowLifecycleEvent>(event)) types.push_back(e->type());
    }
    std::vector<std::uint64_t> types;
    static void describe(pf::ClassDescription<WindowEventLog>& d) { d.handler("onEvent:", &WindowEventLog::onEvent); }
};

class QVApplicationLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        savedProfile = *pf::DeviceProfile::current();
        previousInjector = pf::Injector::defaultInjector();
        pf::AppFolders::setRootOverride(home.path());
        setProfile(false);
    }
    void TearDown() override {
        quit();
        pf::Bundle::setMainPathOverride(std::nullopt);
        pf::AppFolders::setRootOverride(std::nullopt);
        pf::DeviceProfile::setCurrent(savedProfile);
    }
    static void setProfile(bool verticalCompact) {
        pf::DeviceProfile p;
        p.idiom = pf::UserInterfaceIdiom::Phone;
        p.screenSize = verticalCompact ? pf::Size{667, 375} : pf::Size{375, 667};
        p.scale = p.nativeScale = 2;
        p.horizontalSizeClass = pf::UserInterfaceSizeClass::Compact;
        p.verticalSizeClass =
            verticalCompact ? pf::UserInterfaceSizeClass::Compact : pf::UserInterfaceSizeClass::Regular;
        pf::DeviceProfile::setCurrent(p);
    }
    void launch() {
        delegate = std::make_shared<QVAppDelegate>();
        pf::Status launched = delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(launched.ok()) << launched.error().debugDescription();
    }
    // The end of a run, as at the process's end: nothing of it stays in the process.
    void quit() {
        if (!delegate) return;
        qvtest::endApplicationRun(delegate);
        pf::Injector::setDefaultInjector(previousInjector);
        MVGLContext::setCurrentContext(nullptr);
    }
    std::shared_ptr<QVMainViewController> main() const { return QVHeadlessRun::mainScreen(*delegate); }
    void settle() {
        pf::Status settled = QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds);
        ASSERT_TRUE(settled.ok()) << settled.error().debugDescription();
    }
    // The file behind the shown demo photo.
    std::filesystem::path shownDemoPhoto() const {
        auto asset = std::dynamic_pointer_cast<QVFileAsset>(main()->activeAsset());
        EXPECT_TRUE(asset);
        if (!asset) return {};
        EXPECT_EQ(asset->filePath()->prefixPathType(), QVFilePath::Bundle);
        EXPECT_EQ(asset->filePath()->suffixPath().rfind("DemoPhoto", 0), 0u) << asset->filePath()->suffixPath();
        return asset->filePath()->path().value_or("");
    }
    cv::Mat screenshot(const std::string& name) {
        auto shot = delegate->window()->renderImage();
        EXPECT_TRUE(shot.ok());
        if (!shot.ok()) return {};
        qvtest::saveScreenshot((*shot)->mat(), name);
        return (*shot)->mat().clone();
    }

    // Every visible cell of the bottom toolbar shows its item's icon, drawn in light strokes over the
    // dark bar, and its item's title.
    void expectToolbarCellsShowTheirImagesAndTitles(const cv::Mat& shot) {
        ASSERT_FALSE(shot.empty());
        auto bar = main()->toolbarsViewController()->visibleBar();
        ASSERT_TRUE(bar);
        const auto paths = bar->indexPathsForVisibleItems();
        ASSERT_GE(paths.size(), 3u);
        const auto window = delegate->window();
        const double scale = shot.cols / window->bounds().width();
        cv::Mat gray;
        cv::cvtColor(shot, gray, shot.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
        const cv::Rect whole(0, 0, gray.cols, gray.rows);
        for (const auto& path : paths) {
            auto cell = std::dynamic_pointer_cast<QVLargeImageCell>(bar->cellForItemAtIndexPath(path));
            ASSERT_TRUE(cell) << path.description();
            SCOPED_TRACE(cell->featureItem() ? cell->featureItem()->keyPath() : std::string("(no item)"));
            EXPECT_TRUE(cell->thumbnailImage()) << "the item's image is found";
            EXPECT_FALSE(cell->isTitleHidden());
            EXPECT_FALSE(cell->titleLabel()->text().empty());
            const pf::Rect frame = cell->convertRectToView(cell->bounds(), nullptr);
            const cv::Rect area = cv::Rect(int(frame.minX() * scale), int(frame.minY() * scale),
                                           int(frame.width() * scale), int(frame.height() * scale)) &
                                  whole;
            ASSERT_GT(area.area(), 0);
            // The strokes of a 44-point icon cover about 2.5 % of a 93 × 94-point cell; a cell
            // without its icon has none.
            const double bright = cv::countNonZero(gray(area) > 160) / double(area.area());
            EXPECT_GT(bright, 0.015) << "the icon's strokes are seen in the cell";
        }
    }

    // Runs until the root presents a controller of the class and its transition has ended.
    template <class T>
    std::shared_ptr<T> presented() {
        auto root = delegate->rootViewController();
        std::shared_ptr<T> found;
        EXPECT_TRUE(pf::RunLoop::main()->runUntil(
            [&] {
                found = std::dynamic_pointer_cast<T>(root->presentedViewController());
                return found && !found->transitionCoordinator();
            },
            kSettleSeconds));
        return found;
    }
    void dismissPresented() {
        auto root = delegate->rootViewController();
        root->dismissViewController(false);
        EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return !root->presentedViewController(); }, kSettleSeconds));
    }
    static bool mainModuleBound() { return pf::Injector::defaultInjector()->get<QVPresetNamingStrategy>() != nullptr; }

    qvtest::TemporaryDirectory home{"quarvel-launch"};
    pf::DeviceProfile savedProfile;
    std::shared_ptr<pf::Injector> previousInjector;
    std::shared_ptr<QVAppDelegate> delegate;
};

// The launch goes all the way to the main screen showing a demo photo: the window's root shows
// the main screen, whose module is in the application's injector, and the canvas shows the photo
// as OpenCV decodes it. In both size classes.
TEST_F(QVApplicationLaunchTest, LaunchShowsTheMainScreenWithADemoPhotoInBothSizeClasses) {
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "vertically compact" : "regular");
        // A store of its own: a remembered project would open instead of a demo photo.
        pf::AppFolders::setRootOverride(home.path() / (compact ? "compact" : "regular"));
        setProfile(compact);
        launch();
        settle();
        auto root = delegate->rootViewController();
        ASSERT_TRUE(root);
        EXPECT_EQ(root->activeViewController(), main());
        EXPECT_TRUE(main()->areModulesInInjector());
        EXPECT_TRUE(pf::Injector::defaultInjector()->get<QVPresetNamingStrategy>() != nullptr);
        // The sharers were set up: their kinds are known and the print service has its key.
        EXPECT_TRUE(QVSharer::sharerClassForClass(QVPrintSharer::staticClass()) != nullptr);
        EXPECT_TRUE(pf::PrintOrderKit::apiKey().has_value());
        ASSERT_TRUE(main()->session());
        EXPECT_FALSE(main()->disableMainScreenInteraction());
        EXPECT_TRUE(main()->noPhotoMessageLabel()->isHidden());
        const auto photo = shownDemoPhoto();
        EXPECT_LE(canvasDistanceToPhoto(*main()->mvView(), photo), 8);
        // The canvas lies beside the top bar in the compact layout and under it otherwise.
        const pf::Rect canvas = main()->mvView()->convertRectToView(main()->mvView()->bounds(), nullptr);
        const pf::Rect bar = main()->topBarView()->convertRectToView(main()->topBarView()->bounds(), nullptr);
        if (compact)
            EXPECT_NEAR(canvas.origin.x, bar.origin.x + bar.size.width, 0.5);
        else
            EXPECT_NEAR(canvas.origin.y, bar.origin.y + bar.size.height, 0.5);
        // The features pane: a column down the right of the canvas under the top bar, or, in the
        // compact height, a column 140 points wide from the top beside the top bar.
        const pf::Rect window = delegate->window()->bounds();
        const pf::Rect pane = main()->mainMenu()->convertRectToView(main()->mainMenu()->bounds(), nullptr);
        // It ends 5 points above the state bar, which stays in reach while the pane is open.
        const pf::Rect stateBar = main()->stateBar()->convertRectToView(main()->stateBar()->bounds(), nullptr);
        EXPECT_NEAR(pane.maxY(), stateBar.minY() - 5, 0.5);
        if (compact) {
            EXPECT_NEAR(pane.width(), 140, 0.5);
            EXPECT_NEAR(pane.minY(), 0, 0.5);
            EXPECT_NEAR(stateBar.maxY(), window.height() - 5, 0.5);
        } else {
            EXPECT_NEAR(pane.width(), 120, 0.5);
            EXPECT_NEAR(pane.minY(), bar.maxY(), 0.5);
            EXPECT_NEAR(stateBar.maxY(), canvas.maxY() - 5, 0.5);
        }
        // Its list fills it.
        auto list = main()->mainMenu()->containerView();
        const pf::Rect shown = list->convertRectToView(list->bounds(), nullptr);
        EXPECT_NEAR(shown.width(), pane.width(), 0.5);
        EXPECT_NEAR(shown.minY(), pane.minY(), 0.5);
        EXPECT_NEAR(shown.height(), pane.height(), 0.5);
        // Every category shows in the closed list without a scroll (the upright phone; a phone on
        // its side scrolls it), each header a finger's size.
        auto table = list->tableView();
        ASSERT_EQ(table->openedSection(), QVMainMenuTableView::kNotFound);
        ASSERT_EQ(table->numberOfSections(), 8);
        for (long section = 0; section < table->numberOfSections(); ++section) {
            const pf::Rect header = table->convertRectToView(table->rectForHeaderInSection(section), nullptr);
            EXPECT_GE(header.height(), 44) << "category " << section;
            if (compact) continue;
            EXPECT_GE(header.minY(), shown.minY() - 0.5) << "category " << section;
            EXPECT_LE(header.maxY(), shown.maxY() + 0.5) << "category " << section;
        }
        const cv::Mat shot = screenshot(compact ? "QVMainScreen-compact" : "QVMainScreen-regular");
        expectToolbarCellsShowTheirImagesAndTitles(shot);
        quit();
    }
}

// The project of the shown photo is remembered in the store: the next launch opens it again.
TEST_F(QVApplicationLaunchTest, ARestartReopensTheRememberedProject) {
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
    ASSERT_TRUE(main()->session());
    const std::string project = main()->session()->project()->identifier();
    quit();

    launch();
    settle();
    auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
    ASSERT_TRUE(reopened) << "the remembered project is opened, not a demo photo";
    EXPECT_EQ(reopened->identifier(), project);
    EXPECT_LE(canvasDistanceToPhoto(*main()->mvView(), photo), 8);
}

// A store that cannot be read is set aside with everything in it, and the launch goes on with an
// empty one instead of failing at every start. The user is told once.
TEST_F(QVApplicationLaunchTest, ADamagedStoreIsSetAsideAndTheLaunchGoesOn) {
    const auto documents = pf::AppFolders::documentsDirectory();
    std::filesystem::create_directories(documents / "Sessions" / "Old");
    const std::string garbage(4096, '\x5a');
    std::ofstream(documents / "Quarvel.db", std::ios::binary) << garbage;
    launch();
    settle();
    EXPECT_TRUE(main()->session());
    std::ifstream kept(documents / "Quarvel.db.damaged", std::ios::binary);
    ASSERT_TRUE(kept.good()) << "the damaged store is kept beside the new one";
    const std::string keptBytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(keptBytes, garbage);
    EXPECT_TRUE(std::filesystem::is_directory(documents / "Sessions.damaged" / "Old")) << "its sessions go with it";
    auto alert = presented<QVAlertViewController>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->model()->key(), "store notice");
    EXPECT_NE(alert->model()->message().find("Quarvel.db.damaged"), std::string::npos) << alert->model()->message();
    alert->handler()(QVAlertButtonTop);
    dismissPresented();
    // The new store works: the shown photo's project is remembered in it, and the notice is not
    // shown again.
    quit();
    launch();
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<QVProject>(main()->activeAsset()));
    pf::RunLoop::main()->runUntil([] { return false; }, 0.3);
    EXPECT_FALSE(delegate->rootViewController()->presentedViewController());
}

// A store that cannot be opened but is not damaged (here one of a newer version) stays as it is;
// the launch goes on and says, in every run, that nothing of it will be kept.
TEST_F(QVApplicationLaunchTest, AStoreOfANewerVersionIsKeptAndTheUserIsTold) {
    const auto documents = pf::AppFolders::documentsDirectory();
    std::filesystem::create_directories(documents);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((documents / "Quarvel.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE later (x); PRAGMA user_version = 7;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    std::ifstream in(documents / "Quarvel.db", std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int run = 0; run < 2; ++run) {
        launch();
        settle();
        EXPECT_TRUE(main()->session());
        auto alert = presented<QVAlertViewController>();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->model()->key(), "store notice");
        EXPECT_NE(alert->model()->message().find("newer version"), std::string::npos) << alert->model()->message();
        alert->handler()(QVAlertButtonTop);
        dismissPresented();
        quit();
    }
    EXPECT_FALSE(std::filesystem::exists(documents / "Quarvel.db.damaged"));
    std::ifstream after(documents / "Quarvel.db", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), before);
}

// Without a demo photo that opens, the main screen stays empty, dimmed, with its message, and
// does not go on trying: no load runs afterwards.
TEST_F(QVApplicationLaunchTest, NoDemoPhotoThatOpensGivesTheEmptyScreenWithItsMessage) {
    struct Case {
        const char* name;
        bool damagedDemoPhoto;
    };
    for (const Case& c : {Case{"no demo photos", false}, Case{"a damaged demo photo", true}}) {
        SCOPED_TRACE(c.name);
        ScratchBundle bundle(false);
        if (c.damagedDemoPhoto) std::ofstream(bundle.path() / "DemoPhoto1.jpg", std::ios::binary) << "not a photo";
        pf::Bundle::setMainPathOverride(bundle.path());
        launch();
        ASSERT_TRUE(
            pf::RunLoop::main()->runUntil([&] { return !main()->noPhotoMessageLabel()->isHidden(); }, kSettleSeconds));
        EXPECT_FALSE(main()->session());
        EXPECT_TRUE(main()->disableMainScreenInteraction());
        // Running on starts nothing new.
        pf::RunLoop::main()->runUntil([] { return false; }, 0.3);
        EXPECT_FALSE(main()->activeImageRequestOperation());
        EXPECT_FALSE(main()->noPhotoMessageLabel()->isHidden());
        // A photo that failed with the alert flag set is reported once.
        auto presented = delegate->rootViewController()->presentedViewController();
        EXPECT_EQ(std::dynamic_pointer_cast<QVAlertViewController>(presented) != nullptr, c.damagedDemoPhoto);
        // The message lies in the canvas beside the features pane, not across it.
        main()->view()->layoutIfNeeded();
        const auto& label = main()->noPhotoMessageLabel();
        const pf::Rect message = label->convertRectToView(label->bounds(), nullptr);
        const pf::Rect pane = main()->mainMenu()->convertRectToView(main()->mainMenu()->bounds(), nullptr);
        const pf::Rect canvas = main()->mvView()->convertRectToView(main()->mvView()->bounds(), nullptr);
        EXPECT_LE(message.maxX(), pane.minX()) << "message ends at " << message.maxX() << ", pane starts at " << pane.minX();
        EXPECT_GE(message.minX(), canvas.minX());
        EXPECT_NEAR(message.midX(), (canvas.minX() + pane.minX()) / 2, 1);
        EXPECT_LE(label->sizeThatFits({message.size.width, 0}).height, message.size.height + 0.5)
            << "the whole text fits";
        if (!c.damagedDemoPhoto) screenshot("QVMainScreen-no-photo");
        quit();
        pf::Bundle::setMainPathOverride(std::nullopt);
    }
}

// A newer load replaces the running one; the replaced load's completion (its cancellation)
// arrives after the newer load began and must leave it alone: the active operation stays the
// newer one until that one ends.
TEST_F(QVApplicationLaunchTest, AStaleCompletionLeavesTheNewerLoadAlone) {
    launch();
    settle();
    auto first = QVFileAsset::assetWithFilePath(
        QVFilePath::filePathWithPath(qvtest::fixturePath("photos/building.jpg").string()));
    main()->loadAsset(first, false);
    auto firstOperation = main()->activeImageRequestOperation();
    ASSERT_TRUE(firstOperation);
    const auto secondPath = qvtest::fixturePath("photos/fruits.jpg");
    auto second = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(secondPath.string()));
    main()->loadAsset(second, false);
    auto secondOperation = main()->activeImageRequestOperation();
    ASSERT_TRUE(secondOperation);
    ASSERT_NE(secondOperation, firstOperation);
    bool replaced = false;
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] {
            if (!main()->session() && main()->activeImageRequestOperation() != secondOperation) replaced = true;
            return main()->session() != nullptr;
        },
        kSettleSeconds));
    EXPECT_FALSE(replaced) << "the first load's completion cleared the second load's operation";
    EXPECT_EQ(main()->activeAsset(), second);
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, second).ok());
    EXPECT_LE(canvasDistanceToPhoto(*main()->mvView(), secondPath), 8);
}

// The main screen's module leaves the injector before a feature screen exists and comes back on
// every way out: a value that names no feature (so has no screen), a presentation that could not run (another screen is
// presented), and a feature screen that is left. Interaction is never left ignored.
TEST_F(QVApplicationLaunchTest, TheMainModuleComesBackOnEveryWayOutOfAFeature) {
    launch();
    settle();
    auto root = delegate->rootViewController();

    main()->presentFeature(QVFeatureType(99));
    EXPECT_TRUE(main()->areModulesInInjector()) << "a value without a screen";
    EXPECT_TRUE(mainModuleBound());
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(main()->featureViewController());

    main()->showLoadFailedError();
    ASSERT_TRUE(presented<QVAlertViewController>());
    main()->presentFeature(QVFeatureType(QVFeatureTypeClarity));
    std::weak_ptr<QVFeatureViewController> refused = main()->featureViewController();
    ASSERT_FALSE(refused.expired()) << "the clarity screen is made";
    EXPECT_FALSE(main()->areModulesInInjector());
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return main()->areModulesInInjector(); }, kSettleSeconds))
        << "a presentation that did not run";
    EXPECT_TRUE(mainModuleBound());
    if (auto screen = refused.lock()) {
        EXPECT_FALSE(screen->isInjectorInstalled());
    }
    EXPECT_FALSE(main()->featureViewController());
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
    dismissPresented();

    main()->presentFeature(QVFeatureType(QVFeatureTypeClarity));
    auto screen = presented<QVClarityViewController>();
    ASSERT_TRUE(screen);
    EXPECT_EQ(main()->featureViewController(), screen);
    EXPECT_FALSE(main()->areModulesInInjector());
    EXPECT_TRUE(screen->isInjectorInstalled()) << "the feature screen's own module is in while it is up";
    screen->featureTopBarDidRejectChanges(*screen->topBar());
    EXPECT_TRUE(main()->areModulesInInjector());
    EXPECT_FALSE(screen->isInjectorInstalled());
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !root->presentedViewController(); }, kSettleSeconds));
    EXPECT_TRUE(mainModuleBound());
    EXPECT_FALSE(main()->featureViewController());
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
}

// The screenshot mode's feature option: a feature is found by its short name in any letter case
// and its screen comes up over the photo; an unknown name is an error that names the problem and
// lists the known names, and leaves the main screen as it was.
TEST_F(QVApplicationLaunchTest, AFeatureOpensByNameForTheScreenshot) {
    launch();
    settle();
    auto root = delegate->rootViewController();

    auto unknown = QVHeadlessRun::openFeature(*delegate, "Sharpen", kSettleSeconds);
    ASSERT_FALSE(unknown.ok());
    EXPECT_NE(qv_errorCauseDescription(unknown.error()).find("Sharpen"), std::string::npos) << qv_errorCauseDescription(unknown.error());
    EXPECT_NE(qv_errorCauseDescription(unknown.error()).find("TiltShift"), std::string::npos) << "the known names are listed";
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_TRUE(main()->areModulesInInjector());

    ASSERT_TRUE(QVHeadlessRun::openFeature(*delegate, "cLaRiTy", kSettleSeconds).ok());
    auto screen = std::dynamic_pointer_cast<QVClarityViewController>(root->presentedViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(main()->featureViewController(), screen);
    EXPECT_FALSE(screen->isBeingPresented());
    screen->featureTopBarDidRejectChanges(*screen->topBar());
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !root->presentedViewController(); }, kSettleSeconds));
}

// The clarity road on the launched application, by touches where the user touches: the Clarity
// row of the features pane brings the clarity screen up through the transition, a value drag
// changes the photo, the top bar's accept makes it one edit of the session named "Clarity" whose
// pixels are the clarity processor's own output for the same input, the main screen's undo shows
// the original and redo the edit again, and the next launch reopens the project with the edit.
TEST_F(QVApplicationLaunchTest, TheClarityRoadFromThePaneToAKeptEdit) {
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
    auto session = main()->session();
    ASSERT_TRUE(session);
    const cv::Mat original = session->mainScreenTexture()->image();
    auto root = delegate->rootViewController();
    pf::TouchSynthesizer touches(delegate->window());
    auto tapView = [&](const pf::View& view, const pf::Rect& rect) {
        const pf::Rect r = view.convertRectToView(rect, nullptr);
        touches.tap({r.midX(), r.midY()});
        (void)pf::RunLoop::main()->runUntil([] { return false; }, 0.4);
    };
    auto waitFor = [](const std::function<bool()>& condition) {
        return pf::RunLoop::main()->runUntil(condition, kSettleSeconds);
    };

    // The pane: the image category, then its Clarity row.
    auto pane = main()->mainMenu();
    ASSERT_NE(pane->state(), QVMainMenuViewStateClosed);
    auto table = pane->containerView()->tableView();
    tapView(*table, table->rectForHeaderInSection(kImageSection));
    tapView(*table, table->rectForRowAtIndexPath({kImageSection, 1}));
    auto screen = presented<QVClarityViewController>();
    ASSERT_TRUE(screen) << "the Clarity row opens the clarity screen";
    EXPECT_EQ(main()->featureViewController(), screen);
    EXPECT_EQ(screen->session(), session);
    EXPECT_FALSE(main()->areModulesInInjector());
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());

    // The Adjust category, then its Clarity item, as the toolbars select them when tapped.
    screen->toolbarsViewController()->selectItem(screen->model()->itemForKeyPath("Adjust"), true, true);
    screen->toolbarsViewController()->selectItem(screen->model()->itemForKeyPath("Adjust.Clarity"), true, true);
    (void)pf::RunLoop::main()->runUntil([] { return false; }, 0.3);
    // A value drag: a finger drawn sideways across the canvas.
    {
        auto canvas = screen->mvView();
        const pf::Rect r = canvas->convertRectToView(canvas->bounds(), nullptr);
        const pf::Point start{r.midX() - 60, r.midY()};
        touches.touchDown(0, start);
        (void)pf::RunLoop::main()->runUntil([] { return false; }, 1.0 / 30);
        for (int step = 1; step <= 6; ++step) {
            touches.touchMove(0, {start.x + 20.0 * step, start.y});
            (void)pf::RunLoop::main()->runUntil([] { return false; }, 1.0 / 30);
        }
        touches.touchUp(0);
    }
    ASSERT_TRUE(waitFor([&] { return screen->featureProcessor()->clarity() > 0.2; }))
        << "the drag raises clarity: " << screen->featureProcessor()->clarity();
    (void)pf::RunLoop::main()->runUntil([] { return false; }, 0.3);
    const pf::Dictionary settings = screen->featureProcessor()->inputModel();

    // Accept through the top bar.
    auto accept = screen->topBar()->acceptButton();
    tapView(*accept, accept->bounds());
    ASSERT_TRUE(waitFor([&] { return !root->presentedViewController() && !main()->featureViewController(); }))
        << "the accepted screen goes away";
    EXPECT_TRUE(main()->areModulesInInjector());
    EXPECT_TRUE(mainModuleBound());
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
    ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
    EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Clarity"));

    // The clarity processor on its own, over the same input with the same settings and a mask at
    // full strength.
    auto input = MVTexture::textureWithImage(original);
    auto output = MVTexture::textureWithPropertiesOf(*input);
    auto mask = MVTexture::textureWithImage(cv::Mat(original.size(), CV_8U, cv::Scalar(255)));
    QVClarityProcessor reference(input, mask, output);
    reference.setInputModel(settings);
    reference.process();
    const cv::Mat expected = output->image();
    const cv::Mat edited = session->mainScreenTexture()->image();
    ASSERT_GT(qvtest::largestDifference(edited, original), 10) << "the edit changes the photo";
    EXPECT_LE(qvtest::largestDifference(edited, expected), 1);

    // The main screen's state bar steps through the edit; the project reads its steps back
    // compressed, within a few levels.
    auto bar = main()->stateBar();
    ASSERT_FALSE(bar->isItemHidden(QVStateBarItemUndo));
    main()->stateBarViewItemPressed(*bar, QVStateBarItemUndo);
    EXPECT_LE(qvtest::largestDifference(session->mainScreenTexture()->image(), original), 8);
    EXPECT_LE(canvasDistanceToPhoto(*main()->mvView(), photo), 8) << "the canvas shows the original";
    main()->stateBarViewItemPressed(*bar, QVStateBarItemRedo);
    EXPECT_LE(qvtest::largestDifference(session->mainScreenTexture()->image(), expected), 8);
    EXPECT_GT(canvasDistanceToPhoto(*main()->mvView(), photo), 8) << "the canvas shows the edit";
    const cv::Mat accepted = screenshot("QVMainScreen-clarity-accepted");
    // With the features pane open, compare is in reach: a finger on it lands on the compare
    // button, not on the pane, and the picture shows the button's light icon over the canvas.
    ASSERT_NE(main()->mainMenu()->state(), QVMainMenuViewStateClosed);
    ASSERT_FALSE(bar->isItemHidden(QVStateBarItemCompare));
    auto compare = bar->buttonForItem(QVStateBarItemCompare);
    ASSERT_TRUE(compare);
    const pf::Rect c = compare->convertRectToView(compare->bounds(), nullptr);
    const auto hit = delegate->window()->hitTest({c.midX(), c.midY()}, nullptr);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->isDescendantOfView(compare.get())) << "compare is not under the pane";
    {
        ASSERT_FALSE(accepted.empty());
        cv::Mat gray;
        cv::cvtColor(accepted, gray, accepted.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
        const double scale = gray.cols / delegate->window()->bounds().width();
        const cv::Rect area = cv::Rect(int(c.minX() * scale), int(c.minY() * scale), int(c.width() * scale),
                                       int(c.height() * scale)) &
                              cv::Rect(0, 0, gray.cols, gray.rows);
        ASSERT_GT(area.area(), 0);
        EXPECT_GT(cv::countNonZero(gray(area) > 200), area.area() / 40) << "the compare icon is seen";
    }
    const std::string project = session->project()->identifier();
    session.reset();
    screen.reset();
    quit();

    launch();
    settle();
    auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
    ASSERT_TRUE(reopened) << "the remembered project is opened";
    EXPECT_EQ(reopened->identifier(), project);
    ASSERT_TRUE(main()->session());
    EXPECT_EQ(main()->session()->project()->editingSteps(), 2u);
    EXPECT_EQ(main()->session()->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Clarity"));
    EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), expected), 8);
}

// The clarity road with the mask, on the launched application: a drag leaves the passthrough
// state, the mask category's Wipe takes a finger stroke off the effect and Apply paints part of it
// back, Fill and Clear set the whole mask; the size slider shows the sample-stroke panel and
// changes the mask brushes while it moves; the state bar's undo and redo step through the mask
// inside the feature; accepting gives one session edit whose pixels are the clarity output and the
// photo mixed by the painted mask (upsampled on the CPU), and the next launch shows that edit.
TEST_F(QVApplicationLaunchTest, TheClarityMaskRoadFromStrokesToAKeptEdit) {
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
    auto session = main()->session();
    ASSERT_TRUE(session);
    const cv::Mat original = session->mainScreenTexture()->image();
    auto root = delegate->rootViewController();
    pf::TouchSynthesizer touches(delegate->window());
    auto pause = [](double seconds) { (void)pf::RunLoop::main()->runUntil([] { return false; }, seconds); };
    auto tapView = [&](const pf::View& view, const pf::Rect& rect) {
        const pf::Rect r = view.convertRectToView(rect, nullptr);
        touches.tap({r.midX(), r.midY()});
        pause(0.4);
    };
    auto waitFor = [](const std::function<bool()>& condition) {
        return pf::RunLoop::main()->runUntil(condition, kSettleSeconds);
    };

    auto pane = main()->mainMenu();
    auto table = pane->containerView()->tableView();
    tapView(*table, table->rectForHeaderInSection(kImageSection));
    tapView(*table, table->rectForRowAtIndexPath({kImageSection, 1}));
    auto screen = presented<QVClarityViewController>();
    ASSERT_TRUE(screen) << "the Clarity row opens the clarity screen";
    auto& toolbars = *screen->toolbarsViewController();
    auto select = [&](const char* keyPath) {
        auto item = screen->model()->itemForKeyPath(keyPath);
        ASSERT_TRUE(item) << keyPath;
        toolbars.selectItem(item, true, true);
        pause(0.2);
    };
    auto canvasRect = [&] {
        auto canvas = screen->mvView();
        return canvas->convertRectToView(canvas->bounds(), nullptr);
    };
    // A finger drawn across the canvas, in fractions of the canvas's window rectangle.
    auto drawFinger = [&](const std::vector<pf::Point>& fractions) {
        const pf::Rect r = canvasRect();
        auto at = [&](pf::Point f) { return pf::Point{r.minX() + f.x * r.width(), r.minY() + f.y * r.height()}; };
        touches.touchDown(0, at(fractions.front()));
        pause(1.0 / 30);
        for (std::size_t i = 1; i < fractions.size(); ++i) {
            touches.touchMove(0, at(fractions[i]));
            pause(1.0 / 30);
        }
        touches.touchUp(0);
        pause(0.2);
    };
    auto maskImage = [&] {
        cv::Mat mask = screen->maskTexture()->image();
        if (mask.channels() > 1) cv::extractChannel(mask, mask, 0);
        return mask.clone();
    };
    auto lowest = [](const cv::Mat& m) {
        double low = 0;
        cv::minMaxLoc(m, &low, nullptr);
        return low;
    };
    auto highest = [](const cv::Mat& m) {
        double high = 0;
        cv::minMaxLoc(m, nullptr, &high);
        return high;
    };
    auto pressState = [&](std::uint64_t item) {
        screen->stateBarViewItemPressed(*screen->stateBar(), item);
        pause(0.1);
    };

    // A value drag leaves the passthrough state, which enables the mask.
    select("Adjust");
    select("Adjust.Clarity");
    drawFinger({{0.3, 0.5}, {0.4, 0.5}, {0.5, 0.5}, {0.6, 0.5}, {0.7, 0.5}});
    ASSERT_TRUE(waitFor([&] { return screen->featureProcessor()->clarity() > 0.2; }));
    ASSERT_TRUE(screen->maskBehavior()->isEnabled());

    // Wipe a stroke across the middle, then apply one back across its centre.
    select("Mask");
    select("Mask.Wipe");
    EXPECT_EQ(screen->interactionBehavior()->activeBehavior(), screen->maskBehavior());
    drawFinger({{0.15, 0.5}, {0.35, 0.48}, {0.55, 0.52}, {0.85, 0.5}});
    const cv::Mat wiped = maskImage();
    ASSERT_LT(lowest(wiped), 60) << "the wipe took the mask away under the finger";
    ASSERT_EQ(highest(wiped), 255) << "and left it elsewhere";
    select("Mask.Apply");
    drawFinger({{0.5, 0.3}, {0.5, 0.5}, {0.5, 0.7}});
    const cv::Mat painted = maskImage();
    ASSERT_FALSE(qvtest::largestDifference(painted, wiped) == 0) << "the apply stroke painted";
    ASSERT_TRUE(screen->featureUndoBehavior()->canUndo());

    select("Mask.Fill");
    EXPECT_EQ(lowest(maskImage()), 255);
    select("Mask.Clear");
    EXPECT_EQ(highest(maskImage()), 0);

    // The size slider, picked from the toolbar as a user does: the item stays selected, the
    // sample-stroke panel fades in with the mask's preview brush, a value change reaches the mask
    // brushes and repaints the preview, and leaving the item hides the panel.
    select("Mask.Brush");
    // A tap on the size item's cell in the brush bar, once the bar has slid in.
    auto tapBrushSizeItem = [&] {
        ASSERT_TRUE(waitFor([&] { return !toolbars.collectionTransitionAnimationInProgress(); }));
        auto cell = qvtest::toolbarCellOnScreen(toolbars, screen->model()->itemForKeyPath("Mask.Brush.BrushSize"),
                                                "the size item");
        ASSERT_TRUE(cell);
        tapView(*cell, cell->bounds());
    };
    tapBrushSizeItem();
    ASSERT_TRUE(screen->selectedItem()) << "the size item stays selected";
    EXPECT_EQ(screen->selectedItem()->keyPath(), "Mask.Brush.BrushSize");
    EXPECT_TRUE(screen->shouldDrawBrushOverlay()) << "the panel shows while a brush item is selected";
    ASSERT_TRUE(screen->brushOverlayDrawer());
    EXPECT_GT(screen->brushOverlayDrawer()->opacity(), 0.99);
    EXPECT_EQ(screen->brushOverlayDrawer()->brush(), screen->maskBehavior()->visualizableBrush());
    ASSERT_TRUE(screen->brushControlBehavior());
    EXPECT_EQ(screen->brushControlTargetObject(), screen->maskBehavior());
    // The items show the behaviour that drives the mask: the provider's hardness 0.2 is feather 80,
    // its sigma 0.04 on the adjust model's sigma range [0.01, 0.21] is edge avoidance 85.
    auto itemText = [&](const char* keyPath) {
        auto item = screen->model()->itemForKeyPath(keyPath);
        return item ? item->presentableValue().value_or("") : std::string("no item");
    };
    EXPECT_EQ(itemText("Mask.Brush.BrushFeather"), "80");
    EXPECT_EQ(itemText("Mask.Brush.BrushEdgeAvoidance"), "85");
    // As the slider sets it: by key on the item's target, which announces the change.
    ASSERT_TRUE(screen->brushControlBehavior()->setValueForKeyPath(pf::Value(0.2), "brushSize").ok());
    qv_safePerformSelector(*screen, "brushSizeValueChanged:", pf::Value(0.2));
    pause(0.1);
    EXPECT_NEAR(screen->brushControlBehavior()->brushSize(), 0.2, 1e-9);
    EXPECT_DOUBLE_EQ(screen->maskBehavior()->edgeAvoidingErasingBrush()->scale(), screen->maskBehavior()->brushSize());
    EXPECT_LT(screen->maskBehavior()->brushSize(), 0.75) << "a small size on the adjust model's scale range";
    EXPECT_EQ(itemText("Mask.Brush.BrushSize"), "20");
    screenshot("QVClarityScreen-mask-brush-size");
    tapBrushSizeItem();
    EXPECT_FALSE(screen->selectedItem()) << "a second tap leaves the size item";
    EXPECT_FALSE(screen->shouldDrawBrushOverlay()) << "leaving the brush item hides the panel";
    EXPECT_EQ(highest(maskImage()), 0) << "the slider painted nothing";

    // Undo the clear and the fill, redo the fill, undo it again: back to the painted mask.
    pressState(QVStateBarItemUndo);
    EXPECT_EQ(lowest(maskImage()), 255);
    pressState(QVStateBarItemUndo);
    EXPECT_EQ(qvtest::largestDifference(maskImage(), painted), 0);
    pressState(QVStateBarItemRedo);
    EXPECT_EQ(lowest(maskImage()), 255);
    pressState(QVStateBarItemUndo);
    ASSERT_EQ(qvtest::largestDifference(maskImage(), painted), 0);
    screen->mvView()->setNeedsDisplayContent();
    pause(0.3);
    const pf::Dictionary settings = screen->featureProcessor()->inputModel();

    auto accept = screen->topBar()->acceptButton();
    tapView(*accept, accept->bounds());
    ASSERT_TRUE(waitFor([&] { return !root->presentedViewController() && !main()->featureViewController(); }));
    ASSERT_EQ(session->project()->editingSteps(), 2u);
    EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Clarity"));

    // The clarity output and the photo, mixed by the painted mask upsampled to the photo.
    auto input = MVTexture::textureWithImage(original);
    auto output = MVTexture::textureWithPropertiesOf(*input);
    auto full = MVTexture::textureWithImage(cv::Mat(painted.size(), CV_8U, cv::Scalar(255)));
    QVClarityProcessor reference(input, full, output);
    reference.setInputModel(settings);
    reference.process();
    cv::Mat weight, effect, photoF, expected;
    cv::resize(painted, weight, original.size(), 0, 0, cv::INTER_LINEAR);
    weight.convertTo(weight, CV_32F, 1 / 255.0);
    cv::merge(std::vector<cv::Mat>(original.channels(), weight), weight);
    output->image().convertTo(effect, CV_32F);
    original.convertTo(photoF, CV_32F);
    expected = photoF + (effect - photoF).mul(weight);
    expected.convertTo(expected, original.type());
    const cv::Mat edited = session->mainScreenTexture()->image();
    EXPECT_LE(qvtest::largestDifference(edited, expected), 2);
    EXPECT_GT(qvtest::largestDifference(edited, output->image()), 10) << "the wiped stroke shows the photo";
    EXPECT_GT(qvtest::largestDifference(edited, original), 10) << "the rest shows the effect";
    const std::string project = session->project()->identifier();
    session.reset();
    screen.reset();
    quit();

    launch();
    settle();
    auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
    ASSERT_TRUE(reopened) << "the remembered project is opened";
    EXPECT_EQ(reopened->identifier(), project);
    ASSERT_TRUE(main()->session());
    EXPECT_EQ(main()->session()->project()->editingSteps(), 2u);
    EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), expected), 8);
}

// The unsaved-sessions messages: the intro once there is an unsaved session, then the reminder
// when one more would reach the capacity; each at most once per store, written when its button
// is tapped. With unlimited capacity the intro names no number.
TEST_F(QVApplicationLaunchTest, TheUnsavedSessionsMessagesShowOnceEach) {
    launch();
    settle();
    auto unsaved = main()->unsavedProjects();
    ASSERT_TRUE(unsaved);
    ASSERT_TRUE(unsaved->setCapacity(2).ok());
    auto session = main()->session();
    ASSERT_TRUE(session->pushEdit(session->mainScreenTexture()->clone(), "Edit").ok());
    ASSERT_EQ(unsaved->assets().size(), 1u);
    auto storage = main()->storage();

    struct Expected {
        const char* key;
        const char* text;
        std::string storageKey;
    };
    for (const Expected& e : {Expected{"unsaved sessions intro", "Quarvel keeps your last 2 unsaved sessions.",
                                       qv_keyForUnsavedProjectsIntroMessage()},
                              Expected{"unsaved sessions reminder", "You have 1 unsaved sessions.",
                                       qv_keyForUnsavedProjectsReminderMessage()}}) {
        SCOPED_TRACE(e.key);
        main()->showUnsavedSessionsMessageIfNeeded();
        auto alert = presented<QVAlertViewController>();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->model()->key(), e.key);
        EXPECT_NE(alert->model()->message().find(e.text), std::string::npos) << alert->model()->message();
        EXPECT_TRUE(storage->objectForKeyedSubscript(e.storageKey).isNil()) << "written only when tapped";
        alert->handler()(QVAlertButtonTop);
        EXPECT_TRUE(storage->objectForKeyedSubscript(e.storageKey).boolValue());
        dismissPresented();
    }
    main()->showUnsavedSessionsMessageIfNeeded();
    pf::RunLoop::main()->runUntil([] { return false; }, 0.2);
    EXPECT_FALSE(delegate->rootViewController()->presentedViewController()) << "both were shown already";

    ASSERT_TRUE(unsaved->setCapacity(2147483647).ok());
    main()->showUnsavedSessionsIntroMessageWithCompletion({});
    auto alert = presented<QVAlertViewController>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->model()->message().find_first_of("0123456789"), std::string::npos) << alert->model()->message();
    dismissPresented();
}

// A long press on an edited photo offers to delete or unlink its session (an unedited one offers
// nothing); deleting drops the session and reopens the photo from its source.
TEST_F(QVApplicationLaunchTest, TheSessionSheetDeletesAnEditedSession) {
    launch();
    auto photo = qvtest::fixturePath("photos/building.jpg");
    auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
    auto root = delegate->rootViewController();
    auto project = main()->session()->project();

    auto front = [&] {
        return QVAssetFront::frontWithSourceAsset(*opened, main()->keyProjects(), main()->savedProjects());
    };
    main()->showSessionActionSheetIfNeeded(front());
    pf::RunLoop::main()->runUntil([] { return false; }, 0.2);
    EXPECT_FALSE(root->presentedViewController()) << "a photo without edits";

    auto session = main()->session();
    ASSERT_TRUE(session->pushEdit(session->mainScreenTexture()->clone(), "Edit").ok());
    ASSERT_EQ(main()->unsavedProjects()->projects().size(), 1u);
    main()->showSessionActionSheetIfNeeded(front());
    auto sheet = presented<pf::AlertController>();
    ASSERT_TRUE(sheet);
    std::vector<std::string> titles;
    for (const auto& action : sheet->actions()) titles.push_back(action->title());
    EXPECT_EQ(titles, (std::vector<std::string>{"Delete Session", "Unlink Session", "Cancel"}));
    EXPECT_EQ(sheet->preferredStyle(), pf::AlertControllerStyle::ActionSheet);
    auto remove = sheet->actions().front();
    dismissPresented();
    remove->perform();
    EXPECT_TRUE(main()->unsavedProjects()->projects().empty());
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return main()->session() != nullptr; }, kSettleSeconds));
    EXPECT_FALSE(main()->session()->hasEdits());
    EXPECT_NE(main()->session()->project()->identifier(), project->identifier());
}

// The window reports its life: created, made key, and a frame change only when the frame is not
// the one it reported last (a layout with the same frame posts nothing); destroyed when it goes.
TEST_F(QVApplicationLaunchTest, TheWindowReportsItsLifeOnTheBus) {
    auto log = std::make_shared<WindowEventLog>();
    QVEventBus::instance()->observeClass(&QVWindowLifecycleEvent::staticClass(), log,
                                         "onEvent:", &WindowEventLog::onEvent);
    {
        auto window = QVWindow::make();
        EXPECT_EQ(window->lastPostedSplitScreenMode(), QVSplitScreenMode(QVSplitScreenModeUndefined));
        window->makeKeyAndVisible();
        window->setNeedsLayout();
        window->layoutIfNeeded();
        const auto afterFirstLayout = log->types;
        window->setNeedsLayout();
        window->layoutIfNeeded();
        EXPECT_EQ(log->types, afterFirstLayout) << "an unchanged frame posts nothing";
        EXPECT_EQ(window->lastPostedFrame(), window->frame());
        window->setHidden(true);
    }
    QVEventBus::instance()->removeObserverForClass(log.get(), nullptr);
    ASSERT_GE(log->types.size(), 4u);
    EXPECT_EQ(log->types.front(), QVWindowLifecycleEvent::Created);
    EXPECT_EQ(log->types[1], QVWindowLifecycleEvent::BecameKey);
    EXPECT_EQ(std::count(log->types.begin(), log->types.end(), std::uint64_t(QVWindowLifecycleEvent::FrameChanged)), 1);
    EXPECT_EQ(log->types.back(), QVWindowLifecycleEvent::Destroyed);
}

// The root controller shows the main screen as its one child; showing it again changes nothing,
// and the application context carries the controller on top of everything.
TEST_F(QVApplicationLaunchTest, TheRootShowsTheMainScreenAndKnowsWhatIsOnTop) {
    launch();
    settle();
    auto root = delegate->rootViewController();
    ASSERT_EQ(root->childViewControllers().size(), 1u);
    EXPECT_EQ(root->childViewControllers().front(), main());
    root->setActiveViewController(main());
    EXPECT_EQ(root->childViewControllers().size(), 1u);
    EXPECT_EQ(main()->viewIfLoaded()->alpha(), 1.0);
    EXPECT_EQ(root->supportedInterfaceOrientations(), unsigned(QVInterfaceOrientationMaskAll));
    EXPECT_EQ(delegate->applicationContext()->activeViewController(), main());
    main()->showLoadFailedError();
    auto alert = presented<QVAlertViewController>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(root->topPresentedViewController(), alert);
    EXPECT_EQ(delegate->applicationContext()->activeViewController(), alert);
    dismissPresented();
}

// The program's screenshot mode, run as a user runs it: its PNG shows the opened photo in the
// canvas's place, and a photo that cannot be opened ends with a message and a failure status.
TEST_F(QVApplicationLaunchTest, TheProgramWritesTheFirstSettledFrameAsAPng) {
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    const auto png = home.path() / "shot.png";
    const std::string environment = "QUARVEL_ROOT='" + (home.path() / "run").string() + "' ";
    const std::string program = "'" + qvtest::quarvelExecutable() + "'";
    const std::string command =
        environment + program + " --screenshot '" + png.string() + "' --open '" + photo.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    cv::Mat written = cv::imread(png.string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.cols, 750);
    EXPECT_EQ(written.rows, 1334);

    // The same photo in this process: the canvas's place in the window and its own drawing.
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
    auto canvas = main()->mvView();
    auto drawn = canvas->snapshotView();
    ASSERT_TRUE(drawn);
    const pf::Rect frame = canvas->convertRectToView(canvas->bounds(), nullptr);
    const double scale = 2;
    int worst = 0;
    // Points on the left half: the features pane covers the right side of the canvas.
    for (double fy : {0.3, 0.5, 0.7})
        for (double fx : {0.15, 0.3, 0.45}) {
            const int cx = int(fx * drawn->mat().cols), cy = int(fy * drawn->mat().rows);
            const cv::Vec4b own = drawn->mat().at<cv::Vec4b>(cy, cx);
            const cv::Vec3b shot =
                written.at<cv::Vec3b>(int(frame.origin.y * scale) + cy, int(frame.origin.x * scale) + cx);
            for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(int(own[ch]) - int(shot[2 - ch])));
        }
    EXPECT_LE(worst, 2);

    const std::string broken = environment + program + " --screenshot '" + png.string() + "' --open '" +
                               (home.path() / "missing.jpg").string() + "' 2>/dev/null";
    EXPECT_NE(std::system(broken.c_str()), 0);
}

// The program shows any menu file as a menu screen over the photo: the menu's classes are
// registered at launch. A menu file that is not there is said so.
TEST_F(QVApplicationLaunchTest, TheProgramShowsAMenuScreen) {
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    const auto png = home.path() / "menu.png";
    const std::string start = "QUARVEL_ROOT='" + (home.path() / "run").string() + "' '" + qvtest::quarvelExecutable() +
                              "' --screenshot '" + png.string() + "' --open '" + photo.string() + "' --menu ";
    const std::string command = start + "QVMenuUnsavedSessionsCapacity 2>/dev/null >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    cv::Mat written = cv::imread(png.string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(written.empty());
    // Near the bottom the flexible row lets the screen's plain background (2F2F33) show.
    const cv::Vec3b bottom = written.at<cv::Vec3b>(written.rows - 20, written.cols / 2);
    EXPECT_NEAR(bottom[2], 0x2F, 2);
    EXPECT_NEAR(bottom[1], 0x2F, 2);
    EXPECT_NEAR(bottom[0], 0x33, 2);

    std::string output;
    FILE* pipe = popen((start + "QVMenuNoSuchScreen 2>&1 >/dev/null").c_str(), "r");
    ASSERT_TRUE(pipe);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    EXPECT_NE(pclose(pipe), 0);
    EXPECT_NE(output.find("cannot open the menu QVMenuNoSuchScreen"), std::string::npos) << output;
}

// Each failure of the command line says what went wrong in words, not as a code.
TEST_F(QVApplicationLaunchTest, TheProgramSaysWhyItFailed) {
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    std::string jpeg;
    {
        std::ifstream in(photo, std::ios::binary);
        jpeg.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(jpeg.size(), 4096u);
    std::ofstream(home.path() / "truncated.jpg", std::ios::binary) << jpeg.substr(0, jpeg.size() / 8);
    std::string noise(20000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
    std::ofstream(home.path() / "noise.jpg", std::ios::binary) << noise;
    std::ofstream(home.path() / "notes.txt") << "not a photo at all\n";
    // A whole GIF of one transparent pixel.
    std::ofstream(home.path() / "still.gif", std::ios::binary)
        << std::string("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff!\xf9\x04\x01\0\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02" "D\x01\0;", 43);
    std::ofstream(home.path() / "empty.jpg", std::ios::binary);

    const auto png = home.path() / "shot.png";
    std::filesystem::create_directories(home.path() / "empty");
    struct Case {
        std::string arguments;
        std::string message;
        std::string environment = {};
    };
    const Case cases[] = {
        {"--open '" + (home.path() / "missing.jpg").string() + "'",
         "cannot open " + (home.path() / "missing.jpg").string() + ": No photo file at"},
        {"--open '" + (home.path() / "truncated.jpg").string() + "'",
         ": The photo could not be opened. The photo is damaged: Premature end of JPEG file."},
        {"--open '" + (home.path() / "noise.jpg").string() + "'",
         ": The photo could not be opened. It is not an image file. Quarvel opens JPEG, PNG and TIFF photos."},
        // What the application logs reaches the standard error too.
        {"--open '" + (home.path() / "notes.txt").string() + "'", "[ERROR] [QVMainViewControllerPhotoOpening.cpp:"},
        {"--open '" + (home.path() / "notes.txt").string() + "'",
         ": The photo could not be opened. It is not an image file."},
        {"--open '" + (home.path() / "still.gif").string() + "'",
         ": The photo could not be opened. It is a GIF image, a format Quarvel does not open; Quarvel opens JPEG, "
         "PNG and TIFF photos."},
        {"--open '" + (home.path() / "empty.jpg").string() + "'",
         ": The photo could not be opened. The file is empty."},
        {"--open '" + photo.string() + "' --screenshot '" + (home.path() / "no-such-folder" / "shot.png").string() +
             "'",
         "cannot write the screenshot: Cannot write " + (home.path() / "no-such-folder" / "shot.png").string() +
             ": No such file or directory"},
        {"--open", "an option is missing its file"},
        {"--frobnicate", "unknown argument --frobnicate"},
        {"", "cannot start: The folder " + (home.path() / "empty").string() + " named by QUARVEL_RESOURCES holds no",
         "QUARVEL_RESOURCES='" + (home.path() / "empty").string() + "' "},
    };
    for (const auto& c : cases) {
        const std::string command = c.environment + "QUARVEL_ROOT='" + (home.path() / "run").string() + "' '" +
                                    qvtest::quarvelExecutable() + "' --screenshot '" + png.string() + "' " + c.arguments +
                                    " 2>&1 >/dev/null";
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        const int status = pclose(pipe);
        EXPECT_NE(status, 0) << c.arguments;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.arguments << "\n" << output;
        // The program's own last word says what went wrong, never only a code.
        const std::size_t last = output.rfind("quarvel: ");
        ASSERT_NE(last, std::string::npos) << output;
        const std::string said = output.substr(last, output.find('\n', last) - last);
        EXPECT_EQ(said.find("couldn't be completed"), std::string::npos) << said;
        EXPECT_EQ(said.find("ssertion"), std::string::npos) << said;
    }
}

// A first start on a fresh store prints nothing but the screenshot line: no debug lines, and no
// warning or error, since nothing went wrong. QUARVEL_LOG_LEVEL=debug shows the debug lines (the
// platform's usage records among them) and still no error; a value that is no level is said.
TEST_F(QVApplicationLaunchTest, AFirstStartPrintsOnlyTheScreenshotLine) {
    struct Run {
        int status = -1;
        std::string out, err;
    };
    auto runOnFreshStore = [&](const std::string& name, const std::string& level) {
        const auto folder = home.path() / name;
        const auto png = folder / "shot.png";
        std::filesystem::create_directories(folder);
        const std::string command = "QUARVEL_LOG_LEVEL='" + level + "' QUARVEL_ROOT='" + (folder / "root").string() +
                                    "' '" + qvtest::quarvelExecutable() + "' --screenshot '" + png.string() + "' >'" +
                                    (folder / "out.txt").string() + "' 2>'" + (folder / "err.txt").string() + "'";
        Run run;
        run.status = std::system(command.c_str());
        auto read = [](const std::filesystem::path& file) {
            std::ifstream in(file);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        run.out = read(folder / "out.txt");
        run.err = read(folder / "err.txt");
        return run;
    };
    const Run plain = runOnFreshStore("plain", "");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "") << "nothing but the screenshot line";
    EXPECT_EQ(plain.out, "quarvel: screenshot written to " + (home.path() / "plain" / "shot.png").string() + "\n");

    const Run debug = runOnFreshStore("debug", "debug");
    ASSERT_EQ(debug.status, 0) << debug.err;
    EXPECT_NE(debug.err.find("[DEBUG] ["), std::string::npos) << "debug lines are there when asked for";
    EXPECT_NE(debug.err.find("[DEBUG] [platform:0] Analytics: "), std::string::npos)
        << "the platform's lines join the log";
    EXPECT_EQ(debug.err.find("[ERROR]"), std::string::npos) << debug.err;
    EXPECT_EQ(debug.err.find("[WARNING]"), std::string::npos) << debug.err;

    const Run unknown = runOnFreshStore("unknown", "loud");
    ASSERT_EQ(unknown.status, 0) << unknown.err;
    EXPECT_NE(unknown.err.find("QUARVEL_LOG_LEVEL=loud is not a level"), std::string::npos) << unknown.err;
    EXPECT_EQ(unknown.err.find("[DEBUG]"), std::string::npos);
}

// Two Quarvel processes on one store: while the first holds it, the second says that Quarvel is
// already running and stops before touching anything.
TEST_F(QVApplicationLaunchTest, ASecondProgramOnTheSameStoreStopsAndSaysSo) {
    const auto run = home.path() / "first";
    pf::AppFolders::setRootOverride(run);
    const std::string store = QVStorageModule::mainStorageDatabase();
    pf::AppFolders::setRootOverride(home.path());
    std::filesystem::create_directories(std::filesystem::path(store).parent_path());
    int up[2], down[2];
    ASSERT_EQ(::pipe(up), 0);
    ASSERT_EQ(::pipe(down), 0);
    const pid_t first = ::fork();
    if (first == 0) {
        // The first process: it holds the store until told to go.
        auto locked = QVStoreLock::acquire(QVStoreLock::lockPathForDatabase(store));
        if (!locked || *locked != QVStoreLock::Outcome::Held) ::_exit(2);
        (void)!::write(up[1], "r", 1);
        char done;
        (void)!::read(down[0], &done, 1);
        ::_exit(0);
    }
    char ready = 0;
    ASSERT_EQ(::read(up[0], &ready, 1), 1);
    const auto errors = home.path() / "second.txt";
    const std::string command = "QUARVEL_ROOT='" + run.string() + "' '" + qvtest::quarvelExecutable() + "' --screenshot '" +
                                (home.path() / "second.png").string() + "' 2>'" + errors.string() + "'";
    const int status = std::system(command.c_str());
    (void)!::write(down[1], "d", 1);
    int firstStatus = 0;
    ::waitpid(first, &firstStatus, 0);
    for (int fd : {up[0], up[1], down[0], down[1]}) ::close(fd);
    EXPECT_EQ(firstStatus, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::ifstream said(errors);
    const std::string message((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    EXPECT_NE(message.find("already running"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(store)) << "the second one touched the store";
    EXPECT_FALSE(std::filesystem::exists(home.path() / "second.png"));
}

// A photo asked for by name that cannot be opened is said so with the alert, and the photo that
// was shown stays on the canvas.
// The alert names the file and says why it cannot be read, not a passing trouble.
TEST_F(QVApplicationLaunchTest, APhotoThatCannotBeOpenedIsSaidSoAndTheShownOneStays) {
    launch();
    settle();
    const auto shown = shownDemoPhoto();
    for (const char* name : {"notes.jpg", "notes.txt"}) {
        SCOPED_TRACE(name);
        std::ofstream(home.path() / name) << "not a photo at all\n";
        auto opened = QVHeadlessRun::openPhoto(*delegate, home.path() / name);
        ASSERT_TRUE(opened.ok());
        pf::Status settled = QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened);
        ASSERT_FALSE(settled.ok());
        const std::string cause = "It is not an image file. Quarvel opens JPEG, PNG and TIFF photos.";
        EXPECT_EQ(qv_errorCauseDescription(settled.error()), "The photo could not be opened. " + cause);
        auto alert = presented<QVAlertViewController>();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->model()->message(), "“" + std::string(name) + "” cannot be opened. " + cause);
        EXPECT_TRUE(main()->noPhotoMessageLabel()->isHidden());
        EXPECT_LE(canvasDistanceToPhoto(*main()->mvView(), shown), 8);
        dismissPresented();
    }
}

// The Vavezido road on the launched application: its row in the features pane's Canvas category
// brings the screen up, the 16:9 ratio puts the photo on a canvas of another ratio than the
// photo's, and the top bar's accept makes that canvas one edit of the session. The main screen
// then shows a picture of the canvas's size with the processor's pixels, its undo brings the
// photo back at the photo's size and redo the canvas again, and the next launch reopens the
// project with the edit at its own size.
TEST_F(QVApplicationLaunchTest, TheVavezidoRoadChangesThePictureSizeAndKeepsIt) {
    constexpr long kCanvasSection = 0;  // Crop, Skew, Refit, Vavezido
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
    auto session = main()->session();
    ASSERT_TRUE(session);
    const cv::Mat original = session->mainScreenTexture()->image();
    auto root = delegate->rootViewController();
    pf::TouchSynthesizer touches(delegate->window());
    auto tapView = [&](const pf::View& view, const pf::Rect& rect) {
        const pf::Rect r = view.convertRectToView(rect, nullptr);
        touches.tap({r.midX(), r.midY()});
        (void)pf::RunLoop::main()->runUntil([] { return false; }, 0.4);
    };
    auto waitFor = [](const std::function<bool()>& condition) {
        return pf::RunLoop::main()->runUntil(condition, kSettleSeconds);
    };

    auto pane = main()->mainMenu();
    ASSERT_NE(pane->state(), QVMainMenuViewStateClosed);
    auto table = pane->containerView()->tableView();
    tapView(*table, table->rectForHeaderInSection(kCanvasSection));
    tapView(*table, table->rectForRowAtIndexPath({kCanvasSection, 3}));
    auto screen = presented<QVVavezidoViewController>();
    ASSERT_TRUE(screen) << "the Vavezido row opens the Vavezido screen";
    EXPECT_EQ(screen->session(), session);
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);

    // The 16:9 ratio, as the toolbars select it when tapped.
    screen->toolbarsViewController()->selectItem(screen->model()->itemForKeyPath("ratio"), true, true);
    screen->toolbarsViewController()->selectItem(screen->model()->itemForKeyPath("ratio.16x9"), true, true);
    (void)pf::RunLoop::main()->runUntil([] { return false; }, 0.3);
    ASSERT_EQ(processor->outputSize(), (pf::Size{720, 1280}));
    const cv::Mat expected = processor->output()->image();
    ASSERT_EQ(expected.size(), cv::Size(720, 1280));

    auto accept = screen->topBar()->acceptButton();
    tapView(*accept, accept->bounds());
    ASSERT_TRUE(waitFor([&] { return !root->presentedViewController() && !main()->featureViewController(); }))
        << "the accepted screen goes away";
    EXPECT_TRUE(main()->areModulesInInjector());
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
    ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
    EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Vavezido"));

    // The main screen shows the canvas at its own size, with the processor's pixels.
    const cv::Mat edited = session->mainScreenTexture()->image();
    ASSERT_EQ(edited.size(), expected.size());
    EXPECT_LE(qvtest::largestDifference(edited, expected), 1);
    EXPECT_EQ(main()->mvView()->contentSize(), cv::Size2d(720, 1280));

    // Undo brings the photo back at its size; redo the canvas at its own.
    auto bar = main()->stateBar();
    ASSERT_FALSE(bar->isItemHidden(QVStateBarItemUndo));
    main()->stateBarViewItemPressed(*bar, QVStateBarItemUndo);
    ASSERT_EQ(session->mainScreenTexture()->image().size(), original.size());
    EXPECT_LE(qvtest::largestDifference(session->mainScreenTexture()->image(), original), 8);
    EXPECT_EQ(main()->mvView()->contentSize(), cv::Size2d(original.cols, original.rows));
    EXPECT_LE(canvasDistanceToPhoto(*main()->mvView(), photo), 8)
        << "the canvas shows the original";
    main()->stateBarViewItemPressed(*bar, QVStateBarItemRedo);
    ASSERT_EQ(session->mainScreenTexture()->image().size(), expected.size());
    EXPECT_LE(qvtest::largestDifference(session->mainScreenTexture()->image(), expected), 8);
    EXPECT_EQ(main()->mvView()->contentSize(), cv::Size2d(720, 1280));
    screenshot("QVMainScreen-vavezido-accepted");
    const std::string project = session->project()->identifier();
    session.reset();
    processor.reset();
    screen.reset();
    quit();

    launch();
    settle();
    auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
    ASSERT_TRUE(reopened) << "the remembered project is opened";
    EXPECT_EQ(reopened->identifier(), project);
    ASSERT_TRUE(main()->session());
    EXPECT_EQ(main()->session()->project()->editingSteps(), 2u);
    EXPECT_EQ(main()->session()->project()->descriptionOfEditingStepAtIndex(1),
              std::optional<std::string>("Vavezido"));
    const cv::Mat kept = main()->session()->mainScreenTexture()->image();
    ASSERT_EQ(kept.size(), expected.size());
    EXPECT_LE(qvtest::largestDifference(kept, expected), 8);
    EXPECT_EQ(main()->mvView()->contentSize(), cv::Size2d(720, 1280));
}

// The Decals road on the launched application: its row in the features pane's Text category
// brings the screen up, a picked sticker lands selected, Add clones it, undo takes the clone back,
// and the top bar's accept makes the photo with the sticker one edit of the session, kept by the
// next launch.
TEST_F(QVApplicationLaunchTest, TheDecalsRoadPlacesAStickerAndKeepsIt) {
    constexpr long kTextSection = 6;  // Type, Decals, Meme
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
    auto session = main()->session();
    ASSERT_TRUE(session);
    const cv::Mat original = session->mainScreenTexture()->image();
    auto root = delegate->rootViewController();
    pf::TouchSynthesizer touches(delegate->window());
    auto tapView = [&](const pf::View& view, const pf::Rect& rect) {
        const pf::Rect r = view.convertRectToView(rect, nullptr);
        touches.tap({r.midX(), r.midY()});
        (void)pf::RunLoop::main()->runUntil([] { return false; }, 0.4);
    };
    auto waitFor = [](const std::function<bool()>& condition) {
        return pf::RunLoop::main()->runUntil(condition, kSettleSeconds);
    };

    auto pane = main()->mainMenu();
    auto table = pane->containerView()->tableView();
    tapView(*table, table->rectForHeaderInSection(kTextSection));
    tapView(*table, table->rectForRowAtIndexPath({kTextSection, 1}));
    auto screen = presented<QVDecalsViewController>();
    ASSERT_TRUE(screen) << "the Decals row opens the Decals screen";

    screen->toolbarsViewController()->selectItem(screen->model()->itemForKeyPath("Decals"), true, true);
    screen->toolbarsViewController()->selectItem(screen->model()->itemForKeyPath("Decals.Heart"), true, true);
    ASSERT_TRUE(waitFor([&] { return screen->selectedVGObject() != nullptr; })) << "the sticker lands";
    screen->stateBarViewItemPressed(*screen->stateBar(), QVStateBarItemAdd);
    ASSERT_EQ(screen->objectModels().size(), 2u) << "Add clones the sticker";
    ASSERT_TRUE(screen->featureUndoBehavior()->undo().ok());
    ASSERT_EQ(screen->objectModels().size(), 1u);

    auto accept = screen->topBar()->acceptButton();
    tapView(*accept, accept->bounds());
    ASSERT_TRUE(waitFor([&] { return !root->presentedViewController() && !main()->featureViewController(); }))
        << "the accepted screen goes away";
    ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
    const cv::Mat edited = session->mainScreenTexture()->image();
    ASSERT_EQ(edited.size(), original.size());
    EXPECT_GT(qvtest::largestDifference(edited, original), 64) << "the sticker is on the photo";
    const std::string project = session->project()->identifier();
    session.reset();
    screen.reset();
    quit();

    launch();
    settle();
    auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->identifier(), project);
    ASSERT_TRUE(main()->session());
    EXPECT_EQ(main()->session()->project()->editingSteps(), 2u);
    EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), edited), 8);
}

}  // namespace QVApplicationLaunchTests_
}  // namespace
