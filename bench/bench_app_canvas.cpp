// The canvas behaviour on a 4000 × 3000 canvas (48 MB of pixels), recording into the feature's
// in-feature undo, each beside a reference from the same run (times in milliseconds):
//   - the stroke that takes a snapshot (one every fifth stroke: a copy of the canvas kept, made on
//     the GPU queue, and the previous snapshot handed to the storage, which reads it back on the
//     GPU queue while the stroke is still being drawn and writes its file off the stroke's
//     thread), beside a plain stroke: until the GPU and the GPU queue are done, and until the
//     stroke hands the main thread back (what the next touch waits for);
//   - a synchronous read-back of the whole canvas, which the snapshot stroke used to make;
//   - replaying 20 recorded strokes (each checked, its brush rebuilt from its model with its
//     random state, and painted), beside painting the same 20 strokes live.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/painting/MVPainterPoint.h"
#include "MVKit/MVRandom.h"
#include "app/features/brushes/canvas/QVCanvasBehavior.h"
#include "app/features/brushes/canvas/QVCanvasClearPlaybackStep.h"
#include "app/features/brushes/canvas/QVCanvasStrokePlaybackStep.h"
#include "app/features/brushes/models/QVBrushModel.h"
#include "app/storage/playback/QVPlaybackMultiProviderStep.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "bench/CanvasBenchSupport.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/JsonModelAdapter.h"

namespace fs = std::filesystem;

namespace {
namespace bench_app_canvas {

constexpr int kWidth = 4000, kHeight = 3000, kStrokes = 20;

std::shared_ptr<QVBrushModel> roundModel() {
    QVBrushModel::registerClasses();
    auto json = pf::Json::parse(R"js({"brushType": "QVBrushTypeRound", "baseDiameter": 60, "spacing": 0.2,
        "hardness": 0.6, "intensity": "(0.8, 0.3, 0.1, 1)", "scatterEffect": {"scatter": 0.5, "count": 2}})js");
    return *pf::JsonModelAdapter::modelFromJson<QVBrushModel>(*json);
}

class Owner : public pf::Object, public QVCanvasBehaviorDelegate {
    PF_CLASS(Owner, pf::Object)
public:
    std::shared_ptr<MVBrush> currentBrush() override { return brush; }
    pf::Result<std::shared_ptr<MVBrush>> brushWithModel(const std::shared_ptr<QVBrushModel>& model) override {
        return qv_brushWithRandom(MVRandom::randomWithSeed(5), model);
    }
    void canvasBehaviorResetToInitialState(QVCanvasBehavior& behavior) override {
        behavior.clearWithColor({1, 1, 1, 1}, false);
    }
    std::shared_ptr<MVBrush> brush = *qv_brushWithRandom(MVRandom::randomWithSeed(3), roundModel());
};

// A canvas in a window, its behaviour and the feature's undo in a folder of its own.
struct Painting {
    Painting() : window(cv::Mat(kHeight, kWidth, CV_8UC4, cv::Scalar(90, 120, 160, 255))) {
        pf::AppFolders::setRootOverride(root);
        pf::registerClasses<QVCanvasStrokePlaybackStep, QVCanvasClearPlaybackStep>();
        canvas = MVTexture::textureWithSize(cv::Size2d(kWidth, kHeight), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm),
                                            true);
        behavior = QVCanvasBehavior::initWithCanvas(canvas, window.canvas, owner);
        undo = QVFeatureUndoBehavior::make();
        behavior->setPlaybackProviderName(std::string("Canvas"));
        undo->registerProvider(behavior);
    }
    ~Painting() {
        behavior.reset();
        undo.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
        pf::AppFolders::setRootOverride(std::nullopt);
    }
    static std::shared_ptr<MVPainterPoint> point(double x, double y) {
        auto p = MVPainterPoint::point();
        p->setContentPosition({x, y});
        p->setZoomScale(1);
        return p;
    }
    // A stroke across the canvas as the touch collector reports one.
    void stroke(int n) {
        auto painter = behavior->painter();
        auto collector = painter->touchDelegateForMVView();
        const double y = 300 + (n * 397) % 2400;
        painter->mvTouchCollectorStartedStrokeAt(*collector, point(200, y));
        for (int i = 1; i <= 8; ++i)
            painter->mvTouchCollectorCollectedStrokeTouch(*collector, point(200 + i * 400, y + (i % 2) * 150));
        painter->mvTouchCollectorFinishedStroke(*collector, false);
    }

    fs::path root = fs::temp_directory_path() / ("quarvel-bench-canvas-" + std::to_string(::getpid()));
    canvasbench::CanvasInWindow window;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<MVTexture> canvas;
    std::shared_ptr<QVCanvasBehavior> behavior;
    std::shared_ptr<QVFeatureUndoBehavior> undo;
};

// The canvas's context done, and the work the strokes queued on the GPU queue.
void waitForGPUAndQueue() {
    canvasbench::waitForGPU();
    if (auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>()) queue->runSyncIfNotPaused([] {});
}

// Four strokes untimed, then the fifth, which brings the snapshot (cost 0.2 each over a spacing
// of 0.9), timed; with `snapshot` false one of the plain strokes is timed instead.
// With `untilReturn` the timed stroke ends when it returns, and the GPU is waited for untimed.
void strokes(benchmark::State& state, bool snapshot, bool untilReturn = false) {
    Painting painting;
    painting.undo->playbackEngine()->setCostBetweenSnapshots(0.9);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < (snapshot ? 4 : 2); ++i) painting.stroke(n++);
        waitForGPUAndQueue();
        state.ResumeTiming();
        painting.stroke(n++);
        if (untilReturn) state.PauseTiming();
        waitForGPUAndQueue();
        if (!untilReturn) state.PauseTiming();
        for (int i = 0; i < (snapshot ? 0 : 2); ++i) painting.stroke(n++);
        waitForGPUAndQueue();
        state.ResumeTiming();
    }
    painting.undo->playbackEngine()->playbackEngine()->snapshots()->waitForWrites();
}

void strokeWithSnapshot(benchmark::State& state) {
    strokes(state, true);
}

void plainStroke(benchmark::State& state) {
    strokes(state, false);
}

void strokeWithSnapshotUntilReturn(benchmark::State& state) {
    strokes(state, true, true);
}

void plainStrokeUntilReturn(benchmark::State& state) {
    strokes(state, false, true);
}

// The whole canvas read back the synchronous way, after a stroke, as a snapshot's push read it.
void synchronousReadBack(benchmark::State& state) {
    Painting painting;
    painting.undo->playbackEngine()->setCostBetweenSnapshots(1e9);
    int n = 0;
    cv::Mat pixels;
    for (auto _ : state) {
        state.PauseTiming();
        painting.stroke(n++);
        auto copy = painting.canvas->clone();
        state.ResumeTiming();
        copy->storeRect(cv::Rect2d(0, 0, kWidth, kHeight), &pixels);
    }
}

// The steps of 20 recorded strokes, played back as an undo plays them.
void replay(benchmark::State& state) {
    Painting painting;
    painting.undo->playbackEngine()->setCostBetweenSnapshots(1e9);
    for (int n = 0; n < kStrokes; ++n) painting.stroke(n);
    const auto& stored = painting.undo->playbackEngine()->playbackEngine()->steps();
    std::vector<std::shared_ptr<QVPlaybackStep>> steps;
    for (std::uint64_t i = 0; i < stored->count(); ++i)
        steps.push_back(std::dynamic_pointer_cast<QVPlaybackMultiProviderStep>(*stored->fullStepWithIndex(i))->step());
    canvasbench::waitForGPU();
    for (auto _ : state) {
        painting.behavior->restoreSnapshot(nullptr);
        for (const auto& step : steps) {
            if (!painting.behavior->verifyStep(step)) state.SkipWithError("a recorded step was refused");
            painting.behavior->playStep(step);
        }
        canvasbench::waitForGPU();
    }
}

void live(benchmark::State& state) {
    Painting painting;
    painting.undo->playbackEngine()->setCostBetweenSnapshots(1e9);
    for (auto _ : state) {
        painting.behavior->restoreSnapshot(nullptr);
        for (int n = 0; n < kStrokes; ++n) painting.stroke(n);
        canvasbench::waitForGPU();
        state.PauseTiming();
        painting.undo->reset();
        state.ResumeTiming();
    }
}

void registerAppCanvas() {
    benchmark::RegisterBenchmark("BM_CanvasStrokeTakingSnapshot", strokeWithSnapshot)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_CanvasPlainStroke", plainStroke)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_CanvasStrokeTakingSnapshotUntilReturn", strokeWithSnapshotUntilReturn)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_CanvasPlainStrokeUntilReturn", plainStrokeUntilReturn)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_CanvasSynchronousReadBack", synchronousReadBack)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_CanvasReplay20Strokes", replay)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_CanvasPaint20StrokesLive", live)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void reportAppCanvas(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    auto ratio = [&](const std::string& what, const std::string& reference) {
        if (t.count(what) && t.count(reference) && t[reference] > 0)
            r.line("%-42s %9.3f ms = %6.2f x %-33s (%.3f ms)\n", what.c_str(), t[what], t[what] / t[reference],
                   reference.c_str(), t[reference]);
    };
    r.heading("\nCanvas strokes on a 4000 x 3000 canvas with the in-feature undo, as ratios to their references:\n");
    ratio("BM_CanvasStrokeTakingSnapshot", "BM_CanvasPlainStroke");
    ratio("BM_CanvasStrokeTakingSnapshotUntilReturn", "BM_CanvasPlainStrokeUntilReturn");
    ratio("BM_CanvasSynchronousReadBack", "BM_CanvasPlainStroke");
    ratio("BM_CanvasReplay20Strokes", "BM_CanvasPaint20StrokesLive");
}

const bool appCanvasHooks = benchsupport::addFileHooks({
    .registerBenchmarks = registerAppCanvas,
    .report = reportAppCanvas,
});

}  // namespace bench_app_canvas
}  // namespace
