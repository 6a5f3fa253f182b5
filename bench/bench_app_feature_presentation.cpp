// Opening a feature from the main screen over a 4000 × 3000 photo, beside a reference timed in the
// same run: from the press in the features pane (the main screen's module out, the clarity screen
// made by name with the session and the canvas's navigation state) through the pane closing and
// the cross-fading transition, frame by frame on a manual clock, until the feature screen is up
// and interaction is back; beside a GPU copy of the photo's texture (the same bytes). The main
// screen is the shell tests' stand-in until the main screen itself is part of the application.
#include <benchmark/benchmark.h>

#include <chrono>

#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "bench/FeatureBenchSupport.h"
#include "bench/ProcessorBenchSupport.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Application.h"
#include "platform/ui/views/Window.h"
#include "tests/app/shell/QVMainScreenStandIn.h"

namespace {
namespace bench_app_feature_presentation {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60;

void waitForPresentationGPU() {
    MVGLSync::insert()->clientWait();
}

struct Fixture {
    // The clarity screen's mask needs them.
    featurebench::BrushControlsInstalled brushControls;
    std::shared_ptr<pf::ManualClock> clock = std::make_shared<pf::ManualClock>(100.0);
    pf::SharedClockScope clockScope{clock};
    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<MVTexture> photo;
    std::shared_ptr<QVSession> session;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<qvtest::QVMainScreenStandIn> main;

    Fixture() {
        pf::RunLoop::declareMainThread();
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        context = MVGLContext::make(pf::Compositor::sharegroup().value());
        MVGLContext::setCurrentContext(context);
        photo = MVMMTexture::makeWithImage(procbench::photoSizedImage());
        session = QVSession::initWithProject(QVProject::initWithSourceAsset(nullptr), photo, photo->clone(),
                                             pf::Value(), nullptr, nullptr, nullptr);
        window = pf::Window::make(pf::Screen::mainScreen());
        main = std::make_shared<qvtest::QVMainScreenStandIn>();
        main->setSession(session);
        window->setRootViewController(main);
        window->makeKeyAndVisible();
        frames(10);
    }
    ~Fixture() {
        window->setRootViewController(nullptr);
        pf::RenderServer::shared().renderFrame();
        MVGLContext::setCurrentContext(nullptr);
    }
    // Frames as the display would run them, `count` sixtieths of a second.
    int frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock->advance(kFrame);
            pf::RunLoop::main()->runUntilIdle();
        }
        return count;
    }
};

// The first open of the last run, for the figures.
double firstOpenMs = 0;

void BM_OpenFeatureFromMainScreen_4000x3000(benchmark::State& state) {
    // The manual clock is this benchmark's only: the fixture lives for its run.
    Fixture f;
    int framesRun = 0;
    // Opens the feature and runs frames until its screen is up and takes touches; false when it
    // does not come up.
    const auto open = [&] {
        f.main->mainMenu(*f.main->pane, QVFeatureType(QVFeatureTypeClarity));
        const int limit = framesRun + 600;
        while (!f.main->presentedViewController() || pf::Application::shared().isIgnoringInteractionEvents()) {
            // A screen whose first picture is made in the background (on the GPU queue's thread, in
            // real time) is presented once that work is done: frames wait for it.
            if (auto screen = f.main->featureViewController(); screen && screen->isPreparingForPresentation()) {
                if (!pf::RunLoop::main()->runUntil([&] { return !screen->isPreparingForPresentation(); }, 60))
                    return false;
                continue;
            }
            framesRun += f.frames(1);
            if (framesRun > limit) return false;
        }
        waitForPresentationGPU();
        return true;
    };
    const auto close = [&] {
        auto screen = f.main->featureViewController();
        if (screen) {
            screen->restoreInjector();
            f.main->featureViewControllerRejectedChanges(*screen);
        }
        screen.reset();
        f.frames(40);
        // The stand-in keeps every transition it ran, and with them the screens they moved: a
        // screen that has gone gives its storage back, as in the application.
        f.main->realAnimators.clear();
        f.main->providers.clear();
    };

    // The first open of a run also builds the programs its passes use, once per process; it is
    // reported apart, and the timed opens are the ones a user makes after it.
    const auto firstStart = Clock::now();
    if (!open()) {
        state.SkipWithError("the feature screen did not come up");
        return;
    }
    const double firstOpen = std::chrono::duration<double, std::milli>(Clock::now() - firstStart).count();
    close();
    framesRun = 0;

    for (auto _ : state) {
        if (!open()) {
            state.SkipWithError("the feature screen did not come up");
            break;
        }
        state.PauseTiming();
        close();
        state.ResumeTiming();
    }
    state.counters["frames"] = double(framesRun) / double(state.iterations());
    state.counters["first_open_ms"] = firstOpen;
    firstOpenMs = firstOpen;
}
BENCHMARK(BM_OpenFeatureFromMainScreen_4000x3000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PhotoTextureCopy_4000x3000(benchmark::State& state) {
    pf::RunLoop::declareMainThread();
    auto context = MVGLContext::make(pf::Compositor::sharegroup().value());
    MVGLContext::setCurrentContext(context);
    auto photo = MVMMTexture::makeWithImage(procbench::photoSizedImage());
    for (auto _ : state) {
        auto copy = photo->clone();
        waitForPresentationGPU();
        benchmark::DoNotOptimize(copy.get());
    }
    MVGLContext::setCurrentContext(nullptr);
}
BENCHMARK(BM_PhotoTextureCopy_4000x3000)->Unit(benchmark::kMillisecond)->Iterations(10);

void report_bench_app_feature_presentation(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    const std::string open = "BM_OpenFeatureFromMainScreen_4000x3000", copy = "BM_PhotoTextureCopy_4000x3000";
    if (!t.count(open) || !t.count(copy) || t[copy] <= 0) return;
    r.heading("\nOpening a feature from the main screen, as a ratio to a GPU copy of the photo:\n");
    r.line("%-40s %9.3f ms = %7.2f x %s (%.3f ms)\n", open.c_str(), t[open], t[open] / t[copy], copy.c_str(), t[copy]);
    if (firstOpenMs > 0) {
        const double first = firstOpenMs;
        r.line("%-40s %9.3f ms = %7.2f x %s (the first open of the process, its programs built)\n", "  first open", first,
               first / t[copy], copy.c_str());
    }
}

const bool bench_app_feature_presentationHooks = benchsupport::addFileHooks({
    .report = report_bench_app_feature_presentation,
});

}  // namespace bench_app_feature_presentation
}  // namespace
