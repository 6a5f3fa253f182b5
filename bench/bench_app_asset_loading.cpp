// Opening a 24 MP JPEG (6000 × 4000) for editing: the device-compliant request of a file asset
// (metadata, scaled decoding to the largest texture side and the pixel budget, RGBA) beside
// OpenCV reading the whole file, and a 200 × 200 album thumbnail of it beside the same read.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "RatioReporter.h"
#include "app/export/QVImageMetadata.h"
#include "app/library/assets/QVAssetLoading.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"

namespace {
namespace bench_app_asset_loading {

// Times three jobs on one synthetic JPEG, which a single LargePhoto writes into a temporary folder
// and removes when the program exits. The two application jobs build a request, start it and run
// the main loop until a handler answers, while the OpenCV job decodes the file directly. The
// report then divides each application time by the OpenCV time, so a ratio needs both benchmarks
// in the same run.
struct LargePhoto {
    std::filesystem::path folder;
    std::string path;
    LargePhoto() {
        // The process id keeps two runs at the same time from writing and deleting each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("quarvel-bench-assets-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "large.jpg").string();
        // A smooth picture with fine noise, so that the JPEG has the weight of a photograph.
        cv::Mat pixels(4000, 6000, CV_8UC3);
        cv::randu(pixels, cv::Scalar::all(0), cv::Scalar::all(40));
        // Adds a gradient to noise of 0 to 39. At the right edge 5999 * 200 / 6000 gives 199, so
        // the sum is at most 238 and no channel clips.
        for (int y = 0; y < pixels.rows; ++y) {
            auto* row = pixels.ptr<cv::Vec3b>(y);
            for (int x = 0; x < pixels.cols; ++x)
                row[x] += cv::Vec3b(static_cast<uchar>(x * 200 / 6000), static_cast<uchar>(y * 200 / 4000), 90);
        }
        cv::imwrite(path, pixels, {cv::IMWRITE_JPEG_QUALITY, 92});
    }
    ~LargePhoto() {
        // With an error_code, remove_all does not throw on a file system error; an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// The first call draws and writes the picture, and later calls return the same object.
LargePhoto& photo() {
    static LargePhoto p;
    return p;
}

// Starts the request and runs the main loop until its handler has run.
void runToEnd(const std::shared_ptr<QVImageRequestOperation>& operation, bool& answered) {
    operation->start();
    // The wait is bounded: a request that gives no answer in time leaves the caller's image null
    // instead of hanging the run.
    pf::RunLoop::main()->runUntil([&] { return answered; }, 60);
}

void BM_OpenForEditing_24MP(benchmark::State& state) {
    // Calling photo() ahead of the loop keeps the making of the picture out of the measured time.
    auto asset = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(photo().path));
    for (auto _ : state) {
        bool answered = false;
        std::shared_ptr<pf::Image> image;
        auto operation = qv_loadDeviceCompliantAsset(
            *asset,
            [&](std::shared_ptr<pf::Image> loaded, std::shared_ptr<const QVImageMetadata>) {
                image = std::move(loaded);
                answered = true;
            },
            [&](const pf::Error&) { answered = true; }, nullptr);
        runToEnd(operation, answered);
        // The error handler sets only answered, so a null image covers both a reported error and a
        // wait that ran out.
        if (!image) state.SkipWithError("the photo did not load");
        benchmark::DoNotOptimize(image);
    }
}
// Wall time is reported because CPU time would leave out waiting and any work done off this
// thread.
BENCHMARK(BM_OpenForEditing_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Thumbnail200_24MP(benchmark::State& state) {
    auto asset = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(photo().path));
    for (auto _ : state) {
        bool answered = false;
        std::shared_ptr<pf::Image> image;
        auto operation = asset->thumbnailImageWithSize(
            pf::Size{200, 200},
            [&](std::shared_ptr<pf::Image> loaded, std::shared_ptr<const QVImageMetadata>) {
                image = std::move(loaded);
                answered = true;
            },
            [&](const pf::Error&) { answered = true; });
        runToEnd(operation, answered);
        if (!image) state.SkipWithError("the thumbnail did not load");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_Thumbnail200_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Imread_24MP(benchmark::State& state) {
    // The decoded matrix is a temporary, so freeing its pixels is part of each measured iteration.
    for (auto _ : state) benchmark::DoNotOptimize(cv::imread(photo().path, cv::IMREAD_COLOR).data);
}
BENCHMARK(BM_Imread_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void report_bench_app_asset_loading(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    // Prints nothing when either benchmark was filtered out or the reference is zero. For example,
    // 60 ms against 240 ms prints 0.25 x.
    auto ratio = [&](const std::string& what, const std::string& of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-40s %9.3f ms = %7.2f x %s (%.3f ms)\n", what.c_str(), t[what], t[what] / t[of], of.c_str(),
                   t[of]);
    };
    r.heading("\nRatios to the reference of the same job in the same run:\n");
    ratio("BM_OpenForEditing_24MP", "BM_Imread_24MP");
    ratio("BM_Thumbnail200_24MP", "BM_Imread_24MP");
}

const bool bench_app_asset_loadingHooks = benchsupport::addFileHooks({
    .report = report_bench_app_asset_loading,
});

}  // namespace bench_app_asset_loading
}  // namespace
