// The share screen, beside references measured in the same run:
//   - opening it over the launched application with a photo (building the screen, its first
//     layout and frame, then each frame of the 0.2 s slide drawn offscreen), beside one offscreen
//     frame of the main screen alone; a frame within 16.7 ms keeps 60 frames per second;
//   - saving ten 4000 x 3000 photos to the camera roll (each loaded, encoded at the JPEG high
//     level with its metadata and written into the library), beside libjpeg-turbo encoding the
//     same ten pictures alone at quality 95;
//   - writing a mail with five such photos as attachments into the outbox, beside libjpeg-turbo
//     encoding the five pictures alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <unistd.h>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "app/export/QVExportSettings.h"
#include "app/export/share/QVExportViewController.h"
#include "app/export/sharers/QVCameraRollSharer.h"
#include "app/export/sharers/QVMailSharer.h"
#include "app/export/sharers/QVSharerClasses.h"
#include "app/export/sharers/QVSharerDelegate.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "bench/BenchPaths.h"
#include "bench/ExportBenchSupport.h"
#include "bench/GpuBenchSupport.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/services/ComposeViewControllers.h"
#include "platform/ui/views/Window.h"

namespace fs = std::filesystem;

namespace {
namespace bench_app_share_screen {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// --- Opening the screen over the launched application.

struct LaunchedApplication {
    fs::path root;
    std::shared_ptr<QVAppDelegate> delegate;
    bool ok = false;

    LaunchedApplication() {
        root = fs::temp_directory_path() / ("bench-share-screen-" + std::to_string(::getpid()));
        fs::create_directories(root);
        pf::AppFolders::setRootOverride(root);
        delegate = std::make_shared<QVAppDelegate>();
        if (!delegate->applicationDidFinishLaunching()) return;
        const fs::path photo = fs::path(benchsupport::sourceDir()) / "tests/fixtures/photos/building.jpg";
        auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
        if (!opened) return;
        ok = QVHeadlessRun::waitUntilSettled(*delegate, 60, *opened).ok();
    }
    ~LaunchedApplication() {
        if (delegate) {
            delegate->applicationWillTerminate();
            if (auto window = delegate->window()) {
                pf::RunLoop::main()->runUntilIdle();
                window->setRootViewController(nullptr);
                window->setHidden(true);
            }
            delegate.reset();
            pf::RunLoop::main()->runUntilIdle();
        }
        MVGLContext::setCurrentContext(nullptr);
        pf::AppFolders::setRootOverride(std::nullopt);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::shared_ptr<QVMainViewController> main() const { return QVHeadlessRun::mainScreen(*delegate); }
    // One frame as the frame loop makes it: due work, layout and drawing, read back offscreen.
    bool frame() const {
        pf::RunLoop::main()->runUntilIdle();
        auto image = delegate->window()->renderImage();
        if (!image) return false;
        benchmark::DoNotOptimize((*image)->mat().data);
        return true;
    }
    static bool moving() {
        auto& server = pf::RenderServer::shared();
        return server.hasAnimations() || server.isFrameScheduled();
    }
};

std::unique_ptr<LaunchedApplication>& applicationSlot() {
    static std::unique_ptr<LaunchedApplication> application;
    return application;
}

LaunchedApplication& application() {
    auto& slot = applicationSlot();
    if (!slot) slot = std::make_unique<LaunchedApplication>();
    return *slot;
}

void BM_MainScreenFrameAlone(benchmark::State& state) {
    LaunchedApplication& app = application();
    if (!app.ok) {
        state.SkipWithError("the application did not launch with its photo");
        return;
    }
    for (auto _ : state)
        if (!app.frame()) {
            state.SkipWithError("no offscreen frame");
            break;
        }
}
BENCHMARK(BM_MainScreenFrameAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// Building the screen, its first layout and its first frame.
void BM_ShareScreenBuildAndFirstFrame(benchmark::State& state) {
    LaunchedApplication& app = application();
    if (!app.ok) {
        state.SkipWithError("the application did not launch with its photo");
        return;
    }
    auto main = app.main();
    double worst = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        main->buildExportViewController();
        main->showExportViewController();
        if (!app.frame()) {
            state.SkipWithError("no offscreen frame");
            break;
        }
        const double spent = secondsSince(start);
        worst = std::max(worst, spent);
        state.SetIterationTime(spent);
        // Not measured: the slide runs out and the screen goes again.
        while (LaunchedApplication::moving()) app.frame();
        main->closeExportViewController();
        pf::RunLoop::main()->runUntil([&] { return !main->exportViewController() && !LaunchedApplication::moving(); }, 30);
    }
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_ShareScreenBuildAndFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

// Each frame of the slide after the first: the mean frame, and the worst.
void BM_ShareScreenOpeningFrame(benchmark::State& state) {
    LaunchedApplication& app = application();
    if (!app.ok) {
        state.SkipWithError("the application did not launch with its photo");
        return;
    }
    auto main = app.main();
    double worst = 0;
    long frames = 0;
    for (auto _ : state) {
        main->buildExportViewController();
        main->showExportViewController();
        app.frame();
        double spent = 0;
        long count = 0;
        while (LaunchedApplication::moving()) {
            const auto start = Clock::now();
            app.frame();
            const double one = secondsSince(start);
            spent += one;
            worst = std::max(worst, one);
            ++count;
        }
        frames += count;
        state.SetIterationTime(count ? spent / static_cast<double>(count) : 0);
        main->closeExportViewController();
        pf::RunLoop::main()->runUntil([&] { return !main->exportViewController() && !LaunchedApplication::moving(); }, 30);
    }
    state.counters["worst_ms"] = worst * 1000;
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShareScreenOpeningFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

// --- Saving and mailing 12-megapixel photos.

constexpr int kPhotoWidth = 4000, kPhotoHeight = 3000, kSaved = 10, kMailed = 5, kDistinct = 3;

// Answers the mail composer with Send at once; other requests complete.
class BenchSharerDelegate : public QVSharerDelegate {
public:
    void presentViewController(std::shared_ptr<pf::ViewController> viewController,
                               std::function<void()> completion) override {
        if (auto composer = std::dynamic_pointer_cast<pf::MailComposeViewController>(viewController))
            sent = composer->send().ok();
        if (completion) completion();
    }
    void presentDocumentInteractionController(std::shared_ptr<pf::DocumentInteractionController>,
                                              std::function<void(const pf::Error&)>) override {}
    void dismissSharerViewControllerWithCompletion(std::function<void()> completion) override {
        if (completion) completion();
    }
    void presentSharerAlert(std::shared_ptr<QVAlertViewController>) override {}
    bool sent = false;
};

cv::Mat photoLikePixels(int seed) { return benchsupport::photoLikePixels(seed, kPhotoWidth, kPhotoHeight); }

// Ten photo files made of three distinct pictures (the memory of ten is not needed: every file is
// decoded and encoded in full all the same).
struct Photos {
    fs::path root;
    std::shared_ptr<pf::PhotoLibrary> library;
    std::shared_ptr<QVExportSettings> settings;
    std::shared_ptr<pf::Injector> injector, previous;
    std::vector<std::shared_ptr<QVAssetFront>> assets;
    std::vector<cv::Mat> pictures;  // BGR, as the files hold them
    bool ok = false;

    Photos() {
        gpubench::makeContextCurrent();
        root = fs::temp_directory_path() / ("bench-share-photos-" + std::to_string(::getpid()));
        fs::create_directories(root / "photos");
        auto opened = pf::PhotoLibrary::libraryWithRootDirectory(root / "Photo Library");
        if (!opened) return;
        library = *opened;
        settings = QVExportSettings::make();
        settings->setQualityLevel(QVExportQualityLevel(QVExportQualityLevelJPEGHigh));
        previous = pf::Injector::defaultInjector();
        injector = std::make_shared<pf::Injector>();
        injector->addModule(std::make_shared<benchsupport::ExportBenchModule>(settings, library));
        QVSharersRegisterClasses();
        for (int i = 0; i < kDistinct; ++i) pictures.push_back(photoLikePixels(i + 1));
        for (int i = 0; i < kSaved; ++i) {
            const fs::path file = root / "photos" / ("photo" + std::to_string(i) + ".png");
            if (!cv::imwrite(file.string(), pictures[i % kDistinct])) return;
            auto asset = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(file.string()));
            assets.push_back(QVAssetFront::frontWithSourceAsset(asset, nullptr, nullptr, std::make_shared<QVEventBus>()));
        }
        ok = true;
    }
    ~Photos() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Runs one share to its end with the bench's injector in force.
    bool share(const std::shared_ptr<QVSharer>& sharer, const std::shared_ptr<BenchSharerDelegate>& delegate) {
        pf::Injector::setDefaultInjector(injector);
        bool finished = false, succeeded = false;
        sharer->shareWithCompletion(
            [&](bool success, const std::optional<pf::Error>&) {
                finished = true;
                succeeded = success;
            },
            delegate);
        pf::RunLoop::main()->runUntil([&] { return finished; }, 900);
        pf::Injector::setDefaultInjector(previous);
        return succeeded;
    }
    void clearFolder(const fs::path& folder) const {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

std::unique_ptr<Photos>& photosSlot() {
    static std::unique_ptr<Photos> photos;
    return photos;
}

Photos& photos() {
    auto& slot = photosSlot();
    if (!slot) slot = std::make_unique<Photos>();
    return *slot;
}

std::size_t encodedSizeWithLibjpeg(const cv::Mat& bgr, int quality) {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    benchsupport::encodeWithLibjpegInto(bgr, quality, &buffer, &size);
    std::free(buffer);
    return size;
}

void BM_SaveTen12MPPhotosToCameraRoll(benchmark::State& state) {
    Photos& p = photos();
    if (!p.ok) {
        state.SkipWithError("the photos could not be made");
        return;
    }
    auto delegate = std::make_shared<BenchSharerDelegate>();
    const fs::path roll = p.library->rootDirectory() / pf::PhotoLibrary::CameraRollFolderName;
    for (auto _ : state) {
        auto sharer = QVSharer::initWithAssets<QVCameraRollSharer>(p.assets);
        if (!p.share(sharer, delegate)) {
            state.SkipWithError("the photos were not saved");
            break;
        }
        state.PauseTiming();
        p.clearFolder(roll);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveTen12MPPhotosToCameraRoll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_LibjpegTenPictures(benchmark::State& state) {
    Photos& p = photos();
    if (!p.ok) {
        state.SkipWithError("the photos could not be made");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < kSaved; ++i) benchmark::DoNotOptimize(encodedSizeWithLibjpeg(p.pictures[i % kDistinct], 95));
}
BENCHMARK(BM_LibjpegTenPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_MailFivePhotosToTheOutbox(benchmark::State& state) {
    Photos& p = photos();
    if (!p.ok) {
        state.SkipWithError("the photos could not be made");
        return;
    }
    const fs::path outbox = p.root / "Outbox";
    ::setenv(pf::MailComposeViewController::OutboxEnvironmentVariable, outbox.c_str(), 1);
    auto delegate = std::make_shared<BenchSharerDelegate>();
    const std::vector<std::shared_ptr<QVAssetFront>> five(p.assets.begin(), p.assets.begin() + kMailed);
    for (auto _ : state) {
        auto sharer = QVSharer::initWithAssets<QVMailSharer>(five);
        delegate->sent = false;
        if (!p.share(sharer, delegate) || !delegate->sent) {
            state.SkipWithError("the mail was not written");
            break;
        }
        state.PauseTiming();
        p.clearFolder(outbox);
        state.ResumeTiming();
    }
    ::unsetenv(pf::MailComposeViewController::OutboxEnvironmentVariable);
}
BENCHMARK(BM_MailFivePhotosToTheOutbox)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_LibjpegFivePictures(benchmark::State& state) {
    Photos& p = photos();
    if (!p.ok) {
        state.SkipWithError("the photos could not be made");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < kMailed; ++i) benchmark::DoNotOptimize(encodedSizeWithLibjpeg(p.pictures[i % kDistinct], 95));
}
BENCHMARK(BM_LibjpegFivePictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void reportShareScreen(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    r.heading("\nShare screen, ratio to the reference of the same run:\n");
    auto ratio = [&](const std::string& what, const std::string& of) {
        if (!t.count(what) || !t.count(of) || t[of] <= 0) return;
        r.line("%-36s %9.2f ms = %6.2f x %s (%.2f ms)\n", what.c_str(), t[what], t[what] / t[of], of.c_str(), t[of]);
    };
    ratio("BM_ShareScreenBuildAndFirstFrame", "BM_MainScreenFrameAlone");
    ratio("BM_ShareScreenOpeningFrame", "BM_MainScreenFrameAlone");
    if (t.count("BM_ShareScreenOpeningFrame"))
        r.line("%-36s %9.2f ms against the 16.7 ms of a 60 Hz frame\n", "mean opening frame",
               t["BM_ShareScreenOpeningFrame"]);
    ratio("BM_SaveTen12MPPhotosToCameraRoll", "BM_LibjpegTenPictures");
    ratio("BM_MailFivePhotosToTheOutbox", "BM_LibjpegFivePictures");
}

const bool shareScreenHooks = benchsupport::addFileHooks({
    .report = reportShareScreen,
    .finish =
        [] {
            applicationSlot().reset();
            photosSlot().reset();
        },
});

}  // namespace bench_app_share_screen
}  // namespace
