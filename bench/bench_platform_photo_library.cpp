// The photo library stand-in: a 200 px image request of a 24 MP JPEG beside OpenCV's full decoding
// plus resize of the same file; the full-size decoding of that photo tagged Display P3 (converted
// to sRGB) beside the plain file's; and, for a library of 10,000 photos, a fetch beside a copy of
// the same pointers, and the change details of one added photo beside a full reload of the result.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/RatioReporter.h"
#include "platform/photos/PhotoImageDecoder.h"
#include "platform/foundation/RunLoop.h"
#include "platform/photos/PhotoImageManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoLibraryWriter.h"
#include "tests/support/ColourTestSupport.h"

namespace {
namespace bench_platform_photo_library {

namespace fs = std::filesystem;

// Two photo libraries are built under one temporary folder, each on first use, and timed against
// plainer ways of doing the same job. largePhoto() serves the request and decoding benchmarks,
// largeLibrary() the fetches and the opening. oneAdded() writes one more photo into that second
// library, which holds 10,001 from then on. Requests and writes answer through handlers, so the
// code runs the main run loop until a flag is set. The hooks at the end print the ratios and
// delete the folder.
fs::path benchRoot() {
    // The process id keeps two runs at the same time apart, and gives the same path on each call
    // within one run, which finishPlatformPhotoLibrary() relies on.
    return fs::temp_directory_path() / ("quarvel-bench-photos-" + std::to_string(::getpid()));
}

// A 6000 x 4000 photo-like JPEG (smooth fields, edges, grain) in a library of its own.
struct LargePhoto {
    // The tagged copy lies beside the library's folder, not inside it, so the library holds just
    // one photo.
    fs::path path, displayP3Path;
    std::shared_ptr<pf::PhotoLibrary> library;
    std::shared_ptr<pf::PhotoAsset> asset;

    LargePhoto() {
        const fs::path root = benchRoot() / "large";
        fs::create_directories(root / "Camera Roll");
        path = root / "Camera Roll" / "IMG_0001.jpg";
        // Mat takes rows first: 4000 high, 6000 wide.
        cv::Mat noise(4000, 6000, CV_8UC3), bgr, grain(4000, 6000, CV_8UC3);
        cv::randu(noise, 0, 256);
        // A 60 x 40 patch of the noise is enlarged 100 times each way, and the cubic filter turns
        // its pixels into smooth fields.
        cv::resize(noise(cv::Rect(0, 0, 60, 40)), bgr, noise.size(), 0, 0, cv::INTER_CUBIC);
        // The matrix is unsigned, so negative samples are stored as 0 and the grain only ever
        // brightens.
        cv::randn(grain, 0, 4);
        bgr += grain;
        cv::imwrite(path.string(), bgr, {cv::IMWRITE_JPEG_QUALITY, 92});
        // The same compressed pixels with a Display P3 profile in an APP2 marker after the start.
        displayP3Path = benchRoot() / "IMG_0001-p3.jpg";
        std::ifstream in(path, std::ios::binary);
        // Without the extra parentheses around the first iterator, this line would be parsed as a
        // function declaration.
        const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::vector<std::uint8_t> profile = qvtest::displayP3Profile();
        std::string marker = "\xFF\xE2";
        // The JPEG length field counts its own 2 bytes and the 14-byte ICC header, but not the two
        // marker bytes. A 500-byte profile gives 516, written high byte first as 02 04. One
        // segment holds at most 65,535, so a profile over 65,519 bytes would not fit.
        const std::size_t length = 2 + 14 + profile.size();
        marker += static_cast<char>(length >> 8);
        marker += static_cast<char>(length & 0xFF);
        // The explicit length is needed because the text contains a zero byte; without it the
        // string would end after its first 11 characters. The two bytes after the zero say chunk 1
        // of 1.
        marker += std::string("ICC_PROFILE\0\x01\x01", 14);
        marker.append(reinterpret_cast<const char*>(profile.data()), profile.size());
        // The segment goes in after the first two bytes, the start-of-image marker. The temporary
        // stream closes at the end of this statement, so the file is complete before anyone reads
        // it.
        std::ofstream(displayP3Path, std::ios::binary) << jpeg.substr(0, 2) << marker << jpeg.substr(2);
        library = *pf::PhotoLibrary::libraryWithRootDirectory(root);
        // front() needs a non-empty result, which holds because the photo was written before the
        // library was opened.
        asset = library->fetchAssetsWithOptions(nullptr)->objectsOfType<pf::PhotoAsset>().front();
    }
};

// Callers take this reference ahead of their timed loop, which keeps making the photo out of the
// figures.
const LargePhoto& largePhoto() {
    static const LargePhoto p;
    return p;
}

void BM_Request200_OpenCVDecodeResize(benchmark::State& state) {
    const auto& p = largePhoto();
    for (auto _ : state) {
        cv::Mat full = cv::imread(p.path.string(), cv::IMREAD_COLOR), small;
        // 300 x 200 is what the requests below come to: filling a 200 x 200 square from 6000 x
        // 4000 takes the larger scale, 200 / 4000 = 0.05.
        cv::resize(full, small, cv::Size(300, 200), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(small.data);
    }
}
BENCHMARK(BM_Request200_OpenCVDecodeResize)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole request: queue, scaled decoding, exact resize, delivery on the main queue.
void BM_Request200_ImageManager(benchmark::State& state) {
    const auto& p = largePhoto();
    auto manager = std::make_shared<pf::PhotoImageManager>();
    auto options = std::make_shared<pf::PhotoImageRequestOptions>();
    options->deliveryMode = pf::PhotoImageRequestDeliveryMode::HighQualityFormat;
    options->resizeMode = pf::PhotoImageRequestResizeMode::Exact;
    for (auto _ : state) {
        // A fresh flag for each pass; the handler captures it by reference, so the wait has to
        // happen inside the loop body.
        bool done = false;
        manager->requestImageForAsset(p.asset, {200, 200}, pf::PhotoImageContentMode::AspectFill, options,
                                      [&](std::shared_ptr<pf::Image> image, const pf::PhotoImageResultInfo&) {
                                          if (!image) state.SkipWithError("no image");
                                          done = true;
                                      });
        // The handler arrives on the main queue, so this thread must run the loop itself; merely
        // blocking here would never see it called.
        pf::RunLoop::main()->runUntil([&] { return done; }, 30);
    }
}
BENCHMARK(BM_Request200_ImageManager)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opportunistic delivery: the degraded image and the final one, both from one reduced decoding.
void BM_Request200_Opportunistic(benchmark::State& state) {
    const auto& p = largePhoto();
    auto manager = std::make_shared<pf::PhotoImageManager>();
    auto options = std::make_shared<pf::PhotoImageRequestOptions>();
    // deliveryMode is left alone here, so the benchmark relies on the default being the
    // opportunistic one.
    options->resizeMode = pf::PhotoImageRequestResizeMode::Exact;
    for (auto _ : state) {
        // A degraded image leaves the flag false, so the wait goes on to the final one. Once true,
        // the flag cannot be cleared by a later call.
        bool done = false;
        manager->requestImageForAsset(
            p.asset, {200, 200}, pf::PhotoImageContentMode::AspectFill, options,
            [&](std::shared_ptr<pf::Image>, const pf::PhotoImageResultInfo& info) { done = done || !info.degraded; });
        pf::RunLoop::main()->runUntil([&] { return done; }, 30);
    }
}
BENCHMARK(BM_Request200_Opportunistic)->Unit(benchmark::kMillisecond)->UseRealTime();

// The library's full-size decoding (a photo picked in the strip), of the plain file and of the
// file tagged Display P3, converted to sRGB: the conversion's share of opening a photo.
void decodeFull(benchmark::State& state, const fs::path& file) {
    for (auto _ : state) {
        // The largest possible limits mean that no reduced decoding is asked for.
        auto decoded = pf::PhotoImageDecoder::decode(file, UINT32_MAX, UINT32_MAX);
        if (!decoded) state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(decoded->pixels.data);
    }
}
void BM_DecodeFull_Plain(benchmark::State& state) {
    decodeFull(state, largePhoto().path);
}
BENCHMARK(BM_DecodeFull_Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_DecodeFull_DisplayP3(benchmark::State& state) {
    decodeFull(state, largePhoto().displayP3Path);
}
BENCHMARK(BM_DecodeFull_DisplayP3)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 small photos in the camera roll.
struct LargeLibrary {
    std::shared_ptr<pf::PhotoLibrary> library;
    // Kept after construction because oneAdded() writes the same bytes as its new photo.
    std::vector<std::uint8_t> jpeg;

    LargeLibrary() {
        const fs::path root = benchRoot() / "many";
        fs::create_directories(root / "Camera Roll");
        cv::Mat tile(16, 16, CV_8UC3, cv::Scalar(30, 120, 200));
        // Encoded once and written 10,000 times, so the set-up costs file writes and no further
        // encoding.
        cv::imencode(".jpg", tile, jpeg);
        for (int i = 0; i < 10000; ++i) {
            char name[32];
            // Zero padding makes the names equally long, IMG_00000.jpg to IMG_09999.jpg, well
            // within the 32 characters.
            std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
            FILE* f = std::fopen((root / "Camera Roll" / name).c_str(), "wb");
            std::fwrite(jpeg.data(), 1, jpeg.size(), f);
            std::fclose(f);
        }
        library = *pf::PhotoLibrary::libraryWithRootDirectory(root);
    }
};

LargeLibrary& largeLibrary() {
    static LargeLibrary l;
    return l;
}

void BM_Fetch10000_CopyPointers(benchmark::State& state) {
    auto& l = largeLibrary();
    auto visible = l.library->visibleState();
    for (auto _ : state) {
        // Each copied shared_ptr also raises a reference count, so this is a fair floor for a
        // fetch that hands out 10,000 pointers.
        std::vector<std::shared_ptr<pf::PhotoObject>> copy(visible->assets.begin(), visible->assets.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_Fetch10000_CopyPointers)->Unit(benchmark::kMicrosecond);

void BM_Fetch10000_ImagesOnly(benchmark::State& state) {
    auto& l = largeLibrary();
    auto options = pf::PhotoFetchOptions::withMediaType(1);
    for (auto _ : state) {
        auto result = l.library->fetchAssetsWithOptions(options);
        // A lower bound and not an equality, since the library has 10,001 photos once oneAdded()
        // has run.
        if (result->count() < 10000) state.SkipWithError("fetch lost photos");
        benchmark::DoNotOptimize(result.get());
    }
}
BENCHMARK(BM_Fetch10000_ImagesOnly)->Unit(benchmark::kMicrosecond);

void BM_Fetch10000_All(benchmark::State& state) {
    auto& l = largeLibrary();
    for (auto _ : state) benchmark::DoNotOptimize(l.library->fetchAssetsWithOptions(nullptr).get());
}
BENCHMARK(BM_Fetch10000_All)->Unit(benchmark::kMicrosecond);

// A change with one added photo, as observers receive it.
struct OneAdded {
    std::shared_ptr<pf::PhotoFetchResult> before;
    std::shared_ptr<pf::PhotoChange> change;
};

const OneAdded& oneAdded() {
    static const OneAdded o = [] {
        auto& l = largeLibrary();
        OneAdded out;
        // This fetch must come before the write, or the result would already contain the new photo
        // and the change would show no insertion.
        out.before = l.library->fetchAssetsWithOptions(nullptr);
        pf::PhotoLibraryWriter writer(l.library);
        bool done = false;
        // The handler ends the wait whether or not the write succeeded. A failed write surfaces in
        // BM_Change10000_Details, where the inserted count would not be 1.
        writer.writeImageData(l.jpeg, std::nullopt, pf::Date{1.0}, [&](pf::Result<std::string>) { done = true; });
        pf::RunLoop::main()->runUntil([&] { return done; }, 60);
        // The change is assembled by hand from the state after the write. largeLibrary() finished
        // construction inside this initialiser, so it is destroyed after this static and the raw
        // library pointer stays valid.
        out.change = std::make_shared<pf::PhotoChange>(l.library.get(), l.library->visibleState(), true);
        return out;
    }();
    return o;
}

void BM_Change10000_FullReload(benchmark::State& state) {
    const auto& o = oneAdded();
    // The reference for the change details: the whole result is fetched again against the state
    // after the write.
    for (auto _ : state) benchmark::DoNotOptimize(o.before->refetched(*o.change->stateAfterChanges()).get());
}
BENCHMARK(BM_Change10000_FullReload)->Unit(benchmark::kMicrosecond);

void BM_Change10000_Details(benchmark::State& state) {
    const auto& o = oneAdded();
    for (auto _ : state) {
        auto details = o.change->changeDetailsForFetchResult(o.before);
        // The null test comes first, and exactly one insertion is expected, the photo oneAdded()
        // wrote.
        if (!details || details->insertedIndexes().count() != 1) state.SkipWithError("wrong details");
        benchmark::DoNotOptimize(details.get());
    }
}
BENCHMARK(BM_Change10000_Details)->Unit(benchmark::kMicrosecond);

// Opening: reading the folder tree with a current index (no header is read again).
void BM_Open10000_WithIndex(benchmark::State& state) {
    auto& l = largeLibrary();
    for (auto _ : state)
        benchmark::DoNotOptimize(pf::PhotoLibrary::libraryWithRootDirectory(l.library->rootDirectory()));
}
// A fixed count stops the benchmark library from choosing its own, as each pass goes through the
// whole folder again.
BENCHMARK(BM_Open10000_WithIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

void reportPlatformPhotoLibrary(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    // No unit is printed, because requests are timed in milliseconds and fetches in microseconds.
    // A ratio holds only while both benchmarks of a pair use the same unit, as they do below.
    auto ratio = [&](const std::string& what, const std::string& of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-36s %10.3f = %7.3f x %s (%.3f)\n", what.c_str(), t[what], t[what] / t[of], of.c_str(),
                   t[of]);
    };
    r.heading("\nRatios to the reference of the same run (times in each benchmark's unit):\n");
    ratio("BM_Request200_ImageManager", "BM_Request200_OpenCVDecodeResize");
    ratio("BM_Request200_Opportunistic", "BM_Request200_OpenCVDecodeResize");
    ratio("BM_DecodeFull_DisplayP3", "BM_DecodeFull_Plain");
    ratio("BM_Fetch10000_ImagesOnly", "BM_Fetch10000_CopyPointers");
    ratio("BM_Fetch10000_All", "BM_Fetch10000_CopyPointers");
    ratio("BM_Change10000_Details", "BM_Change10000_FullReload");
}

void finishPlatformPhotoLibrary() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, and the code is dropped, so a
    // folder that cannot be removed does not fail the run.
    fs::remove_all(benchRoot(), ec);
}

const bool platformPhotoLibraryHooks = benchsupport::addFileHooks({
    .report = reportPlatformPhotoLibrary,
    .finish = finishPlatformPhotoLibrary,
});

}  // namespace bench_platform_photo_library
}  // namespace
