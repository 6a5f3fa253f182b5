// One frame of the editing canvas showing a 4000 × 3000 photo in a 375 × 667 point window (a
// 750 × 1334 pixel framebuffer): at the fit, at one screen pixel per photo pixel, and a pan step
// at 1:1 (the navigation moves and the frame is drawn again), and the replacement of the content
// with its first frame, and a brush dab: a 64 × 64 rectangle painted into the content and redrawn at
// the fit. Each is timed beside a plain copy of a framebuffer-sized texture into
// another, the floor for any frame, in the same iterations; both are waited for on the GPU.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/view/MVView.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Window.h"
#include "bench/CanvasBenchSupport.h"

namespace {
namespace bench_view_canvas {

constexpr int kPhotoWidth = 4000, kPhotoHeight = 3000;

cv::Mat photo() {
    cv::Mat small(kPhotoHeight / 50, kPhotoWidth / 50, CV_8UC3), rgb, noise(kPhotoHeight, kPhotoWidth, CV_8UC3), rgba;
    cv::randu(small, 0, 256);
    cv::resize(small, rgb, {kPhotoWidth, kPhotoHeight}, 0, 0, cv::INTER_CUBIC);
    cv::randn(noise, 0, 6);
    cv::add(rgb, noise, rgb);
    cv::cvtColor(rgb, rgba, cv::COLOR_RGB2RGBA);
    return rgba;
}

using canvasbench::waitForGPU;

// A canvas in a window on the main run loop, set up and laid out, with the photo as its content;
// and the reference copy in the canvas's context.
struct Bench : canvasbench::CanvasInWindow {
    Bench() : CanvasInWindow(photo()) {
        const cv::Size2d size = canvas->framebufferSize();
        copySource = MVMMTexture::makeWithImage(
            cv::Mat(int(size.height), int(size.width), CV_8UC4, cv::Scalar(40, 90, 160, 255)));
        copyTarget = MVMMTexture::make(size, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        copyFbo = MVFbo::fboWithTexture(copyTarget);
        copyDrawer = MVRectDrawer::drawerWithSourceTexture(copySource);
    }
    static Bench& shared() {
        static Bench bench;
        return bench;
    }
    void frame() {
        canvas->setNeedsDisplay();
        canvas->eaglView()->layer()->displayIfNeeded();
        waitForGPU();
    }
    void copy() {
        const cv::Rect2d whole({0, 0}, canvas->framebufferSize());
        copyDrawer->drawRect(whole, copyFbo, whole);
        waitForGPU();
    }

    std::shared_ptr<MVTexture> copySource, copyTarget;
    std::shared_ptr<MVFbo> copyFbo;
    std::shared_ptr<MVRectDrawer> copyDrawer;
};

// Alternates the frame and the reference copy in every iteration, so that both see the same load
// on a shared machine; the iteration time is the frame's.
template <class Frame>
void compareWithCopy(benchmark::State& state, Bench& bench, Frame frame) {
    using Clock = std::chrono::steady_clock;
    frame();
    bench.copy();
    double frameSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        frame();
        const auto middle = Clock::now();
        bench.copy();
        const auto end = Clock::now();
        const double frameTime = std::chrono::duration<double>(middle - start).count();
        state.SetIterationTime(frameTime);
        frameSeconds += frameTime;
        copySeconds += std::chrono::duration<double>(end - middle).count();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = 1000 * frameSeconds / iterations;
    state.counters["copy_ms"] = 1000 * copySeconds / iterations;
    state.counters["frame/copy"] = frameSeconds / copySeconds;
}

void BM_CanvasFrameAtFit(benchmark::State& state) {
    Bench& bench = Bench::shared();
    bench.canvas->navigationView()->navigateToDefaultState();
    compareWithCopy(state, bench, [&] { bench.frame(); });
}
BENCHMARK(BM_CanvasFrameAtFit)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_CanvasFrameAtOneToOne(benchmark::State& state) {
    Bench& bench = Bench::shared();
    bench.canvas->navigationView()->zoomToRect({1000, 800, 750, 1334}, false);
    benchmark::DoNotOptimize(bench.canvas->zoomScale());
    compareWithCopy(state, bench, [&] { bench.frame(); });
    state.counters["zoom"] = bench.canvas->zoomScale();
}
BENCHMARK(BM_CanvasFrameAtOneToOne)->Unit(benchmark::kMillisecond)->UseManualTime();

// Ten points to one side and back, one step a frame, through the navigation state as a gesture's
// step would move it.
void BM_CanvasPanStepAtOneToOne(benchmark::State& state) {
    Bench& bench = Bench::shared();
    bench.canvas->navigationView()->zoomToRect({1000, 800, 750, 1334}, false);
    double step = 10;
    compareWithCopy(state, bench, [&] {
        MVViewNavigationState moved = *bench.canvas->navigationState();
        moved.scrollViewContentOffset.x += step;
        moved.visibleContentRect.origin.x += step / moved.zoomScale;
        step = -step;
        bench.canvas->navigationView()->navigateToState(moved);
        bench.frame();
    });
}
BENCHMARK(BM_CanvasPanStepAtOneToOne)->Unit(benchmark::kMillisecond)->UseManualTime();

// Another photo of the same size at the fit, then its first frame: the canvas builds its drawer and
// pixel grid for the new content (their programs come from the share group's cache once one is
// there) and the display copy that the fit samples. Two contents alternate so that every step
// replaces the one shown.
void BM_CanvasReplaceContentAtFit(benchmark::State& state) {
    Bench& bench = Bench::shared();
    bench.canvas->navigationView()->navigateToDefaultState();
    const std::shared_ptr<MVTexture> contents[] = {bench.canvas->contentTexture(), MVMMTexture::makeWithImage(photo())};
    std::size_t next = 1;
    using Clock = std::chrono::steady_clock;
    double replaceSeconds = 0;
    compareWithCopy(state, bench, [&] {
        const auto start = Clock::now();
        bench.canvas->replaceContentWith(contents[next]);
        replaceSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        next = 1 - next;
        bench.frame();
    });
    state.counters["replace_ms"] = 1000 * replaceSeconds / static_cast<double>(state.iterations() + 1);
}
BENCHMARK(BM_CanvasReplaceContentAtFit)->Unit(benchmark::kMillisecond)->UseManualTime();

// Paints the rectangles the canvas asks for in one of two colours, changing at every dab.
struct Dabs : MVViewDrawDelegate {
    void mvViewUpdateContentInRect(MVView& view, const cv::Rect2d& rect) override {
        drawers[next]->drawRectInFramebufferWithSize(rect, view.contentSize(), {0, 0, 1, 1});
        next = 1 - next;
    }
    static std::shared_ptr<MVRectDrawer> colour(cv::Scalar rgba) {
        return MVRectDrawer::drawerWithSourceTexture(MVMMTexture::makeWithImage(cv::Mat(1, 1, CV_8UC4, rgba)));
    }
    std::shared_ptr<MVRectDrawer> drawers[2] = {colour({200, 40, 40, 255}), colour({40, 40, 200, 255})};
    int next = 0;
};

// One dab of a stroke at the fit: a 64 × 64 rectangle of the content is marked dirty, the
// delegate paints it and the frame shows it, the display copy following the change. The dabs step
// along a diagonal as a stroke would.
void BM_CanvasPaintRectAtFit(benchmark::State& state) {
    Bench& bench = Bench::shared();
    bench.canvas->navigationView()->navigateToDefaultState();
    auto dabs = std::make_shared<Dabs>();
    bench.canvas->setDrawDelegate(dabs);
    int step = 0;
    compareWithCopy(state, bench, [&] {
        const double offset = 16.0 * (step++ % 100);
        bench.canvas->setNeedsDisplayContentInRect({1000 + offset, 800 + offset, 64, 64});
        bench.frame();
    });
    bench.canvas->setDrawDelegate(nullptr);
}
BENCHMARK(BM_CanvasPaintRectAtFit)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_view_canvas
}  // namespace
