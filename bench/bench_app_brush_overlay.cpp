// One redraw of the brush overlay panel as a slider move asks for it, on a phone-wide panel
// (750 × 368 pixels: 140 points of band and 44 of slider at scale 2): the background copied into
// the panel, two sample strokes replayed with a soft edge-avoiding brush, and the panel drawn into
// a framebuffer; beside a plain copy of the panel's texture (the least a redraw does).
#include <benchmark/benchmark.h>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVKit/MVRandom.h"
#include "app/features/brushes/overlay/QVBrushOverlayDataCreatorImpl.h"
#include "app/features/brushes/overlay/QVBrushOverlayDrawerImpl.h"
#include "app/features/brushes/overlay/QVBrushOverlayLayoutModel.h"
#include "bench/RatioReporter.h"

namespace {
namespace bench_app_brush_overlay {

// Measures a panel redraw against a texture copy, with both benchmarks building the same Panel so
// that they work on equal textures. The layout function describes the background and strokes in
// fractions, and Panel turns them into a texture and strokes of kPanel size and hands them to a
// drawer together with a brush. The redraw loop changes the scale of that brush before drawing
// into the panel's own framebuffer. Each Panel needs a current GL context, which its constructor
// sees to first.
const cv::Size kPanel(750, 368);

// The static initialiser runs once, so later calls neither make a second context nor set the
// current one again. The static pointer keeps the context alive until the program exits.
void makeContextCurrent() {
    static auto context = [] {
        auto made = MVGLContext::make();
        MVGLContext::setCurrentContext(made);
        return made;
    }();
    benchmark::DoNotOptimize(context.get());
}

std::shared_ptr<QVBrushOverlayLayoutModel> layout() {
    auto model = std::make_shared<QVBrushOverlayLayoutModel>();
    auto box = std::make_shared<QVBrushOverlayStrokeBoxModel>();
    box->setBoxDimensions(MVVector2{0.8f, 0.6f});
    model->setBoxModel(box);
    // Two strokes as fractions: a zigzag of five points between heights 0.2 and 0.8, and a V of
    // three points.
    model->setKeyFrames(std::vector<std::vector<MVVector2>>{{{0, 0.2f}, {0.25f, 0.8f}, {0.5f, 0.2f}, {0.75f, 0.8f}, {1, 0.2f}},
                                                            {{0, 0.9f}, {0.5f, 0.5f}, {1, 0.9f}}});
    // One seed for each of the two strokes; fixed values keep the random state equal from run to
    // run.
    model->setBrushRandomStateSeeds(std::vector<std::uint64_t>{7, 8});
    auto light = std::make_shared<QVBrushOverlayBackgroundPolygonModel>();
    light->setVertices({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    light->setColor(pf::Color::rgba(0.15, 0.15, 0.17, 0.9));
    auto dark = std::make_shared<QVBrushOverlayBackgroundPolygonModel>();
    // The left edge slants from x = 0.5 at the top to 0.35 at the bottom, so this polygon covers
    // the right part of the light one, which fills the whole unit square.
    dark->setVertices({{0.5f, 0}, {1, 0}, {1, 1}, {0.35f, 1}});
    dark->setColor(pf::Color::rgba(0.6, 0.6, 0.62, 0.9));
    auto background = std::make_shared<QVBrushOverlayBackgroundModel>();
    background->setPolygonModels({light, dark});
    model->setBackgroundModel(background);
    return model;
}

struct Panel {
    std::shared_ptr<QVBrushOverlayDrawerImpl> drawer;
    std::shared_ptr<MVTexture> target;
    std::shared_ptr<MVFbo> fbo;
    Panel() {
        makeContextCurrent();
        QVBrushOverlayDataCreatorImpl creator;
        auto model = layout();
        drawer = QVBrushOverlayDrawerImpl::drawerWithBackgroundTexture(creator.backgroundTextureWithSize(kPanel, *model));
        // The strokes get the area below the slider: it starts at y = 88, which is 44 points at
        // scale 2, and 368 - 88 leaves 280 pixels, which is 140 points.
        drawer->setStrokes(creator.strokesFromModel(
            *model, QVBrushOverlayConversionData{1, pf::Rect{{0, 88}, {double(kPanel.width), kPanel.height - 88.0}}}));
        drawer->setBrushRandomStateSeeds(model->brushRandomStateSeeds());
        auto brush = MVBrush::make<MVEdgeAvoidingBrush>(MVRandom::randomWithSeed(3));
        brush->setBaseDiameter(40);
        brush->setHardness(0.3);
        brush->setMode(MVRoundBrushModeBlend);
        drawer->setBrush(brush);
        // The redraw goes to a texture of its own, apart from the background and overlay textures
        // held by the drawer.
        target = MVMMTexture::make(kPanel, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        fbo = MVFbo::fboWithTexture(target);
    }
};

void BM_BrushOverlayRedraw(benchmark::State& state) {
    Panel panel;
    // This is the brush the drawer replays its strokes with, so a scale set here shows in the next
    // drawInRect.
    auto brush = panel.drawer->brush();
    const cv::Rect2d rect(0, 0, kPanel.width, kPanel.height);
    // Finishes the GPU work of the setup, which would otherwise be counted in the first iteration.
    glFinish();
    double scale = 0.5;
    // The scale climbs from 0.5 in steps of 0.05, so the first redraw uses 0.55, and falls back to
    // 0.5 once it has reached 1.5. No redraw has the same scale as the one before it.
    for (auto _ : state) {
        // A size slider step, as the brush control behaviour writes it.
        scale = scale >= 1.5 ? 0.5 : scale + 0.05;
        brush->setScale(scale);
        panel.fbo->bindAndDraw([&] { panel.drawer->drawInRect(rect, cv::Size2d(kPanel)); });
        // GL calls may return before the GPU has done them; without this wait the loop would time
        // little more than their submission.
        glFinish();
    }
}
BENCHMARK(BM_BrushOverlayRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceBrushOverlayTextureCopy(benchmark::State& state) {
    Panel panel;
    glFinish();
    for (auto _ : state) {
        // Source and destination are the drawer's own textures, so the copy moves the same pixels
        // as the first step of a redraw.
        panel.drawer->backgroundTexture()->cloneTo(panel.drawer->overlayTexture());
        glFinish();
    }
}
BENCHMARK(BM_ReferenceBrushOverlayTextureCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void reportAppBrushOverlay(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    const std::string what = "BM_BrushOverlayRedraw", reference = "BM_ReferenceBrushOverlayTextureCopy";
    r.heading("\nOne brush overlay redraw on a slider move, as a ratio to a copy of the overlay texture:\n");
    // Both times must be there, as a benchmark filter can leave one out, and a zero reference
    // would make the division meaningless.
    if (t.count(what) && t.count(reference) && t[reference] > 0)
        r.line("%-30s %9.3f ms = %6.2f x %-36s (%.3f ms)\n", what.c_str(), t[what], t[what] / t[reference],
               reference.c_str(), t[reference]);
}

// Initialising this constant registers the report before main runs. The benchmarks themselves are
// registered by the BENCHMARK macros, so no other hook is needed.
const bool appBrushOverlayHooks = benchsupport::addFileHooks({
    .report = reportAppBrushOverlay,
});

}  // namespace bench_app_brush_overlay
}  // namespace
