/*
 * Drives the camera screen from shutter press to saved JPEG, then reads the file back with
 * exiftool and OpenCV. The fixture puts a photo library in a temporary folder and binds its
 * adapter, its writer and the settings in a default injector before show() builds the controller.
 * A test sets location and settings, calls show(), then shoot(), which presses the button, waits
 * for SaveLog to hear of the save and finds the new file. Work is spread over the session queue,
 * the library's change queue and the main run loop, so drain() and waitFor() flush these before
 * results are checked.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "MVEngine/storage/MVImageProperties.h"
#include "app/camera/QVCameraShootButton.h"
#include "app/camera/QVLocationBehavior.h"
#include "app/camera/QVCameraViewController.h"
#include "app/foundation/settings/QVCameraSettings.h"
#include "app/library/assets/QVPhotosAssetCache.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/RunLoop.h"
#include "platform/location/LocationManager.h"
#include "platform/media/CaptureBackEnd.h"
#include "platform/media/CaptureSession.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoLibraryWriter.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"
#include "tests/platform/photos/PhotoLibraryTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVCameraCaptureTests_ {

// Records what the camera screen reports. The growth of saved is the signal shoot() waits for, and
// assets keeps the pointers themselves so that a test can check for the identical object.
class SaveLog : public QVCameraViewControllerDelegate {
public:
    void cameraViewControllerDidSelectAsset(QVCameraViewController&, const std::shared_ptr<pf::Object>& asset) override {
        assets.push_back(asset);
    }
    void cameraViewControllerNeedsToClose(QVCameraViewController&) override { ++closes; }
    void cameraViewControllerSavedPhotoToURL(QVCameraViewController&, const std::string& url) override {
        saved.push_back(url);
    }
    std::vector<std::shared_ptr<pf::Object>> assets;
    std::vector<std::string> saved;
    int closes = 0;
};

// exiftool's reading of one tag (numbers as numbers), or empty when the file has none.
std::string exifTag(const std::filesystem::path& file, const std::string& tag) {
    // -s3 prints the bare value without the tag's name. A tag that is absent prints nothing on
    // standard output, so an empty string can be asserted as "not in the file".
    const std::string command = "exiftool -s3 -n -" + tag + " '" + file.string() + "' 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    // fgets fills at most 255 characters at a time; longer output is joined from several reads,
    // and the line end is stripped afterwards so that values compare exactly.
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), int(buffer.size()), pipe)) out += buffer.data();
    ::pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Both coordinates come out even in the degrees, minutes and seconds that EXIF stores: 46.5 is 46°
// 30' and 6.625 is 6° 37' 30". This lets the tests compare within 1e-6.
pf::Location fix() {
    pf::Location location;
    location.latitude = 46.5;
    location.longitude = 6.625;
    location.altitude = 372;
    return location;
}

// The camera screen over the synthetic camera, saving into a photo library in a temporary folder
// through the library writer the injector gives, with the clock held still so that the frame a
// photo shows is known.
class CameraCaptureTest : public qvtest::UITest {
protected:
    void SetUp() override {
        // Checked before any shared state is touched. If SetUp ends here, library and camera are
        // still null when TearDown runs.
        if (!pf::phototest::haveExiftool()) QV_SKIP_WITHOUT_REFERENCE_TOOL("exiftool is not installed");
        pf::CaptureBackEnd::useSyntheticCamera();
        pf::CaptureDevice::setAuthorizationStatus(pf::CaptureAuthorizationStatus::Authorized);
        pf::LocationSource::shared().reset();
        library = *pf::PhotoLibrary::libraryWithRootDirectory(root.path());
        library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Authorized);
        // One adapter serves both the shared asset cache and the injector, so the thumbnail and
        // the rest of the screen look at the same library.
        adapter = std::make_shared<QVPhotosFetchingAdapter>(library);
        QVPhotosAssetCache::setSharedCache(QVPhotosAssetCache::make(adapter));
        // configure() binds whatever the fields hold when it runs, so they are filled in before
        // the module is added to the injector.
        struct Module : pf::InjectorModule {
            std::shared_ptr<QVPhotosFetchingAdapter> adapter;
            std::shared_ptr<pf::PhotoLibraryWriter> writer;
            std::shared_ptr<QVCameraSettings> settings;
            void configure() override {
                bind<QVPhotosFetchingAdapter>(adapter);
                bind<pf::PhotoLibraryWriter>(writer);
                bind<QVCameraSettings>(settings);
            }
        };
        auto module = std::make_shared<Module>();
        module->adapter = adapter;
        module->writer = std::make_shared<pf::PhotoLibraryWriter>(library);
        // The same settings object that the test holds, so a change made through the fixture is
        // seen by whoever gets it from the injector.
        module->settings = settings;
        auto injector = std::make_shared<pf::Injector>();
        injector->addModule(module);
        // The default injector is process-wide; the old one is kept so that TearDown can put it
        // back for later tests.
        previousInjector = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(injector);
    }
    void TearDown() override {
        if (camera) {
            // The controller leaves the window first and is drained while camera is still set,
            // because drain() reaches the session queue through it. Resetting camera earlier would
            // leave that queue unflushed.
            window->setRootViewController(nullptr);
            window->setHidden(true);
            drain();
            camera.reset();
        }
        // drain() uses library without a null check, hence the condition. By now camera is null,
        // so this pass covers the library's queue and the run loop.
        if (library) drain();
        pf::LocationSource::shared().reset();
        pf::Injector::setDefaultInjector(previousInjector);
        QVPhotosAssetCache::setSharedCache(nullptr);
        UITest::TearDown();
    }
    // Call this after the location source and the settings are prepared. It returns once the
    // session runs with authorization and the shutter is enabled, so a shot can follow at once.
    void show() {
        camera = QVCameraViewController::make(QVCategory(QVCategoryMain));
        camera->setDelegate(log);
        window->setRootViewController(camera);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        ASSERT_TRUE(waitFor([&] { return camera->sessionRunningAndCameraAuthorized() && camera->shootButton()->isEnabled(); }));
    }
    void drain() {
        // An empty block passed to sync returns after the work queued ahead of it. A round goes
        // session queue, library queue, main loop; work that the main loop sends back to a queue
        // is caught by the next round, up to three in all.
        for (int i = 0; i < 3; ++i) {
            if (camera && camera->sessionQueue()) camera->sessionQueue()->sync([] {});
            library->changeQueue()->sync([] {});
            runLoop();
        }
    }
    bool waitFor(const std::function<bool()>& condition) {
        return pf::RunLoop::main()->runUntil(
            [&] {
                // The session queue is flushed before each look at the condition, so the answer
                // reflects work already handed to that queue. The result is false if the condition
                // still fails at the limit of 30.
                if (camera && camera->sessionQueue()) camera->sessionQueue()->sync([] {});
                return condition();
            },
            30);
    }
    // Presses the shutter and waits for the library's answer; the new photo's file.
    std::filesystem::path shoot() {
        // Waiting for growth beyond this count, not for a fixed number, lets a test shoot more
        // than once.
        const std::size_t before = log->saved.size();
        camera->shootButton()->sendActionsForControlEvents(pf::ControlEventTouchUpInside);
        // Checked before the run loop turns: the press itself must disable the shutter, so that a
        // second press cannot start while the first photo is being saved.
        EXPECT_FALSE(camera->shootButton()->isEnabled());
        EXPECT_TRUE(waitFor([&] { return log->saved.size() > before; }));
        drain();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path())) {
            if (!entry.is_regular_file()) continue;
            const auto extension = entry.path().extension().string();
            // Directory order is unspecified, so paths returned earlier are remembered in known
            // and passed over. Without that, a second shot could yield the first photo again.
            if ((extension == ".jpg" || extension == ".jpeg" || extension == ".JPG") && !known.count(entry.path())) {
                known.insert(entry.path());
                return entry.path();
            }
        }
        ADD_FAILURE() << "no new photo in the library";
        // The failure is already recorded; the empty path lets the caller stop with its own
        // assertion before it reads tags.
        return {};
    }

    // Declared first and so destroyed last, after the library and the controller that use the
    // folder.
    qvtest::TemporaryDirectory root;
    std::shared_ptr<pf::PhotoLibrary> library;
    std::shared_ptr<QVPhotosFetchingAdapter> adapter;
    std::shared_ptr<QVCameraSettings> settings = std::make_shared<QVCameraSettings>();
    std::shared_ptr<pf::Injector> previousInjector;
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<SaveLog> log = std::make_shared<SaveLog>();
    std::shared_ptr<QVCameraViewController> camera;
    std::set<std::filesystem::path> known;
};

// With saveLocation on and a fix: make, model (empty on a desktop), software, both times, the
// position and the direction; the EXIF orientation comes from how the device is held (landscape
// while the interface stays in portrait), not from the interface.
TEST_F(CameraCaptureTest, APhotoCarriesTheCameraMetadataAndTheGravityOrientation) {
    pf::LocationSource::shared().setAuthorizationStatus(pf::LocationAuthorizationStatus::AuthorizedWhenInUse);
    pf::LocationSource::shared().setLocation(fix());
    // The two numbers differ on purpose of the check below: GPSImgDirection must be 123.5, the
    // first, and not 120.
    pf::LocationSource::shared().setHeading(pf::Heading{123.5, 120});
    show();
    // The position and heading reach the behavior asynchronously. A shot taken before both have
    // arrived would lack the GPS tags checked below.
    ASSERT_TRUE(waitFor([&] { return camera->locationBehavior()->location() && camera->locationBehavior()->heading(); }));
    camera->didChangeOrientationTo(4);
    const auto photo = shoot();
    ASSERT_FALSE(photo.empty());
    EXPECT_TRUE(camera->shootButton()->isEnabled());

    EXPECT_EQ(exifTag(photo, "Make"), "Apple");
    EXPECT_EQ(exifTag(photo, "Model"), "");
    EXPECT_EQ(exifTag(photo, "Software"), "Quarvel");
    EXPECT_FALSE(exifTag(photo, "DateTimeOriginal").empty());
    // The two times are compared with each other, so the test does not depend on the clock's value
    // or the time zone.
    EXPECT_EQ(exifTag(photo, "DateTimeOriginal"), exifTag(photo, "CreateDate"));
    EXPECT_NEAR(std::stod(exifTag(photo, "GPSLatitude")), 46.5, 1e-6);
    EXPECT_NEAR(std::stod(exifTag(photo, "GPSLongitude")), 6.625, 1e-6);
    EXPECT_NEAR(std::stod(exifTag(photo, "GPSImgDirection")), 123.5, 1e-3);
    // Landscape right (4) is stored turned by 90° clockwise.
    EXPECT_EQ(exifTag(photo, "Orientation"), std::to_string(pf::CaptureStillImageOutput::exifOrientationForVideoOrientation(4)));
    // The literal pins the value itself; the comparison above would also pass if the helper and
    // the writer shared the same wrong mapping.
    EXPECT_EQ(exifTag(photo, "Orientation"), "6");
    ASSERT_EQ(log->saved.size(), 1u);
}

// Location refused from the first start: the camera's metadata without a position or direction.
TEST_F(CameraCaptureTest, DeniedLocationLeavesTheGPSPositionOut) {
    pf::LocationSource::shared().setAuthorizationStatus(pf::LocationAuthorizationStatus::Denied);
    // A position is available even though access is denied, so the missing GPS tags come from the
    // refusal and not from a lack of data.
    pf::LocationSource::shared().setLocation(fix());
    show();
    const auto photo = shoot();
    ASSERT_FALSE(photo.empty());
    EXPECT_EQ(exifTag(photo, "Make"), "Apple");
    EXPECT_EQ(exifTag(photo, "Software"), "Quarvel");
    EXPECT_FALSE(exifTag(photo, "DateTimeOriginal").empty());
    EXPECT_EQ(exifTag(photo, "GPSLatitude"), "");
    EXPECT_EQ(exifTag(photo, "GPSImgDirection"), "");
    EXPECT_EQ(exifTag(photo, "Orientation"), "1");
}

// saveLocation off: none of the camera's own metadata, only what the still output wrote (the
// orientation); and the pixels are the synthetic frame of that moment, within JPEG's tolerance.
TEST_F(CameraCaptureTest, WithoutSaveLocationThePhotoIsTheFrameAloneWithItsOrientation) {
    settings->setSaveLocation(false);
    // Location is allowed and known here, which leaves the setting as the reason for the missing
    // tags.
    pf::LocationSource::shared().setAuthorizationStatus(pf::LocationAuthorizationStatus::AuthorizedWhenInUse);
    pf::LocationSource::shared().setLocation(fix());
    show();
    EXPECT_FALSE(camera->generateImageMetadata().has_value());
    // Read before the shot, since this is the time from which the expected frame is drawn below.
    const double moment = now();
    const auto photo = shoot();
    ASSERT_FALSE(photo.empty());
    for (const char* tag : {"Make", "Model", "Software", "DateTimeOriginal", "CreateDate", "GPSLatitude"})
        EXPECT_EQ(exifTag(photo, tag), "") << tag;
    EXPECT_EQ(exifTag(photo, "Orientation"), "1");

    // Without IMREAD_IGNORE_ORIENTATION OpenCV would turn the picture by its EXIF tag; the
    // comparison needs the pixels as stored.
    const cv::Mat decoded = cv::imread(photo.string(), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    ASSERT_FALSE(decoded.empty());
    const cv::Mat frame = pf::CaptureBackEnd::syntheticFrame(camera->activeDevice()->frameSize(), moment,
                                                             pf::CaptureDevicePosition::Back);
    cv::Mat expected;
    // imread delivers three channels in BGR order, while the synthetic frame is RGBA.
    cv::cvtColor(frame, expected, cv::COLOR_RGBA2BGR);
    ASSERT_EQ(decoded.size(), expected.size());
    // For 8-bit samples 30 dB means a root mean square error of about 8 out of 255: room for JPEG
    // loss, but not for a different picture.
    EXPECT_GT(cv::PSNR(decoded, expected), 30.0);
}

// The thumbnail follows the camera roll to the new photo, and a tap hands that photo over; the
// merge keeps the image data untouched and refuses what is not a JPEG file.
TEST_F(CameraCaptureTest, TheThumbnailShowsTheNewPhotoAndATapHandsItOver) {
    show();
    const auto photo = shoot();
    ASSERT_FALSE(photo.empty());
    // The save is reported separately from the thumbnail's update, so the toolbar is awaited on
    // its own before the tap.
    ASSERT_TRUE(waitFor([&] { return camera->cameraToolbarView()->displayedAsset() != nullptr; }));
    camera->cameraToolbarView()->lastPhotoButton()->sendActionsForControlEvents(pf::ControlEventTouchUpInside);
    ASSERT_EQ(log->assets.size(), 1u);
    EXPECT_EQ(log->assets[0], camera->cameraToolbarView()->displayedAsset());

    auto bytes = pf::FileIO::read(photo);
    ASSERT_TRUE(bytes.ok());
    const cv::Mat before = cv::imdecode(*bytes, cv::IMREAD_UNCHANGED | cv::IMREAD_IGNORE_ORIENTATION);
    pf::Dictionary tiff;
    // Artist is new to the file while Make is already there; the checks below need the first added
    // and the second kept, which shows a merge inside {TIFF} and not a replacement.
    tiff.set("Artist", pf::Value(std::string("Someone")));
    pf::Dictionary properties;
    properties.set("{TIFF}", pf::Value(std::move(tiff)));
    auto merged = MVImageProperties::jpegDataByMergingProperties(*bytes, pf::Value(std::move(properties)));
    ASSERT_TRUE(merged.ok());
    const cv::Mat after = cv::imdecode(*merged, cv::IMREAD_UNCHANGED | cv::IMREAD_IGNORE_ORIENTATION);
    ASSERT_EQ(before.size(), after.size());
    // The largest difference in any channel must be zero, which shows that the compressed image
    // was carried over and not encoded afresh.
    EXPECT_EQ(cv::norm(before, after, cv::NORM_INF), 0.0);
    const pf::Value read = MVImageProperties::propertiesFromImageData(*merged);
    EXPECT_EQ(read["{TIFF}"]["Artist"].string(), "Someone");
    EXPECT_EQ(read["{TIFF}"]["Make"].string(), "Apple");
    // These four bytes lack the FF D8 that starts a JPEG, so an error has to come back.
    EXPECT_FALSE(MVImageProperties::jpegDataByMergingProperties(pf::Data{1, 2, 3, 4}, pf::Value()).ok());
}

}  // namespace QVCameraCaptureTests_
}  // namespace
