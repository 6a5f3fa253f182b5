// Milliseconds from a touch event to painted pixels on a 4000 × 3000 canvas, beside the 16.7 ms
// budget of one frame at 60 Hz. A finger moves over the editing canvas (a 375 × 667 point window
// at two pixels a point) by 8 points per event, as a brisk stroke does at 60 events a second; each
// event goes through the window, the canvas view, the touch collector and the painter, whose round
// brush (hardness 0.5, 205-pixel base dab, the painter's Catmull-Rom strokes) paints the new
// segment; the time runs until the GPU has finished the dabs. Measured with the photo at the fit
// (large dabs: the brush keeps its size on screen) and at one screen pixel per photo pixel, in
// the direct mode and through the stroke texture (mode 0), whose merge at the end of a stroke is
// timed apart. Beside them, in the same iterations, the GPU round trip alone (a one-pixel clear
// waited for), the floor of any such measure.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <chrono>
#include <memory>
#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/painting/MVPainter.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVRandom.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "bench/CanvasBenchSupport.h"

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 60;
constexpr int kEventsPerStroke = 120;

using canvasbench::waitForGPU;

struct Bench : canvasbench::CanvasInWindow {
    Bench() : CanvasInWindow(cv::Mat(3000, 4000, CV_8UC4, cv::Scalar(90, 120, 150, 255))) {
        canvas->setNavigationMode(MVViewNavigationModeNone);
        canvas->setForwardTouchesToDelegate(true);
        // Premultiplied paint over the canvas, as the painting screens set it.
        context->setBlendEnabled(true);
        context->setBlendFunc({GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
        floorTexture = MVMMTexture::make({1, 1}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        floorFbo = MVFbo::fboWithTexture(floorTexture);
        touches = std::make_unique<pf::TouchSynthesizer>(window);
    }
    static Bench& shared() {
        static Bench bench;
        return bench;
    }

    void usePainter(unsigned mode) {
        painter = MVPainter::painterWithMode(mode, canvas->contentTexture());
        auto brush = MVBrush::make<MVRoundBrush>(MVRandom::randomWithSeed(7));
        brush->setBaseDiameter(205);
        brush->setHardness(0.5);
        brush->setIntensity({0.8f, 0.2f, 0.1f, 1});
        painter->setBrush(brush);
        canvas->setTouchDelegate(painter->touchDelegateForMVView());
    }

    // The next position of a finger sweeping to and fro across the view.
    pf::Point nextLocation() {
        x += step;
        if (x > 320 || x < 55) {
            step = -step;
            x += 2 * step;
            y = y > 560 ? 120 : y + 9;
        }
        return {x, y};
    }

    std::shared_ptr<MVPainter> painter;
    std::unique_ptr<pf::TouchSynthesizer> touches;
    std::shared_ptr<MVTexture> floorTexture;
    std::shared_ptr<MVFbo> floorFbo;
    double x = 60, y = 120, step = 8;
};

void touchToPixels(benchmark::State& state, unsigned mode, bool atFit) {
    using Clock = std::chrono::steady_clock;
    Bench& bench = Bench::shared();
    if (atFit)
        bench.canvas->navigationView()->navigateToDefaultState();
    else
        bench.canvas->navigationView()->zoomToRect({1000, 800, 750, 1334}, false);
    bench.usePainter(mode);

    double touchSeconds = 0, floorSeconds = 0, endSeconds = 0;
    int strokes = 0, events = 0;
    bench.touches->touchDown(1, bench.nextLocation());
    waitForGPU();
    for (auto _ : state) {
        if (++events % kEventsPerStroke == 0) {
            const auto start = Clock::now();
            bench.touches->touchUp(1);
            waitForGPU();
            endSeconds += std::chrono::duration<double>(Clock::now() - start).count();
            ++strokes;
            bench.touches->touchDown(1, bench.nextLocation());
            waitForGPU();
        }
        const auto start = Clock::now();
        bench.touches->touchMove(1, bench.nextLocation());
        waitForGPU();
        const auto middle = Clock::now();
        bench.floorFbo->clearWithColor({0, 0, 0, 0});
        waitForGPU();
        const auto end = Clock::now();
        const double touchTime = std::chrono::duration<double>(middle - start).count();
        state.SetIterationTime(touchTime);
        touchSeconds += touchTime;
        floorSeconds += std::chrono::duration<double>(end - middle).count();
    }
    bench.touches->touchUp(1);
    waitForGPU();

    const auto iterations = static_cast<double>(state.iterations());
    state.counters["touch_ms"] = 1000 * touchSeconds / iterations;
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
    state.counters["touch/budget"] = 1000 * touchSeconds / iterations / kFrameBudgetMs;
    state.counters["gpu_round_trip_ms"] = 1000 * floorSeconds / iterations;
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
void BM_TouchToPixelsStrokeTextureAtOneToOne(benchmark::State& state) {
    touchToPixels(state, 0, false);
}
BENCHMARK(BM_TouchToPixelsDirectAtFit)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TouchToPixelsDirectAtOneToOne)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TouchToPixelsStrokeTextureAtFit)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TouchToPixelsStrokeTextureAtOneToOne)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
