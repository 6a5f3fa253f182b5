// Milliseconds from a touch event to the composited frame that shows it on a 4000 × 3000 canvas,
// beside the 16.7 ms budget of one frame at 60 Hz. A finger moves over the editing canvas (a
// 375 × 667 point window at two pixels a point) by 8 points per event, as a brisk stroke does at
// 60 events a second; each event goes through the window, the canvas view, the touch collector and
// the painter, whose round brush (hardness 0.5, 205-pixel base dab, the painter's Catmull-Rom
// strokes) paints the new segment; the owner tells the canvas view where the content changed (in
// the direct mode the dabs drawn into it, in the stroke-texture mode the stroke to show over it),
// and the render server draws the view and composites the window; the time runs until the GPU has
// finished the frame. In the stroke-texture mode (mode 0) the view shows the live stroke over the
// canvas while it is drawn, and the end of a stroke (its merge onto the canvas, and the frame that
// shows it) is timed apart. Measured with the photo at the fit (large dabs: the brush keeps its size
// on screen) and at one screen pixel per photo pixel. Beside them, in the same iterations, the GPU
// round trip alone (a one-pixel clear waited for), the floor of any such measure, and the frame
// alone without a touch (`frame_ms`), the floor of the composited measure.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <opencv2/core.hpp>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/painting/MVPainter.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVRandom.h"
#include "MVKit/MVRotatedRect.h"
#include "bench/CanvasBenchSupport.h"
#include "bench/RatioReporter.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Window.h"

namespace {
namespace bench_painting_painter {

constexpr double kFrameBudgetMs = 1000.0 / 60;
constexpr int kEventsPerStroke = 120;

using canvasbench::waitForGPU;

// CPU seconds of every thread of the process, llvmpipe's rasterizer threads included: the work a
// step costs, which a loaded machine stretches in wall time but not in sum.
double processCPUSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The painting screen's part: the painted rectangles are redrawn on the canvas view, and in the
// stroke-texture mode the view shows the stroke over the canvas while it is drawn.
struct Owner : MVPainterDelegate, MVViewDrawDelegate {
    void mvPainterDidPaintInRotatedRects(MVPainter& painter, const MVRotatedRects& rects) override {
        const cv::Size2d size = painter.canvasTexture()->size();
        for (const auto& rect : rects) {
            const pf::Rect box = rect->boundingRect();
            const cv::Rect2d painted(box.origin.x * size.width - 1, box.origin.y * size.height - 1,
                                     box.size.width * size.width + 2, box.size.height * size.height + 2);
            // In the direct mode the brush drew into the view's content texture: the view is told
            // where, so that it redraws only there. Otherwise the stroke texture shows over it.
            if (painter.mode() != 0)
                canvas->contentDidChangeInRect(painted);
            else
                canvas->setNeedsDisplayContentInRect(painted);
            strokeRect = strokeRect.area() > 0 ? (strokeRect | painted) : painted;
        }
    }
    // In the stroke-texture mode the stroke was merged onto the canvas where it was painted: only
    // there did the canvas change. In the direct mode every dab was declared as it was drawn.
    void mvPainterDidFinishStroke(MVPainter& painter, const std::shared_ptr<MVPainterStroke>&) override {
        if (painter.mode() == 0 && strokeRect.area() > 0) canvas->contentDidChangeInRect(strokeRect);
        strokeRect = {};
    }
    bool mvViewDrawProcessedContent(MVView& view, const std::shared_ptr<MVTexture>& texture,
                                    const cv::Rect2d& visible) override {
        if (!painter || painter->mode() != 0) return false;
        const cv::Size2d framebuffer = view.framebufferSize();
        const cv::Rect2d whole(0, 0, framebuffer.width, framebuffer.height);
        contentDrawer->setSourceTexture(texture);
        contentDrawer->drawRectInFramebufferWithSize(whole, framebuffer, visible);
        strokeDrawer->drawRectInFramebufferWithSize(whole, framebuffer, visible);
        return true;
    }
    void setPainter(std::shared_ptr<MVPainter> newPainter) {
        painter = std::move(newPainter);
        contentDrawer = MVRectDrawer::drawerWithSourceTexture(painter->canvasTexture());
        strokeDrawer = MVRectDrawer::drawerWithSourceTexture(painter->strokeTexture());
        strokeDrawer->setRenderState(MVRenderState::sourceOver());
    }
    std::shared_ptr<MVView> canvas;
    std::shared_ptr<MVPainter> painter;
    std::shared_ptr<MVRectDrawer> contentDrawer;
    std::shared_ptr<MVRectDrawer> strokeDrawer;
    cv::Rect2d strokeRect;
};

// The round brush as it was before the merge kept to its dabs' discs: whole boxes merged and
// cleared. The same pixels; the reference for the cut.
class WholeSquareRoundBrush : public MVRoundBrush {
protected:
    WholeSquareRoundBrush() = default;
    bool knowsItsDisc() const override { return false; }
};

struct Bench : canvasbench::CanvasInWindow {
    Bench() : CanvasInWindow(cv::Mat(3000, 4000, CV_8UC4, cv::Scalar(90, 120, 150, 255))) {
        canvas->setNavigationMode(MVViewNavigationModeNone);
        canvas->setForwardTouchesToDelegate(true);
        owner = std::make_shared<Owner>();
        owner->canvas = canvas;
        canvas->setDrawDelegate(owner);
        floorTexture = MVMMTexture::make({1, 1}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        floorFbo = MVFbo::fboWithTexture(floorTexture);
        touches = std::make_unique<pf::TouchSynthesizer>(window);
    }
    // Made on first use and torn down by the file's finish hook, while the GL display and the
    // render server still live (a function-local static would go in the exit handlers, after them).
    static std::unique_ptr<Bench>& instance() {
        static std::unique_ptr<Bench> bench;
        return bench;
    }
    static Bench& shared() {
        auto& bench = instance();
        if (!bench) bench = std::make_unique<Bench>();
        return *bench;
    }

    void usePainter(unsigned mode, bool wholeSquares = false) {
        painter = MVPainter::painterWithMode(mode, canvas->contentTexture());
        auto brush = wholeSquares ? MVBrush::make<WholeSquareRoundBrush>(MVRandom::randomWithSeed(7))
                                  : MVBrush::make<MVRoundBrush>(MVRandom::randomWithSeed(7));
        brush->setBaseDiameter(205);
        brush->setHardness(0.5);
        brush->setIntensity({0.8f, 0.2f, 0.1f, 1});
        painter->setBrush(brush);
        painter->setDelegate(owner);
        owner->setPainter(painter);
        canvas->setTouchDelegate(painter->touchDelegateForMVView());
    }

    // The frame the render server would draw next: the canvas view's dirty content and the window.
    void renderFrame() {
        pf::RenderServer::shared().renderFrame();
        waitForGPU();
    }

    // The next position of a finger sweeping to and fro across the view, over the part that shows
    // the photo at the fit (points 193 to 474 from the top), so that every dab lands on it.
    pf::Point nextLocation() {
        x += step;
        if (x > 320 || x < 55) {
            step = -step;
            x += 2 * step;
            y = y > 440 ? 220 : y + 9;
        }
        return {x, y};
    }

    std::shared_ptr<MVPainter> painter;
    std::shared_ptr<Owner> owner;
    std::unique_ptr<pf::TouchSynthesizer> touches;
    std::shared_ptr<MVTexture> floorTexture;
    std::shared_ptr<MVFbo> floorFbo;
    double x = 60, y = 220, step = 8;
};

void touchToPixels(benchmark::State& state, unsigned mode, bool atFit, bool wholeSquares = false) {
    using Clock = std::chrono::steady_clock;
    Bench& bench = Bench::shared();
    if (atFit)
        bench.canvas->navigationView()->navigateToDefaultState();
    else
        bench.canvas->navigationView()->zoomToRect({1000, 800, 750, 1334}, false);
    bench.usePainter(mode, wholeSquares);

    double touchSeconds = 0, floorSeconds = 0, endSeconds = 0, frameSeconds = 0;
    int strokes = 0, events = 0;
    bench.touches->touchDown(1, bench.nextLocation());
    bench.renderFrame();
    for (auto _ : state) {
        if (++events % kEventsPerStroke == 0) {
            const auto start = Clock::now();
            bench.touches->touchUp(1);
            bench.renderFrame();
            endSeconds += std::chrono::duration<double>(Clock::now() - start).count();
            ++strokes;
            bench.touches->touchDown(1, bench.nextLocation());
            bench.renderFrame();
        }
        const auto start = Clock::now();
        bench.touches->touchMove(1, bench.nextLocation());
        bench.renderFrame();
        const auto middle = Clock::now();
        bench.floorFbo->clearWithColor({0, 0, 0, 0});
        waitForGPU();
        const auto floorEnd = Clock::now();
        bench.canvas->setNeedsDisplay();
        bench.renderFrame();
        const auto end = Clock::now();
        const double touchTime = std::chrono::duration<double>(middle - start).count();
        state.SetIterationTime(touchTime);
        touchSeconds += touchTime;
        floorSeconds += std::chrono::duration<double>(floorEnd - middle).count();
        frameSeconds += std::chrono::duration<double>(end - floorEnd).count();
    }
    bench.touches->touchUp(1);
    bench.renderFrame();

    const auto iterations = static_cast<double>(state.iterations());
    state.counters["touch_ms"] = 1000 * touchSeconds / iterations;
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
    state.counters["touch/budget"] = 1000 * touchSeconds / iterations / kFrameBudgetMs;
    state.counters["gpu_round_trip_ms"] = 1000 * floorSeconds / iterations;
    state.counters["frame_ms"] = 1000 * frameSeconds / iterations;
    if (strokes > 0) state.counters["stroke_end_ms"] = 1000 * endSeconds / strokes;
    state.counters["zoom"] = bench.canvas->zoomScale();
    const auto last = bench.painter->lastStroke();
    if (last) state.counters["dab_px"] = bench.painter->brush()->diameterForPoint(*last->startingPoint());
}

void BM_TouchToPixelsDirectAtFit(benchmark::State& state) {
    touchToPixels(state, 1, true);
}
void BM_TouchToPixelsDirectAtOneToOne(benchmark::State& state) {
    touchToPixels(state, 1, false);
}
void BM_TouchToPixelsStrokeTextureAtFit(benchmark::State& state) {
    touchToPixels(state, 0, true);
}
void BM_TouchToPixelsStrokeTextureAtFitWholeSquares(benchmark::State& state) {
    touchToPixels(state, 0, true, true);
}
void BM_TouchToPixelsStrokeTextureAtOneToOne(benchmark::State& state) {
    touchToPixels(state, 0, false);
}
// The end of a short stroke (six events) in the stroke-texture mode at the fit: the lift, the
// merge of the stroke onto the canvas and the frame that shows it, beside the frame budget.
// `lift_ms` is the part before the frame (the closing segment's dabs, the merge and the clear,
// waited for), so that the GPU work of the painter and of the view are told apart; `end_cpu_ms`
// the CPU time of all threads over the end. The WholeSquares variants merge the round dabs'
// whole boxes, as the painter did before it kept to their discs: the reference for that cut.
void shortStrokeEnd(benchmark::State& state, bool wholeSquares) {
    using Clock = std::chrono::steady_clock;
    Bench& bench = Bench::shared();
    bench.canvas->navigationView()->navigateToDefaultState();
    bench.usePainter(0, wholeSquares);
    double endSeconds = 0, liftSeconds = 0, cpuSeconds = 0;
    for (auto _ : state) {
        bench.touches->touchDown(1, bench.nextLocation());
        for (int i = 0; i < 6; ++i) bench.touches->touchMove(1, bench.nextLocation());
        bench.renderFrame();
        const double cpuStart = processCPUSeconds();
        const auto start = Clock::now();
        bench.touches->touchUp(1);
        waitForGPU();
        const auto lifted = Clock::now();
        bench.renderFrame();
        cpuSeconds += processCPUSeconds() - cpuStart;
        liftSeconds += std::chrono::duration<double>(lifted - start).count();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        endSeconds += seconds;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["stroke_end_ms"] = 1000 * endSeconds / iterations;
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
    state.counters["end/budget"] = 1000 * endSeconds / iterations / kFrameBudgetMs;
    state.counters["lift_ms"] = 1000 * liftSeconds / iterations;
    state.counters["end_cpu_ms"] = 1000 * cpuSeconds / iterations;
}
void BM_ShortStrokeEndInStrokeTextureModeAtFit(benchmark::State& state) {
    shortStrokeEnd(state, false);
}
void BM_ShortStrokeEndInStrokeTextureModeAtFitWholeSquares(benchmark::State& state) {
    shortStrokeEnd(state, true);
}

BENCHMARK(BM_TouchToPixelsDirectAtFit)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TouchToPixelsDirectAtOneToOne)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TouchToPixelsStrokeTextureAtFit)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TouchToPixelsStrokeTextureAtFitWholeSquares)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TouchToPixelsStrokeTextureAtOneToOne)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ShortStrokeEndInStrokeTextureModeAtFit)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ShortStrokeEndInStrokeTextureModeAtFitWholeSquares)->Unit(benchmark::kMillisecond)->UseManualTime();

const bool painterHooks = benchsupport::addFileHooks({.finish = [] { Bench::instance().reset(); }});

}  // namespace bench_painting_painter
}  // namespace
