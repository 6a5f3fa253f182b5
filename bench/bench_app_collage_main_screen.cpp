// Accepting a collage of 4000 × 3000 photos on the application's own main screen: Collage opened
// from the main screen over a 4000 × 3000 photo, its Six grid picked and its five other cells
// filled from the photo strip (five JPEGs of the same size in the photo library's camera roll), as
// a user picks them; once the screen is still, ✓ on the top bar, timed until the feature screen
// has gone and the main screen has drawn the accepted collage. The longest time the main thread
// went without turning its run loop over the accept (`longest_stall_ms`), beside a GPU copy of the
// opened photo's texture (`copy_ms`, the ratio of the accept to it) and OpenCV's decode of one of
// the photos (`imread_one_ms`, libjpeg-turbo's decode), both timed in the same run. In a window on
// the desktop (see MainScreenBenchSupport.h) also the longest time between two frames the window
// presented over the accept (`longest_frame_gap_ms`).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/compose/QVComposeFeatureClasses.h"
#include "app/features/compose/collage/QVCollageImageModel.h"
#include "app/features/compose/collage/QVCollageProcessor.h"
#include "app/features/compose/collage/QVCollageViewController.h"
#include "app/library/items/QVFeaturePhotoItem.h"
#include "bench/MainScreenBenchSupport.h"
#include "bench/RatioReporter.h"
#include "platform/photos/PhotoLibrary.h"

namespace {
namespace bench_app_collage_main_screen {

using mainscreenbench::Clock;
using mainscreenbench::kTimeout;
using mainscreenbench::msSince;
using mainscreenbench::still;

constexpr int kRollPhotos = 5;

// The photos of the camera roll, in the photo library of the app folders in force.
std::vector<fs::path> rollPhotoFiles() {
    const auto roll = pf::PhotoLibrary::defaultRootDirectory() / pf::PhotoLibrary::CameraRollFolderName;
    std::vector<fs::path> files;
    for (int k = 0; k < kRollPhotos; ++k) files.push_back(roll / ("roll-" + std::to_string(k) + ".jpg"));
    return files;
}

// The launch over a camera roll of five 4000 × 3000 photos.
struct CollageApp : mainscreenbench::LaunchedApp {
    CollageApp()
        : LaunchedApp("bench-collage-main-screen", [](LaunchedApp&) {
              QVComposeFeaturesRegisterClasses();
              for (const auto& file : rollPhotoFiles()) mainscreenbench::writePhotoSizedJpeg(file);
          }),
          rollPhotos(rollPhotoFiles()) {}
    const std::vector<fs::path> rollPhotos;
};

// The photo library's photos in the strip.
std::vector<std::shared_ptr<QVFeaturePhotoItem>> stripPhotos(const QVFeatureViewController& screen) {
    std::vector<std::shared_ptr<QVFeaturePhotoItem>> photos;
    screen.model()->enumerateItemsWithBlock([&](const QVFeatureItemPtr& item, bool&) {
        // The strip also shows the projects opened before (those a user may delete from it).
        auto photo = std::dynamic_pointer_cast<QVFeaturePhotoItem>(item);
        if (photo && !photo->isDeletable()) photos.push_back(photo);
    });
    return photos;
}

// Opens Collage over the opened photo, picks the Six grid and fills the five blank cells from the
// photo strip, one photo after the other, each once the last has landed; then waits for a still
// screen. Empty, or what went wrong.
std::string openCollageOfSix(CollageApp& a) {
    if (auto opened = QVHeadlessRun::openFeature(*a.delegate, "Collage", kTimeout); !opened)
        return opened.error().debugDescription();
    auto screen = std::dynamic_pointer_cast<QVCollageViewController>(a.main->featureViewController());
    if (!screen) return "Collage opened no collage screen";
    auto processor = screen->featureProcessor();
    auto waitFor = [](const std::function<bool()>& done) { return pf::RunLoop::main()->runUntil(done, kTimeout); };
    if (!waitFor([&] { return processor->isReady() && screen->selectedItem() && still(); }))
        return "the collage did not become ready with a grid picked";
    auto six = screen->model()->itemForKeyPath("Grid.Six");
    if (!six) return "the collage has no Six grid";
    screen->selectItem(six);
    if (!waitFor([&] { return processor->numberOfCollageImages() == 6 && still(); })) return "the Six grid was not taken";
    screen->selectItem(screen->model()->itemForKeyPath("Photos"));
    if (!waitFor([&] { return stripPhotos(*screen).size() >= std::size_t(kRollPhotos) && still(); }))
        return "the camera roll did not fill the photo strip";
    const auto photos = stripPhotos(*screen);
    for (const auto& photo : photos) {
        const auto target = processor->selectedImageModel();
        if (!target || !target->isBlank()) break;
        // What a tap on the strip's photo reaches.
        screen->photosItemSelected(photo);
        if (!waitFor([&] { return processor->isReady() && !target->isBlank() && still(); }))
            return "a photo from the strip did not land in its cell";
    }
    if (processor->numberOfNonBlankCollageImages() != 6) return "the six cells were not all filled";
    return {};
}

void BM_CollageAcceptFromMainScreen(benchmark::State& state) {
    auto& a = mainscreenbench::launched<CollageApp>();
    if (!a.problem.empty()) {
        state.SkipWithError(a.problem.c_str());
        return;
    }
    double totalMs = 0, copyMs = 0, decodeMs = 0, longestStall = 0, longestFrameGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every round starts from the opened photo: the last round's collage is undone on the
        // main screen.
        if (a.main->session()->canUndo()) {
            a.main->undo();
            pf::RunLoop::main()->runUntil([&] { return a.atRest(); }, kTimeout);
        }
        if (a.main->session()->mainScreenTexture()->size() != cv::Size2d(4000, 3000)) {
            state.SkipWithError("the opened photo is not back on the main screen");
            break;
        }
        copyMs += a.copyPassMs();
        if (const std::string problem = openCollageOfSix(a); !problem.empty()) {
            state.SkipWithError(problem.c_str());
            break;
        }
        auto screen = a.main->featureViewController();
        const auto photoTexture = a.main->session()->mainScreenTexture();
        state.ResumeTiming();

        const auto start = Clock::now();
        double stall = 0, frameGap = 0;
        const bool done = a.acceptAndWait(std::move(screen), stall, frameGap);
        const double ms = msSince(start);
        // The collage's long side is the device's full collage size.
        const auto shown = a.main->session() ? a.main->session()->mainScreenTexture() : nullptr;
        if (!done || !shown || shown == photoTexture ||
            std::max(shown->size().width, shown->size().height) != QVCollageDimensions::current().fullResolution) {
            state.SkipWithError("the accepted collage did not reach the main screen");
            break;
        }
        state.SetIterationTime(ms / 1000);
        totalMs += ms;
        longestStall = std::max(longestStall, stall);
        longestFrameGap = std::max(longestFrameGap, frameGap);

        state.PauseTiming();
        const auto decodeStart = Clock::now();
        benchmark::DoNotOptimize(cv::imread(a.rollPhotos.front().string()).data);
        decodeMs += msSince(decodeStart);
        state.ResumeTiming();
    }
    const auto n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ms"] = totalMs / n;
    state.counters["copy_ms"] = copyMs / n;
    state.counters["ratio"] = copyMs > 0 ? totalMs / copyMs : 0;
    state.counters["imread_one_ms"] = decodeMs / n;
    state.counters["longest_stall_ms"] = longestStall;
    mainscreenbench::reportFrameGap(state, mainscreenbench::inWindow(*a.delegate), longestFrameGap);
    if (a.main->session()) {
        const cv::Size2d size = a.main->session()->mainScreenTexture()->size();
        state.SetLabel(std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
    }
}
BENCHMARK(BM_CollageAcceptFromMainScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void report_bench_app_collage_main_screen(benchsupport::RatioReporter& r) {
    r.heading("\nAccepting a collage of six 4000 x 3000 photos on the main screen (the ratio to a GPU copy of the "
              "photo is the benchmark's `ratio` counter; `longest_stall_ms` is the longest main-thread stall):\n");
    for (const auto& [name, ms] : r.timesByRun)
        if (name.find("CollageAcceptFromMainScreen") != std::string::npos) r.line("%-50s %9.1f ms\n", name.c_str(), ms);
}

const bool bench_app_collage_main_screenHooks = benchsupport::addFileHooks({
    .report = report_bench_app_collage_main_screen,
    .finish = [] { mainscreenbench::launchedApp().reset(); },
});

}  // namespace bench_app_collage_main_screen
}  // namespace
