// Touch to composited frame for a mask stroke on the clarity screen over a 4000 × 3000 photo: one
// finger sample of a Wipe stroke goes in through the window's touches, the mask brush paints its
// dabs into the mask, the screen processes the visible rectangle through the new mask straight
// into the canvas and the render server composites the window; the time until the GPU is done is
// printed beside the 16.7 ms budget of a 60 Hz frame (the aim is under 50 ms touch to pixel),
// and beside one frame of the same canvas redrawn from its content texture (a copy pass of the
// same visible rectangle).
#include <benchmark/benchmark.h>

#include <chrono>

#include "MVEngine/gpu/MVGLSync.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/brushes/QVMaskBehavior.h"
#include "app/features/brushes/controls/QVBrushControlFactoryImpl.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/features/tone/QVClarityViewController.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "bench/ProcessorBenchSupport.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Window.h"

namespace {
namespace bench_app_clarity_mask_stroke {

using Clock = std::chrono::steady_clock;

constexpr double kFrameBudgetMs = 1000.0 / 60;

void waitForMaskStrokeGPU() {
    MVGLSync::insert()->clientWait();
}

double maskStrokeSecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The mask's brush controls and sample-stroke panel, as the application binds them.
class MaskStrokeBrushControlsModule : public pf::InjectorModule {
public:
    void configure() override { bind<QVBrushControlFactory>(std::make_shared<QVBrushControlFactoryImpl>()); }
};

void BM_ClarityMaskStrokeTouchToFrameBesideFrameBudget(benchmark::State& state) {
    pf::RunLoop::declareMainThread();
    struct ModuleInstalled {
        std::shared_ptr<MaskStrokeBrushControlsModule> module = std::make_shared<MaskStrokeBrushControlsModule>();
        ModuleInstalled() { pf::Injector::defaultInjector()->addModule(module); }
        ~ModuleInstalled() { pf::Injector::defaultInjector()->removeModule(module); }
    } installed;
    QVFeatureRegisterClasses();
    QVToneFeaturesRegisterClasses();
    auto context = MVGLContext::make(pf::Compositor::sharegroup().value());
    MVGLContext::setCurrentContext(context);
    auto photo = MVMMTexture::makeWithImage(procbench::photoSizedImage());
    auto session = QVSession::initWithProject(QVProject::initWithSourceAsset(nullptr), photo, photo, pf::Value(),
                                              nullptr, nullptr, nullptr);
    pf::DeviceProfile profile;
    profile.screenSize = {960, 540};
    profile.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
    auto window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile)));
    window->makeKeyAndVisible();
    auto settle = [] {
        pf::RunLoop::main()->runUntilIdle();
        pf::RenderServer::shared().renderFrame();
        waitForMaskStrokeGPU();
    };

    auto screen = std::make_shared<QVClarityViewController>(session);
    window->setRootViewController(screen);
    window->layoutIfNeeded();
    settle();
    // Off the passthrough state, so that the mask is enabled; then the Wipe brush is picked.
    screen->featureProcessor()->setClarity(0.6);
    screen->setImageProcessorAtDefaultState(false);
    auto& toolbars = *screen->toolbarsViewController();
    for (const char* keyPath : {"Mask", "Mask.Wipe"}) {
        auto item = screen->model()->itemForKeyPath(keyPath);
        if (!item) {
            state.SkipWithError("the clarity model has no mask items");
            return;
        }
        toolbars.selectItem(item, true, true);
        settle();
    }
    auto mask = screen->maskBehavior();
    if (!mask || !mask->isEnabled()) {
        state.SkipWithError("the clarity mask is not enabled");
        return;
    }
    const cv::Mat before = screen->maskTexture()->image().clone();

    const pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
    pf::TouchSynthesizer touches(window);
    const double y = canvas.midY();
    double x = canvas.minX() + 20;
    double step = 12;
    touches.touchDown(0, {x, y});
    settle();
    double strokeSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        // Back and forth across the canvas, each sample well past the collector's distance rule.
        if (x + step > canvas.maxX() - 20 || x + step < canvas.minX() + 20) step = -step;
        x += step;
        auto start = Clock::now();
        touches.touchMove(0, {x, y});
        pf::RunLoop::main()->runUntilIdle();
        pf::RenderServer::shared().renderFrame();
        waitForMaskStrokeGPU();
        const double stroked = maskStrokeSecondsSince(start);
        state.SetIterationTime(stroked);
        strokeSeconds += stroked;

        // The same canvas redrawn from its content texture.
        screen->setProcessToScreen(false);
        start = Clock::now();
        screen->mvView()->setNeedsDisplay();
        pf::RenderServer::shared().renderFrame();
        waitForMaskStrokeGPU();
        copySeconds += maskStrokeSecondsSince(start);
    }
    touches.touchUp(0);
    settle();
    const cv::Mat after = screen->maskTexture()->image();
    if (cv::norm(before, after, cv::NORM_INF) == 0) state.SkipWithError("the stroke painted nothing into the mask");

    const auto n = static_cast<double>(state.iterations());
    state.counters["ms"] = 1000 * strokeSeconds / n;
    state.counters["budget_ms"] = kFrameBudgetMs;
    state.counters["ratio_to_budget"] = 1000 * strokeSeconds / n / kFrameBudgetMs;
    state.counters["copy_frame_ms"] = 1000 * copySeconds / n;
    state.counters["ratio_to_copy_frame"] = strokeSeconds / copySeconds;
    state.counters["framebuffer_w"] = screen->mvView()->framebufferSize().width;
    state.counters["framebuffer_h"] = screen->mvView()->framebufferSize().height;

    window->setRootViewController(nullptr);
    pf::RenderServer::shared().renderFrame();
}
BENCHMARK(BM_ClarityMaskStrokeTouchToFrameBesideFrameBudget)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

}  // namespace bench_app_clarity_mask_stroke
}  // namespace
