// The camera's shutter-to-saved path on a 1920 x 1080 synthetic frame, as the camera screen runs it
// after a press: taking the frame, encoding it as the still output does (JPEG with its orientation
// block), building the metadata record (both times, make, model, software, location and heading),
// merging it into the JPEG and writing the photo into the library's camera roll, waiting for the
// write's completion on the main queue; beside libjpeg-turbo (through OpenCV) encoding the same
// frame alone. Prints the ratio, measured in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "MVEngine/storage/MVImageProperties.h"
#include "app/camera/QVCameraMake.h"
#include "app/export/QVImageMetadata.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/location/Location.h"
#include "platform/media/CaptureBackEnd.h"
#include "platform/media/CaptureSession.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoLibraryWriter.h"

namespace {
namespace bench_app_camera_still {

namespace fs = std::filesystem;

// Shared by both benchmarks, so that the ratio compares frames of equal size.
const cv::Size kFrame{1920, 1080};

// Called within the timed loop, so building the record counts towards the shutter-to-saved time. A
// single reading of the clock serves the original time, the digitized time and the location's
// timestamp, which therefore agree exactly.
pf::Value metadataRecord() {
    auto metadata = QVMutableImageMetadata::metadata();
    const pf::Date now = pf::Date::now();
    metadata->setOriginalTime(now);
    metadata->setDigitizedTime(now);
    metadata->setMake(qv_cameraMake());
    metadata->setModel(qv_cameraModel());
    metadata->setSoftware(std::string("Quarvel"));
    pf::Location location;
    location.latitude = 48.8584;
    location.longitude = 2.2945;
    location.altitude = 35;
    location.horizontalAccuracy = 5;
    location.timestamp = now;
    metadata->setLocation(location);
    metadata->setHeading(pf::Heading{.trueHeading = 123.5, .magneticHeading = 121.0});
    return metadata->metadataDictionary();
}

// Each iteration is one complete press, and the next starts only after the completion block has
// reported the write. The library may call this function several times with growing iteration
// counts, so the folder, library and camera are set up afresh on each call, outside the timed
// loop.
void CameraShutterToSaved1080p(benchmark::State& state) {
    // The process id keeps two benchmark processes running at once out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("quarvel-bench-camera-" + std::to_string(::getpid()));
    fs::create_directories(root / "Camera Roll");
    auto library = pf::PhotoLibrary::libraryWithRootDirectory(root);
    if (!library) return state.SkipWithError("the photo library cannot be opened");
    pf::PhotoLibraryWriter writer(*library);
    auto camera = std::make_shared<pf::SyntheticCaptureDevice>(pf::CaptureDevicePosition::Back, kFrame);
    // The orientation is the same for every frame, so it is worked out once, untimed.
    const int orientation = pf::CaptureStillImageOutput::exifOrientationForVideoOrientation(1);
    for (auto _ : state) {
        auto frame = camera->captureFrame();
        if (!frame) return state.SkipWithError("the synthetic camera gives no frame");
        auto jpeg = pf::CaptureStillImageOutput::encodeJPEG(*frame, pf::CaptureStillImageOutput::JpegQuality, orientation);
        if (!jpeg) return state.SkipWithError("the frame does not encode");
        auto merged = MVImageProperties::jpegDataByMergingProperties(*jpeg, metadataRecord());
        if (!merged.ok()) return state.SkipWithError("the metadata does not merge");
        // The completion block sets exactly one of these by reference: saved when it receives an
        // identifier, failed otherwise. They are declared inside the loop so that each photo
        // starts with both false.
        bool saved = false, failed = false;
        writer.writeImageData(std::move(*merged), std::nullopt, std::nullopt, [&](pf::Result<std::string> identifier) {
            (identifier.ok() ? saved : failed) = true;
        });
        // Running the main loop here lets the completion arrive. The wait ends on either flag, so
        // a failed write is noticed at once and does not use up the limit of 30; failed is then
        // tested separately, because the wait itself succeeded.
        if (!pf::RunLoop::main()->runUntil([&] { return saved || failed; }, 30) || failed)
            return state.SkipWithError("the photo is not saved");
    }
    // Counted before the folder is removed. Every iteration adds a photo to the same library, so
    // the count grows with the iterations.
    state.counters["photos"] = double((*library)->fetchAssetsWithOptions(nullptr)->count());
    std::error_code error;
    // The error_code overload reports a failed removal through its argument and does not throw, so
    // clean-up cannot end the run.
    fs::remove_all(root, error);
}

// The frame is generated and converted before the loop, which leaves only the encoder in the
// measured time.
void LibjpegEncodeOnly1080p(benchmark::State& state) {
    const cv::Mat rgba = pf::CaptureBackEnd::syntheticFrame(kFrame, 1.0, pf::CaptureDevicePosition::Back);
    cv::Mat bgr;
    // imencode takes three-channel images in BGR order; without the conversion red and blue would
    // be swapped.
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    std::vector<uchar> out;
    for (auto _ : state) {
        // The quality constant is the one the camera path passes to encodeJPEG, so both sides
        // encode at the same setting.
        cv::imencode(".jpg", bgr, out, {cv::IMWRITE_JPEG_QUALITY, pf::CaptureStillImageOutput::JpegQuality});
        benchmark::DoNotOptimize(out.data());
    }
}

// Wall-clock time is used because the main thread waits for the write to complete, and CPU time
// would leave out time spent blocked.
BENCHMARK(CameraShutterToSaved1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibjpegEncodeOnly1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void reportAppCameraStill(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    r.heading("\nA 1920 x 1080 synthetic frame, shutter to saved (capture, encode, metadata, library write) "
              "beside libjpeg-turbo encoding it alone:\n");
    // The line needs both results, so a run filtered to one benchmark prints no ratio. Both are
    // registered in milliseconds, as the labels say: 24 ms against 8 ms gives 3.00 x.
    if (t.count("CameraShutterToSaved1080p") && t.count("LibjpegEncodeOnly1080p") && t["LibjpegEncodeOnly1080p"] > 0)
        r.line("%-26s %10.3f ms = %8.2f x %-22s (%.3f ms)\n", "CameraShutterToSaved1080p", t["CameraShutterToSaved1080p"],
               t["CameraShutterToSaved1080p"] / t["LibjpegEncodeOnly1080p"], "LibjpegEncodeOnly1080p",
               t["LibjpegEncodeOnly1080p"]);
}

// Initialising this constant at program start is what registers the report; its value is not read
// here.
const bool appCameraStillHooks = benchsupport::addFileHooks({.report = reportAppCameraStill});

}  // namespace bench_app_camera_still
}  // namespace
