// The in-feature history on a 4000 × 3000 canvas, each beside a reference from the same run:
//   - recording 100 brush strokes (each a stroke of 16 dabs, cost 0.1, so a snapshot follows
//     about every eleventh stroke) and undoing all of them, beside replaying the 100 strokes
//     once from a cleared canvas (what one naive undo would cost); the aim is a whole undo run
//     under a second;
//   - taking one snapshot of the canvas (the provider's copy of its texture) and storing one on
//     disk (until the file is written, and what a push alone costs the engine's thread), beside a
//     plain copy of the texture into another of the same size and a memcpy of the canvas's bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "app/library/assets/QVFilePath.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/storage/playback/QVPlaybackSnapshotStorage.h"
#include "app/storage/playback/QVPlaybackStep.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/AppFolders.h"

namespace fs = std::filesystem;

namespace {
namespace bench_app_playback {

constexpr int kWidth = 4000, kHeight = 3000, kDabs = 16, kDab = 48;

class StrokeStep : public QVPlaybackStep {
    PF_CLASS(StrokeStep, QVPlaybackStep)
public:
    PF_PROPERTY(std::int64_t, seed, Seed, 0)
};

class CanvasSnapshot : public QVPlaybackSnapshot {
    PF_CLASS(CanvasSnapshot, QVPlaybackSnapshot)
public:
    PF_PROPERTY(std::shared_ptr<MVTexture>, canvas, Canvas)
};

// A canvas whose strokes are dabs along a line; the snapshot is a copy of the whole canvas.
class StrokeCanvas : public QVUndoProvider {
public:
    StrokeCanvas() {
        texture =
            MVTexture::textureWithSize(cv::Size2d(kWidth, kHeight), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
        texture->clearWithColor(MVVector4{1, 1, 1, 1});
    }
    void stroke(std::int64_t seed) {
        const int level = static_cast<int>(seed * 37 % 200) + 20;
        const cv::Mat dab(kDab, kDab, CV_8UC4, cv::Scalar(level, level / 2, 255 - level, 255));
        for (int i = 0; i < kDabs; ++i) {
            const double x = static_cast<double>((seed * 311 + i * 97) % (kWidth - kDab));
            const double y = static_cast<double>((seed * 173 + i * 41) % (kHeight - kDab));
            texture->loadRect(cv::Rect2d(x, y, kDab, kDab), dab);
        }
    }
    std::shared_ptr<QVPlaybackSnapshot> takeSnapshot() override {
        auto snapshot = std::make_shared<CanvasSnapshot>();
        snapshot->setCanvas(texture->clone());
        return snapshot;
    }
    void restoreSnapshot(const std::shared_ptr<QVPlaybackSnapshot>& snapshot) override {
        if (!snapshot) {
            texture->clearWithColor(MVVector4{1, 1, 1, 1});
            return;
        }
        std::dynamic_pointer_cast<CanvasSnapshot>(snapshot)->canvas()->cloneTo(texture);
    }
    void playStep(const std::shared_ptr<QVPlaybackStep>& step) override {
        stroke(std::dynamic_pointer_cast<StrokeStep>(step)->seed());
    }
    std::string playbackProviderClassName() const override { return "StrokeCanvas"; }
    void pushCustomStep(const std::shared_ptr<QVPlaybackStep>& step) override {
        if (auto engine = engine_.lock())
            if (!engine->pushStep(step, *this).ok()) std::fprintf(stderr, "push failed\n");
    }
    std::shared_ptr<QVPlaybackEngineProtocol> playbackEngine() const override { return engine_.lock(); }
    void setPlaybackEngine(const std::shared_ptr<QVPlaybackEngineProtocol>& engine) override { engine_ = engine; }

    std::shared_ptr<MVTexture> texture;

private:
    std::weak_ptr<QVPlaybackEngineProtocol> engine_;
};

struct Fixture {
    fs::path root;
    std::shared_ptr<MVGLContext> context;
    Fixture() {
        root = fs::temp_directory_path() / ("bench-playback-" + std::to_string(::getpid()));
        fs::create_directories(root);
        pf::AppFolders::setRootOverride(root);
        context = MVGLContext::make();
        MVGLContext::setCurrentContext(context);
        pf::registerClasses<StrokeStep, CanvasSnapshot>();
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void finish(StrokeCanvas& canvas) {
    benchmark::DoNotOptimize(canvas.texture->imageWithRect(cv::Rect2d(0, 0, 1, 1)).data);
}

void BM_Record100StrokesAndUndoAll_Playback(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        auto behavior = QVFeatureUndoBehavior::make();
        auto canvas = std::make_shared<StrokeCanvas>();
        behavior->registerProvider(canvas);
        for (std::int64_t i = 0; i < 100; ++i) {
            canvas->stroke(i);
            auto step = std::make_shared<StrokeStep>();
            step->setSeed(i);
            step->setCost(0.1);
            canvas->pushCustomStep(step);
        }
        while (behavior->canUndo())
            if (!behavior->undo().ok()) state.SkipWithError("undo failed");
        finish(*canvas);
    }
}
BENCHMARK(BM_Record100StrokesAndUndoAll_Playback)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Only the undo run, after recording outside the timing.
void BM_Undo100Strokes_Playback(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto behavior = QVFeatureUndoBehavior::make();
        auto canvas = std::make_shared<StrokeCanvas>();
        behavior->registerProvider(canvas);
        for (std::int64_t i = 0; i < 100; ++i) {
            canvas->stroke(i);
            auto step = std::make_shared<StrokeStep>();
            step->setSeed(i);
            step->setCost(0.1);
            canvas->pushCustomStep(step);
        }
        finish(*canvas);
        state.ResumeTiming();
        while (behavior->canUndo())
            if (!behavior->undo().ok()) state.SkipWithError("undo failed");
        finish(*canvas);
    }
}
BENCHMARK(BM_Undo100Strokes_Playback)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_Replay100StrokesFromStart_Reference(benchmark::State& state) {
    fixture();
    StrokeCanvas canvas;
    for (auto _ : state) {
        canvas.texture->clearWithColor(MVVector4{1, 1, 1, 1});
        for (std::int64_t i = 0; i < 100; ++i) canvas.stroke(i);
        finish(canvas);
    }
}
BENCHMARK(BM_Replay100StrokesFromStart_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TakeSnapshot_Playback(benchmark::State& state) {
    fixture();
    StrokeCanvas canvas;
    for (auto _ : state) {
        auto snapshot = canvas.takeSnapshot();
        benchmark::DoNotOptimize(
            std::dynamic_pointer_cast<CanvasSnapshot>(snapshot)->canvas()->imageWithRect(cv::Rect2d(0, 0, 1, 1)).data);
    }
}
BENCHMARK(BM_TakeSnapshot_Playback)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreSnapshot_Playback(benchmark::State& state) {
    fixture();
    StrokeCanvas canvas;
    for (std::int64_t i = 0; i < 20; ++i) canvas.stroke(i);
    auto storage = QVPlaybackSnapshotStorage::initWithMaxSnapshots(
        5, QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, "BenchSnapshots"), true, true);
    if (!storage.ok()) {
        state.SkipWithError("no snapshot storage");
        return;
    }
    auto snapshot = QVPlaybackSnapshotWithIndex::snapshotWithIndex(canvas.takeSnapshot(), 1);
    // Until the file is on disk: the read-back on this thread and the write on the storage's queue.
    for (auto _ : state) {
        if (!(*storage)->pushSnapshot(snapshot).ok()) state.SkipWithError("store failed");
        (*storage)->waitForWrites();
    }
}
BENCHMARK(BM_StoreSnapshot_Playback)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// What a push costs the engine's thread when snapshots follow one another: the read-back, and
// waiting for earlier writes only when more than a few are still queued.
void BM_PushSnapshot_Playback(benchmark::State& state) {
    fixture();
    StrokeCanvas canvas;
    for (std::int64_t i = 0; i < 20; ++i) canvas.stroke(i);
    auto storage = QVPlaybackSnapshotStorage::initWithMaxSnapshots(
        5, QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, "BenchPushedSnapshots"), true, true);
    if (!storage.ok()) {
        state.SkipWithError("no snapshot storage");
        return;
    }
    auto taken = canvas.takeSnapshot();
    std::uint64_t index = 0;
    for (auto _ : state)
        if (!(*storage)->pushSnapshot(QVPlaybackSnapshotWithIndex::snapshotWithIndex(taken, ++index)).ok())
            state.SkipWithError("push failed");
    (*storage)->waitForWrites();
}
BENCHMARK(BM_PushSnapshot_Playback)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

void BM_TextureCopy_Reference(benchmark::State& state) {
    fixture();
    StrokeCanvas canvas;
    auto target = MVTexture::textureWithPropertiesOf(*canvas.texture);
    for (auto _ : state) {
        canvas.texture->cloneTo(target);
        benchmark::DoNotOptimize(target->imageWithRect(cv::Rect2d(0, 0, 1, 1)).data);
    }
}
BENCHMARK(BM_TextureCopy_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bytes of the canvas copied once in memory, between buffers that exist already.
void BM_MemcpyCanvas_Reference(benchmark::State& state) {
    std::vector<std::uint8_t> from(static_cast<std::size_t>(kWidth) * kHeight * 4, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyCanvas_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

void report_bench_app_playback(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    auto ratio = [&](const std::string& what, const std::string& of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-40s %9.3f ms = %7.2f x %s (%.3f ms)\n", what.c_str(), t[what], t[what] / t[of], of.c_str(),
                   t[of]);
    };
    r.heading("\nRatios to the reference of the same job in the same run:\n");
    ratio("BM_Record100StrokesAndUndoAll_Playback", "BM_Replay100StrokesFromStart_Reference");
    ratio("BM_Undo100Strokes_Playback", "BM_Replay100StrokesFromStart_Reference");
    ratio("BM_TakeSnapshot_Playback", "BM_TextureCopy_Reference");
    ratio("BM_StoreSnapshot_Playback", "BM_TextureCopy_Reference");
    ratio("BM_PushSnapshot_Playback", "BM_TextureCopy_Reference");
    ratio("BM_StoreSnapshot_Playback", "BM_MemcpyCanvas_Reference");
}

void finish_bench_app_playback() {
    MVGLContext::setCurrentContext(nullptr);
}

const bool bench_app_playbackHooks = benchsupport::addFileHooks({
    .report = report_bench_app_playback,
    .finish = finish_bench_app_playback,
});

}  // namespace bench_app_playback
}  // namespace
