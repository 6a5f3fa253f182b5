// The application's start, beside a reference measured in the same run:
//   - launching Quarvel to the first drawn frame of its main screen with a demo photo (the GL
//     context, the injector with the application's modules, the store, the window, the root and
//     main screens with their bars and features pane, the photo opened as a session and the frame
//     composited), with a fresh store each time so that the demo photo is opened, beside
//   - decoding the same demo photo with OpenCV and uploading it as a texture.
//   - launching the program itself from exec, as a user sees it: a fresh process of `quarvel
//     --screenshot` (fresh store, the one demo photo) until its first frame that drew the photo,
//     read from the program's launch timeline, beside the start of a trivial program (/bin/true);
//     the same with a 4000 x 3000 photo as the current photo (the project open when it last quit),
//     until the reduced photo is drawn, with the frame that drew the full-size photo and the exit
//     after the screenshot as counters, beside OpenCV's decode of that file whole and at a quarter
//     (libjpeg-turbo's scaled decode, about a screen's size).
//   - the first open of the product menu after a launch, from the press on the top bar's product
//     button until the menu is up and every animation has ended (the features pane slides shut,
//     then the menu slides in), beside the same open with view animations off: the difference is
//     the animations' own time, the rest is work.
// The aim for the launch is one second.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "bench/AppBenchSupport.h"
#include "bench/BenchPaths.h"
#include "bench/ProcessorBenchSupport.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/LaunchTimeline.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/View.h"

namespace fs = std::filesystem;

namespace {
namespace bench_app_launch {

// One demo photo only, so that every launch opens the same one as the reference reads.
constexpr const char* kDemoPhoto = "DemoPhoto1.jpg";

struct Fixture {
    fs::path root, bundle, photo;
    int run = 0;

    Fixture() {
        root = fs::temp_directory_path() / ("bench-launch-" + std::to_string(::getpid()));
        bundle = root / "bundle";
        fs::create_directories(bundle);
        const fs::path resources = pf::Bundle::main().path();
        for (const auto& entry : fs::directory_iterator(resources)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("DemoPhoto", 0) == 0 && name != kDemoPhoto) continue;
            fs::create_symlink(entry.path(), bundle / name);
        }
        photo = resources / kDemoPhoto;
        pf::Bundle::setMainPathOverride(bundle);
        pf::RunLoop::declareMainThread();
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
    }
    ~Fixture() {
        pf::Bundle::setMainPathOverride(std::nullopt);
        pf::AppFolders::setRootOverride(std::nullopt);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // A store of its own for each launch: nothing is remembered, so the demo photo opens.
    void freshStore() { pf::AppFolders::setRootOverride(root / ("run" + std::to_string(run++))); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}


void BM_LaunchToFirstFrame_Quarvel(benchmark::State& state) {
    auto& f = fixture();
    auto previous = pf::Injector::defaultInjector();
    for (auto _ : state) {
        state.PauseTiming();
        f.freshStore();
        state.ResumeTiming();
        auto delegate = std::make_shared<QVAppDelegate>();
        if (pf::Status launched = delegate->applicationDidFinishLaunching(); !launched) {
            state.SkipWithError(launched.error().debugDescription().c_str());
            break;
        }
        auto main = QVHeadlessRun::mainScreen(*delegate);
        const bool shown =
            pf::RunLoop::main()->runUntil([&] { return main->session() && !main->activeImageRequestOperation(); }, 30);
        pf::RenderServer::shared().renderFrame();
        state.PauseTiming();
        if (!shown) state.SkipWithError("the main screen did not show the demo photo");
        main.reset();
        appbench::quitApplication(delegate, previous);
        state.ResumeTiming();
        if (!shown) break;
    }
}
BENCHMARK(BM_LaunchToFirstFrame_Quarvel)->Unit(benchmark::kMillisecond)->Iterations(8);

// The first open of the product menu in a freshly launched application, on the real clock.
void firstProductMenuOpen(benchmark::State& state, bool animated) {
    auto& f = fixture();
    auto previous = pf::Injector::defaultInjector();
    const bool wereEnabled = pf::View::areAnimationsEnabled();
    double cpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.freshStore();
        auto delegate = std::make_shared<QVAppDelegate>();
        pf::Status launched = delegate->applicationDidFinishLaunching();
        auto main = launched ? QVHeadlessRun::mainScreen(*delegate) : nullptr;
        const bool shown =
            main && pf::RunLoop::main()->runUntil([&] { return main->session() && !main->activeImageRequestOperation(); }, 30);
        if (shown) pf::RenderServer::shared().renderFrame();
        pf::View::setAnimationsEnabled(animated);
        const std::clock_t cpuStart = std::clock();
        state.ResumeTiming();
        pf::Status opened = shown ? QVHeadlessRun::openProductMenu(*delegate, 30) : pf::Status{};
        state.PauseTiming();
        cpuMs += 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        pf::View::setAnimationsEnabled(wereEnabled);
        main.reset();
        appbench::quitApplication(delegate, previous);
        state.ResumeTiming();
        if (!launched || !shown || !opened) {
            state.SkipWithError(!launched ? launched.error().debugDescription().c_str()
                                : !shown  ? "the main screen did not show the demo photo"
                                          : opened.error().debugDescription().c_str());
            break;
        }
    }
    // Every thread of the process: the compositor's rasteriser threads count too.
    state.counters["process_cpu_ms"] = cpuMs / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_FirstProductMenuOpenAfterLaunch_Quarvel(benchmark::State& state) { firstProductMenuOpen(state, true); }
BENCHMARK(BM_FirstProductMenuOpenAfterLaunch_Quarvel)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_FirstProductMenuOpenWithoutAnimations_Quarvel(benchmark::State& state) { firstProductMenuOpen(state, false); }
BENCHMARK(BM_FirstProductMenuOpenWithoutAnimations_Quarvel)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_DecodeAndUpload_OpenCV(benchmark::State& state) {
    auto& f = fixture();
    auto group = pf::Compositor::sharegroup();
    if (!group) {
        state.SkipWithError("no GL");
        return;
    }
    auto context = MVGLContext::make(*group);
    MVGLContext::setCurrentContext(context);
    for (auto _ : state) {
        cv::Mat bgr = cv::imread(f.photo.string(), cv::IMREAD_COLOR), rgba;
        cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
        // The upload is done when the call returns (the texture is defined from the pixels).
        auto texture = MVTexture::textureWithImage(rgba);
        benchmark::DoNotOptimize(texture);
    }
    MVGLContext::setCurrentContext(nullptr);
}
BENCHMARK(BM_DecodeAndUpload_OpenCV)->Unit(benchmark::kMillisecond);

// Runs the program with the arguments and extra environment entries until it exits; false when
// it could not start or did not exit with status 0.
bool runProcess(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> environment(extraEnvironment);
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What one start of the program took, in milliseconds from just before exec: until the first frame
// that drew the photo (the reduced decode where there is one), until the frame that drew it at full
// size, and until the process had written its screenshot and exited.
struct Launch {
    double photoMs = 0, fullSizeMs = 0, exitMs = 0;
};

// The moments the program recorded in its launch timeline file, by name, in the monotonic clock's
// nanoseconds (the clock of std::chrono::steady_clock here).
std::map<std::string, long long> readTimeline(const fs::path& file) {
    std::map<std::string, long long> moments;
    std::ifstream in(file);
    long long ns = 0;
    std::string name;
    while (in >> ns >> name) moments.emplace(name, ns);
    return moments;
}

// Starts the program on `store` headless, as in the tests (the same work as a window up to its
// first frame; the frames a window would show are drawn offscreen), until it has written its
// screenshot to `shot` and exited; the times come from the program's own launch timeline. Empty
// when the screenshot or a moment is missing.
std::optional<Launch> startUntilDrawn(const fs::path& store, const fs::path& shot) {
    const fs::path timeline = fixture().root / "launch-timeline.txt";
    std::error_code ignored;
    fs::remove(timeline, ignored);
    const auto start = std::chrono::steady_clock::now();
    const bool ran = runProcess({benchsupport::quarvelExecutable(), "--screenshot", shot.string()},
                                {"QUARVEL_ROOT=" + store.string(), "QUARVEL_RESOURCES=" + fixture().bundle.string(),
                                 "EGL_PLATFORM=surfaceless", "QUARVEL_LAUNCH_TIMELINE=" + timeline.string()});
    const auto exited = std::chrono::steady_clock::now();
    const bool drawn = ran && fs::exists(shot) && fs::file_size(shot) > 0;
    fs::remove(shot, ignored);
    const auto moments = readTimeline(timeline);
    const auto photo = moments.find(pf::LaunchTimeline::kPhotoDrawn),
               fullSize = moments.find(pf::LaunchTimeline::kFullSizePhotoDrawn);
    if (!drawn || photo == moments.end() || fullSize == moments.end()) return std::nullopt;
    const long long startNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    return Launch{double(photo->second - startNs) / 1e6, double(fullSize->second - startNs) / 1e6,
                  std::chrono::duration<double, std::milli>(exited - start).count()};
}

// The time of each launch is until the first drawn photo (manual time); the full-size photo and
// the exit are counters.
// The full-size figures by benchmark name, for the closing lines.
std::map<std::string, double>& fullSizePhotoMs() {
    static std::map<std::string, double> figures;
    return figures;
}

void reportLaunches(benchmark::State& state, const std::string& name, double fullSizeMs, double exitMs) {
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["full_size_photo_ms"] = fullSizeMs / n;
    state.counters["exit_ms"] = exitMs / n;
    fullSizePhotoMs()[name] = fullSizeMs / n;
}

// From exec until the main screen has drawn the demo photo, as a user starting the program for
// the first time sees it.
void BM_LaunchFromExecToTheDrawnPhoto_Quarvel(benchmark::State& state) {
    if (benchsupport::quarvelExecutable().empty()) {
        state.SkipWithError("this build has no application program");
        return;
    }
    auto& f = fixture();
    const fs::path shot = f.root / "launch.png";
    double fullSizeMs = 0, exitMs = 0;
    for (auto _ : state) {
        const fs::path store = f.root / ("exec" + std::to_string(f.run++));
        fs::create_directories(store);
        const auto launch = startUntilDrawn(store, shot);
        if (!launch) {
            state.SkipWithError("quarvel --screenshot failed or recorded no drawn photo");
            break;
        }
        state.SetIterationTime(launch->photoMs / 1000);
        fullSizeMs += launch->fullSizeMs;
        exitMs += launch->exitMs;
    }
    reportLaunches(state, "BM_LaunchFromExecToTheDrawnPhoto_Quarvel", fullSizeMs, exitMs);
}
BENCHMARK(BM_LaunchFromExecToTheDrawnPhoto_Quarvel)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// A store whose current photo is a 4000 x 3000 JPEG: one run of the program opens the photo, which
// the later starts on the same store open again. Empty when that run failed.
const fs::path& storeWithLargeCurrentPhoto() {
    static const fs::path store = [] {
        auto& f = fixture();
        const fs::path photo = f.root / "photo-4000x3000.jpg", store = f.root / "current-4000x3000",
                       shot = f.root / "opened.png";
        cv::Mat rgba = procbench::photoSizedImage(), bgr;
        cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
        if (!cv::imwrite(photo.string(), bgr, {cv::IMWRITE_JPEG_QUALITY, 92})) return fs::path();
        fs::create_directories(store);
        const bool opened = runProcess(
            {benchsupport::quarvelExecutable(), "--screenshot", shot.string(), "--open", photo.string()},
            {"QUARVEL_ROOT=" + store.string(), "QUARVEL_RESOURCES=" + f.bundle.string(), "EGL_PLATFORM=surfaceless"});
        return opened ? store : fs::path();
    }();
    return store;
}

// From exec until the main screen has first drawn its current 4000 x 3000 photo (the reduced
// decode at the screen's size), as a user starting the program again sees it; the frame that drew
// the full-size photo after it is the counter `full_size_photo_ms`.
void BM_LaunchFromExecToTheDrawnCurrentPhoto_4000x3000(benchmark::State& state) {
    if (benchsupport::quarvelExecutable().empty()) {
        state.SkipWithError("this build has no application program");
        return;
    }
    auto& f = fixture();
    const fs::path& store = storeWithLargeCurrentPhoto();
    if (store.empty()) {
        state.SkipWithError("quarvel --open of the 4000 x 3000 photo failed");
        return;
    }
    const fs::path shot = f.root / "launch-current.png";
    double fullSizeMs = 0, exitMs = 0;
    for (auto _ : state) {
        const auto launch = startUntilDrawn(store, shot);
        if (!launch) {
            state.SkipWithError("quarvel --screenshot with the current photo failed or recorded no drawn photo");
            break;
        }
        state.SetIterationTime(launch->photoMs / 1000);
        fullSizeMs += launch->fullSizeMs;
        exitMs += launch->exitMs;
    }
    reportLaunches(state, "BM_LaunchFromExecToTheDrawnCurrentPhoto_4000x3000", fullSizeMs, exitMs);
}
BENCHMARK(BM_LaunchFromExecToTheDrawnCurrentPhoto_4000x3000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// OpenCV's decode of the same 4000 x 3000 file, whole and at a quarter.
void decodeLargeCurrentPhoto(benchmark::State& state, int flags) {
    if (storeWithLargeCurrentPhoto().empty()) {
        state.SkipWithError("no 4000 x 3000 photo");
        return;
    }
    const std::string photo = (fixture().root / "photo-4000x3000.jpg").string();
    for (auto _ : state) benchmark::DoNotOptimize(cv::imread(photo, flags).data);
}
void BM_DecodeCurrentPhoto_4000x3000_OpenCV(benchmark::State& state) { decodeLargeCurrentPhoto(state, cv::IMREAD_COLOR); }
BENCHMARK(BM_DecodeCurrentPhoto_4000x3000_OpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_DecodeCurrentPhotoAtAQuarter_4000x3000_OpenCV(benchmark::State& state) {
    decodeLargeCurrentPhoto(state, cv::IMREAD_REDUCED_COLOR_4);
}
BENCHMARK(BM_DecodeCurrentPhotoAtAQuarter_4000x3000_OpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessStart_True(benchmark::State& state) {
    for (auto _ : state)
        if (!runProcess({"/bin/true"}, {})) {
            state.SkipWithError("/bin/true did not run");
            break;
        }
}
BENCHMARK(BM_ProcessStart_True)->Unit(benchmark::kMillisecond)->UseRealTime();

void reportAppLaunch(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    // Each pair is printed when both of its figures ran.
    auto has = [&](const std::string& a, const std::string& b) { return t.count(a) && t.count(b) && t[b] > 0; };
    const std::string launch = "BM_LaunchToFirstFrame_Quarvel", reference = "BM_DecodeAndUpload_OpenCV";
    const std::string exec = "BM_LaunchFromExecToTheDrawnPhoto_Quarvel", start = "BM_ProcessStart_True";
    const std::string menu = "BM_FirstProductMenuOpenAfterLaunch_Quarvel",
                      still = "BM_FirstProductMenuOpenWithoutAnimations_Quarvel";
    const std::string current = "BM_LaunchFromExecToTheDrawnCurrentPhoto_4000x3000",
                      decode = "BM_DecodeCurrentPhoto_4000x3000_OpenCV",
                      quarter = "BM_DecodeCurrentPhotoAtAQuarter_4000x3000_OpenCV";
    if (!has(launch, reference) && !has(exec, start) && !has(menu, still) && !has(current, start)) return;
    r.heading("\nRatios to the reference of the same job in the same run:\n");
    if (has(launch, reference))
        r.line("%-30s %9.3f ms = %6.2f x %s (%.3f ms); the aim is 1000 ms\n", launch.c_str(), t[launch],
               t[launch] / t[reference], reference.c_str(), t[reference]);
    if (has(exec, start))
        r.line("%-30s %9.3f ms = %6.1f x %s (%.3f ms); the aim is 1000 ms\n", exec.c_str(), t[exec],
               t[exec] / t[start], start.c_str(), t[start]);
    if (has(current, start)) {
        r.line("%-30s %9.3f ms = %6.1f x %s (%.3f ms); the aim is 1000 ms\n", current.c_str(), t[current],
               t[current] / t[start], start.c_str(), t[start]);
        if (auto full = fullSizePhotoMs().find(current); full != fullSizePhotoMs().end())
            r.line("%-30s the full-size photo drawn at %.3f ms\n", "", full->second);
        if (has(current, decode) && has(current, quarter))
            r.line("%-30s beside a whole decode of the photo %.3f ms (%.2f x) and a quarter decode %.3f ms\n", "",
                   t[decode], t[current] / t[decode], t[quarter]);
    }
    if (has(menu, still))
        r.line("%-30s %9.3f ms = %6.2f x %s (%.3f ms): %.3f ms are the animations\n", menu.c_str(), t[menu],
               t[menu] / t[still], still.c_str(), t[still], t[menu] - t[still]);
}

const bool appLaunchHooks = benchsupport::addFileHooks({
    .report = reportAppLaunch,
});

}  // namespace bench_app_launch
}  // namespace
