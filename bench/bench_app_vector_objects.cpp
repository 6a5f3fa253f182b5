// Decals: parsing and normalising a vector file beside a cache hit of the same decal (a copy of
// the normalised tree), and drawing a placed decal into a 4000 x 3000 texture beside clearing
// that texture.

#include <benchmark/benchmark.h>

#include <memory>

#include "MVEngine/gpu/MVTexture.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/shapes/QVVGShape.h"
#include "bench/BenchPaths.h"
#include "bench/GpuBenchSupport.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/Bundle.h"

namespace {
namespace bench_app_vector_objects {

// Finds the decal's vector file in the resources bundle, giving an empty path when the bundle or
// the decal is missing, and times four operations around it. The parse benchmark loads the file
// anew on each iteration, while the cache benchmark loads it once, stores the tree under an import
// model and then asks for it with that same model. The two texture benchmarks work on equally
// large textures, and the drawing one also clears first, so its ratio includes one clear. The
// report divides each timing by its reference.
std::filesystem::path decalPath() {
    auto bundle = pf::Bundle::atPath(std::filesystem::path(benchsupport::sourceDir()) / "resources");
    return bundle ? QVVGShape::vectorFilePathForIdentifier(*bundle, "DecalNested").value_or("") : "";
}

void DecalParseAndNormalise(benchmark::State& state) {
    const auto path = decalPath();
    for (auto _ : state) {
        auto tree = QVVGShape::loadNormalizedLayerTreeFromPath(path);
        if (!tree) state.SkipWithError("the decal file cannot be read");
        benchmark::DoNotOptimize(tree);
    }
}

void DecalCacheHit(benchmark::State& state) {
    QVVGShapeLayerCache cache;
    QVVGShapeImportModel model("DecalNested", QVVGObjectType(QVVGObjectTypeShape));
    auto tree = QVVGShape::loadNormalizedLayerTreeFromPath(decalPath());
    if (!tree) return state.SkipWithError("the decal file cannot be read");
    // Filled before the loop, so that each timed lookup finds an entry.
    cache.setLayersForImportModel(*tree, model);
    for (auto _ : state) benchmark::DoNotOptimize(cache.layersForImportModel(model));
}

void ClearTexture4000x3000(benchmark::State& state) {
    gpubench::makeContextCurrent();
    auto texture = MVTexture::byteRGBATextureWithSize(cv::Size2d(4000, 3000));
    for (auto _ : state) {
        texture->clearWithColor(MVVector4{0, 0, 0, 0});
        // Both texture loops ask for the image, so the cost of that access falls on the reference
        // as well as on the drawing.
        benchmark::DoNotOptimize(texture->image().data);
    }
}

void DecalRenderInto4000x3000(benchmark::State& state) {
    gpubench::makeContextCurrent();
    auto texture = MVTexture::byteRGBATextureWithSize(cv::Size2d(4000, 3000));
    auto shape = QVVGShape::loadVGShapeOfType(QVVGObjectType(QVVGObjectTypeShape), decalPath());
    if (!shape) return state.SkipWithError("the decal file cannot be read");
    shape->setStrokeWidth(3);
    // Dividing by the aspect ratio keeps the decal's proportions: a ratio of 2 would give 3000 ×
    // 1500.
    auto quad = MVQuad::quadFromRect(pf::Rect::make(500, 500, 3000, 3000 / shape->aspectRatio()));
    for (auto _ : state) {
        texture->clearWithColor(MVVector4{0, 0, 0, 0});
        // A new quad each time, so that every render copies and maps the tree.
        shape->invalidateCache();
        shape->renderIntoTexture(*texture, quad, 1);
        benchmark::DoNotOptimize(texture->image().data);
    }
}

BENCHMARK(DecalParseAndNormalise);
BENCHMARK(DecalCacheHit);
BENCHMARK(ClearTexture4000x3000);
BENCHMARK(DecalRenderInto4000x3000);

void reportVectorObjects(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    auto ratio = [&](const char* what, const char* of) {
        // Skips a pair when a filter left one of its benchmarks out, and avoids dividing by zero.
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-26s %12.0f ns = %7.1f x %-22s (%.0f ns)\n", what, t[what], t[what] / t[of], of, t[of]);
    };
    r.heading("\nDecals, as ratios to a cache hit and to clearing the texture:\n");
    ratio("DecalParseAndNormalise", "DecalCacheHit");
    ratio("DecalRenderInto4000x3000", "ClearTexture4000x3000");
}

const bool vectorObjectsHooks = benchsupport::addFileHooks({.report = reportVectorObjects});

}  // namespace bench_app_vector_objects
}  // namespace
