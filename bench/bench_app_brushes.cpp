// The application's multi-texture brushes on a 4000 × 3000 canvas: dabs per second of the effects
// brush (normal and soft light with the target read through framebuffer fetch, soft light with a
// working copy of the target as on a context without it) and of the fading
// brush along one long segment, beside the same dabs drawn as plain textured quads of the same
// tip, one draw call each. Ratios are printed at the end (times in milliseconds).
#include <benchmark/benchmark.h>

#include <functional>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/painting/MVLinearInterpolant.h"
#include "app/features/brushes/brushes/QVEffectsBrush.h"
#include "app/features/brushes/brushes/QVFadingBrush.h"
#include "bench/RatioReporter.h"

namespace {
namespace bench_app_brushes {

// Draws the dabs of one long horizontal segment with several kinds of brush and, for reference, as
// plain quads. A table of named factories drives both registration and report, so a new kind needs
// only an entry there. Each benchmark makes its own Canvas, which also ensures a current GL
// context, and then its brush, since tips are textures and cannot be made without one. Dab counts
// and times are turned into a rate by one shared function.
const cv::Size kCanvas(4000, 3000);
constexpr unsigned kDiameter = 48;

// Only the first call makes a context and sets it current; all benchmarks here draw in that one.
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

// A premultiplied 64-pixel tip.
std::shared_ptr<MVTexture> tip(int phase) {
    cv::Mat image(64, 64, CV_8UC4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Alpha falls from 255 at the top left to 255 - 126 = 129 at the bottom right, and
            // each colour is scaled by it, so no colour exceeds alpha. With phase 80, x = 63, y =
            // 0: (252 + 80) % 256 = 76, alpha is 192, and 76 * 192 / 255 gives 57.
            const int alpha = 255 - (x + y);
            image.at<cv::Vec4b>(y, x) = {uchar((x * 4 + phase) % 256 * alpha / 255), uchar(y * 4 * alpha / 255),
                                         uchar(90 * alpha / 255), uchar(alpha)};
        }
    return MVMMTexture::makeWithImage(image);
}

struct Canvas {
    std::shared_ptr<MVTexture> texture;
    std::shared_ptr<MVFbo> fbo;
    Canvas() {
        // Has to come first, as the texture and the framebuffer below are GL objects.
        makeContextCurrent();
        texture = MVMMTexture::make(kCanvas, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        fbo = MVFbo::fboWithTexture(texture);
        // An opaque, even colour gives the blend modes a defined target to read.
        fbo->clearWithColor({0.3f, 0.4f, 0.5f, 1});
    }
};

struct Kind {
    const char* name;
    // Makes a new brush on each call, so benchmarks do not share stroke state.
    std::function<std::shared_ptr<MVMultiTextureBrush>()> make;
};

// The list is static because the registered benchmarks keep references to its entries until they
// run. The fixed random seed gives each run the same brush behaviour.
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> list = {
        {"EffectsNormal",
         [] {
             auto brush = MVBrush::make<QVEffectsBrush>(MVRandom::randomWithSeed(1));
             brush->setTextures({tip(0), tip(80), tip(160)});
             return std::static_pointer_cast<MVMultiTextureBrush>(brush);
         }},
        {"EffectsSoftLight",
         [] {
             auto brush = MVBrush::make<QVEffectsBrush>(MVRandom::randomWithSeed(1));
             brush->setTextures({tip(0), tip(80), tip(160)});
             brush->setBlendMode(QVBrushBlendMode(QVBrushBlendModeSoftLight));
             return std::static_pointer_cast<MVMultiTextureBrush>(brush);
         }},
        {"EffectsSoftLightWorkingCopy",
         [] {
             // As on a context without framebuffer fetch: the target is copied under each dab.
             auto context = MVGLContext::currentContext();
             // The shortened extension set is in force only while the brush is constructed, so the
             // brush has to make its choice there. The override is lifted straight after, before
             // the textures are set, and does not reach brushes made later.
             auto extensions = context->supportedExtensions();
             extensions.erase(QVEffectsBrush::kFramebufferFetchExtension);
             context->setSupportedExtensions(extensions);
             auto brush = MVBrush::make<QVEffectsBrush>(MVRandom::randomWithSeed(1));
             context->setSupportedExtensions(std::nullopt);
             brush->setTextures({tip(0), tip(80), tip(160)});
             brush->setBlendMode(QVBrushBlendMode(QVBrushBlendModeSoftLight));
             return std::static_pointer_cast<MVMultiTextureBrush>(brush);
         }},
        {"Fading",
         [] {
             auto brush = MVBrush::make<QVFadingBrush>(MVRandom::randomWithSeed(1));
             brush->setTextures({tip(0), tip(80), tip(160)});
             // The fade settings belong to the derived type, so they are made before the pointer
             // is cast to the common base.
             brush->setFadeStart(100);
             brush->setFadeDuration(400);
             brush->setTargetFlow(0.1);
             return std::static_pointer_cast<MVMultiTextureBrush>(brush);
         }},
    };
    return list;
}

// Gives every kind the same diameter, spacing and starting point, so that the times differ by the
// brush and not by the set-up.
std::shared_ptr<MVMultiTextureBrush> prepared(const Kind& kind) {
    auto brush = kind.make();
    brush->setBaseDiameter(kDiameter);
    brush->setSpacing(0.1);
    brush->startNewStrokeAtPoint(pointAt(100, 1500));
    return brush;
}

// Runs 3800 pixels along the middle row of the canvas. The ends lie 100 pixels from the edges,
// more than the 24-pixel radius of a dab.
std::shared_ptr<MVPainterStrokeSegment> longSegment() {
    return MVPainterStrokeSegment::segment(
        0, 0, MVLinearInterpolant::interpolantWithKeyFrames({pointAt(100, 1500), pointAt(3900, 1500)}));
}

void setDabRate(benchmark::State& state, std::size_t dabs) {
    state.counters["dabs"] = static_cast<double>(dabs);
    // kIsRate divides the total by the elapsed time: 800 dabs in 100 iterations over 2 s make
    // 40000 dabs per second.
    state.counters["dabs_per_second"] =
        benchmark::Counter(static_cast<double>(dabs * state.iterations()), benchmark::Counter::kIsRate);
}

void dabsOfKind(benchmark::State& state, const Kind& kind) {
    Canvas canvas;
    auto brush = prepared(kind);
    const auto segment = longSegment();
    // One draw outside the timing yields the number of dabs and also takes the cost of first use,
    // such as set-up in the driver.
    const std::size_t dabs = brush->drawStrokeSegment(*segment, nullptr, canvas.fbo).size();
    glFinish();
    for (auto _ : state) {
        // Restarting the stroke puts the brush back to its beginning, so an iteration does not
        // carry on from the last. The canvas is not cleared, so dabs blend over earlier ones.
        brush->startNewStrokeAtPoint(pointAt(100, 1500));
        brush->drawStrokeSegment(*segment, nullptr, canvas.fbo);
        glFinish();
    }
    setDabRate(state, dabs);
}

// The dabs of the long segment as plain textured quads of the same tip, one call each, the
// framebuffer bound once as the brushes bind it.
void referenceQuads(benchmark::State& state) {
    Canvas canvas;
    // This brush draws nothing here; it only tells where its dabs would fall and how large they
    // are, so the quads match them in place and size.
    auto brush = prepared(kinds().front());
    MVRotatedRects rects;
    for (const auto& point : brush->pointsForStrokeSegment(*longSegment(), nullptr))
        rects.push_back(MVRotatedRect::squareWithCenter(point->contentPosition(), point->diameter(), 0));
    auto drawer = MVRectDrawer::drawerWithSourceTexture(tip(0));
    // Source-over blending suits the tip, whose colours are already multiplied by alpha.
    drawer->setRenderState(MVRenderState::sourceOver());
    // The source rectangle covers the full 64 x 64 tip.
    auto whole = MVRotatedRect::rect(pf::Rect::make(0, 0, 64, 64));
    const cv::Size2d size = canvas.fbo->size();
    glFinish();
    for (auto _ : state) {
        canvas.fbo->bindAndDraw([&] {
            for (const auto& rect : rects) drawer->drawRotatedRectInFramebufferWithSize(rect, size, whole);
        });
        glFinish();
    }
    setDabRate(state, rects.size());
}

void registerAppBrushes() {
    for (const auto& kind : kinds())
        benchmark::RegisterBenchmark((std::string("BM_BrushDabs") + kind.name).c_str(),
                                     [&kind](benchmark::State& s) { dabsOfKind(s, kind); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::RegisterBenchmark("BM_ReferenceBrushQuadPerDab", referenceQuads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

void reportAppBrushes(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    const std::string reference = "BM_ReferenceBrushQuadPerDab";
    r.heading("\nEffects and fading brush dabs along a long segment, as a ratio to the same dabs as plain quads:\n");
    for (const auto& kind : kinds()) {
        // Must be put together just as in the registration, or the time is not found and the line
        // is left out without notice.
        const std::string what = std::string("BM_BrushDabs") + kind.name;
        if (t.count(what) && t.count(reference) && t[reference] > 0)
            r.line("%-30s %9.3f ms = %6.2f x %-28s (%.3f ms)\n", what.c_str(), t[what], t[what] / t[reference],
                   reference.c_str(), t[reference]);
    }
}

// Both hooks are needed here, because the benchmarks come from a table and not from BENCHMARK
// macros.
const bool appBrushesHooks = benchsupport::addFileHooks({
    .registerBenchmarks = registerAppBrushes,
    .report = reportAppBrushes,
});

}  // namespace bench_app_brushes
}  // namespace
