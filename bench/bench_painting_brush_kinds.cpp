// The brushes beyond the round one on a 4000 × 3000 canvas: dabs per second along one long
// segment and milliseconds per touch event (one touch move of a stroke under way, as the painter
// takes it), each beside the same dabs drawn as plain textured quads, one draw call each; the
// bristle brush's dab rebuild beside clearing its nine levels alone; an airbrush fill of the whole
// canvas beside its dabs as plain quads. Ratios are printed at the end (times in milliseconds).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/painting/MVLinearInterpolant.h"
#include "MVEngine/painting/MVPainter.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "MVEngine/painting/brushes/MVBristleBrush.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingMultiTextureBrush.h"
#include "MVEngine/painting/brushes/MVSingleTextureBrush.h"
#include "MVEngine/painting/strategies/MVPainterImageProcessor.h"
#include "MVEngine/painting/strategies/MVSingleAirbrushPaintingStrategy.h"
#include "bench/RatioReporter.h"

namespace {
namespace bench_painting_brush_kinds {

// Width first, as cv::Size takes it. The stroke coordinates below (x up to 3900, y around 1500)
// are picked for this size and must move with it.
const cv::Size kCanvas(4000, 3000);
constexpr unsigned kDiameter = 48;

// The static's initializer runs on the first call only, so the file shares one context that stays
// alive until the process exits. Later calls leave the current context as it is. It has to come
// before any texture, framebuffer or brush is made.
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

// A 64 × 64 tip whose alpha falls from 255 in one corner to 129 in the opposite one (255 - 126),
// so no pixel is fully transparent. The phase shifts the first channel's ramp, which wraps at 256:
// with phase 80, column 43 holds 252 and column 44 holds 0. Different phases thus give tips of
// different content at the same cost.
std::shared_ptr<MVTexture> tip(int phase) {
    cv::Mat image(64, 64, CV_8UC4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.at<cv::Vec4b>(y, x) = {uchar((x * 4 + phase) % 256), uchar(y * 4), 90, uchar(255 - (x + y))};
    return MVMMTexture::makeWithImage(image);
}

// A photo-sized input image with edges, made once.
const std::shared_ptr<MVTexture>& photo() {
    // Built on the first call, which a brush factory makes once a context is current; both
    // edge-avoiding kinds then share it, so the upload of 12 million pixels is paid once.
    static const std::shared_ptr<MVTexture> texture = [] {
        cv::Mat image(kCanvas, CV_8UC4, cv::Scalar(40, 60, 80, 255));
        // Stripes 100 pixels wide, columns 0 to 99 light, 100 to 199 dark and so on, which puts a
        // vertical edge every 100 pixels across the path of the long horizontal stroke. The last
        // stripe starts at 3800 and ends before 3900; a width that cuts a stripe short would make
        // colRange fail.
        for (int x = 0; x < kCanvas.width; x += 200) image.colRange(x, x + 100).setTo(cv::Scalar(220, 180, 30, 255));
        return MVMMTexture::makeWithImage(image);
    }();
    return texture;
}

// Holds a factory instead of a finished brush because the list is already read at registration,
// when no GL context need exist; the textures are made only when a benchmark calls make. The name
// becomes the tail of the benchmark names, in registration and in the report alike.
struct Kind {
    const char* name;
    std::function<std::shared_ptr<MVBrush>()> make;
};

// The registered lambdas keep references to these elements, so the list is static and must not
// change once built. The first entry has a second role: its dab placement supplies the quads of
// the stroke references.
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> list = {
        {"SingleTexture",
         [] {
             // Every factory seeds its generator with 1, so a brush made anew starts from the same
             // random sequence and runs stay comparable.
             auto brush = MVBrush::make<MVSingleTextureBrush>(MVRandom::randomWithSeed(1));
             brush->setTexture(tip(0));
             return std::static_pointer_cast<MVBrush>(brush);
         }},
        {"MultiTexture",
         [] {
             auto brush = MVBrush::make<MVMultiTextureBrush>(MVRandom::randomWithSeed(1));
             brush->setTextures({tip(0), tip(80), tip(160)});
             return std::static_pointer_cast<MVBrush>(brush);
         }},
        {"EdgeAvoiding",
         [] {
             auto brush = MVBrush::make<MVEdgeAvoidingBrush>(MVRandom::randomWithSeed(1));
             brush->setInputTexture(photo());
             return std::static_pointer_cast<MVBrush>(brush);
         }},
        {"EdgeAvoidingMultiTexture",
         [] {
             auto brush = MVBrush::make<MVEdgeAvoidingMultiTextureBrush>(MVRandom::randomWithSeed(1));
             brush->setTextures({tip(0), tip(80)});
             brush->setInputTexture(photo());
             return std::static_pointer_cast<MVBrush>(brush);
         }},
        {"Bristle",
         [] { return std::static_pointer_cast<MVBrush>(MVBrush::make<MVBristleBrush>(MVRandom::randomWithSeed(1))); }},
    };
    return list;
}

struct Canvas {
    std::shared_ptr<MVTexture> texture;
    std::shared_ptr<MVFbo> fbo;
    // The members start out null and are filled here, after the context is current. Benchmarks
    // therefore declare their Canvas before they make brushes, tips or drawers.
    Canvas() {
        makeContextCurrent();
        texture = MVMMTexture::make(kCanvas, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        fbo = MVFbo::fboWithTexture(texture);
    }
};

// One plain textured quad per rect, one draw call each, the framebuffer bound once as the
// brushes that draw dab by dab bind it.
void drawQuads(MVRectDrawer& drawer, const MVRotatedRects& rects, const Canvas& canvas,
               const std::shared_ptr<MVRotatedRect>& source) {
    const cv::Size2d size = canvas.fbo->size();
    canvas.fbo->bindAndDraw([&] {
        for (const auto& rect : rects) drawer.drawRotatedRectInFramebufferWithSize(rect, size, source);
    });
}

// Diameter and spacing are set before the stroke starts, and the stroke starts at the first key
// frame of longSegment, so the brush is ready to draw that segment at once.
std::shared_ptr<MVBrush> prepared(const Kind& kind) {
    auto brush = kind.make();
    brush->setBaseDiameter(kDiameter);
    brush->setSpacing(0.1);
    brush->startNewStrokeAtPoint(pointAt(100, 1500));
    return brush;
}

// A straight run of 3800 pixels. Its ends lie 100 pixels inside the canvas, more than half the
// base diameter of 48, so squares of that size are not clipped at the border.
std::shared_ptr<MVPainterStrokeSegment> longSegment() {
    return MVPainterStrokeSegment::segment(
        0, 0, MVLinearInterpolant::interpolantWithKeyFrames({pointAt(100, 1500), pointAt(3900, 1500)}));
}

// Takes the dabs of one iteration and must be called after the timing loop, when iterations()
// holds the full count. kIsRate divides by the measured time: 100 dabs over 50 iterations in 2
// seconds give 2500 per second.
void setDabRate(benchmark::State& state, std::size_t dabs) {
    state.counters["dabs"] = static_cast<double>(dabs);
    state.counters["dabs_per_second"] =
        benchmark::Counter(static_cast<double>(dabs * state.iterations()), benchmark::Counter::kIsRate);
}

void dabsOfKind(benchmark::State& state, const Kind& kind) {
    Canvas canvas;
    auto brush = prepared(kind);
    const auto segment = longSegment();
    // This untimed draw supplies the dab count used for all iterations and takes first-use costs
    // out of the measurement.
    const std::size_t dabs = brush->drawStrokeSegment(*segment, nullptr, canvas.fbo).size();
    glFinish();
    for (auto _ : state) {
        brush->drawStrokeSegment(*segment, nullptr, canvas.fbo);
        // GL calls may return before the work is done; without this wait the loop would time
        // little more than the submission.
        glFinish();
    }
    setDabRate(state, dabs);
}

// The dabs of the long segment as plain textured quads of a 64-pixel RGBA tip, one call each.
void referenceQuads(benchmark::State& state) {
    Canvas canvas;
    // The quads follow the placement of the first kind only, and this single reference serves all
    // the kinds in the report.
    auto brush = prepared(kinds().front());
    MVRotatedRects rects;
    for (const auto& point : brush->pointsForStrokeSegment(*longSegment(), nullptr))
        rects.push_back(MVRotatedRect::squareWithCenter(point->contentPosition(), point->diameter(), 0));
    auto drawer = MVRectDrawer::drawerWithSourceTexture(tip(0));
    // The source rectangle spans the whole tip, so it must follow the 64 × 64 size used in tip().
    auto whole = MVRotatedRect::rect(pf::Rect::make(0, 0, 64, 64));
    glFinish();
    for (auto _ : state) {
        drawQuads(*drawer, rects, canvas, whole);
        glFinish();
    }
    setDabRate(state, rects.size());
}

// One touch move of 12 pixels on a stroke under way, through the painter in direct mode; the
// stroke starts over every 200 moves so that it does not grow without end.
void touchEventOfKind(benchmark::State& state, const Kind& kind) {
    Canvas canvas;
    auto painter = MVPainter::painterWithMode(1, canvas.texture);
    painter->setBrush(prepared(kind));
    // Straight interpolation between touches, as in the segment of the quad reference, so that
    // both cover the same path.
    painter->setSplineFactory(std::make_shared<MVLinearInterpolantFactory>());
    auto collector = painter->touchDelegateForMVView();
    std::size_t move = 0;
    // Captures move by reference, so each call reads the current count. Move 0 gives (200, 1494),
    // move 1 gives (212, 1506), move 199 gives x = 2588, after which x returns to 200. The zigzag
    // makes each step 12 across and 12 up or down, about 17 pixels of path.
    auto next = [&] { return pointAt(200 + double(move % 200) * 12, 1500 + (move % 2 ? 6.0 : -6.0)); };
    painter->startStrokeAt(next());
    glFinish();
    for (auto _ : state) {
        ++move;
        // The restart lies inside the timed loop: one event in 200 also carries the end of the old
        // stroke and the start of the new one, and its touch repeats the starting point, since
        // move has not changed in between.
        if (move % 200 == 0) {
            painter->endStroke();
            painter->startStrokeAt(next());
        }
        painter->mvTouchCollectorCollectedStrokeTouch(*collector, next());
        glFinish();
    }
}

// The dabs of one 12-pixel move as plain quads, one call each.
void BM_ReferenceTouchEventQuads(benchmark::State& state) {
    Canvas canvas;
    auto brush = prepared(kinds().front());
    // The same two positions that touchEventOfKind produces for moves 0 and 1.
    const auto move = MVPainterStrokeSegment::segment(
        0, 0, MVLinearInterpolant::interpolantWithKeyFrames({pointAt(200, 1494), pointAt(212, 1506)}));
    MVRotatedRects rects;
    for (const auto& point : brush->pointsForStrokeSegment(*move, nullptr))
        rects.push_back(MVRotatedRect::squareWithCenter(point->contentPosition(), point->diameter(), 0));
    auto drawer = MVRectDrawer::drawerWithSourceTexture(tip(0));
    auto whole = MVRotatedRect::rect(pf::Rect::make(0, 0, 64, 64));
    glFinish();
    for (auto _ : state) {
        drawQuads(*drawer, rects, canvas, whole);
        glFinish();
    }
    setDabRate(state, rects.size());
}
// Wall time is used because the wait in glFinish need not show up as CPU time of the calling
// thread.
BENCHMARK(BM_ReferenceTouchEventQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BristleDabRebuild(benchmark::State& state) {
    makeContextCurrent();
    auto brush = MVBrush::make<MVBristleBrush>(MVRandom::randomWithSeed(1));
    brush->setBristles(30);
    brush->updateBrushForCurrentProperties();
    glFinish();
    unsigned bristles = 30;
    for (auto _ : state) {
        // Alternates 29 and 30, starting with 29 after the untimed build with 30, so each
        // iteration asks for a count other than the last and cannot reuse the finished dab.
        bristles = bristles == 30 ? 29 : 30;
        brush->setBristles(bristles);
        brush->updateBrushForCurrentProperties();
        glFinish();
    }
}
BENCHMARK(BM_BristleDabRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of a rebuild: clearing the nine levels, nothing drawn.
void BM_ReferenceClearNineLevels(benchmark::State& state) {
    makeContextCurrent();
    auto brush = MVBrush::make<MVBristleBrush>(MVRandom::randomWithSeed(1));
    glFinish();
    for (auto _ : state) {
        // The number of levels comes from the brush, not from this loop.
        for (const auto& fbo : brush->brushFbos()) fbo->clearWithColor({0, 0, 0, 1});
        glFinish();
    }
}
BENCHMARK(BM_ReferenceClearNineLevels)->Unit(benchmark::kMillisecond)->UseRealTime();

// Shared by the fill and its reference, so both strategies derive their grid from the same brush
// settings.
std::shared_ptr<MVRoundBrush> airbrush() {
    auto brush = MVBrush::make<MVRoundBrush>(MVRandom::randomWithSeed(1));
    brush->setBaseDiameter(64);
    brush->setHardness(0.3);
    return brush;
}

void BM_AirbrushFill(benchmark::State& state) {
    Canvas canvas;
    auto brush = airbrush();
    auto strategy = std::make_shared<MVSingleAirbrushPaintingStrategy>(brush);
    auto processor = MVPainterImageProcessor::processorWithCanvasTexture(canvas.texture, strategy);
    glFinish();
    std::size_t dabs = 0;
    for (auto _ : state) {
        // Progress goes back first; otherwise the second iteration would begin with the target of
        // 1 already reached and have nothing to paint.
        processor->resetProgress();
        processor->setTargetProgress(1);
        processor->process();
        glFinish();
        dabs = strategy->points().size();
    }
    setDabRate(state, dabs);
}
BENCHMARK(BM_AirbrushFill)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fill's dabs as plain textured quads, one call each.
void BM_ReferenceAirbrushQuads(benchmark::State& state) {
    Canvas canvas;
    auto brush = airbrush();
    // Used only to generate the grid; it never paints.
    MVSingleAirbrushPaintingStrategy strategy(brush);
    const auto grid = strategy.generatePointsForCanvasSize(cv::Size2d(kCanvas));
    auto drawer = MVRectDrawer::drawerWithSourceTexture(tip(0));
    auto whole = MVRotatedRect::rect(pf::Rect::make(0, 0, 64, 64));
    glFinish();
    MVRotatedRects rects;
    // The 64 repeats the base diameter set in airbrush(); change both together, or the quads cover
    // a different area than the dabs.
    for (const auto& point : grid) rects.push_back(MVRotatedRect::squareWithCenter(point.position, 64, 0));
    for (auto _ : state) {
        drawQuads(*drawer, rects, canvas, whole);
        glFinish();
    }
    setDabRate(state, grid.size());
}
BENCHMARK(BM_ReferenceAirbrushQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

void registerPaintingBrushKinds() {
    for (const auto& kind : kinds()) {
        // The lambda's reference binds to the element of the static list, which outlives this
        // loop. Iterating by value would leave it dangling by the time the benchmark runs.
        benchmark::RegisterBenchmark((std::string("BM_Dabs") + kind.name).c_str(),
                                     [&kind](benchmark::State& s) { dabsOfKind(s, kind); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("BM_TouchEvent") + kind.name).c_str(),
                                     [&kind](benchmark::State& s) { touchEventOfKind(s, kind); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("BM_ReferenceQuadPerDab", referenceQuads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

void reportPaintingBrushKinds(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    auto ratio = [&](const std::string& what, const std::string& of) {
        // A benchmark left out of the run has no time, so its line is skipped; the last test
        // prevents a division by zero. Times of 12 ms and 4 ms print as 3.00 x. The names must
        // match the registered ones exactly, since a misspelt one just drops its line.
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-38s %9.3f ms = %6.2f x %-28s (%.3f ms)\n", what.c_str(), t[what], t[what] / t[of],
                   of.c_str(), t[of]);
    };
    r.heading("\nThe long segment's dabs, as a ratio to the same dabs as plain quads, one call each:\n");
    for (const auto& kind : kinds()) ratio(std::string("BM_Dabs") + kind.name, "BM_ReferenceQuadPerDab");
    r.heading("\nOne touch move (about 12 pixels of stroke), as a ratio to its dabs as plain quads:\n");
    for (const auto& kind : kinds()) ratio(std::string("BM_TouchEvent") + kind.name, "BM_ReferenceTouchEventQuads");
    r.heading("\nBristle dab rebuild (budget 5 ms), as a ratio to clearing its nine levels:\n");
    ratio("BM_BristleDabRebuild", "BM_ReferenceClearNineLevels");
    r.heading("\nAirbrush fill of the whole canvas, as a ratio to its dabs as plain quads:\n");
    ratio("BM_AirbrushFill", "BM_ReferenceAirbrushQuads");
}

// The value itself is not used; initializing it registers the two hooks during static
// initialization.
const bool paintingBrushKindsHooks = benchsupport::addFileHooks({
    .registerBenchmarks = registerPaintingBrushKinds,
    .report = reportPaintingBrushKinds,
});

}  // namespace bench_painting_brush_kinds
}  // namespace
