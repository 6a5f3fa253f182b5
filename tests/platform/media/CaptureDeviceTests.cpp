/*
 * Exercises camera devices, access rights and still capture on a synthetic camera whose picture
 * depends on the shared clock, so a test that fixes the time can compute the expected frame
 * itself. A device is found by position, wrapped in a CaptureDeviceInput and added to a
 * CaptureSession with a CaptureStillImageOutput; once the session runs, the output hands a JPEG or
 * an error to a handler. Handlers may run on another thread, so results are passed back under a
 * mutex and awaited with a condition variable. Device settings change only between
 * lockForConfiguration and unlockForConfiguration, and tests put flash, zoom and access back when
 * done.
 */
#include <gtest/gtest.h>

#include <thread>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "platform/foundation/ManualClock.h"
#include "platform/media/CaptureBackEnd.h"
#include "platform/media/CaptureDevice.h"
#include "platform/media/CaptureSession.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {

using pf::CaptureAuthorizationStatus;
using pf::CaptureDevicePosition;

// Returns the first device at the position, or null when there is none.
std::shared_ptr<pf::CaptureDevice> deviceAt(CaptureDevicePosition position) {
    for (const auto& d : pf::CaptureDevice::devices())
        if (d->position() == position) return d;
    return nullptr;
}

// Camera access for one test, given back afterwards.
class CaptureAccessScope {
public:
    // The old status is read in the initialiser list, before the body overwrites it.
    explicit CaptureAccessScope(CaptureAuthorizationStatus status) : previous_(pf::CaptureDevice::authorizationStatus()) {
        pf::CaptureDevice::setAuthorizationStatus(status);
    }
    // A failed ASSERT returns from the test early, and the destructor restores the status on that
    // path too.
    ~CaptureAccessScope() { pf::CaptureDevice::setAuthorizationStatus(previous_); }

private:
    CaptureAuthorizationStatus previous_;
};

// In decibels, higher meaning closer; both images must have the same size and type. With 8-bit
// values a root mean square error of 0.255 gives 60 and one of about 8 gives 30.
double psnr(const cv::Mat& a, const cv::Mat& b) {
    return cv::PSNR(a, b);
}

// The output of exiftool for one tag of a file, or empty when exiftool is missing.
std::string exifTag(const std::filesystem::path& file, const std::string& tag) {
    // -s3 prints the bare value and -n keeps it numeric, so the answer can be compared with a
    // number as text. The shell starts even when the tool is missing; its complaint is discarded
    // and the output stays empty.
    const std::string command = "exiftool -s3 -n -" + tag + " '" + file.string() + "' 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    // fgets takes at most 255 characters at a time, so longer output is joined from pieces. Line
    // ends are trimmed afterwards, which turns "6\n" into "6".
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), int(buffer.size()), pipe)) out += buffer.data();
    ::pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace

TEST(CaptureDeviceTest, SyntheticBackEndHasABackCameraWithFlashAndZoomAndAPlainFrontOne) {
    pf::CaptureBackEnd::useSyntheticCamera();
    EXPECT_EQ(pf::CaptureBackEnd::shared().name(), "synthetic");
    auto back = deviceAt(CaptureDevicePosition::Back);
    auto front = deviceAt(CaptureDevicePosition::Front);
    ASSERT_TRUE(back);
    ASSERT_TRUE(front);
    EXPECT_TRUE(back->hasFlash());
    EXPECT_GT(back->videoMaxZoomFactor(), 4.0);
    EXPECT_FALSE(front->hasFlash());
    EXPECT_DOUBLE_EQ(front->videoMaxZoomFactor(), 1.0);
    EXPECT_TRUE(back->isFlashModeSupported(2));
    EXPECT_FALSE(front->isFlashModeSupported(1));
    // Mode 0 is supported even by a camera without a flash.
    EXPECT_TRUE(front->isFlashModeSupported(0));
    // No device reports this position, so the lookup gives null.
    EXPECT_FALSE(deviceAt(CaptureDevicePosition::Unspecified));
}

TEST(CaptureDeviceTest, ChangesNeedTheConfigurationLockAndAreObservable) {
    auto back = deviceAt(CaptureDevicePosition::Back);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->changeFlashMode(1).ok()) << "no lock";
    EXPECT_FALSE(back->setVideoZoomFactor(2).ok());
    ASSERT_TRUE(back->lockForConfiguration().ok());
    // A second lock fails at once, even from the code that already holds the first; locks do not
    // nest.
    EXPECT_FALSE(back->lockForConfiguration().ok()) << "one holder at a time";

    std::vector<std::int64_t> flashModes;
    std::vector<bool> focusing;
    // The observations are declared after the vectors their callbacks fill, so they are destroyed
    // first.
    pf::Observation flash = back->observe("flashMode", pf::ObservingOptions::New,
                                          [&](const pf::KeyValueChange& c) { flashModes.push_back(c.newValue.intValue()); });
    pf::Observation focus = back->observe("adjustingFocus", pf::ObservingOptions::New,
                                          [&](const pf::KeyValueChange& c) { focusing.push_back(c.newValue.boolValue()); });
    EXPECT_TRUE(back->changeFlashMode(1).ok());
    EXPECT_TRUE(back->changeFlashMode(2).ok());
    // A refused mode must not notify either: the list checked below holds just 1 and 2.
    EXPECT_FALSE(back->changeFlashMode(5).ok());
    EXPECT_TRUE(back->setFocusPointOfInterest({0.25, 0.75}).ok());
    EXPECT_TRUE(back->setFocusMode(pf::CaptureFocusMode::AutoFocus).ok());
    EXPECT_EQ(back->focusPointOfInterest(), (pf::Point{0.25, 0.75}));
    EXPECT_TRUE(back->adjustingFocus());
    // Zoom is accepted from 1.0 up to the device's maximum; this value and the next lie just
    // outside the two ends.
    EXPECT_FALSE(back->setVideoZoomFactor(back->videoMaxZoomFactor() + 0.5).ok());
    EXPECT_FALSE(back->setVideoZoomFactor(0.5).ok());
    EXPECT_TRUE(back->setVideoZoomFactor(1.0).ok());
    back->unlockForConfiguration();

    // Capturing needs no lock. It is the frame that ends the focusing and sends observers the
    // change to false.
    ASSERT_TRUE(back->captureFrame().ok());
    EXPECT_FALSE(back->adjustingFocus()) << "settled by the next frame";
    EXPECT_EQ(flashModes, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(focusing, (std::vector<bool>{true, false}));
    // Puts the flash back after the recorded modes were compared, as the observer is still active
    // and would add a third entry.
    ASSERT_TRUE(back->lockForConfiguration().ok());
    EXPECT_TRUE(back->changeFlashMode(0).ok());
    back->unlockForConfiguration();
}

TEST(CaptureDeviceTest, ZoomIsACentredCropOfThePattern) {
    // A fixed time makes the frame predictable: the same 12.5 is passed to syntheticFrame below.
    auto clock = std::make_shared<pf::ManualClock>(12.5);
    pf::SharedClockScope clockScope(clock);
    auto back = deviceAt(CaptureDevicePosition::Back);
    ASSERT_TRUE(back->lockForConfiguration().ok());
    ASSERT_TRUE(back->setVideoZoomFactor(2.0).ok());
    back->unlockForConfiguration();
    auto frame = back->captureFrame();
    ASSERT_TRUE(frame.ok());
    const cv::Mat full = pf::CaptureBackEnd::syntheticFrame({640, 480}, 12.5, CaptureDevicePosition::Back);
    cv::Mat expected;
    // Zoom 2 shows the middle half in each direction: 640 / 2 = 320 wide from (640 - 320) / 2 =
    // 160, and 480 / 2 = 240 high from (480 - 240) / 2 = 120, enlarged back to full size.
    cv::resize(full(cv::Rect(160, 120, 320, 240)), expected, full.size(), 0, 0, cv::INTER_LINEAR);
    EXPECT_GT(psnr(*frame, expected), 60);
    // The pattern moves with the clock.
    clock->advance(0.5);
    auto later = back->captureFrame();
    ASSERT_TRUE(later.ok());
    // A low value is wanted here: half a second later the picture must differ clearly.
    EXPECT_LT(psnr(*later, *frame), 30);
    // Returns the zoom to 1.0 so that it does not carry over into later captures.
    ASSERT_TRUE(back->lockForConfiguration().ok());
    ASSERT_TRUE(back->setVideoZoomFactor(1.0).ok());
    back->unlockForConfiguration();
}

TEST(CaptureSessionTest, AccessDecidesWhetherAnInputCanBeMade) {
    {
        CaptureAccessScope access(CaptureAuthorizationStatus::Denied);
        // The device exists, so the failure comes from the denied access alone.
        auto input = pf::CaptureDeviceInput::make(deviceAt(CaptureDevicePosition::Back));
        ASSERT_FALSE(input.ok());
        EXPECT_EQ(input.error().code(), pf::CaptureErrorApplicationIsNotAuthorizedToUseDevice);
    }
    {
        CaptureAccessScope access(CaptureAuthorizationStatus::NotDetermined);
        bool answered = false, granted = false;
        std::mutex m;
        std::condition_variable cv;
        // The answer may arrive on another thread, so both flags are set under the lock before the
        // waiting test is woken.
        pf::CaptureDevice::requestAccess([&](bool g) {
            std::lock_guard lock(m);
            answered = true;
            granted = g;
            cv.notify_all();
        });
        std::unique_lock lock(m);
        // The predicate covers an answer that came before the wait began, when the notification
        // has already passed.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return answered; }));
        EXPECT_TRUE(granted);
        // Asking also changes the stored status, which the scope puts back at the end of the
        // block.
        EXPECT_EQ(pf::CaptureDevice::authorizationStatus(), CaptureAuthorizationStatus::Authorized);
    }
}

TEST(CaptureSessionTest, StillPhotoIsTheFrameAsJPEGWithTheRequestedOrientation) {
    CaptureAccessScope access(CaptureAuthorizationStatus::Authorized);
    auto clock = std::make_shared<pf::ManualClock>(3.25);
    pf::SharedClockScope clockScope(clock);
    auto session = std::make_shared<pf::CaptureSession>();
    EXPECT_EQ(session->sessionPreset(), pf::CaptureSession::PresetPhoto);
    auto input = pf::CaptureDeviceInput::make(deviceAt(CaptureDevicePosition::Front));
    ASSERT_TRUE(input.ok());
    session->beginConfiguration();
    ASSERT_TRUE(session->canAddInput(*input));
    session->addInput(*input);
    // With the front camera in place, the session refuses a second camera.
    EXPECT_FALSE(session->canAddInput(*pf::CaptureDeviceInput::make(deviceAt(CaptureDevicePosition::Back))));
    auto output = std::make_shared<pf::CaptureStillImageOutput>();
    ASSERT_TRUE(session->canAddOutput(output));
    session->addOutput(output);
    session->commitConfiguration();

    // Turns the asynchronous capture into a blocking call: the handler stores its results in these
    // locals and sets done, and the wait then lets them be returned as a pair of data and error.
    const auto capture = [&](std::int64_t orientation) {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::optional<std::vector<std::uint8_t>> jpeg;
        std::optional<pf::Error> error;
        output->captureStillImageAsynchronously(orientation, [&](auto data, auto e) {
            std::lock_guard lock(m);
            jpeg = std::move(data);
            error = std::move(e);
            done = true;
            cv.notify_all();
        });
        std::unique_lock lock(m);
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return done; }));
        return std::make_pair(jpeg, error);
    };

    // Not running: an error, and the output is free again.
    auto [none, notRunning] = capture(1);
    EXPECT_FALSE(none);
    ASSERT_TRUE(notRunning);
    EXPECT_EQ(notRunning->code(), pf::CaptureErrorSessionNotRunning);

    // The session reports on the thread that starts or stops it, once per change.
    std::mutex runningMutex;
    std::vector<bool> running;
    pf::Observation observation =
        session->observe("running", pf::ObservingOptions::New, [&](const pf::KeyValueChange& c) {
            std::lock_guard lock(runningMutex);
            running.push_back(c.newValue.boolValue());
        });
    session->startRunning();
    // The session already runs, so this start must not be reported to the observer.
    session->startRunning();
    qvtest::TemporaryDirectory folder;
    for (std::int64_t orientation : {1, 2, 3, 4}) {
        auto [jpeg, error] = capture(orientation);
        ASSERT_TRUE(jpeg) << (error ? error->debugDescription() : "");
        // IMREAD_IGNORE_ORIENTATION keeps the pixels as stored. All four photos are compared with
        // the same upright frame, which shows that the orientation goes into the tag and the
        // picture is not turned.
        const cv::Mat decoded = cv::imdecode(*jpeg, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
        ASSERT_FALSE(decoded.empty());
        cv::Mat expected;
        // The time matches the manual clock above. The synthetic frame is RGBA while imdecode
        // gives BGR, so the channels are converted before comparing.
        cv::cvtColor(pf::CaptureBackEnd::syntheticFrame({640, 480}, 3.25, CaptureDevicePosition::Front), expected,
                     cv::COLOR_RGBA2BGR);
        EXPECT_GT(psnr(decoded, expected), 30) << "within JPEG tolerance";
        const auto file = folder.path() / ("photo" + std::to_string(orientation) + ".jpg");
        // The temporary stream closes at the end of this statement, so the file is complete when
        // exiftool opens it.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()), jpeg->size());
        const std::string exif = exifTag(file, "Orientation");
        if (exif.empty()) QV_SKIP_WITHOUT_REFERENCE_TOOL("exiftool is not installed");
        EXPECT_EQ(exif, std::to_string(pf::CaptureStillImageOutput::exifOrientationForVideoOrientation(orientation)));
    }
    session->stopRunning();
    session->stopRunning();  // already stopped: no change to report
    {
        std::lock_guard lock(runningMutex);
        // Two starts and two stops leave one change each way.
        EXPECT_EQ(running, (std::vector<bool>{true, false}));
    }
    // The loop compares the tag with this same function, so fixed numbers are needed to catch a
    // wrong mapping: 3 gives 8 and 4 gives 6.
    EXPECT_EQ(pf::CaptureStillImageOutput::exifOrientationForVideoOrientation(1), 1);
    EXPECT_EQ(pf::CaptureStillImageOutput::exifOrientationForVideoOrientation(3), 8);
    EXPECT_EQ(pf::CaptureStillImageOutput::exifOrientationForVideoOrientation(4), 6);
}

// A request made while another is in flight keeps the output capturing until the last handler has
// run; observers hear one change to true and one back, and every handler sees the output capturing.
TEST(CaptureSessionTest, CapturingStillImageLastsFromTheFirstRequestToTheLastHandler) {
    CaptureAccessScope access(CaptureAuthorizationStatus::Authorized);
    auto session = std::make_shared<pf::CaptureSession>();
    auto input = pf::CaptureDeviceInput::make(deviceAt(CaptureDevicePosition::Back));
    ASSERT_TRUE(input.ok());
    session->addInput(*input);
    auto output = std::make_shared<pf::CaptureStillImageOutput>();
    session->addOutput(output);
    session->startRunning();

    std::mutex m;
    std::condition_variable cv;
    std::vector<bool> changes;
    int handlersRun = 0;
    std::vector<bool> seenInHandlers;
    pf::Observation observation =
        output->observe("capturingStillImage", pf::ObservingOptions::New, [&](const pf::KeyValueChange& c) {
            std::lock_guard lock(m);
            changes.push_back(c.newValue.boolValue());
            cv.notify_all();
        });
    // Takes the state as an argument, so the output is asked before m is locked; the observer
    // above locks the same mutex.
    const auto handled = [&](bool capturing) {
        std::lock_guard lock(m);
        seenInHandlers.push_back(capturing);
        ++handlersRun;
        cv.notify_all();
    };
    // The nested request is made first and the state recorded after it, so the two captures
    // overlap and the output has no idle moment between them.
    output->captureStillImageAsynchronously(1, [&](auto, auto) {
        // The second request starts before the first handler returns.
        output->captureStillImageAsynchronously(1, [&](auto, auto) { handled(output->capturingStillImage()); });
        handled(output->capturingStillImage());
    });
    {
        std::unique_lock lock(m);
        // Waits for the changes as well as the handlers, because the change back to false follows
        // the last handler.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20),
                                [&] { return handlersRun == 2 && changes.size() == 2; }))
            << "handlers run: " << handlersRun << ", changes: " << changes.size();
        EXPECT_EQ(changes, (std::vector<bool>{true, false}));
        // Even the last handler sees true, since the output stays capturing until that handler has
        // returned.
        EXPECT_EQ(seenInHandlers, (std::vector<bool>{true, true}));
    }
    EXPECT_FALSE(output->capturingStillImage());
    session->stopRunning();
}
