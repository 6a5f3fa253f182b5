/*
 * Drives the camera screen over a synthetic camera and a throwaway photo library and checks zoom,
 * flash, lens flip, focus, restart, icon turning and permission alerts. The fixture replaces
 * process-wide state (capture back end, authorization, default injector, shared asset cache)
 * before each test, so a screen is built by show() after that setup. Direct calls to the screen's
 * delegate methods stand in for gestures. Their effects spread over the session queue and the main
 * queue, so tests wait for a state with waitFor() and flush queued work with drain(). What must
 * change at once is read before the drain.
 */
#include "app/camera/QVCameraViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/camera/QVCameraFocusView.h"
#include "app/camera/QVCameraShootButton.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/library/assets/QVPhotosAssetCache.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/media/CaptureBackEnd.h"
#include "platform/media/CaptureSession.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/photos/PhotoLibraryTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace camera_screen_tests {

// Records what the screen tells its delegate. One log serves the whole test, even when several
// screens are shown in turn, so a test that counts closes per screen sets the count back to 0
// first.
class CameraScreenLog : public QVCameraViewControllerDelegate {
public:
    void cameraViewControllerDidSelectAsset(QVCameraViewController&, const std::shared_ptr<pf::Object>& asset) override {
        assets.push_back(asset);
    }
    void cameraViewControllerNeedsToClose(QVCameraViewController&) override { ++closes; }
    std::vector<std::shared_ptr<pf::Object>> assets;
    int closes = 0;
};

// The camera screen over the synthetic camera (a back camera with a flash that zooms past 4, a
// front one with neither) and a photo library in a temporary folder, shown as a window's root.
class CameraScreenTest : public qvtest::UITest {
protected:
    void SetUp() override {
        // The back end and the authorization status are static, not tied to a screen, so they are
        // set before one exists. A test that needs another status sets it before show().
        pf::CaptureBackEnd::useSyntheticCamera();
        pf::CaptureDevice::setAuthorizationStatus(pf::CaptureAuthorizationStatus::Authorized);
        // The photo is copied in before the library is opened on the folder, so it is already
        // there when the library starts.
        pf::phototest::copyFixture("building.jpg", root.path() / "Camera Roll" / "building.jpg", 10);
        library = *pf::PhotoLibrary::libraryWithRootDirectory(root.path());
        library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Authorized);
        adapter = std::make_shared<QVPhotosFetchingAdapter>(library);
        // The shared cache and the injector get the same adapter, so code that reaches the library
        // by either way sees the one temporary folder.
        QVPhotosAssetCache::setSharedCache(QVPhotosAssetCache::make(adapter));
        // Binds an adapter that already exists instead of having one created. configure() takes no
        // arguments, so the adapter travels as a member and must be filled in before the module
        // goes to the injector.
        struct Module : pf::InjectorModule {
            std::shared_ptr<QVPhotosFetchingAdapter> adapter;
            void configure() override { bind<QVPhotosFetchingAdapter>(adapter); }
        };
        auto module = std::make_shared<Module>();
        module->adapter = adapter;
        auto injector = std::make_shared<pf::Injector>();
        injector->addModule(module);
        // Kept so that TearDown can put it back. It has to be read before the next line replaces
        // it.
        previousInjector = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(injector);
    }
    void TearDown() override {
        // The camera is null here when a test never showed one or dropped it itself, as the
        // permission test does. Otherwise the order matters: the alert goes first, then the window
        // lets go of the screen, then queued work runs while the camera is still held, and last
        // the fixture's own reference goes.
        if (camera) {
            closeAlert();
            window->setRootViewController(nullptr);
            window->setHidden(true);
            drain();
            camera.reset();
        }
        // The camera is null by now in either case, so this round flushes the library's change
        // queue and the run loop alone.
        drain();
        // The permission test ends with the status at Restricted. Without this line that value
        // would carry over into later tests that share the process.
        pf::CaptureDevice::setAuthorizationStatus(pf::CaptureAuthorizationStatus::Authorized);
        pf::Injector::setDefaultInjector(previousInjector);
        QVPhotosAssetCache::setSharedCache(nullptr);
        UITest::TearDown();
    }
    void show() {
        // Each call makes a new controller. The delegate is set before the controller becomes the
        // window's root, so anything reported while the screen appears already reaches the log.
        camera = QVCameraViewController::make(QVCategory(QVCategoryMain));
        camera->setDelegate(log);
        window->setRootViewController(camera);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        drain();
    }
    // Lets the session queue and the main queue finish what is queued, twice over (a block on one
    // queue may queue more on the other).
    void drain() {
        // Each pass goes session queue, library queue, main loop. A session block that posts to
        // the main queue is finished within one pass. If that main block queues session work
        // again, the next pass picks it up, and the third covers one more such exchange. A longer
        // chain needs waitFor().
        for (int i = 0; i < 3; ++i) {
            if (camera && camera->sessionQueue()) camera->sessionQueue()->sync([] {});
            library->changeQueue()->sync([] {});
            runLoop();
        }
    }
    bool waitFor(const std::function<bool()>& condition) {
        // The session queue is flushed before the condition is tested, so the condition sees the
        // result of session work queued so far. The return value is false when the limit runs out
        // first, hence the ASSERT_TRUE around the calls.
        return pf::RunLoop::main()->runUntil(
            [&] {
                if (camera && camera->sessionQueue()) camera->sessionQueue()->sync([] {});
                return condition();
            },
            30);
    }
    // An alert still shown is taken away, and its transition runs to its end.
    void closeAlert() {
        // The time is advanced even when nothing was presented, so an alert dismissed elsewhere
        // also gets to finish its transition.
        if (camera && camera->presentedViewController()) camera->dismissViewController(false);
        advance(1);
    }
    std::shared_ptr<QVAlertModel> presentedAlert() const {
        // The cast gives null both when nothing is presented and when the presented controller is
        // not an alert, so callers can poll this until an alert comes up. It reads the camera
        // unchecked and therefore needs show() first.
        auto alert = std::dynamic_pointer_cast<QVAlertViewController>(camera->presentedViewController());
        return alert ? alert->model() : nullptr;
    }

    // Members are destroyed in reverse order, so the folder is removed after the fixture's
    // references to the library, the adapter and the screen are gone.
    qvtest::TemporaryDirectory root;
    std::shared_ptr<pf::PhotoLibrary> library;
    std::shared_ptr<QVPhotosFetchingAdapter> adapter;
    std::shared_ptr<pf::Injector> previousInjector;
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<CameraScreenLog> log = std::make_shared<CameraScreenLog>();
    std::shared_ptr<QVCameraViewController> camera;
};

TEST_F(CameraScreenTest, OpensOnTheBackCameraAndEnablesItsControlsOnceRunningAndAuthorized) {
    show();
    ASSERT_TRUE(waitFor([&] { return camera->sessionRunningAndCameraAuthorized(); }));
    // The awaited state can become true before the controls have followed it, since their update
    // may still be queued. The drain lets that finish before they are read.
    drain();
    EXPECT_EQ(camera->sessionQueue()->label(), "com.quarvel.Quarvel.Camera");
    EXPECT_EQ(camera->session()->sessionPreset(), pf::CaptureSession::PresetPhoto);
    ASSERT_TRUE(camera->activeDevice());
    EXPECT_EQ(camera->activeDevice()->position(), pf::CaptureDevicePosition::Back);
    ASSERT_TRUE(camera->stillImageOutput());
    // The still image output just checked is the session's sole output.
    EXPECT_EQ(camera->session()->outputs().size(), 1u);
    EXPECT_TRUE(camera->shootButton()->isEnabled());
    EXPECT_TRUE(camera->cameraToolbarView()->cameraControlsEnabled());
    EXPECT_TRUE(camera->cameraToolbarView()->cameraFlipEnabled());
    EXPECT_TRUE(camera->cameraToolbarView()->cameraFlashModeEnabled());
    // The back camera zooms past 4: the screen stops at 4.
    EXPECT_GT(camera->activeDevice()->videoMaxZoomFactor(), 4.0);
    EXPECT_DOUBLE_EQ(camera->maxZoom(), 4.0);
    EXPECT_TRUE(camera->cameraView()->zoomEnabled());
    EXPECT_TRUE(camera->previewViewController()->zoomEnabled());
    EXPECT_DOUBLE_EQ(camera->currentZoom(), 1.0);
    EXPECT_TRUE(camera->shownAlertKeys().empty());

    // Layout of a phone in portrait: the toolbar at the bottom, the separator on it, the shoot
    // button centred on it, the preview and the camera view above (or behind, when translucent).
    const auto& screen = *pf::Screen::mainScreen();
    const pf::Rect bounds = camera->view()->bounds();
    const pf::Rect bar = camera->cameraToolbarView()->frame();
    // Sizes come from the same helper functions the app uses, given the main screen, so the
    // expectations follow the simulated device instead of fixed point values.
    EXPECT_DOUBLE_EQ(bar.size.height, qv_toolbarHeight(screen));
    EXPECT_DOUBLE_EQ(bar.size.width, bounds.size.width);
    EXPECT_DOUBLE_EQ(camera->separatorView()->frame().maxY(), bar.origin.y);
    EXPECT_DOUBLE_EQ(camera->shootButton()->frame().midY(), bar.midY());
    EXPECT_DOUBLE_EQ(camera->shootButton()->frame().midX(), bar.midX());
    const double side = QVCameraViewController::shootButtonGraphicSize();
    // The button's frame is 10 points wider than the graphic drawn in it.
    EXPECT_DOUBLE_EQ(camera->shootButton()->frame().size.width, side + 10);
    EXPECT_DOUBLE_EQ(camera->previewViewController()->view()->frame().maxY(),
                     qv_cameraTranslucentToolbar(screen) ? bounds.size.height : bar.origin.y);
}

TEST_F(CameraScreenTest, PinchAndSliderZoomLogarithmicallyWithinOneAndFour) {
    show();
    ASSERT_TRUE(waitFor([&] { return camera->sessionRunningAndCameraAuthorized(); }));
    drain();
    auto& preview = *camera->previewViewController();
    struct Step {
        const char* what;
        std::function<void()> act;
        double zoom;
        double slider;
    };
    // Slider position s and zoom z are tied by s = ln z / ln 4, or z = 4^s. The middle of the
    // slider is therefore zoom 2, not 2.5: ln 2 / ln 4 = 0.5.
    const double half = std::log(2.0) / std::log(4.0);
    // The steps build on one another, so their order matters. A pinch multiplies the current zoom:
    // 1 x 1.5 = 1.5, then 1.5 x 1.5 = 2.25, then 2.25 x 0.1 = 0.225, which is held at 1. The
    // slider sets the zoom outright: 0.5 gives 2, and 1.3 would give about 6.1 but stops at 4. The
    // last pinch asks for 40 and stays at 4.
    const std::vector<Step> steps = {
        {"pinch out by 1.5", [&] { camera->cameraPreviewViewControllerDidChangeZoomBy(preview, 1.5); }, 1.5,
         std::log(1.5) / std::log(4.0)},
        {"pinch out by 1.5 again", [&] { camera->cameraPreviewViewControllerDidChangeZoomBy(preview, 1.5); }, 2.25,
         std::log(2.25) / std::log(4.0)},
        {"pinch far in", [&] { camera->cameraPreviewViewControllerDidChangeZoomBy(preview, 0.1); }, 1.0, 0.0},
        {"slider at 0.5", [&] { camera->cameraViewDidChangeZoomTo(*camera->cameraView(), 0.5); }, 2.0, half},
        {"slider past the end", [&] { camera->cameraViewDidChangeZoomTo(*camera->cameraView(), 1.3); }, 4.0, 1.0},
        {"pinch far out", [&] { camera->cameraPreviewViewControllerDidChangeZoomBy(preview, 10); }, 4.0, 1.0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // The screen's own zoom is up to date as soon as the call returns. The device and the
        // slider are read after the drain.
        EXPECT_DOUBLE_EQ(camera->currentZoom(), step.zoom);
        drain();
        EXPECT_NEAR(camera->activeDevice()->videoZoomFactor(), step.zoom, 1e-12);
        EXPECT_NEAR(camera->cameraView()->zoomSliderValue(), step.slider, 1e-12);
    }
}

TEST_F(CameraScreenTest, FlashCyclesAndTheFlipSwitchesLensesResettingZoomAndFlash) {
    show();
    ASSERT_TRUE(waitFor([&] { return camera->sessionRunningAndCameraAuthorized(); }));
    drain();
    auto& toolbar = *camera->cameraToolbarView();
    // The synthetic cameras outlive each screen: start from off.
    camera->setFlashMode(0);
    drain();
    ASSERT_EQ(toolbar.cameraFlashMode(), 0);
    // Presses go 0, 2, 1, 0 and then 2 again. The fourth press proves the cycle wraps and also
    // leaves the flash at 2, so the flip below starts with a flash mode that differs from the
    // front camera's 0.
    for (std::int64_t expected : {2, 1, 0, 2}) {
        camera->cameraToolbarViewFlashPressed(toolbar);
        drain();
        EXPECT_EQ(camera->activeDevice()->flashMode(), expected);
        EXPECT_EQ(toolbar.cameraFlashMode(), expected);
    }
    // Slider 0.5 is zoom 4^0.5 = 2, which gives the flip a zoom to reset.
    camera->cameraViewDidChangeZoomTo(*camera->cameraView(), 0.5);
    drain();
    ASSERT_DOUBLE_EQ(camera->currentZoom(), 2.0);

    // To the front camera: no flash, no zoom.
    camera->cameraToolbarViewFlipPressed(toolbar);
    // Read before the drain on purpose: the button must go disabled within the call, so no picture
    // can be started while the inputs are being swapped.
    EXPECT_FALSE(camera->shootButton()->isEnabled());
    drain();
    EXPECT_EQ(camera->activeDevice()->position(), pf::CaptureDevicePosition::Front);
    // One input means the back camera's input was removed, not merely joined by the front
    // camera's.
    EXPECT_EQ(camera->session()->inputs().size(), 1u);
    EXPECT_FALSE(toolbar.cameraFlashModeEnabled());
    EXPECT_FALSE(camera->hasZoom());
    EXPECT_FALSE(camera->cameraView()->zoomEnabled());
    EXPECT_FALSE(camera->previewViewController()->zoomEnabled());
    EXPECT_DOUBLE_EQ(camera->currentZoom(), 1.0);
    EXPECT_TRUE(camera->shootButton()->isEnabled());
    // Without zoom a pinch stores the clamped value and leaves the device alone.
    camera->cameraPreviewViewControllerDidChangeZoomBy(*camera->previewViewController(), 3);
    EXPECT_DOUBLE_EQ(camera->currentZoom(), 1.0);
    // A flash press on a camera without a flash changes nothing.
    camera->cameraToolbarViewFlashPressed(toolbar);
    drain();
    EXPECT_EQ(camera->activeDevice()->flashMode(), 0);

    // And back: flash and zoom again, the zoom at 1.
    camera->cameraToolbarViewFlipPressed(toolbar);
    drain();
    EXPECT_EQ(camera->activeDevice()->position(), pf::CaptureDevicePosition::Back);
    EXPECT_TRUE(toolbar.cameraFlashModeEnabled());
    EXPECT_TRUE(camera->cameraView()->zoomEnabled());
    EXPECT_DOUBLE_EQ(camera->currentZoom(), 1.0);
    EXPECT_NEAR(camera->activeDevice()->videoZoomFactor(), 1.0, 1e-12);
}

TEST_F(CameraScreenTest, ATapFocusesThereAndTheMarkerSettlesInTheCategoryColour) {
    show();
    ASSERT_TRUE(waitFor([&] { return camera->sessionRunningAndCameraAuthorized(); }));
    drain();
    auto& preview = *camera->previewViewController();
    // The point is off centre and its x and y differ, so swapped axes or a point left at the
    // centre would fail the checks below.
    const pf::Point point{0.25, 0.75};
    camera->cameraPreviewViewControllerDidSelectPOI(preview, point);
    // The marker appears within the call itself, before the session queue has touched the device.
    EXPECT_EQ(preview.focusIconMode(), QVCameraPreviewViewController::FocusIconTap);
    drain();
    auto device = camera->activeDevice();
    EXPECT_EQ(device->focusPointOfInterest().x, point.x);
    EXPECT_EQ(device->focusPointOfInterest().y, point.y);
    EXPECT_EQ(device->exposurePointOfInterest().x, point.x);
    EXPECT_EQ(device->focusMode(), pf::CaptureFocusMode::AutoFocus);
    EXPECT_EQ(device->exposureMode(), pf::CaptureExposureMode::AutoExpose);
    EXPECT_TRUE(device->isSubjectAreaChangeMonitoringEnabled());
    // The test ends the device's adjusting by hand. The marker's change is then waited for, not
    // read at once, because it arrives through the run loop.
    device->settleAdjustments();
    ASSERT_TRUE(waitFor([&] { return preview.focusIconMode() == QVCameraPreviewViewController::FocusIconNone; }));
    EXPECT_EQ(preview.focusView()->color(), *qv_colorForCategory(QVCategory(QVCategoryMain)));

    // A changed scene returns to continuous focus and exposure at the centre.
    device->postSubjectAreaDidChange();
    drain();
    EXPECT_EQ(preview.focusIconMode(), QVCameraPreviewViewController::FocusIconContinuous);
    EXPECT_EQ(device->focusMode(), pf::CaptureFocusMode::ContinuousAutoFocus);
    EXPECT_EQ(device->exposureMode(), pf::CaptureExposureMode::ContinuousAutoExposure);
    EXPECT_EQ(device->focusPointOfInterest().x, 0.5);
    EXPECT_EQ(device->focusPointOfInterest().y, 0.5);
}

// Showing the screen again replaces what the start registered: one runtime error gives one alert
// and one restart, however often the screen appeared.
TEST_F(CameraScreenTest, ASecondAppearanceDoublesNoObservationAlertOrRestart) {
    show();
    ASSERT_TRUE(waitFor([&] { return camera->sessionRunningAndCameraAuthorized(); }));
    drain();
    // The count after the first start is the yardstick: each later start must come back to exactly
    // this number, and each stop must bring it to 0.
    const std::size_t started = camera->sessionObservationCount();
    EXPECT_GT(started, 0u);
    const std::size_t deviceObservations = camera->deviceObservationCount();
    for (int i = 0; i < 2; ++i) {
        camera->viewWillDisappear(false);
        drain();
        EXPECT_EQ(camera->sessionObservationCount(), 0u);
        EXPECT_FALSE(camera->session()->running());
        EXPECT_FALSE(camera->shootButton()->isEnabled());
        camera->viewWillAppear(false);
        ASSERT_TRUE(waitFor([&] { return camera->sessionRunningAndCameraAuthorized(); }));
        drain();
        EXPECT_EQ(camera->sessionObservationCount(), started);
    }
    // Fewer device observations than at first would be acceptable, more would mean that
    // appearances pile them up.
    EXPECT_LE(camera->deviceObservationCount(), deviceObservations);

    // Declared before the observation whose callback refers to it, so it is destroyed after it.
    int runningChanges = 0;
    pf::Observation counting = camera->session()->observe(
        "running", pf::ObservingOptions::New, [&](const pf::KeyValueChange& change) {
            // Prior notifications and changes to false are skipped, so the stop below does not
            // count and a start counts once.
            if (!change.isPrior && change.newValue.boolValue()) ++runningChanges;
        });
    // The session is stopped first so that the restart is a real change from false to true, which
    // the counter can see. The screen has appeared three times by now, so handlers left over from
    // earlier appearances would show as extra alert keys or starts.
    camera->session()->stopRunning();
    pf::NotificationCenter::defaultCenter()->post(pf::CaptureSession::RuntimeErrorNotification, camera->session());
    drain();
    EXPECT_TRUE(camera->session()->running());
    EXPECT_EQ(runningChanges, 1);
    EXPECT_EQ(camera->shownAlertKeys(), std::vector<std::string>{"generic error"});
}

TEST_F(CameraScreenTest, IconsTurnByTheGravityOrientationAgainstThePortraitInterface) {
    struct Case {
        QVDeviceOrientation orientation;
        double angle;
    };
    // Orientation 7 shows that a value outside 1 to 4 leaves the icons upright, like 1.
    for (const Case& c : {Case{1, 0}, Case{2, std::numbers::pi}, Case{3, std::numbers::pi / 2},
                          Case{4, 3 * std::numbers::pi / 2}, Case{7, 0}})
        EXPECT_DOUBLE_EQ(QVCameraViewController::angleFromOrientation(c.orientation), c.angle) << c.orientation;
    show();
    drain();
    // The sequence ends at 1, so the icons must also turn back to 0 and not just away from it.
    for (const Case& c : {Case{3, std::numbers::pi / 2}, Case{2, std::numbers::pi}, Case{1, 0}}) {
        camera->didChangeOrientationTo(c.orientation);
        advance(0.5);
        EXPECT_EQ(camera->gravityOrientation(), c.orientation);
        EXPECT_NEAR(camera->cameraView()->iconCorrectionAngle(), c.angle, 1e-12);
        // For a rotation, a is the cosine and b the sine of the angle. Both are needed: a quarter
        // turn either way has a = 0, and b = 1 tells the expected one from its opposite.
        const pf::AffineTransform expected = pf::AffineTransform::makeRotation(c.angle);
        EXPECT_NEAR(camera->cameraToolbarView()->iconTransform().a, expected.a, 1e-12);
        EXPECT_NEAR(camera->cameraToolbarView()->iconTransform().b, expected.b, 1e-12);
    }
}

// A missing permission shows its alert over the screen with the controls hidden and disabled;
// any answer closes the camera.
TEST_F(CameraScreenTest, AMissingPermissionShowsItsAlertAndTheAnswerClosesTheCamera) {
    struct Case {
        pf::CaptureAuthorizationStatus camera;
        pf::PhotoAuthorizationStatus photos;
        const char* key;
        std::size_t buttons;
    };
    const std::vector<Case> cases = {
        {pf::CaptureAuthorizationStatus::Denied, pf::PhotoAuthorizationStatus::Authorized, "camera permissions", 2},
        {pf::CaptureAuthorizationStatus::Authorized, pf::PhotoAuthorizationStatus::Restricted, "photos restricted", 1},
        {pf::CaptureAuthorizationStatus::Restricted, pf::PhotoAuthorizationStatus::Denied,
         "camera and photos permissions", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Both statuses are in place before the screen is made, since it reads them as it comes
        // up.
        pf::CaptureDevice::setAuthorizationStatus(c.camera);
        library->setAuthorizationStatus(c.photos);
        log->closes = 0;
        show();
        ASSERT_TRUE(waitFor([&] { return presentedAlert() != nullptr; }));
        drain();
        EXPECT_EQ(presentedAlert()->key(), c.key);
        EXPECT_EQ(presentedAlert()->buttonsText().size(), c.buttons);
        // This holds in the second case too, where the camera itself is authorized and the photo
        // library is not: the screen counts as authorized when both permissions are there.
        EXPECT_FALSE(camera->isCameraAuthorized());
        EXPECT_FALSE(camera->shootButton()->isEnabled());
        EXPECT_DOUBLE_EQ(camera->shootButton()->alpha(), 0.4);
        EXPECT_TRUE(camera->cameraView()->widgetView()->isHidden());
        // The local reference keeps the alert alive while its handler runs, whatever the handler
        // does to the presentation.
        auto alert = std::dynamic_pointer_cast<QVAlertViewController>(camera->presentedViewController());
        // Calling the handler stands in for pressing the button and does not itself go through a
        // dismissal, so closeAlert() follows.
        alert->handler()(QVAlertButtonTop);
        EXPECT_EQ(log->closes, 1);
        closeAlert();
        // Same order as in TearDown: the window lets go, queued work runs, then the camera is
        // dropped. The next case starts with a fresh screen, and TearDown finds none after the
        // last.
        window->setRootViewController(nullptr);
        drain();
        camera.reset();
    }
}

}  // namespace camera_screen_tests
}  // namespace
