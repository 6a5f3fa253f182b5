// What a user waits for on the application's own main screen over a 4000 × 3000 photo, each beside
// a GPU copy of the photo's texture (the same bytes) timed in the same run, with the longest time
// the main thread went without turning its run loop (a beat queued on the main queue every
// millisecond; `longest_stall_ms`):
//   - accepting a Clarity edit: from the tap on ✓ until the feature screen has gone and the main
//     screen has drawn the accepted photo;
//   - opening B&W, Analog and Clarity from the main screen: from the press in the features pane
//     until the screen is up, still, with its preset thumbnails; the first open of the feature in
//     the process (`first_open_ms`, its stall `first_open_stall_ms`) beside the later ones
//     (`later_open_ms`, `first_to_later`), and the longest stall of closing the screen again
//     (`dismiss_stall_ms`: its snapshot and the transition back, outside the open's time);
//   - memory over ten rounds of B&W opened and accepted (or closed with ✕), after the first round
//     and after the tenth and 20 s at rest;
//   - launching with a 4000 × 3000 current photo, until the main screen has drawn it, and until it
//     first drew the photo at any size (beside OpenCV's decode of the file, whole and reduced);
// The application is launched as the program launches it (QVAppDelegate, the real main screen and
// its modules), in an offscreen window whose frames the display link drives; with a display, in a
// window on the desktop (see MainScreenBenchSupport.h), where the accept and the opens also report
// the longest time between two presented frames (`longest_frame_gap_ms`) and, beside the copy pass,
// libjpeg-turbo's decode of the photo (`decode_ms`, OpenCV's imread) in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>

#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/storage/projects/QVProject.h"
#include "bench/AppBenchSupport.h"
#include "bench/MainScreenBenchSupport.h"
#include "bench/RatioReporter.h"
#include "platform/ui/input/GestureRecognizer.h"

namespace fs = std::filesystem;

namespace {
namespace bench_app_main_screen_budget {

using mainscreenbench::Clock;
using mainscreenbench::kTimeout;
using mainscreenbench::msSince;
using mainscreenbench::StallMonitor;
using mainscreenbench::still;

struct App : mainscreenbench::LaunchedApp {
    // The features opened so far in the launch.
    std::set<std::string> opened;

    App() : LaunchedApp("bench-main-budget", [](LaunchedApp&) { QVToneFeaturesRegisterClasses(); }) {}
};

// One launch for the file's benchmarks; it ends in the finish hook, before the process exits.
App& app() {
    return mainscreenbench::launched<App>();
}

void reportRatio(benchmark::State& state, double totalMs, double copyMs, double longestStallMs) {
    const auto n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ms"] = totalMs / n;
    state.counters["copy_ms"] = copyMs / n;
    state.counters["ratio"] = copyMs > 0 ? totalMs / copyMs : 0;
    state.counters["longest_stall_ms"] = longestStallMs;
}

// libjpeg-turbo's decode of the launch's photo (OpenCV's imread), the JPEG reference of a run.
double photoDecodeMs(const App& a) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(cv::imread(a.photo.string(), cv::IMREAD_COLOR).data);
    return msSince(start);
}

void BM_AcceptFromMainScreen_4000x3000(benchmark::State& state) {
    auto& a = app();
    if (!a.problem.empty()) {
        state.SkipWithError(a.problem.c_str());
        return;
    }
    double totalMs = 0, copyMs = 0, decodeMs = 0, longestStall = 0, longestFrameGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        a.opened.insert("Clarity");
        if (auto opened = QVHeadlessRun::openFeature(*a.delegate, "Clarity", kTimeout); !opened) {
            state.SkipWithError(opened.error().debugDescription().c_str());
            break;
        }
        auto screen = a.main->featureViewController();
        screen->setSelectedItem(screen->model()->itemForKeyPath("Adjust.Clarity"));
        auto& drag = *screen->adjustBehavior();
        drag.mvViewPanned(pf::GestureRecognizerState::Began, {0, 0});
        drag.mvViewPanned(pf::GestureRecognizerState::Changed, {60, 0});
        drag.mvViewPanned(pf::GestureRecognizerState::Ended, {0, 0});
        pf::RunLoop::main()->runUntil(still, kTimeout);
        const auto steps = a.main->session()->project()->editingSteps();
        state.ResumeTiming();

        const auto start = Clock::now();
        double stall = 0, frameGap = 0;
        const bool done = a.acceptAndWait(std::move(screen), stall, frameGap);
        if (!done || a.main->session()->project()->editingSteps() <= steps) {
            state.SkipWithError("the accepted edit did not reach the main screen");
            break;
        }
        const double ms = msSince(start);
        state.SetIterationTime(ms / 1000);
        totalMs += ms;
        longestStall = std::max(longestStall, stall);
        longestFrameGap = std::max(longestFrameGap, frameGap);
        state.PauseTiming();
        copyMs += a.copyPassMs();
        decodeMs += photoDecodeMs(a);
        state.ResumeTiming();
    }
    reportRatio(state, totalMs, copyMs, longestStall);
    state.counters["decode_ms"] = decodeMs / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    mainscreenbench::reportFrameGap(state, mainscreenbench::inWindow(*a.delegate), longestFrameGap);
}
BENCHMARK(BM_AcceptFromMainScreen_4000x3000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// state.range(0): 0 Clarity, 1 B&W, 2 Analog.
void BM_OpenFromMainScreen_4000x3000(benchmark::State& state) {
    static const char* const kFeatures[] = {"Clarity", "BW", "Analog"};
    const std::string feature = kFeatures[state.range(0)];
    state.SetLabel(feature);
    auto& a = app();
    if (!a.problem.empty()) {
        state.SkipWithError(a.problem.c_str());
        return;
    }
    double totalMs = 0, copyMs = 0, longestStall = 0, firstOpenMs = 0, firstOpenStall = 0, laterOpensMs = 0;
    double longestDismissStall = 0, laterOpensStall = 0, decodeMs = 0;
    double longestFrameGap = 0, firstOpenFrameGap = 0, laterOpensFrameGap = 0;
    int laterOpens = 0;
    // The first open of a feature in the process builds what its screen draws with; the accept
    // benchmark, when it runs, has opened Clarity before.
    const bool firstInProcess = a.opened.insert(feature).second;
    for (auto _ : state) {
        const auto start = Clock::now();
        double stall = 0, frameGap = 0;
        {
            StallMonitor monitor;
            mainscreenbench::FrameGapWatch frames(*a.delegate);
            if (auto opened = QVHeadlessRun::openFeature(*a.delegate, feature, kTimeout); !opened) {
                state.SkipWithError(opened.error().debugDescription().c_str());
                break;
            }
            MVGLSync::insert()->clientWait();
            stall = monitor.stop();
            frameGap = frames.stop();
        }
        const double ms = msSince(start);
        state.SetIterationTime(ms / 1000);
        totalMs += ms;
        if (firstInProcess && firstOpenMs == 0) {
            firstOpenMs = ms;
            firstOpenStall = stall;
            firstOpenFrameGap = frameGap;
        } else {
            laterOpensMs += ms;
            laterOpensStall = std::max(laterOpensStall, stall);
            laterOpensFrameGap = std::max(laterOpensFrameGap, frameGap);
            ++laterOpens;
        }
        longestStall = std::max(longestStall, stall);
        longestFrameGap = std::max(longestFrameGap, frameGap);
        state.PauseTiming();
        {
            // The dismiss (the snapshot of the screen, the transition back) is not in the open's
            // time; its longest stall is reported beside the open's.
            StallMonitor monitor;
            if (auto screen = a.main->featureViewController()) screen->featureTopBarDidRejectChanges(*screen->topBar());
            pf::RunLoop::main()->runUntil([&] { return a.atRest(); }, kTimeout);
            longestDismissStall = std::max(longestDismissStall, monitor.stop());
        }
        copyMs += a.copyPassMs();
        decodeMs += photoDecodeMs(a);
        state.ResumeTiming();
    }
    reportRatio(state, totalMs, copyMs, longestStall);
    state.counters["decode_ms"] = decodeMs / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["dismiss_stall_ms"] = longestDismissStall;
    const bool window = mainscreenbench::inWindow(*a.delegate);
    mainscreenbench::reportFrameGap(state, window, longestFrameGap);
    if (firstOpenMs > 0 && laterOpens > 0) {
        const double later = laterOpensMs / laterOpens;
        state.counters["first_open_ms"] = firstOpenMs;
        state.counters["later_open_ms"] = later;
        state.counters["first_to_later"] = firstOpenMs / later;
        state.counters["first_open_stall_ms"] = firstOpenStall;
        state.counters["later_open_stall_ms"] = laterOpensStall;
        state.counters["first_to_later_stall"] = firstOpenStall / std::max(laterOpensStall, 1.0);
        if (window) {
            state.counters["first_open_frame_gap_ms"] = firstOpenFrameGap;
            state.counters["later_open_frame_gap_ms"] = laterOpensFrameGap;
        }
    }
}
BENCHMARK(BM_OpenFromMainScreen_4000x3000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2);

// Memory over ten rounds at 12 MP on the main screen: B&W opened, its Punch preset picked and the
// edit accepted (state.range(0) 0), or opened and closed with ✕ (1). The resident set after the
// first round (`rss_first_mb`), after the tenth at once (`rss_tenth_mb`) and after the tenth and
// 20 s at rest on the main screen (`rss_rested_mb`; `rss_growth_mb` is that less the first), with
// the peak of the process (`rss_peak_mb`, from getrusage).
void BM_MemoryOverTenRounds_4000x3000(benchmark::State& state) {
    const bool accept = state.range(0) == 0;
    state.SetLabel(accept ? "open, preset, accept" : "open, cancel");
    auto& a = app();
    if (!a.problem.empty()) {
        state.SkipWithError(a.problem.c_str());
        return;
    }
    constexpr int kRounds = 10;
    constexpr double kRestSeconds = 20;
    double first = 0, tenth = 0, rested = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            a.opened.insert("BW");
            if (auto opened = QVHeadlessRun::openFeature(*a.delegate, "BW", kTimeout); !opened) {
                state.SkipWithError(opened.error().debugDescription().c_str());
                return;
            }
            auto screen = a.main->featureViewController();
            if (accept) {
                auto punch = screen->model()->itemForKeyPath("Presets.Quarvel.Punch");
                if (!punch) {
                    state.SkipWithError("B&W has no Punch preset");
                    return;
                }
                screen->selectItem(punch);
                pf::RunLoop::main()->runUntil(still, kTimeout);
                double stall = 0, gap = 0;
                if (!a.acceptAndWait(std::move(screen), stall, gap)) {
                    state.SkipWithError("the accepted edit did not reach the main screen");
                    return;
                }
            } else {
                screen->featureTopBarDidRejectChanges(*screen->topBar());
                screen.reset();
                if (!pf::RunLoop::main()->runUntil([&] { return a.atRest(); }, kTimeout)) {
                    state.SkipWithError("the cancelled screen did not go");
                    return;
                }
            }
            // What the round let go of a frame apart is gone once the screen has rested a moment.
            pf::RunLoop::main()->runUntil([] { return false; }, 0.5);
            if (round == 0) first = mainscreenbench::residentMegabytes();
        }
        tenth = mainscreenbench::residentMegabytes();
        pf::RunLoop::main()->runUntil([] { return false; }, kRestSeconds);
        rested = mainscreenbench::residentMegabytes();
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["rss_first_mb"] = first;
    state.counters["rss_tenth_mb"] = tenth;
    state.counters["rss_rested_mb"] = rested;
    state.counters["rss_growth_mb"] = rested - first;
    state.counters["rss_peak_mb"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["window"] = mainscreenbench::inWindow(*a.delegate) ? 1 : 0;
}
BENCHMARK(BM_MemoryOverTenRounds_4000x3000)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(1);

// Launching the application whose current photo (the project it had open when it quit) is a
// 4000 x 3000 photo, from the delegate's launch until the main screen has drawn the full-size photo
// (`first_photo_ms`: until a frame first drew the photo, at whatever size); beside OpenCV's decode
// of the same file, whole and at a quarter (libjpeg-turbo's scaled decode), in the same run. Each
// launch is a fresh delegate over the same folders, as a user quits and starts the program again.
void BM_LaunchWithCurrentPhoto_4000x3000(benchmark::State& state) {
    // This benchmark launches on its own: the other benchmarks' launch ends first.
    mainscreenbench::launchedApp().reset();
    const fs::path root = fs::temp_directory_path() / ("bench-launch-current-" + std::to_string(::getpid()));
    fs::create_directories(root);
    const fs::path photo = root / "photo-4000x3000.jpg";
    {
        mainscreenbench::writePhotoSizedJpeg(photo);
    }
    pf::AppFolders::setRootOverride(root / "home");
    auto previous = pf::Injector::defaultInjector();
    const auto quit = [&](std::shared_ptr<QVAppDelegate>& delegate) { appbench::quitApplication(delegate, previous); };
    std::string problem;
    {
        // The first run opens the photo, which becomes the current photo of the next starts.
        auto delegate = std::make_shared<QVAppDelegate>();
        if (pf::Status launched = delegate->applicationDidFinishLaunching(); !launched)
            problem = launched.error().debugDescription();
        auto opened = problem.empty() ? QVHeadlessRun::openPhoto(*delegate, photo)
                                      : pf::Result<std::shared_ptr<pf::Object>>(pf::Error("bench", 1, problem));
        if (!opened)
            problem = opened.error().debugDescription();
        else if (auto settled = QVHeadlessRun::waitUntilSettled(*delegate, kTimeout, *opened); !settled)
            problem = settled.error().debugDescription();
        quit(delegate);
    }
    double decodeMs = 0, scaledDecodeMs = 0, firstPhotoMs = 0, longestStall = 0;
    for (auto _ : state) {
        if (!problem.empty()) {
            state.SkipWithError(problem.c_str());
            break;
        }
        double stall = 0;
        const auto start = Clock::now();
        auto delegate = std::make_shared<QVAppDelegate>();
        bool shown = false;
        {
            StallMonitor monitor;
            if (delegate->applicationDidFinishLaunching()) {
                auto main = QVHeadlessRun::mainScreen(*delegate);
                // The first frame that draws the photo, whatever its size (a reduced decode first).
                bool photoDrawn = false;
                pf::RunLoop::main()->runUntil(
                    [&] {
                        if (!main->mvView() || !main->mvView()->viewForContentCoordinates()) return false;
                        pf::RenderServer::shared().renderFrame();
                        MVGLSync::insert()->clientWait();
                        return photoDrawn = true;
                    },
                    kTimeout);
                if (photoDrawn) firstPhotoMs += msSince(start);
                shown = photoDrawn && pf::RunLoop::main()->runUntil(
                    [&] {
                        auto session = main->session();
                        return session && session->mainScreenTexture() &&
                               session->mainScreenTexture()->size() == cv::Size2d(4000, 3000) &&
                               !main->activeImageRequestOperation();
                    },
                    kTimeout);
                pf::RenderServer::shared().renderFrame();
                MVGLSync::insert()->clientWait();
            }
            stall = monitor.stop();
        }
        const double ms = msSince(start);
        state.SetIterationTime(ms / 1000);
        longestStall = std::max(longestStall, stall);
        state.PauseTiming();
        quit(delegate);
        const auto decodeStart = Clock::now();
        benchmark::DoNotOptimize(cv::imread(photo.string(), cv::IMREAD_COLOR).data);
        decodeMs += msSince(decodeStart);
        // libjpeg-turbo's scaled DCT decode at a quarter, about a screen's size.
        const auto scaledStart = Clock::now();
        benchmark::DoNotOptimize(cv::imread(photo.string(), cv::IMREAD_REDUCED_COLOR_4).data);
        scaledDecodeMs += msSince(scaledStart);
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the main screen did not show the current photo");
            break;
        }
    }
    const auto n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["decode_ms"] = decodeMs / n;
    state.counters["quarter_decode_ms"] = scaledDecodeMs / n;
    state.counters["first_photo_ms"] = firstPhotoMs / n;
    state.counters["longest_stall_ms"] = longestStall;
    pf::AppFolders::setRootOverride(std::nullopt);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}
BENCHMARK(BM_LaunchWithCurrentPhoto_4000x3000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void report_bench_app_main_screen_budget(benchsupport::RatioReporter& r) {
    r.heading("\nOn the application's main screen over a 4000 x 3000 photo (ratios to a GPU copy of the photo are "
              "the benchmarks' `ratio` counters; `longest_stall_ms` is the longest main-thread stall):\n");
    for (const auto& [name, ms] : r.timesByRun)
        if (name.find("MainScreen_4000x3000") != std::string::npos || name.find("LaunchWithCurrentPhoto") == 0)
            r.line("%-50s %9.1f ms\n", name.c_str(), ms);
}

const bool bench_app_main_screen_budgetHooks = benchsupport::addFileHooks({
    .report = report_bench_app_main_screen_budget,
    .finish = [] { mainscreenbench::launchedApp().reset(); },
});

}  // namespace bench_app_main_screen_budget
}  // namespace
