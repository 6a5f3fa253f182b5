// Vector rendering: a drag frame of a complex active object (one screen-mixer pass into a
// 1920 x 1080 framebuffer, the preview only moved) beside a copy pass of the same size; redrawing
// the inactive cache of ten objects at 4000 x 3000 beside clearing and uploading a texture of that
// size; and `process` at 4000 x 3000 (cache, active object and mixer) beside a copy pass of that
// size. Every GPU figure waits for the GPU.

#include <benchmark/benchmark.h>

#include <memory>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVTexture.h"
#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/rendering/QVVGRenderProcessor.h"
#include "app/vg/shapes/QVVGShape.h"
#include "bench/BenchPaths.h"
#include "bench/GpuBenchSupport.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/Bundle.h"

namespace {
namespace bench_app_vector_rendering {

// Supplies the canvas geometry that the render processor asks for, mapping content points to the
// view with one scale taken from the widths: 1920 over 4000 is 0.48, so (1000, 500) lands on (480,
// 240). The benchmarks with decals build the same Scene through makeScene and differ in what they
// mark as changed before drawing again. Each runs its drawing once before the timed loop, so
// first-time work is not counted. The copy and upload benchmarks provide the references, and the
// report joins them by name.
struct WholeCanvas : QVVGVisibleContentRectProvider {
    cv::Rect2d visible;
    cv::Size2d framebuffer;
    cv::Rect2d visibleContentRect() const override { return visible; }
    double contentScaleFactor() const override { return 1; }
    pf::Point convertPointFromContentToView(pf::Point p) const override {
        const double k = framebuffer.width / visible.width;
        return pf::Point{(p.x - visible.x) * k, (p.y - visible.y) * k};
    }
};

// Returns null when the decal cannot be loaded, which makeScene passes on as false. The height
// follows from the width and the aspect ratio, and the complexity is computed last, once stroke,
// shadow and quad are in place.
std::shared_ptr<QVVGObject> decal(double x, double y, double width) {
    QVVGRegisterClasses();
    auto bundle = pf::Bundle::atPath(std::filesystem::path(benchsupport::sourceDir()) / "resources");
    const auto path = bundle ? QVVGShape::vectorFilePathForIdentifier(*bundle, "DecalNested").value_or("") : "";
    auto shape = QVVGShape::loadVGShapeOfType(QVVGObjectType(QVVGObjectTypeShape), path);
    if (!shape) return nullptr;
    shape->setImportModel(std::make_shared<QVVGShapeImportModel>("DecalNested", QVVGObjectType(QVVGObjectTypeShape)));
    shape->setStrokeWidth(2);
    shape->setShadowOpacity(0.5);
    shape->setQuad(MVQuad::quadFromRect(pf::Rect::make(x, y, width, width / shape->aspectRatio())));
    shape->computeComplexity();
    return shape;
}

// The canvas exists from the start, but the processor stays null until makeScene succeeds. Holding
// the canvas here keeps the provider alive while the scene is in use.
struct Scene {
    std::shared_ptr<QVVGRenderProcessor> processor;
    std::shared_ptr<WholeCanvas> canvas = std::make_shared<WholeCanvas>();
};

// Ten decals over a 4000 x 3000 photo, the last one active.
bool makeScene(Scene& scene, cv::Size2d framebuffer) {
    // The context has to be current before any texture is created.
    gpubench::makeContextCurrent();
    const cv::Size2d size(4000, 3000);
    QVVGRenderProcessor::Providers providers;
    for (int i = 0; i < 10; ++i) {
        // Decals are 900 wide but start 330 apart, so neighbours overlap and need blending; the
        // rows repeat after five. For i = 7 the corner is x = 200 + 2310 = 2510 and y = 300 + 200
        // · 2 = 700.
        auto object = decal(200 + 330 * i, 300 + 200 * (i % 5), 900);
        if (!object) return false;
        providers.push_back(QVVGControlObject::make(object));
    }
    auto back = MVTexture::byteRGBATextureWithSize(size);
    back->clearWithColor(MVVector4{0.4f, 0.5f, 0.6f, 1});
    auto mask = MVTexture::byteRGBATextureWithSize(size);
    mask->clearWithColor(MVVector4{1, 1, 1, 1});
    scene.processor = QVVGRenderProcessor::make(back, mask, MVTexture::byteRGBATextureWithSize(size), providers,
                                                framebuffer);
    // The canvas is filled in before the processor receives it, since the point conversion divides
    // by the visible width, which is zero until then.
    scene.canvas->visible = cv::Rect2d(0, 0, size.width, size.height);
    scene.canvas->framebuffer = framebuffer;
    scene.processor->setVisibleContentRectProvider(scene.canvas);
    scene.processor->vgObjectsHandler()->useAsActiveObject(scene.processor->vgObjectsHandler()->objects().back());
    return true;
}

// Source and target have the same size, so the pass copies without scaling. The draw before the
// loop, followed by glFinish, completes the setup work before timing begins.
void copyPass(benchmark::State& state, cv::Size size) {
    gpubench::makeContextCurrent();
    auto source = MVTexture::byteRGBATextureWithSize(cv::Size2d(size));
    source->clearWithColor(MVVector4{0.2f, 0.3f, 0.4f, 1});
    auto fbo = MVFbo::fboWithTexture(MVTexture::byteRGBATextureWithSize(cv::Size2d(size)));
    auto drawer = MVRectDrawer::drawerWithSourceTexture(source);
    const cv::Rect2d whole(0, 0, size.width, size.height);
    drawer->drawRect(whole, fbo, whole);
    glFinish();
    for (auto _ : state) {
        drawer->drawRect(whole, fbo, whole);
        // glFinish blocks until the GPU has completed the commands; without it the loop would time
        // little more than their submission.
        glFinish();
    }
}

void VGCopyPass1080p(benchmark::State& state) {
    copyPass(state, {1920, 1080});
}

void VGDragFrameComplex1080p(benchmark::State& state) {
    Scene scene;
    if (!makeScene(scene, {1920, 1080})) return state.SkipWithError("the decal file cannot be read");
    auto screen = MVFbo::fboWithTexture(MVTexture::byteRGBATextureWithSize(cv::Size2d(1920, 1080)));
    auto active = scene.processor->activeVGObject();
    // Draws the whole visible canvas into the offscreen framebuffer and waits for it, so the
    // untimed first call and the timed ones do identical work.
    auto frame = [&] {
        screen->bindAndDrawOnScreen(
            [&] { scene.processor->processToFramebufferWithSize({1920, 1080}, scene.canvas->visible); });
        glFinish();
    };
    frame();  // the cache and the preview
    double step = 1;
    for (auto _ : state) {
        // Only the quad is replaced, as in a drag. The step changes sign each time, so the decal
        // moves from x = 3170 to 3171 and back, and never drifts however many iterations run.
        active->setQuad(active->quad()->copyWithTranslation({step, 0}));
        step = -step;
        frame();
    }
}

void VGClearAndUpload4000x3000(benchmark::State& state) {
    gpubench::makeContextCurrent();
    auto texture = MVTexture::byteRGBATextureWithSize(cv::Size2d(4000, 3000));
    // cv::Mat takes rows before columns, so this matches the texture of 4000 × 3000.
    const cv::Mat image(3000, 4000, CV_8UC4, cv::Scalar(1, 2, 3, 4));
    for (auto _ : state) {
        texture->clearWithColor(MVVector4{0, 0, 0, 0});
        texture->load(image);
        glFinish();
    }
}

// One small screen frame whose cost is the redraw of the inactive cache it is asked for.
void VGInactiveCacheTenObjects4000x3000(benchmark::State& state) {
    Scene scene;
    // The framebuffer keeps the photo's 4:3 shape but is tiny, so the screen pass itself adds
    // little to the time.
    if (!makeScene(scene, {64, 48})) return state.SkipWithError("the decal file cannot be read");
    auto screen = MVFbo::fboWithTexture(MVTexture::byteRGBATextureWithSize(cv::Size2d(64, 48)));
    auto frame = [&] {
        screen->bindAndDrawOnScreen(
            [&] { scene.processor->processToFramebufferWithSize({64, 48}, scene.canvas->visible); });
        glFinish();
    };
    frame();
    for (auto _ : state) {
        // The mark has to be set again before each frame; otherwise later frames could reuse the
        // cache and the loop would time the small pass alone.
        scene.processor->setNeedsRerendingInactiveObjects();
        frame();
    }
}

void VGCopyPass4000x3000(benchmark::State& state) {
    copyPass(state, {4000, 3000});
}

void VGProcess4000x3000(benchmark::State& state) {
    Scene scene;
    if (!makeScene(scene, {1920, 1080})) return state.SkipWithError("the decal file cannot be read");
    // An untimed first run, finished on the GPU before the loop starts.
    scene.processor->process();
    glFinish();
    for (auto _ : state) {
        // Marks active and inactive objects alike, so no iteration profits from what the one
        // before it drew.
        scene.processor->setNeedsRerendingAllObjects();
        scene.processor->process();
        glFinish();
    }
}

// Wall-clock time is used because a thread waiting in glFinish may use little CPU time. The
// millisecond unit must stay in step with the "ms" that the report prints.
BENCHMARK(VGCopyPass1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VGDragFrameComplex1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VGClearAndUpload4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VGInactiveCacheTenObjects4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VGCopyPass4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VGProcess4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();

void reportVectorRendering(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    // The aim is just printed beside the figures; nothing compares a timing with it or fails
    // because of it.
    auto ratio = [&](const char* what, const char* of, const char* aim) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-36s %10.2f ms = %7.1f x %-26s (%.2f ms; aim %s)\n", what, t[what], t[what] / t[of], of,
                   t[of], aim);
    };
    r.heading("\nVector rendering, as ratios to a copy pass and to clearing and uploading a texture:\n");
    ratio("VGDragFrameComplex1080p", "VGCopyPass1080p", "16.7 ms, 60 frames per second");
    ratio("VGInactiveCacheTenObjects4000x3000", "VGClearAndUpload4000x3000", "300 ms");
    ratio("VGProcess4000x3000", "VGCopyPass4000x3000", "under 1 s");
}

// Registers the report during static initialisation, as the BENCHMARK lines do for the benchmarks.
const bool vectorRenderingHooks = benchsupport::addFileHooks({.report = reportVectorRendering});

}  // namespace bench_app_vector_rendering
}  // namespace
