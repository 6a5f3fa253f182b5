// The product menu and the intro, each beside a reference timed in the same run:
//   - opening the menu on a tablet (load "QVMenuTop", build its root and the split view with the
//     divider, draw the first frame of the window), beside parsing the same JSON text with
//     nlohmann-json alone;
//   - a swipe frame of the intro with two pages on screen (the scroll moved, the pages' fades and
//     layout, the window drawn), beside the same pager over plain coloured pages;
//   - decoding an intro clip in the video player to its end on a stepped clock, beside the ffmpeg
//     tool decoding the same file into its null output on one thread.
// Prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/foundation/models/QVJSONModule.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/foundation/modules/QVAnalyticsModule.h"
#include "app/menu/QVMenuClasses.h"
#include "app/menu/top/QVMenuTopViewController.h"
#include "app/toolbars/selector/QVPageViewController.h"
#include "app/tutorials/QVTutorialsClasses.h"
#include "app/tutorials/intro/QVIntroPresentation.h"
#include "app/tutorials/intro/QVIntroScreenViewController.h"
#include "app/tutorials/intro/QVIntroViewController.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/VideoPlayer.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/ScrollView.h"
#include "platform/ui/views/Window.h"

namespace {
namespace bench_app_product_menu {

namespace fs = std::filesystem;

class LoaderModule : public pf::InjectorModule {
public:
    std::shared_ptr<QVMTLLoader> loader = std::make_shared<QVMTLLoader>(pf::Bundle::main());
    void configure() override { bind<QVMTLLoader>(loader); }
};

// The device profile of the run's benchmarks: set while a benchmark runs, put back afterwards.
class ProfileScope {
public:
    ProfileScope(double width, double height, bool pad) : saved_(*pf::DeviceProfile::current()) {
        pf::DeviceProfile p = saved_;
        p.idiom = pad ? pf::UserInterfaceIdiom::Pad : pf::UserInterfaceIdiom::Phone;
        p.screenSize = {width, height};
        p.scale = p.nativeScale = 2;
        p.horizontalSizeClass = pad ? pf::UserInterfaceSizeClass::Regular : pf::UserInterfaceSizeClass::Compact;
        p.verticalSizeClass = pf::UserInterfaceSizeClass::Regular;
        pf::DeviceProfile::setCurrent(p);
    }
    ~ProfileScope() { pf::DeviceProfile::setCurrent(saved_); }

private:
    pf::DeviceProfile saved_;
};

// The classes once, and the menu's injector for each benchmark (other files set their own).
void setUp() {
    static const auto injector = [] {
        QVMenuRegisterClasses();
        QVTutorialsRegisterClasses();
        return std::make_shared<pf::Injector>(std::vector<std::shared_ptr<pf::InjectorModule>>{
            std::make_shared<QVJSONModule>(), std::make_shared<QVAnalyticsModule>(), std::make_shared<LoaderModule>()});
    }();
    pf::Injector::setDefaultInjector(injector);
}

std::shared_ptr<pf::Window> windowOf(double width, double height) {
    auto window = pf::Window::make();
    window->setFrame(pf::Rect::make(0, 0, width, height));
    window->makeKeyAndVisible();
    return window;
}

void BM_ParseQVMenuTopWithNlohmann(benchmark::State& state) {
    std::ifstream in(pf::Bundle::main().path() / "QVMenuTop.json");
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    if (text.empty()) return state.SkipWithError("QVMenuTop.json is not in the bundle");
    for (auto _ : state) {
        auto json = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_ParseQVMenuTopWithNlohmann)->Unit(benchmark::kMicrosecond);

// One open: a window, the menu loaded from "QVMenuTop" with its root and split view, and the first
// frame drawn. Whether it came up split.
bool openProductMenuOnATablet() {
    auto window = windowOf(1024, 768);
    auto menu = QVMenuTopViewController::make();
    window->setRootViewController(menu);
    window->layoutIfNeeded();
    auto image = window->renderImage();
    benchmark::DoNotOptimize(image);
    const bool split = image && menu->isExpanded() && menu->dividerView();
    window->setRootViewController(nullptr);
    return split;
}

void BM_OpenProductMenuOnATablet(benchmark::State& state) {
    setUp();
    ProfileScope profile(1024, 768, true);
    // The process's first open also makes the GL context, loads the fonts and compiles the
    // shaders: it is left out, as a running application has done all that before the menu opens.
    if (!openProductMenuOnATablet()) return state.SkipWithError("the menu is not split");
    for (auto _ : state)
        if (!openProductMenuOnATablet()) return state.SkipWithError("the menu is not split");
}
BENCHMARK(BM_OpenProductMenuOnATablet)->Unit(benchmark::kMicrosecond);

// Moves a pager's scroll view back and forth between two pages (both half on screen) and draws a
// frame each time.
template <class Frame>
void swipeFrames(benchmark::State& state, const std::shared_ptr<pf::Window>& window,
                 const std::shared_ptr<pf::ScrollView>& scroll, Frame check) {
    window->layoutIfNeeded();
    const pf::Point rest = scroll->contentOffset();
    const double width = scroll->bounds().width();
    int i = 0;
    for (auto _ : state) {
        scroll->setContentOffset({rest.x + width * (i++ % 2 ? 0.45 : 0.55), rest.y});
        window->layoutIfNeeded();
        auto image = window->renderImage();
        benchmark::DoNotOptimize(image);
    }
    check();
}

void BM_IntroSwipeFrame(benchmark::State& state) {
    setUp();
    ProfileScope profile(375, 667, false);
    auto presentation = QVIntroPresentation::load(*std::make_shared<QVMTLLoader>(pf::Bundle::main()));
    if (!presentation) return state.SkipWithError("the intro presentation does not load");
    auto window = windowOf(375, 667);
    auto intro = QVIntroViewController::make(*presentation);
    window->setRootViewController(intro);
    auto scroll = intro->pageViewController() ? intro->pageViewController()->scrollView() : nullptr;
    if (!scroll) return state.SkipWithError("the intro has no pager");
    swipeFrames(state, window, scroll, [&] {
        const double a = intro->screenControllerForIndex(0)->transitionProgress();
        const double b = intro->screenControllerForIndex(1)->transitionProgress();
        if (!(a > 0 && a < 1 && b > 0 && b < 1)) state.SkipWithError("two pages are not on screen");
    });
    window->setRootViewController(nullptr);
}
BENCHMARK(BM_IntroSwipeFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainPagerSwipeFrame(benchmark::State& state) {
    setUp();
    ProfileScope profile(375, 667, false);
    std::vector<std::shared_ptr<pf::ViewController>> pages;
    for (int i = 0; i < 3; ++i) {
        auto page = pf::ViewController::make();
        page->view()->setBackgroundColor(pf::Color::rgba(0.2 * i, 0.3, 0.5, 1));
        pages.push_back(page);
    }
    auto window = windowOf(375, 667);
    auto pager = QVPageViewController::make(pages, 0);
    window->setRootViewController(pager);
    window->layoutIfNeeded();
    auto scroll = pager->scrollView();
    if (!scroll) return state.SkipWithError("the pager has no scroll view");
    swipeFrames(state, window, scroll, [] {});
    window->setRootViewController(nullptr);
}
BENCHMARK(BM_PlainPagerSwipeFrame)->Unit(benchmark::kMicrosecond);

fs::path introClip() {
    return pf::Bundle::main().path() / "IntroEdit.mp4";
}

void BM_PlayerDecodesIntroClip(benchmark::State& state) {
    if (!fs::exists(introClip())) return state.SkipWithError("IntroEdit.mp4 is not in the bundle");
    for (auto _ : state) {
        auto clock = std::make_shared<pf::ManualClock>(100.0);
        pf::SharedClockScope scope(clock);
        auto player = pf::VideoPlayer::make(introClip());
        int ends = 0;
        auto token = pf::NotificationCenter::defaultCenter()->addObserver(
            pf::VideoPlayer::DidPlayToEndTimeNotification, player, [&](const pf::Notification&) { ++ends; });
        auto loop = pf::RunLoop::main();
        if (!loop->runUntil([&] { return player->playerStatus() != pf::VideoPlayerStatus::Unknown; }, 60) ||
            player->playerStatus() != pf::VideoPlayerStatus::ReadyToPlay)
            return state.SkipWithError("the clip does not play");
        player->play();
        while (ends == 0) {
            if (!loop->runUntil([&] { return player->isPlaybackLikelyToKeepUp(); }, 60)) break;
            clock->advance(1.0 / 30);
            loop->runUntilIdle();
        }
        if (ends != 1) return state.SkipWithError("the clip does not reach its end");
    }
}
BENCHMARK(BM_PlayerDecodesIntroClip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FFmpegToolDecodesIntroClip(benchmark::State& state) {
    if (!fs::exists(introClip())) return state.SkipWithError("IntroEdit.mp4 is not in the bundle");
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) return state.SkipWithError("the ffmpeg tool is not installed");
    const std::string command = "ffmpeg -v error -threads 1 -i '" + introClip().string() + "' -f null - >/dev/null 2>&1";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_FFmpegToolDecodesIntroClip)->Unit(benchmark::kMillisecond)->UseRealTime();

void reportAppProductMenu(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    auto ratio = [&](const char* what, const char* of, const char* unit, double scale) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-30s %10.3f %s = %8.2f x %-30s (%.3f %s)\n", what, t[what] * scale, unit, t[what] / t[of], of,
                   t[of] * scale, unit);
    };
    r.heading("\nThe product menu and the intro beside their references in the same run:\n");
    ratio("BM_OpenProductMenuOnATablet", "BM_ParseQVMenuTopWithNlohmann", "us", 1);
    ratio("BM_IntroSwipeFrame", "BM_PlainPagerSwipeFrame", "us", 1);
    ratio("BM_PlayerDecodesIntroClip", "BM_FFmpegToolDecodesIntroClip", "ms", 1);
}

const bool appProductMenuHooks = benchsupport::addFileHooks({.report = reportAppProductMenu});

}  // namespace bench_app_product_menu
}  // namespace
