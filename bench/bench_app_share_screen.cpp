// The share screen, beside references measured in the same run:
//   - opening it over the launched application with a photo (building the screen, its first
//     layout and frame, then each frame of the 0.2 s slide drawn offscreen), beside one offscreen
//     frame of the main screen alone; a frame within 16.7 ms keeps 60 frames per second;
//   - saving three 4000 x 3000 photographs from the share screen of the launched application
//     (the share button's screen, its "multiple photos" grid, the three photos of the camera roll
//     chosen there and the Camera roll cell; each photo loaded, encoded at the export settings'
//     level with its metadata and written into the library), until the screen has left its saving
//     state and rests; beside libjpeg-turbo decoding and encoding (quality 95) the same photograph
//     in the same run, with the time until the three files are in the library
//     (`files_ms_per_photo`), the longest main-thread stall and, in a window on the desktop (see
//     MainScreenBenchSupport.h), the longest time between two presented frames;
//   - writing a mail with five such photos as attachments into the outbox, beside libjpeg-turbo
//     encoding the five pictures alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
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
#include "app/library/assets/QVPhotosAsset.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "app/library/grid/QVPhotosDataSource.h"
#include "app/library/grid/QVPhotosViewController.h"
#include "app/export/sharers/QVSharerViewModel.h"
#include "app/export/sharers/QVSharerViewModels.h"
#include "app/export/sharers/QVSharersDataSource.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "bench/BenchPaths.h"
#include "bench/ExportBenchSupport.h"
#include "bench/GpuBenchSupport.h"
#include "bench/MainScreenBenchSupport.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/photos/PhotoFetchResult.h"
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
    // One application at a time in the process: the save's launch ends first.
    if (!slot) mainscreenbench::launchedApp().reset();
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

constexpr int kPhotoWidth = 4000, kPhotoHeight = 3000, kMailed = 5, kDistinct = 3;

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

// The mailed photo files, made of three distinct pictures (the memory of five is not needed: every
// file is decoded and encoded in full all the same).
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
        for (int i = 0; i < kMailed; ++i) {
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

// --- Saving three photographs from the share screen of the launched application.

constexpr int kRollPhotos = 3;

// A photograph (the fixture leuvenA.jpg) at 4000 x 3000 as a camera stores one: a JPEG of quality 92.
const fs::path& realPhotoSource() {
    static const fs::path file = [] {
        const fs::path out = fs::temp_directory_path() / ("bench-share-real-photo-" + std::to_string(::getpid()) + ".jpg");
        cv::Mat image = cv::imread((fs::path(benchsupport::sourceDir()) / "tests/fixtures/photos/leuvenA.jpg").string());
        if (image.empty()) return fs::path();
        cv::resize(image, image, {kPhotoWidth, kPhotoHeight}, 0, 0, cv::INTER_CUBIC);
        cv::imwrite(out.string(), image, {cv::IMWRITE_JPEG_QUALITY, 92});
        return out;
    }();
    return file;
}

fs::path cameraRollFolder() {
    return pf::PhotoLibrary::defaultRootDirectory() / pf::PhotoLibrary::CameraRollFolderName;
}

// The launch with three copies of the photograph in the camera roll.
struct SaveApp : mainscreenbench::LaunchedApp {
    SaveApp()
        : LaunchedApp("bench-share-save", [](LaunchedApp&) {
              fs::create_directories(cameraRollFolder());
              for (int k = 0; k < kRollPhotos; ++k)
                  fs::copy_file(realPhotoSource(), cameraRollFolder() / ("roll-" + std::to_string(k) + ".jpg"),
                                fs::copy_options::overwrite_existing);
          }) {}
};

// Whether a photo of the library is one of the three copies of the photograph the launch put there
// (the library also holds the application's demo photos).
bool isRollCopy(const QVPhotosAsset& asset) {
    auto library = pf::PhotoLibrary::sharedPhotoLibrary();
    auto found = library ? library->fetchAssetsWithLocalIdentifiers({asset.localIdentifier()}, nullptr) : nullptr;
    auto photo = found && found->count() ? std::dynamic_pointer_cast<pf::PhotoAsset>(found->firstObject()) : nullptr;
    auto file = photo ? library->fileURLForAsset(*photo) : std::nullopt;
    return file && file->filename().string().rfind("roll-", 0) == 0;
}

// The copies of the photograph the share screen's grid shows, each once (the grid may show one in
// several albums).
std::vector<std::shared_ptr<pf::Object>> gridPhotos(QVExportViewController& screen) {
    std::vector<std::shared_ptr<pf::Object>> photos;
    auto grid = screen.photosViewController();
    auto source = grid ? grid->dataSource() : nullptr;
    if (!source) return photos;
    for (std::size_t section = 1; section < source->numberOfSections(); section += 2)
        for (std::size_t item = 0; item < source->numberOfItemsInSection(long(section)); ++item)
            if (auto asset = std::dynamic_pointer_cast<QVPhotosAsset>(
                    source->assetForIndexPath(pf::IndexPath::make(long(item), long(section)))))
                if (isRollCopy(*asset) && std::none_of(photos.begin(), photos.end(), [&](const auto& p) { return p->isEqual(*asset); }))
                    photos.push_back(asset);
    return photos;
}

std::optional<pf::IndexPath> sharerCell(QVExportViewController& screen, const std::string& name) {
    for (const auto& model : screen.sharerViewModels()->models())
        if (model->sharerClass() && model->sharerClass()->name() == name)
            return screen.dataSource()->indexPathForSharerClass(model->sharerClass());
    return std::nullopt;
}

std::set<fs::path> filesIn(const fs::path& folder) {
    std::set<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) files.insert(it->path());
    return files;
}

void BM_SaveThree12MPPhotosFromShareScreen(benchmark::State& state) {
    applicationSlot().reset();
    auto& a = mainscreenbench::launched<SaveApp>();
    if (!a.problem.empty() || realPhotoSource().empty()) {
        state.SkipWithError(a.problem.empty() ? "the photograph could not be made" : a.problem.c_str());
        return;
    }
    auto waitFor = [](const std::function<bool()>& done) { return pf::RunLoop::main()->runUntil(done, 120); };
    double totalMs = 0, filesMs = 0, decodeMs = 0, encodeMs = 0, longestStall = 0, longestFrameGap = 0;
    std::string saved;
    for (auto _ : state) {
        state.PauseTiming();
        // The share button's screen, its multiple-photo grid and the three photos chosen in it.
        a.main->buildExportViewController();
        a.main->showExportViewController();
        auto screen = a.main->exportViewController();
        if (!screen || !waitFor([&] { return screen->sharingVisible() && mainscreenbench::still(); })) {
            state.SkipWithError("the share screen did not open");
            break;
        }
        screen->buttonPressed();
        if (!waitFor([&] {
                return screen->sharingMultipleImages() && gridPhotos(*screen).size() == std::size_t(kRollPhotos) &&
                       mainscreenbench::still();
            })) {
            const std::string problem = "the grid shows " + std::to_string(gridPhotos(*screen).size()) +
                                        " photos, not the camera roll's " + std::to_string(kRollPhotos) +
                                        (screen->sharingMultipleImages() ? "" : " (no multiple-photo grid)");
            state.SkipWithError(problem.c_str());
            break;
        }
        for (const auto& photo : gridPhotos(*screen)) screen->photosViewControllerDidSelectAsset(*screen->photosViewController(), photo);
        const auto cell = sharerCell(*screen, "Camera roll");
        if (screen->assetsToShare().size() != std::size_t(kRollPhotos) || !cell ||
            !waitFor([&] { return mainscreenbench::still(); })) {
            state.SkipWithError("the three photos were not chosen");
            break;
        }
        const auto before = filesIn(cameraRollFolder());
        state.ResumeTiming();

        const auto start = mainscreenbench::Clock::now();
        double stall = 0, frameGap = 0, written = 0;
        bool done = false;
        {
            mainscreenbench::StallMonitor monitor;
            mainscreenbench::FrameGapWatch frames(*a.delegate);
            // The tap on the Camera roll cell.
            screen->selectorViewDidSelectItemAtIndexPath(*screen->sharersSelectorView(), *cell);
            done = waitFor([&] {
                const bool all = filesIn(cameraRollFolder()).size() == before.size() + kRollPhotos;
                if (all && written == 0) written = mainscreenbench::msSince(start);
                return all && !screen->savingMultipleImages() && mainscreenbench::still();
            });
            stall = monitor.stop();
            frameGap = frames.stop();
        }
        const double ms = mainscreenbench::msSince(start);
        state.SetIterationTime(ms / 1000);
        state.PauseTiming();
        if (!done || a.delegate->rootViewController()->presentedViewController()) {
            state.SkipWithError("the three photos were not saved");
            break;
        }
        totalMs += ms;
        filesMs += written;
        longestStall = std::max(longestStall, stall);
        longestFrameGap = std::max(longestFrameGap, frameGap);
        // The saved files go again; the screen closes as a tap on the photo closes it.
        for (const auto& file : filesIn(cameraRollFolder()))
            if (!before.count(file)) {
                if (saved.empty()) {
                    const cv::Mat read = cv::imread(file.string());
                    saved = std::to_string(read.cols) + "x" + std::to_string(read.rows);
                }
                std::error_code ec;
                fs::remove(file, ec);
            }
        a.main->closeExportViewController();
        waitFor([&] { return !a.main->exportViewController() && a.atRest(); });
        // libjpeg-turbo on the same photograph in the same run: decode, then encode at 95.
        const auto decodeStart = mainscreenbench::Clock::now();
        const cv::Mat pixels = cv::imread(realPhotoSource().string());
        decodeMs += mainscreenbench::msSince(decodeStart);
        const auto encodeStart = mainscreenbench::Clock::now();
        benchmark::DoNotOptimize(encodedSizeWithLibjpeg(pixels, 95));
        encodeMs += mainscreenbench::msSince(encodeStart);
        state.ResumeTiming();
    }
    const auto n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double perPhoto = totalMs / n / kRollPhotos;
    state.counters["ms_per_photo"] = perPhoto;
    // Until the three files are in the library (the screen's own end follows: its saving view's
    // finishing animation, which starts once the last photo is in the library: "All saved!" after
    // a 0.5 s pause and two fades of 0.2 s, the view hidden after another 0.5 s over 0.2 s, then
    // its cells coming back; about 1.6 s of the time to rest in `ms_per_photo`).
    state.counters["files_ms_per_photo"] = filesMs / n / kRollPhotos;
    state.counters["files_ratio_to_encode"] = encodeMs > 0 ? (filesMs / n / kRollPhotos) / (encodeMs / n) : 0;
    state.counters["libjpeg_decode_ms"] = decodeMs / n;
    state.counters["libjpeg_encode_ms"] = encodeMs / n;
    state.counters["ratio_to_encode"] = encodeMs > 0 ? perPhoto / (encodeMs / n) : 0;
    state.counters["ratio_to_decode_and_encode"] = encodeMs > 0 ? perPhoto / ((decodeMs + encodeMs) / n) : 0;
    state.counters["longest_stall_ms"] = longestStall;
    mainscreenbench::reportFrameGap(state, mainscreenbench::inWindow(*a.delegate), longestFrameGap);
    state.SetLabel("saved " + saved);
}
BENCHMARK(BM_SaveThree12MPPhotosFromShareScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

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
    ratio("BM_MailFivePhotosToTheOutbox", "BM_LibjpegFivePictures");
}

const bool shareScreenHooks = benchsupport::addFileHooks({
    .report = reportShareScreen,
    .finish =
        [] {
            applicationSlot().reset();
            mainscreenbench::launchedApp().reset();
            photosSlot().reset();
            std::error_code ec;
            fs::remove(realPhotoSource(), ec);
        },
});

}  // namespace bench_app_share_screen
}  // namespace
