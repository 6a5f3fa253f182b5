// The brush screens over a 4000 × 3000 photo:
//  - touch to composited frame for an effects-brush stroke (one finger sample in through the
//    window's touches, the dabs blended into the feature texture, the window composited), beside
//    the 16.7 ms budget of a 60 Hz frame;
//  - picking a brush (the item's model to a brush with its three tips and its preview) beside
//    decoding the same tip images with cv::imread;
//  - replaying twenty doodle strokes through redo beside painting them live.
// Ratios are printed at the end (times in milliseconds).
#include <benchmark/benchmark.h>

#include <chrono>
#include <opencv2/imgcodecs.hpp>

#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/painting/MVPainter.h"
#include "MVEngine/painting/MVPainterPoint.h"
#include "MVEngine/painting/MVTouchCollector.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/brushes/controls/QVBrushControlFactoryImpl.h"
#include "app/features/brushes/models/QVBrushWrapperModel.h"
#include "app/features/brushes/models/QVMultiTextureBrushModel.h"
#include "app/features/brushes/processors/QVDirectPaintingProcessor.h"
#include "app/features/brushes/screens/QVBrushScreensFeatureClasses.h"
#include "app/features/brushes/screens/QVDoodleViewController.h"
#include "app/features/brushes/screens/QVEffectsViewController.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "bench/ProcessorBenchSupport.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Window.h"

namespace {
namespace bench_app_brush_screens {

using Clock = std::chrono::steady_clock;

// Drives whole brush screens in a window and times what a user would wait for. BrushScreenFixture
// sets up the injector, GL context, session, window and screen, and its settle step brings the run
// loop, renderer and GPU to rest between actions. The stroke and doodle benchmarks use it and time
// themselves by hand, so that preparation and undoing stay out of the result; the brush picking
// and tip decoding benchmarks work without a screen. Registration and report are handed over as
// hooks at the end.
constexpr double kFrameBudgetMs = 1000.0 / 60;
// Shared by the painting and the redo loop, so that live and replayed iterations cover the same
// number of strokes.
constexpr int kStrokes = 20;

// The result is in seconds because SetIterationTime expects seconds. The steady clock is not moved
// by changes of the system time.
double brushScreenSecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Puts a fence behind the commands issued so far and blocks until the GPU has passed it. Without
// it a measurement would end while drawing is still queued.
void waitForBrushScreenGPU() {
    MVGLSync::insert()->clientWait();
}

// Supplies the factory for brush controls through the injector, and is therefore added before a
// screen is made.
class BrushScreenControlsModule : public pf::InjectorModule {
public:
    void configure() override { bind<QVBrushControlFactory>(std::make_shared<QVBrushControlFactoryImpl>()); }
};

// A brush screen over a photo-sized session in a landscape window, as the application shows it.
template <class Screen>
struct BrushScreenFixture {
    // Kept as a member because the destructor has to remove the very module the constructor added.
    std::shared_ptr<BrushScreenControlsModule> module = std::make_shared<BrushScreenControlsModule>();
    // Members are destroyed in reverse order, so the fixture lets go of the screen and the window
    // before the context their textures belong to.
    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<Screen> screen;

    BrushScreenFixture() {
        pf::RunLoop::declareMainThread();
        pf::Injector::defaultInjector()->addModule(module);
        QVFeatureRegisterClasses();
        QVBrushScreensFeaturesRegisterClasses();
        // A context in the compositor's share group can use the same textures as the compositor,
        // so what the screen paints can be composited without a copy through memory.
        context = MVGLContext::make(pf::Compositor::sharegroup().value());
        MVGLContext::setCurrentContext(context);
        // Making a texture needs a current context, so this comes after setCurrentContext. The
        // same texture is then passed to the session twice.
        auto photo = MVMMTexture::makeWithImage(procbench::photoSizedImage());
        auto session = QVSession::initWithProject(QVProject::initWithSourceAsset(nullptr), photo, photo, pf::Value(),
                                                  nullptr, nullptr, nullptr);
        pf::DeviceProfile profile;
        profile.screenSize = {960, 540};
        profile.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
        window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile)));
        window->makeKeyAndVisible();
        screen = std::make_shared<Screen>(session);
        window->setRootViewController(screen);
        window->layoutIfNeeded();
        // The first layout and frame are done here, so that their cost does not fall on the first
        // measured step.
        settle();
    }
    ~BrushScreenFixture() {
        // Detaches the screen and renders one more frame without it while the context and the
        // module are still in place; only then is the module removed.
        window->setRootViewController(nullptr);
        pf::RenderServer::shared().renderFrame();
        pf::Injector::defaultInjector()->removeModule(module);
    }
    // The order matters: pending run loop work can change what is to be drawn, the frame draws it,
    // and the wait covers the GPU work of both.
    void settle() {
        pf::RunLoop::main()->runUntilIdle();
        pf::RenderServer::shared().renderFrame();
        waitForBrushScreenGPU();
    }
    // Returns false for an unknown key path and leaves the selection as it was. On success the
    // screen has settled before the caller goes on.
    bool select(const char* keyPath) {
        auto item = screen->model()->itemForKeyPath(keyPath);
        if (!item) return false;
        screen->toolbarsViewController()->selectItem(item, true, true);
        settle();
        return true;
    }
};

void BM_EffectsStrokeTouchToFrame(benchmark::State& state) {
    BrushScreenFixture<QVEffectsViewController> f;
    // The || operator runs the calls in order, so the group is selected and settled before the
    // brush inside it.
    if (!f.select("Brushes") || !f.select("Brushes.Lighten")) {
        state.SkipWithError("the effects model has no Lighten brush");
        return;
    }
    // The clone owns its pixels, so painting cannot change the picture that is compared at the
    // end.
    const cv::Mat before = f.screen->featureTexture()->image().clone();
    // Converted from the view's own bounds to the coordinates in which the touches below are
    // given.
    const pf::Rect canvas = f.screen->mvView()->convertRectToView(f.screen->mvView()->bounds(), nullptr);
    pf::TouchSynthesizer touches(f.window);
    const double y = canvas.midY();
    double x = canvas.minX() + 20, step = 12;
    // The finger goes down before the loop, so each iteration measures one more sample of a stroke
    // already under way.
    touches.touchDown(0, {x, y});
    f.settle();
    double seconds = 0;
    for (auto _ : state) {
        // Turns round 20 short of either edge to keep the finger on the canvas. On a canvas from 0
        // to 960, x climbs to 932; as 944 would pass 940, the step becomes -12 and the next sample
        // is at 920.
        if (x + step > canvas.maxX() - 20 || x + step < canvas.minX() + 20) step = -step;
        x += step;
        const auto start = Clock::now();
        // The same steps as in settle, but within the timing. Each sample is finished before the
        // next one starts, so no cost is passed on.
        touches.touchMove(0, {x, y});
        pf::RunLoop::main()->runUntilIdle();
        pf::RenderServer::shared().renderFrame();
        waitForBrushScreenGPU();
        const double took = brushScreenSecondsSince(start);
        state.SetIterationTime(took);
        seconds += took;
    }
    // Ends the stroke and lets its last work finish before the texture is read back.
    touches.touchUp(0);
    f.settle();
    // NORM_INF is the largest difference of any channel, so it is zero only when the texture is
    // unchanged. A stroke that missed the canvas would otherwise pass for a very fast one.
    if (cv::norm(before, f.screen->featureTexture()->image(), cv::NORM_INF) == 0)
        state.SkipWithError("the stroke painted nothing");
    // Mean time per sample over the budget: 0.4 s in 40 iterations is 10 ms, and 10 / 16.67 gives
    // 0.6. Values above 1 miss the frame.
    state.counters["ratio_to_budget"] = 1000 * seconds / static_cast<double>(state.iterations()) / kFrameBudgetMs;
}

// Returns null when the item is missing or not selectable, or when its value holds no brush
// wrapper; the caller checks once for all of these.
std::shared_ptr<QVBrushModel> pencilModel(const QVFeature& feature) {
    auto item = std::dynamic_pointer_cast<QVFeatureSelectableItem>(feature.itemForKeyPath("Brushes.Pencil"));
    auto wrapper = item ? item->value().objectAs<QVBrushWrapperModel>() : nullptr;
    return wrapper ? wrapper->brushModel() : nullptr;
}

void BM_PickPencilBrush(benchmark::State& state) {
    procbench::makeContextCurrent();
    QVFeatureRegisterClasses();
    QVBrushScreensFeaturesRegisterClasses();
    auto feature = QVFeature::loadFeatureFromPlist(*pf::Bundle::main().pathForResource("QVDoodleFeatureModel", "plist"));
    auto model = feature.ok() ? pencilModel(**feature) : nullptr;
    if (!model) {
        state.SkipWithError("no Pencil brush in the doodle model");
        return;
    }
    // Small textures will do, because the loop only configures the brush and paints nothing on
    // them.
    auto input = MVMMTexture::makeWithImage(cv::Mat(64, 64, CV_8UC4, cv::Scalar(90, 120, 150, 255)));
    auto output = MVMMTexture::makeWithImage(cv::Mat(64, 64, CV_8UC4, cv::Scalar(90, 120, 150, 255)));
    auto processor = std::make_shared<QVDirectPaintingProcessor>(input, output);
    for (auto _ : state) {
        // The processor and the model are reused, so an iteration times the configuring alone and
        // not the loading of the feature.
        if (!processor->configureBrushWithModel(model)) {
            state.SkipWithError("the Pencil brush cannot be made");
            return;
        }
        benchmark::DoNotOptimize(processor->brush().get());
    }
}

// The paths are looked up before the loop, and one iteration decodes all three tips, to match one
// pick of the brush.
void BM_ReferenceImreadPencilTips(benchmark::State& state) {
    std::vector<std::string> paths;
    for (const char* name : {"BrushTipPencil1", "BrushTipPencil2", "BrushTipPencil3"})
        paths.push_back(pf::Bundle::main().pathForResource(name, "png").value_or("").string());
    for (auto _ : state)
        for (const auto& path : paths) {
            // IMREAD_UNCHANGED keeps an alpha channel if the file has one. A file that cannot be
            // read gives an empty matrix, not an exception, hence the check.
            cv::Mat tip = cv::imread(path, cv::IMREAD_UNCHANGED);
            if (tip.empty()) {
                state.SkipWithError("a pencil tip is missing");
                return;
            }
            benchmark::DoNotOptimize(tip.data);
        }
}

// Twenty strokes across the photo through the canvas behaviour's painter, as the touch collector
// hands them over.
void paintTwentyStrokes(QVDoodleViewController& screen) {
    auto painter = screen.canvasBehavior()->painter();
    auto collector = painter->touchDelegateForMVView();
    auto point = [](double x, double y) {
        auto p = MVPainterPoint::point();
        p->setContentPosition({x, y});
        p->setZoomScale(0.25);
        return p;
    };
    // Strokes lie 130 apart, from y = 150 to 150 + 19 * 130 = 2620. Odd samples sit 90 lower and x
    // ends at 200 + 8 * 420 = 3560, so the samples stay within 4000 x 3000. The first stroke runs
    // (200, 150), (620, 240), (1040, 150) and so on.
    for (int n = 0; n < kStrokes; ++n) {
        const double y = 150 + n * 130;
        painter->mvTouchCollectorStartedStrokeAt(*collector, point(200, y));
        for (int i = 1; i <= 8; ++i) painter->mvTouchCollectorCollectedStrokeTouch(*collector, point(200 + i * 420, y + (i % 2) * 90));
        painter->mvTouchCollectorFinishedStroke(*collector, false);
    }
}

// Live: every iteration paints the twenty strokes, then undoes them outside the timing. Replay:
// every iteration redoes them after undoing them outside the timing.
void doodleStrokes(benchmark::State& state, bool replay) {
    BrushScreenFixture<QVDoodleViewController> f;
    if (!f.select("Brushes") || !f.select("Brushes.Pencil")) {
        state.SkipWithError("the doodle model has no Pencil brush");
        return;
    }
    auto undo = f.screen->featureUndoBehavior();
    // Undoes until nothing is left and waits for the GPU, so that undo work does not run into the
    // next timed part.
    auto undoAll = [&] {
        while (undo->canUndo()) (void)undo->undo();
        waitForBrushScreenGPU();
    };
    // Redo needs strokes that were painted and undone, so one round is prepared before the loop;
    // the undoAll closing each iteration prepares the next.
    if (replay) {
        paintTwentyStrokes(*f.screen);
        undoAll();
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        if (replay) {
            // The canRedo check ends the loop early if there are fewer steps to redo than strokes.
            for (int n = 0; n < kStrokes && undo->canRedo(); ++n) (void)undo->redo();
        } else {
            paintTwentyStrokes(*f.screen);
        }
        waitForBrushScreenGPU();
        // The time is taken before undoAll, which keeps the undoing out of the result.
        state.SetIterationTime(brushScreenSecondsSince(start));
        undoAll();
    }
}

void BM_DoodleTwentyStrokesLive(benchmark::State& state) {
    doodleStrokes(state, false);
}

void BM_DoodleTwentyStrokesReplayed(benchmark::State& state) {
    doodleStrokes(state, true);
}

// Benchmarks that call SetIterationTime need UseManualTime. Their iteration counts are fixed
// because the library would otherwise repeat until enough manual time had added up, running the
// untimed work along with it.
void registerBrushScreens() {
    benchmark::RegisterBenchmark("BM_EffectsStrokeTouchToFrame", BM_EffectsStrokeTouchToFrame)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(40);
    // Everything in this loop belongs to the job, so plain wall time serves and the library picks
    // the number of iterations.
    benchmark::RegisterBenchmark("BM_PickPencilBrush", BM_PickPencilBrush)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_ReferenceImreadPencilTips", BM_ReferenceImreadPencilTips)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_DoodleTwentyStrokesLive", BM_DoodleTwentyStrokesLive)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RegisterBenchmark("BM_DoodleTwentyStrokesReplayed", BM_DoodleTwentyStrokesReplayed)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
}

void reportBrushScreens(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    r.heading("\nBrush screens over a 4000 x 3000 photo:\n");
    auto ratio = [&](const char* what, const char* reference, const char* label) {
        if (t.count(what) && t.count(reference) && t[reference] > 0)
            r.line("%-32s %9.3f ms = %7.2f x %-30s (%.3f ms) %s\n", what, t[what], t[what] / t[reference], reference,
                   t[reference], label);
    };
    // The budget is a constant and not a measured time, so this line needs only the benchmark's
    // own result.
    if (t.count("BM_EffectsStrokeTouchToFrame"))
        r.line("%-32s %9.3f ms = %7.2f x the 60 Hz frame budget (%.1f ms)\n", "BM_EffectsStrokeTouchToFrame",
               t["BM_EffectsStrokeTouchToFrame"], t["BM_EffectsStrokeTouchToFrame"] / kFrameBudgetMs, kFrameBudgetMs);
    ratio("BM_PickPencilBrush", "BM_ReferenceImreadPencilTips", "(three tips)");
    ratio("BM_DoodleTwentyStrokesReplayed", "BM_DoodleTwentyStrokesLive", "(twenty strokes)");
}

// Both functions are handed over while statics are initialised, and are called later by the code
// that holds the hooks.
const bool brushScreensHooks = benchsupport::addFileHooks({
    .registerBenchmarks = registerBrushScreens,
    .report = reportBrushScreens,
});

}  // namespace bench_app_brush_screens
}  // namespace
