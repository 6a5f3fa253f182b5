#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "MVEngine/gpu/MVGLContext.h"
#include "app/camera/QVCameraAuxiliaryView.h"
#include "app/camera/QVCameraFocusView.h"
#include "app/camera/QVCameraPreviewView.h"
#include "app/camera/QVCameraShootButton.h"
#include "app/camera/QVCameraToolbarView.h"
#include "app/camera/QVCameraView.h"
#include "app/camera/QVCameraViewController.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/library/assets/QVPhotosAsset.h"
#include "app/library/drawer/QVPhotoDrawerBehavior.h"
#include "app/library/drawer/QVPhotoDrawerViewController.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/bars/QVBadgedTopBarButton.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/CaptureBackEnd.h"
#include "platform/media/CaptureDevice.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVCameraRoadTest_ {

constexpr double kCameraSettleSeconds = 30;

// The road a user walks with the camera on the launched application, by synthetic touches in the
// offscreen window: the camera from the top bar, a tap to focus, a pinch and the zoom slider, the
// flash modes, the lens flip and back, a photo, the thumbnail into the editor, and the photo found
// in the camera roll after a restart.
class QVCameraRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        pf::CaptureBackEnd::useSyntheticCamera();
        pf::CaptureDevice::setAuthorizationStatus(pf::CaptureAuthorizationStatus::Authorized);
        qvtest::ApplicationRoadTest::SetUp();
        library = *pf::PhotoLibrary::libraryWithRootDirectory(home.path() / "Photo Library");
        pf::PhotoLibrary::setSharedPhotoLibrary(library);
    }
    void TearDown() override {
        quit();
        library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Authorized);
        pf::CaptureDevice::setAuthorizationStatus(pf::CaptureAuthorizationStatus::Authorized);
        pf::PhotoLibrary::setSharedPhotoLibrary(nullptr);
        qvtest::ApplicationRoadTest::TearDown();
    }
    // Launches on the photograph and waits for it to show.
    void launch() {
        qvtest::ApplicationRoadTest::launch();
        if (HasFatalFailure()) return;
        auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
        ASSERT_TRUE(opened.ok());
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kCameraSettleSeconds, *opened).ok());
        touches.emplace(std::static_pointer_cast<pf::Window>(delegate->window()));
    }
    void quit() {
        touches.reset();
        qvtest::ApplicationRoadTest::quit();
    }
    std::shared_ptr<QVCameraViewController> camera() const {
        auto drawer = main()->photoDrawerBehavior()->photoDrawerViewController();
        return drawer ? drawer->cameraViewController() : nullptr;
    }
    static bool waitFor(const std::function<bool()>& condition) {
        return pf::RunLoop::main()->runUntil(condition, kCameraSettleSeconds);
    }
    // Opens the camera with the top bar's camera button and waits until it can shoot.
    std::shared_ptr<QVCameraViewController> openCamera() {
        const auto& button = *main()->topBarView()->buttons().at(QVMainTopBarButtonCamera);
        EXPECT_TRUE(qvtest::waitUntilTakesTheFinger(button, std::nullopt, kCameraSettleSeconds))
            << "the camera button is at rest under the finger";
        qvtest::tapView(*touches, button, std::nullopt, 0);
        EXPECT_TRUE(waitFor([&] { return camera() && camera()->isViewLoaded(); })) << "the top bar opens the camera";
        return camera();
    }
    // A button of the camera screen taps once it is in place under the finger (the preview draws
    // each frame, so the screen is never still).
    void tapCameraButton(const pf::View& button) {
        ASSERT_TRUE(qvtest::waitUntilInPlaceUnderTheFinger(button, std::nullopt, kCameraSettleSeconds))
            << "the button is in place under the finger";
        qvtest::tapView(*touches, button, std::nullopt, 0);
    }
    std::set<std::filesystem::path> photoFiles() const {
        std::set<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path() / "Photo Library"))
            if (entry.is_regular_file() && entry.path().extension() == ".jpg") files.insert(entry.path());
        return files;
    }

    std::shared_ptr<pf::PhotoLibrary> library;
    std::optional<pf::TouchSynthesizer> touches;
};

TEST_F(QVCameraRoadTest, ShootsAPhotoThatOpensInTheEditorAndStaysInTheCameraRoll) {
    launch();
    const auto photosBefore = photoFiles();
    auto screen = openCamera();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] { return screen->sessionRunningAndCameraAuthorized() && screen->shootButton()->isEnabled(); }));
    // The drawer has come to rest with the camera screen in it.
    ASSERT_TRUE(qvtest::waitUntilInPlaceUnderTheFinger(*screen->shootButton(), std::nullopt, kCameraSettleSeconds));
    auto device = screen->activeDevice();
    ASSERT_EQ(device->position(), pf::CaptureDevicePosition::Back);

    // A look at the camera screen with the synthetic picture: the preview shows the synthetic
    // bars, strongly coloured, not a flat or black area (once its first frames have come).
    auto previewDeviation = [&] {
        auto shot = delegate->window()->renderImage();
        if (!shot.ok()) return -1.0;
        const pf::Rect shown = screen->previewViewController()->view()->convertRectToView(
            screen->previewViewController()->view()->bounds(), nullptr);
        const double scale = double((*shot)->mat().cols) / delegate->window()->bounds().size.width;
        const cv::Rect region(int(shown.minX() * scale), int(shown.minY() * scale), int(shown.size.width * scale),
                              int(shown.size.height * scale) / 2);
        cv::Mat rgb;
        cv::cvtColor((*shot)->mat()(region & cv::Rect(0, 0, (*shot)->mat().cols, (*shot)->mat().rows)), rgb,
                     cv::COLOR_RGBA2RGB);
        cv::Scalar mean, deviation;
        cv::meanStdDev(rgb, mean, deviation);
        return deviation[0] + deviation[1] + deviation[2];
    };
    EXPECT_TRUE(waitFor([&] { return previewDeviation() > 120; }));
    EXPECT_GT(previewDeviation(), 120) << "the camera screen shows the synthetic picture";
    {
        auto shot = delegate->window()->renderImage();
        ASSERT_TRUE(shot.ok());
        qvtest::saveScreenshot((*shot)->mat(), "camera-screen");
    }

    // Tap to focus: the marker comes up there and settles in the category colour.
    auto preview = screen->previewViewController();
    const pf::Rect area = preview->previewView()->convertRectToView(preview->previewView()->bounds(), nullptr);
    const pf::Point tapped{area.minX() + area.size.width * 0.3, area.minY() + area.size.height * 0.6};
    // The finger goes down once the preview is what it would touch there (the drawer holding the
    // camera screen has opened all the way).
    auto previewUnder = [&](pf::Point p) {
        auto hit = delegate->window()->hitTest(p, nullptr);
        return hit && (hit == preview->previewView() || hit->isDescendantOfView(preview->previewView().get()));
    };
    ASSERT_TRUE(waitFor([&] { return previewUnder(tapped); })) << "the preview takes the finger";
    touches->tap(tapped);
    // The synthetic camera settles with its next frame, so the marker may be settled already.
    EXPECT_NE(preview->focusIconMode(), QVCameraPreviewViewController::FocusIconContinuous);
    ASSERT_TRUE(waitFor([&] {
        return device->focusMode() == pf::CaptureFocusMode::AutoFocus &&
               preview->focusIconMode() == QVCameraPreviewViewController::FocusIconNone;
    }));
    EXPECT_EQ(preview->focusView()->color(), *qv_colorForCategory(screen->category()));
    EXPECT_EQ(device->focusMode(), pf::CaptureFocusMode::AutoFocus);
    // The device's point of interest is where the finger was, through the preview's aspect fill.
    const pf::Point back = preview->previewView()->convertPointToView(
        preview->previewView()->viewPointFromCaptureDevicePoint(device->focusPointOfInterest()), nullptr);
    EXPECT_NEAR(back.x, tapped.x, 0.5);
    EXPECT_NEAR(back.y, tapped.y, 0.5);

    // A pinch outwards zooms in; then the slider drags the zoom to 2×.
    const pf::Point middle{area.midX(), area.midY()};
    ASSERT_TRUE(waitFor([&] {
        return previewUnder({middle.x - 40, middle.y}) && previewUnder({middle.x + 40, middle.y});
    }));
    touches->touchesDown({{1, {middle.x - 40, middle.y}}, {2, {middle.x + 40, middle.y}}});
    wait(0.02);
    for (int step = 1; step <= 6; ++step) {
        touches->touchesMove({{1, {middle.x - 40 - 8.0 * step, middle.y}}, {2, {middle.x + 40 + 8.0 * step, middle.y}}});
        wait(0.02);
    }
    touches->touchesUp({1, 2});
    EXPECT_TRUE(waitFor([&] {
        return screen->currentZoom() > 1.5 && std::abs(device->videoZoomFactor() - screen->currentZoom()) <= 1e-9;
    })) << "the pinch zooms in";
    EXPECT_GT(screen->currentZoom(), 1.5);
    EXPECT_NEAR(device->videoZoomFactor(), screen->currentZoom(), 1e-9);
    auto cameraView = screen->cameraView();
    auto inWindow = [&](pf::Point p) {
        const pf::Point inView = cameraView->layer()->convertPointFrom(p, cameraView->zoomLayer().get());
        return cameraView->convertPointToView(inView, nullptr);
    };
    touches->touchDown(3, inWindow({6, 276}));
    wait(0.02);
    for (int step = 1; step <= 5; ++step) {
        touches->touchMove(3, inWindow({6, 276 - 25.0 * step}));
        wait(0.02);
    }
    touches->touchUp(3);
    EXPECT_TRUE(waitFor([&] {
        return std::abs(screen->currentZoom() - 2.0) <= 1e-6 && std::abs(cameraView->zoomSliderValue() - 0.5) <= 1e-6;
    })) << "the slider drags the zoom to 2x";
    EXPECT_NEAR(screen->currentZoom(), 2.0, 1e-6) << "the slider's middle is the square root of 4";
    EXPECT_NEAR(cameraView->zoomSliderValue(), 0.5, 1e-6);

    // The flash cycles auto, on, off; the front camera hides it; back again it returns.
    auto aux = screen->cameraToolbarView()->auxiliaryView();
    if (device->flashMode() != 0) {
        screen->setFlashMode(0);
        EXPECT_TRUE(waitFor([&] { return device->flashMode() == 0 && aux->cameraFlashMode() == 0; }));
    }
    for (std::int64_t expected : {2, 1, 0}) {
        tapCameraButton(*aux->flashButton());
        EXPECT_TRUE(waitFor([&] { return device->flashMode() == expected && aux->cameraFlashMode() == expected; }))
            << "the flash button cycles to " << expected;
        EXPECT_EQ(device->flashMode(), expected);
        EXPECT_EQ(aux->cameraFlashMode(), expected);
    }
    tapCameraButton(*aux->flipButton());
    ASSERT_TRUE(waitFor([&] { return screen->activeDevice()->position() == pf::CaptureDevicePosition::Front; }));
    EXPECT_TRUE(waitFor([&] { return aux->flashButton()->isHidden(); })) << "the front camera hides the flash";
    EXPECT_TRUE(aux->flashButton()->isHidden());
    tapCameraButton(*aux->flipButton());
    ASSERT_TRUE(waitFor([&] { return screen->activeDevice()->position() == pf::CaptureDevicePosition::Back; }));
    EXPECT_TRUE(waitFor([&] { return !aux->flashButton()->isHidden(); })) << "the back camera shows the flash";
    EXPECT_FALSE(aux->flashButton()->isHidden());
    ASSERT_TRUE(waitFor([&] { return screen->shootButton()->isEnabled(); }));

    // Shoot: the thumbnail changes to the new photo.
    const auto shownBefore = screen->cameraToolbarView()->displayedAsset();
    tapCameraButton(*screen->shootButton());
    ASSERT_TRUE(waitFor([&] {
        auto shown = screen->cameraToolbarView()->displayedAsset();
        return shown && shown != shownBefore && photoFiles().size() > photosBefore.size();
    }));
    auto taken = std::dynamic_pointer_cast<QVPhotosAsset>(screen->cameraToolbarView()->displayedAsset());
    ASSERT_TRUE(taken);
    const std::string identifier = taken->localIdentifier();

    // The thumbnail hands the photo to the editor: the drawer closes and the photo is the session.
    tapCameraButton(*screen->cameraToolbarView()->lastPhotoButton());
    ASSERT_TRUE(waitFor([&] {
        auto asset = std::dynamic_pointer_cast<QVPhotosAsset>(main()->activeAsset());
        return !main()->photoDrawerBehavior()->isOpen() && asset && asset->localIdentifier() == identifier &&
               main()->session();
    }));
    EXPECT_FALSE(camera()) << "the drawer lets the camera go";
    screen.reset();

    // After a restart the photo is still in the camera roll.
    quit();
    launch();
    auto roll = library->fetchAssetsWithLocalIdentifiers({identifier}, nullptr);
    ASSERT_TRUE(roll);
    EXPECT_EQ(roll->count(), 1u);
}

// A refused camera, and a restricted library, each show their alert; the answer closes the drawer.
TEST_F(QVCameraRoadTest, AMissingPermissionShowsItsAlertAndClosesTheDrawer) {
    struct Case {
        pf::CaptureAuthorizationStatus camera;
        pf::PhotoAuthorizationStatus photos;
        const char* key;
    };
    launch();
    for (const Case c : {Case{pf::CaptureAuthorizationStatus::Denied, pf::PhotoAuthorizationStatus::Authorized,
                              "camera permissions"},
                         Case{pf::CaptureAuthorizationStatus::Authorized, pf::PhotoAuthorizationStatus::Restricted,
                              "photos restricted"}}) {
        SCOPED_TRACE(c.key);
        pf::CaptureDevice::setAuthorizationStatus(c.camera);
        library->setAuthorizationStatus(c.photos);
        auto screen = openCamera();
        ASSERT_TRUE(screen);
        std::shared_ptr<QVAlertViewController> alert;
        ASSERT_TRUE(waitFor([&] {
            alert = std::dynamic_pointer_cast<QVAlertViewController>(screen->presentedViewController());
            if (!alert)
                for (auto p = delegate->window()->rootViewController(); p && !alert; p = p->presentedViewController())
                    alert = std::dynamic_pointer_cast<QVAlertViewController>(p->presentedViewController());
            return alert != nullptr;
        }));
        EXPECT_EQ(alert->model()->key(), c.key);
        EXPECT_FALSE(screen->shootButton()->isEnabled());
        // The alert's presentation runs to its end.
        ASSERT_TRUE(waitFor([&] {
            return alert->presentingViewController() && !alert->isBeingPresented() && !alert->transitionCoordinator();
        }));
        if (auto presenter = alert->presentingViewController()) presenter->dismissViewController(false);
        alert->handler()(QVAlertButtonTop);
        ASSERT_TRUE(waitFor([&] { return !main()->photoDrawerBehavior()->isOpen(); })) << "the answer closes the drawer";
        pf::CaptureDevice::setAuthorizationStatus(pf::CaptureAuthorizationStatus::Authorized);
        library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Authorized);
        ASSERT_TRUE(qvtest::waitForStillScreen(kCameraSettleSeconds)) << "the closed drawer comes to rest";
    }
}

}  // namespace QVCameraRoadTest_
}  // namespace
