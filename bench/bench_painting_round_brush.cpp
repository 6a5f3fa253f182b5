// Dabs per second of the round brush along one straight segment at three dab sizes (placement,
// drawing in one call, waited for), beside the same rects drawn as plain textured quads, one draw
// call each, with the passthrough program from a texture of the round dab's size.
#include <benchmark/benchmark.h>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/painting/MVLinearInterpolant.h"
#include "MVEngine/painting/MVRoundBrush.h"

namespace {
namespace bench_painting_round_brush {

// The segment runs from x = 64 to 960, so a square of the largest size, 128, just fits at both
// ends: 64 - 64 = 0 and 960 + 64 = 1024.
constexpr int kSize = 1024;

// Creates the context on the first call and keeps it for the rest of the process; later calls
// change nothing.
void makeContextCurrent() {
    static auto context = [] {
        auto made = MVGLContext::make();
        MVGLContext::setCurrentContext(made);
        return made;
    }();
    benchmark::DoNotOptimize(context.get());
}

std::shared_ptr<MVPainterPoint> pointAt(double x, double y) {
    auto point = MVPainterPoint::point();
    point->setContentPosition({x, y});
    return point;
}

struct Scene {
    std::shared_ptr<MVRoundBrush> brush;
    std::shared_ptr<MVPainterStrokeSegment> segment;
    std::shared_ptr<MVTexture> target;
    std::shared_ptr<MVFbo> fbo;

    // The context comes first because everything after it may create GL objects. Diameter and
    // hardness are set before the stroke starts, and it starts where the segment does.
    explicit Scene(unsigned diameter) {
        makeContextCurrent();
        brush = MVBrush::make<MVRoundBrush>(MVRandom::randomWithSeed(1));
        brush->setBaseDiameter(diameter);
        brush->setHardness(0.5);
        brush->startNewStrokeAtPoint(pointAt(64, 512));
        segment = MVPainterStrokeSegment::segment(
            0, 0, MVLinearInterpolant::interpolantWithKeyFrames({pointAt(64, 512), pointAt(960, 512)}));
        target = MVMMTexture::make({kSize, kSize}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        fbo = MVFbo::fboWithTexture(target);
    }
};

void BM_RoundBrushDabs(benchmark::State& state) {
    Scene scene(static_cast<unsigned>(state.range(0)));
    // Drawn once untimed: it yields the dab count assumed for each iteration and keeps first-use
    // work out of the loop.
    std::size_t dabs = scene.brush->drawStrokeSegment(*scene.segment, nullptr, scene.fbo).size();
    glFinish();
    for (auto _ : state) {
        scene.brush->drawStrokeSegment(*scene.segment, nullptr, scene.fbo);
        glFinish();
    }
    state.counters["dabs"] = static_cast<double>(dabs);
    // The dabs of all iterations divided by the elapsed wall time, because the benchmark is
    // registered with UseRealTime.
    state.counters["dabs_per_second"] =
        benchmark::Counter(static_cast<double>(dabs * state.iterations()), benchmark::Counter::kIsRate);
}
// Each Arg is a base diameter and reaches the function as state.range(0). The reference below has
// to list the same three, so that every size has its counterpart.
BENCHMARK(BM_RoundBrushDabs)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceOneDrawCallPerQuad(benchmark::State& state) {
    Scene scene(static_cast<unsigned>(state.range(0)));
    MVRotatedRects rects;
    // An identically built brush places the quads, so they follow its own points and diameters;
    // placement happens before the loop and is not timed here, whereas drawStrokeSegment includes
    // it.
    for (const auto& point : scene.brush->pointsForStrokeSegment(*scene.segment, nullptr))
        rects.push_back(MVRotatedRect::squareWithCenter(point->contentPosition(), point->diameter(), 0));
    auto source = MVMMTexture::makeWithImage(cv::Mat(256, 256, CV_8UC4, cv::Scalar(255, 128, 0, 255)));
    auto drawer = MVRectDrawer::drawerWithSourceTexture(source);
    // Covers the whole source image and must follow its 256 × 256 size.
    auto whole = MVRotatedRect::rect(pf::Rect::make(0, 0, 256, 256));
    glFinish();
    for (auto _ : state) {
        // The framebuffer is passed with every quad, so the cost of handing it over is part of the
        // reference.
        for (const auto& rect : rects) drawer->drawRotatedRect(rect, scene.fbo, whole);
        glFinish();
    }
    state.counters["dabs"] = static_cast<double>(rects.size());
    state.counters["dabs_per_second"] =
        benchmark::Counter(static_cast<double>(rects.size() * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferenceOneDrawCallPerQuad)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace bench_painting_round_brush
}  // namespace
