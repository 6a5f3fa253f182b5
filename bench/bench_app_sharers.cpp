// The sharers' encoding paths on twelve-megapixel photos, beside references measured in the same
// run:
//   - three 4000 x 3000 photos saved to the photo library by the camera-roll sharer at the JPEG
//     high level (quality 0.95: each loaded, encoded with its metadata, written to a temporary
//     file and copied into the library), beside libjpeg-turbo encoding the same three pictures
//     alone at quality 95: once from PNG files and once from JPEG files, as a phone camera
//     stores them. Each prints the longest the main thread went without turning its run loop
//     (longest_stall_ms), the time a touch would have waited. A save that takes longer than the
//     minimal time is timed once, in its first iteration, which touches fresh memory: it is also
//     shown beside libjpeg-turbo's first encode of the three pictures into fresh memory;
//   - one such picture encoded by the TIFF level's encoder (LZW), beside libtiff writing the same
//     pixels directly with LZW.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

#include "MVEngine/storage/MVImageCompression.h"
#include "app/export/QVExportSettings.h"
#include "app/export/QVImageCompressorFactory.h"
#include "app/export/sharers/QVCameraRollSharer.h"
#include "app/export/sharers/QVSharerClasses.h"
#include "app/export/sharers/QVSharerDelegate.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "bench/ExportBenchSupport.h"
#include "bench/GpuBenchSupport.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/LargePages.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"

namespace fs = std::filesystem;

namespace {
namespace bench_app_sharers {

constexpr int photoWidth = 4000, photoHeight = 3000, photoCount = 3;

class SharerBenchDelegate : public QVSharerDelegate {
public:
    void presentViewController(std::shared_ptr<pf::ViewController>, std::function<void()> completion) override {
        if (completion) completion();
    }
    void presentDocumentInteractionController(std::shared_ptr<pf::DocumentInteractionController>,
                                              std::function<void(const pf::Error&)>) override {}
    void dismissSharerViewControllerWithCompletion(std::function<void()> completion) override {
        if (completion) completion();
    }
    void presentSharerAlert(std::shared_ptr<QVAlertViewController>) override {}
};

cv::Mat photoLikePixels(int seed) { return benchsupport::photoLikePixels(seed, photoWidth, photoHeight); }

struct Fixture {
    fs::path root;
    std::shared_ptr<pf::PhotoLibrary> library;
    std::shared_ptr<QVExportSettings> settings;
    std::shared_ptr<pf::Injector> injector;
    std::vector<std::shared_ptr<QVAssetFront>> assets;
    std::vector<std::shared_ptr<QVAssetFront>> jpegAssets;
    std::vector<cv::Mat> pictures;  // BGR, as the files hold them
    std::shared_ptr<pf::Image> rgbaPicture;
    bool ok = false;

    Fixture() {
        gpubench::makeContextCurrent();
        root = fs::temp_directory_path() / ("bench-sharers-" + std::to_string(::getpid()));
        fs::create_directories(root / "photos");
        pf::AppFolders::setRootOverride(root / "app");
        auto opened = pf::PhotoLibrary::libraryWithRootDirectory(root / "Photo Library");
        if (!opened) return;
        library = *opened;
        settings = QVExportSettings::make();
        settings->setQualityLevel(QVExportQualityLevel(QVExportQualityLevelJPEGHigh));
        injector = std::make_shared<pf::Injector>();
        injector->addModule(std::make_shared<benchsupport::ExportBenchModule>(settings, library));
        pf::Injector::setDefaultInjector(injector);
        QVSharersRegisterClasses();
        for (int i = 0; i < photoCount; ++i) {
            pictures.push_back(photoLikePixels(i + 1));
            const fs::path file = root / "photos" / ("photo" + std::to_string(i) + ".png");
            if (!cv::imwrite(file.string(), pictures.back())) return;
            auto asset = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(file.string()));
            assets.push_back(QVAssetFront::frontWithSourceAsset(asset, nullptr, nullptr, std::make_shared<QVEventBus>()));
            const fs::path jpeg = root / "photos" / ("photo" + std::to_string(i) + ".jpg");
            if (!cv::imwrite(jpeg.string(), pictures.back(), {cv::IMWRITE_JPEG_QUALITY, 95})) return;
            auto jpegAsset = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(jpeg.string()));
            jpegAssets.push_back(
                QVAssetFront::frontWithSourceAsset(jpegAsset, nullptr, nullptr, std::make_shared<QVEventBus>()));
        }
        cv::Mat rgba;
        cv::cvtColor(pictures[0], rgba, cv::COLOR_BGR2RGBA);
        auto image = pf::Image::withMat(rgba);
        if (!image) return;
        rgbaPicture = *image;
        ok = true;
    }
    ~Fixture() {
        pf::Injector::setDefaultInjector(nullptr);
        pf::AppFolders::setRootOverride(std::nullopt);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

std::unique_ptr<Fixture>& fixtureSlot() {
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

Fixture& fixture() {
    auto& slot = fixtureSlot();
    if (!slot) slot = std::make_unique<Fixture>();
    return *slot;
}

std::vector<unsigned char> encodeWithLibjpeg(const cv::Mat& bgr, int quality) {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    benchsupport::encodeWithLibjpegInto(bgr, quality, &buffer, &size);
    std::vector<unsigned char> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// libjpeg-turbo's first encode of the same three pictures in the process, each into fresh memory
// as large as its pixels (mapped, with large pages offered as the sharer's encoder offers them):
// the reference for a save's first iteration, whose encoder writes fresh memory too. It runs once,
// ahead of the saves; the warm reference below repeats its encode into recycled memory.
void BM_Libjpeg95_SameThreePictures_FirstEncode(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("the photos could not be made");
        return;
    }
    for (auto _ : state)
        for (const cv::Mat& picture : f.pictures) {
            const std::size_t capacity = picture.total() * picture.elemSize();
            void* fresh = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (fresh == MAP_FAILED) {
                state.SkipWithError("no fresh memory");
                return;
            }
            pf::adviseLargePages(fresh, capacity);
            auto* buffer = static_cast<unsigned char*>(fresh);
            unsigned long size = capacity;
            benchsupport::encodeWithLibjpegInto(picture, 95, &buffer, &size);
            benchmark::DoNotOptimize(buffer);
            // A picture larger than the mapping would have left it for libjpeg's own memory.
            if (buffer != fresh) std::free(buffer);
            ::munmap(fresh, capacity);
        }
}
BENCHMARK(BM_Libjpeg95_SameThreePictures_FirstEncode)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();


void saveThreePhotos(benchmark::State& state, const std::vector<std::shared_ptr<QVAssetFront>>& assets) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("the photos could not be made");
        return;
    }
    using Clock = std::chrono::steady_clock;
    auto delegate = std::make_shared<SharerBenchDelegate>();
    double longestStall = 0;
    for (auto _ : state) {
        auto sharer = QVSharer::initWithAssets<QVCameraRollSharer>(assets);
        bool finished = false, succeeded = false;
        auto turnStart = Clock::now();
        sharer->shareWithCompletion(
            [&](bool success, const std::optional<pf::Error>&) {
                finished = true;
                succeeded = success;
            },
            delegate);
        const auto deadline = turnStart + std::chrono::seconds(600);
        // The run loop turned by hand, as runUntil does, timing each turn: the main thread's
        // longest stretch of work is the longest a touch waits.
        for (;;) {
            longestStall = std::max(longestStall, std::chrono::duration<double>(Clock::now() - turnStart).count());
            if (finished || Clock::now() > deadline) break;
            turnStart = Clock::now();
            const bool worked = pf::RunLoop::main()->runOnce();
            longestStall = std::max(longestStall, std::chrono::duration<double>(Clock::now() - turnStart).count());
            if (!worked && !finished) pf::RunLoop::main()->waitForWork(pf::RunLoop::DefaultMode, 0.005);
            turnStart = Clock::now();
        }
        if (!succeeded) {
            state.SkipWithError("the photos were not saved");
            return;
        }
    }
    state.counters["longest_stall_ms"] = 1000 * longestStall;
}

void BM_SaveThree12MPPhotosToLibrary_JPEG95(benchmark::State& state) {
    saveThreePhotos(state, fixture().assets);
}
BENCHMARK(BM_SaveThree12MPPhotosToLibrary_JPEG95)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveThree12MPJPEGPhotosToLibrary_JPEG95(benchmark::State& state) {
    saveThreePhotos(state, fixture().jpegAssets);
}
BENCHMARK(BM_SaveThree12MPJPEGPhotosToLibrary_JPEG95)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Libjpeg95_SameThreePictures(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("the photos could not be made");
        return;
    }
    for (auto _ : state)
        for (const cv::Mat& picture : f.pictures) benchmark::DoNotOptimize(encodeWithLibjpeg(picture, 95).data());
}
BENCHMARK(BM_Libjpeg95_SameThreePictures)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TIFFLevel_12MP(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("the photos could not be made");
        return;
    }
    f.settings->setQualityLevel(QVExportQualityLevel(QVExportQualityLevelTIFF));
    QVImageCompressorFactory factory(f.settings);
    for (auto _ : state) {
        auto data = factory.imageCompressor()->compressImage(f.rgbaPicture, pf::Value());
        if (!data) {
            state.SkipWithError("the TIFF level failed");
            break;
        }
        benchmark::DoNotOptimize(data->data());
    }
    f.settings->setQualityLevel(QVExportQualityLevel(QVExportQualityLevelJPEGHigh));
}
BENCHMARK(BM_TIFFLevel_12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same RGBA pixels written by libtiff with LZW, into a file of the temporary folder.
void BM_LibtiffLZW_SamePixels(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("the photos could not be made");
        return;
    }
    const cv::Mat& rgba = f.rgbaPicture->mat();
    const std::string path = (f.root / "reference.tiff").string();
    for (auto _ : state) {
        TIFF* tiff = TIFFOpen(path.c_str(), "w");
        if (!tiff) {
            state.SkipWithError("libtiff could not open its file");
            break;
        }
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(rgba.cols));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(rgba.rows));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
        for (int y = 0; y < rgba.rows; ++y) TIFFWriteScanline(tiff, const_cast<unsigned char*>(rgba.ptr<unsigned char>(y)), static_cast<std::uint32_t>(y), 0);
        TIFFClose(tiff);
    }
}
BENCHMARK(BM_LibtiffLZW_SamePixels)->Unit(benchmark::kMillisecond)->UseRealTime();

void reportAppSharers(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    r.heading("\nSharers, ratio to the reference of the same run:\n");
    auto ratio = [&](const std::string& what, const std::string& of) {
        if (!t.count(what) || !t.count(of) || t[of] <= 0) return;
        r.line("%-40s %9.1f ms = %6.2f x %s (%.1f ms)\n", what.c_str(), t[what], t[what] / t[of], of.c_str(), t[of]);
    };
    ratio("BM_SaveThree12MPPhotosToLibrary_JPEG95", "BM_Libjpeg95_SameThreePictures");
    ratio("BM_SaveThree12MPJPEGPhotosToLibrary_JPEG95", "BM_Libjpeg95_SameThreePictures");
    // A save timed once is its first iteration: beside libjpeg-turbo's first encode too.
    ratio("BM_SaveThree12MPPhotosToLibrary_JPEG95", "BM_Libjpeg95_SameThreePictures_FirstEncode");
    ratio("BM_SaveThree12MPJPEGPhotosToLibrary_JPEG95", "BM_Libjpeg95_SameThreePictures_FirstEncode");
    ratio("BM_TIFFLevel_12MP", "BM_LibtiffLZW_SamePixels");
}

const bool appSharersHooks = benchsupport::addFileHooks({
    .report = reportAppSharers,
    .finish = [] { fixtureSlot().reset(); },
});

}  // namespace bench_app_sharers
}  // namespace
