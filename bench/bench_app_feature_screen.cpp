// The clarity feature's screen over a 4000 × 3000 photo, each beside a reference timed in the
// same run:
//   - opening the screen (model, module, textures, bars, canvas, processor, behaviours and the
//     first processed frame) beside a GPU copy of the photo's texture (the same bytes);
//   - one frame of a value drag (a clarity step drawn straight to a 1920 × 1080 window's canvas)
//     beside one frame of the same canvas redrawn from its content texture (a copy pass of the
//     same visible rectangle). The aim is 60 frames per second;
//   - accepting an edit (the progress drawn, the full-size result rendered, the changes worked out
//     and the output handed to the delegate) beside a GPU copy of the photo's texture, once after a
//     drag and once after a drag, a flatten and undoing both, where the flattened input is compared
//     with the photo by content.
#include <benchmark/benchmark.h>

#include <chrono>

#include "MVEngine/gpu/MVGLSync.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "bench/FeatureBenchSupport.h"
#include "bench/ProcessorBenchSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Window.h"

namespace {
namespace bench_app_feature_screen {

using Clock = std::chrono::steady_clock;

class BenchClarityScreen : public QVFeatureViewController {
public:
    using QVFeatureViewController::QVFeatureViewController;
    std::filesystem::path modelPlistPath() const override {
        return pf::Bundle::main().pathForResource("QVClarityFeatureModel", "plist").value_or("");
    }
    std::shared_ptr<MVImageProcessor> createImageProcessor() override {
        return std::make_shared<QVClarityProcessor>(imageProcessorInputTexture(), maskTexture(), featureTexture());
    }
};

// Keeps what the screen hands back, as the main screen would.
class BenchAcceptDelegate : public QVFeatureViewControllerDelegate {
public:
    void featureViewControllerRejectedChanges(QVFeatureViewController&) override {}
    void featureViewControllerAcceptedChanges(QVFeatureViewController&, const std::shared_ptr<MVTexture>& texture,
                                              bool changed) override {
        edited = texture;
        madeChanges = changed;
    }
    std::shared_ptr<MVTexture> edited;
    bool madeChanges = false;
};

void waitForScreenGPU() {
    MVGLSync::insert()->clientWait();
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Fixture {
    // The clarity screen's mask needs them.
    featurebench::BrushControlsInstalled brushControls;
    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<MVTexture> photo;
    std::shared_ptr<QVSession> session;
    std::shared_ptr<pf::Window> window;

    Fixture() {
        pf::RunLoop::declareMainThread();
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        context = MVGLContext::make(pf::Compositor::sharegroup().value());
        MVGLContext::setCurrentContext(context);
        photo = MVMMTexture::makeWithImage(procbench::photoSizedImage());
        session = QVSession::initWithProject(QVProject::initWithSourceAsset(nullptr), photo, photo, pf::Value(),
                                             nullptr, nullptr, nullptr);
        pf::DeviceProfile profile;
        profile.screenSize = {960, 540};
        profile.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
        window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile)));
        window->makeKeyAndVisible();
    }
    ~Fixture() {
        window->setRootViewController(nullptr);
        pf::RenderServer::shared().renderFrame();
    }
    std::shared_ptr<BenchClarityScreen> open() {
        auto screen = std::make_shared<BenchClarityScreen>(session);
        window->setRootViewController(screen);
        window->layoutIfNeeded();
        pf::RunLoop::main()->runUntilIdle();
        pf::RenderServer::shared().renderFrame();
        waitForScreenGPU();
        return screen;
    }
};

void BM_FeatureScreenOpenBesideTextureCopy(benchmark::State& state) {
    Fixture f;
    double openSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto screen = f.open();
        const double opened = secondsSince(start);
        state.SetIterationTime(opened);
        openSeconds += opened;
        state.PauseTiming();
        f.window->setRootViewController(nullptr);
        screen.reset();
        pf::RenderServer::shared().renderFrame();
        state.ResumeTiming();
        start = Clock::now();
        auto copy = f.photo->clone();
        waitForScreenGPU();
        copySeconds += secondsSince(start);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ms"] = 1000 * openSeconds / n;
    state.counters["copy_ms"] = 1000 * copySeconds / n;
    state.counters["ratio"] = openSeconds / copySeconds;
}
BENCHMARK(BM_FeatureScreenOpenBesideTextureCopy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_FeatureScreenDragFrameBesideCopyFrame(benchmark::State& state) {
    Fixture f;
    auto screen = f.open();
    // The reference frame copies the content texture: it holds the full-size result.
    screen->bringFeatureTextureUpToDate();
    screen->setSelectedItem(screen->model()->itemForKeyPath("Adjust.Clarity"));
    auto& drag = *screen->adjustBehavior();
    drag.mvViewPanned(pf::GestureRecognizerState::Began, {0, 0});
    // Each step adds its translation to the value: from two steps up, the frames move between one
    // and two steps up, never back to the clarity at rest (a cheaper program).
    drag.mvViewPanned(pf::GestureRecognizerState::Changed, {80, 0});
    double sign = -1, dragSeconds = 0, copySeconds = 0;
    // A drag's first two frames come before the timing: they compile the program of the dragged
    // parameters (once for the process) and make what the later frames reuse.
    for (int frame = 0; frame < 2; ++frame, sign = -sign) {
        drag.mvViewPanned(pf::GestureRecognizerState::Changed, {sign * 40, 0});
        pf::RenderServer::shared().renderFrame();
        waitForScreenGPU();
    }
    for (auto _ : state) {
        auto start = Clock::now();
        drag.mvViewPanned(pf::GestureRecognizerState::Changed, {sign * 40, 0});
        pf::RenderServer::shared().renderFrame();
        waitForScreenGPU();
        const double dragged = secondsSince(start);
        state.SetIterationTime(dragged);
        dragSeconds += dragged;
        sign = -sign;

        // The same canvas redrawn from its content texture: the copy of the visible rectangle.
        screen->setProcessToScreen(false);
        start = Clock::now();
        screen->mvView()->setNeedsDisplay();
        pf::RenderServer::shared().renderFrame();
        waitForScreenGPU();
        copySeconds += secondsSince(start);
        screen->setProcessToScreen(true);
    }
    drag.mvViewPanned(pf::GestureRecognizerState::Ended, {0, 0});
    const auto n = static_cast<double>(state.iterations());
    state.counters["ms"] = 1000 * dragSeconds / n;
    state.counters["copy_ms"] = 1000 * copySeconds / n;
    state.counters["ratio"] = dragSeconds / copySeconds;
    state.counters["framebuffer_w"] = screen->mvView()->framebufferSize().width;
    state.counters["framebuffer_h"] = screen->mvView()->framebufferSize().height;
}
BENCHMARK(BM_FeatureScreenDragFrameBesideCopyFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

// state.range(0): 0 accepts right after a drag; 1 after a drag, a flatten and undoing both.
void BM_FeatureScreenAcceptBesideTextureCopy(benchmark::State& state) {
    Fixture f;
    const bool pastFlatten = state.range(0) == 1;
    double acceptSeconds = 0, copySeconds = 0;
    bool madeChanges = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = f.open();
        auto delegate = std::make_shared<BenchAcceptDelegate>();
        screen->setDelegate(delegate);
        screen->setSelectedItem(screen->model()->itemForKeyPath("Adjust.Clarity"));
        auto& drag = *screen->adjustBehavior();
        drag.mvViewPanned(pf::GestureRecognizerState::Began, {0, 0});
        drag.mvViewPanned(pf::GestureRecognizerState::Changed, {60, 0});
        drag.mvViewPanned(pf::GestureRecognizerState::Ended, {0, 0});
        pf::RenderServer::shared().renderFrame();
        if (pastFlatten) {
            screen->flattenPressed();
            pf::RenderServer::shared().renderFrame();
            screen->undoState();
            screen->undoState();
            pf::RenderServer::shared().renderFrame();
        }
        waitForScreenGPU();
        state.ResumeTiming();

        auto start = Clock::now();
        screen->featureTopBarDidAcceptChanges(*screen->topBar());
        // The full-size result renders on the GPU queue's thread; the delegate hears of the accept
        // on the main queue once it is there.
        pf::RunLoop::main()->runUntil([&] { return delegate->edited != nullptr; });
        waitForScreenGPU();
        const double accepted = secondsSince(start);
        state.SetIterationTime(accepted);
        acceptSeconds += accepted;
        madeChanges = delegate->madeChanges;

        state.PauseTiming();
        f.window->setRootViewController(nullptr);
        screen.reset();
        pf::RenderServer::shared().renderFrame();
        // The copy starts on an idle GPU, past the first copy after the teardown (which pays for
        // releasing the screen's textures).
        waitForScreenGPU();
        {
            auto warm = f.photo->clone();
            waitForScreenGPU();
        }
        state.ResumeTiming();
        start = Clock::now();
        auto copy = f.photo->clone();
        waitForScreenGPU();
        copySeconds += secondsSince(start);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ms"] = 1000 * acceptSeconds / n;
    state.counters["copy_ms"] = 1000 * copySeconds / n;
    state.counters["ratio"] = acceptSeconds / copySeconds;
    state.counters["made_changes"] = madeChanges ? 1 : 0;
}
BENCHMARK(BM_FeatureScreenAcceptBesideTextureCopy)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace bench_app_feature_screen
}  // namespace
