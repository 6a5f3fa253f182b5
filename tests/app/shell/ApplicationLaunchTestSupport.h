#pragma once

// The application launched in the test's process as a user starts it, over a fresh root: the
// fixture of the launch, program and feature road tests of the shell, and what they share.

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

namespace QVApplicationLaunchTestSupport_ {

inline constexpr double kSettleSeconds = 30;
inline constexpr long kImageSection = 1;  // the features pane's Adjust, Clarity, Target

// The window of the launched application as it shows now, saved under the name among the test's
// screenshots; empty when it could not be drawn.
inline cv::Mat windowScreenshot(QVAppDelegate& delegate, const std::string& name) {
    auto shot = delegate.window()->renderImage();
    EXPECT_TRUE(shot.ok());
    if (!shot.ok()) return {};
    qvtest::saveScreenshot((*shot)->mat(), name);
    return (*shot)->mat().clone();
}

// The largest channel difference between the canvas and the photo decoded by OpenCV, over 15×15
// patch means at a grid of points inside the photo. The canvas shows the photo fitted into the
// framebuffer; the mapping from content pixels to framebuffer pixels is the canvas's own.
inline int canvasDistanceToPhoto(MVView& canvas, const std::filesystem::path& photoPath) {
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
    cv::Mat screenshot(const std::string& name) { return windowScreenshot(*delegate, name); }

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

}  // namespace QVApplicationLaunchTestSupport_
