// Decoding 20 downloaded help images as the remote resources provider does (the header's pixel
// size checked first, then the image loader), beside OpenCV's imdecode of the same bytes.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "MVEngine/storage/MVImageLoader.h"
#include "app/help/resources/QVRemoteResourcesProvider.h"
#include "bench/BenchPaths.h"
#include "bench/RatioReporter.h"

namespace {
namespace bench_app_help_resources {

// Encodes one set of pictures in memory, on the first call of bodies(), and has both benchmarks
// decode that same set, so their times differ only by the decoder. Each benchmark iteration covers
// the whole set, so a time is for 20 images, not one. The report hook then divides the two times.
constexpr int kImages = 20;

// Help-sized pictures (640 × 480) cut from a real photograph, as JPEG and PNG alternately.
const std::vector<std::vector<std::uint8_t>>& bodies() {
    static const auto list = [] {
        std::vector<std::vector<std::uint8_t>> out;
        const cv::Mat photo = cv::imread(std::string(benchsupport::sourceDir()) + "/tests/fixtures/photos/fruits.jpg");
        for (int i = 0; i < kImages; ++i) {
            cv::Mat picture;
            // The offsets step with i so that the crops differ, and the modulo keeps a full crop
            // inside the photo: at 1000 columns, i = 10 gives 370 % 360 = 10. A photo no wider
            // than 640 gives offset 0 and a narrower crop, which the resize brings to size.
            const int x = (i * 37) % std::max(1, photo.cols - 640), y = (i * 23) % std::max(1, photo.rows - 480);
            cv::resize(photo(cv::Rect(x, y, std::min(640, photo.cols - x), std::min(480, photo.rows - y))), picture,
                       cv::Size(640, 480));
            std::vector<std::uint8_t> bytes;
            cv::imencode(i % 2 ? ".png" : ".jpg", picture, bytes);
            out.push_back(std::move(bytes));
        }
        return out;
    }();
    return list;
}

void OpenCVImdecode(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& body : bodies()) benchmark::DoNotOptimize(cv::imdecode(body, cv::IMREAD_UNCHANGED));
}

void HelpImageDecoding(benchmark::State& state) {
    // Fetched before the loop, so getting the loader is not timed.
    const auto loader = MVImageLoader::sharedInstance();
    for (auto _ : state)
        for (const auto& body : bodies()) benchmark::DoNotOptimize(QVRemoteResourcesProvider::decodeImage(body, *loader));
}

BENCHMARK(OpenCVImdecode)->Unit(benchmark::kMillisecond);
BENCHMARK(HelpImageDecoding)->Unit(benchmark::kMillisecond);

void reportHelpResources(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    // Prints nothing unless both benchmarks ran, as under a name filter, and keeps the division
    // from a zero reference.
    if (!t.count("HelpImageDecoding") || !t.count("OpenCVImdecode") || t["OpenCVImdecode"] <= 0) return;
    r.heading("\nDecoding %d downloaded help images, as a ratio to OpenCV's imdecode:\n", kImages);
    r.line("%-20s %10.2f ms = %6.2f x OpenCVImdecode (%.2f ms)\n", "HelpImageDecoding", t["HelpImageDecoding"],
           t["HelpImageDecoding"] / t["OpenCVImdecode"], t["OpenCVImdecode"]);
}

const bool helpResourcesHooks = benchsupport::addFileHooks({.report = reportHelpResources});

}  // namespace bench_app_help_resources
}  // namespace
