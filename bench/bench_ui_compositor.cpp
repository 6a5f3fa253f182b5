// Compositing a phone screen of 200 views (750 x 1334 pixels: 375 x 667 points at scale 2) with
// the toolkit's GL compositor, beside a plain Cairo fill of a surface of the same size, and beside
// the compositor's own fixed cost of clearing and reading back an empty frame. Frames are read
// back into an image, as headless windows and snapshots are.
//   CachedFrame: one view moves per frame; every layer's drawing is reused.
//   FirstFrame:  a new tree: every bordered, rounded or text layer is drawn with Cairo first.
// Run headless (EGL_PLATFORM=surfaceless, as the tests run).
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <cstdlib>
#include <string>

#include "platform/ui/render/Compositor.h"
#include "platform/ui/widgets/Label.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/View.h"
#include "bench/UIBenchSupport.h"

namespace {
namespace bench_ui_compositor {

using uibench::kHeight;
using uibench::kScale;
using uibench::kWidth;

// 200 views in a 10 x 20 grid: plain rects, rounded and bordered cards, shadowed tiles and labels.
std::shared_ptr<pf::View> makeScreen() {
    auto root = pf::View::make(pf::Rect::make(0, 0, kWidth, kHeight));
    root->setBackgroundColor(pf::Color::rgba(0.12, 0.12, 0.14));
    for (int i = 0; i < 200; ++i) {
        const int col = i % 10, row = i / 10;
        const pf::Rect frame = pf::Rect::make(4 + col * 37, 4 + row * 33, 33, 29);
        std::shared_ptr<pf::View> v;
        switch (i % 4) {
            case 0:
                v = pf::View::make(frame);
                v->setBackgroundColor(pf::Color::fromHSB(i / 200.0, 0.6, 0.9));
                break;
            case 1:
                v = pf::View::make(frame);
                v->setBackgroundColor(pf::Color::rgba(0.9, 0.9, 0.95));
                v->layer()->setCornerRadius(8);
                v->layer()->setBorderWidth(1.5);
                v->layer()->setBorderColor(pf::Color::rgba(0.3, 0.3, 0.8));
                break;
            case 2:
                v = pf::View::make(frame);
                v->setBackgroundColor(pf::Color::rgba(0.4, 0.7, 0.4));
                v->layer()->setShadowOpacity(0.5);
                v->layer()->setShadowRadius(4);
                v->layer()->setShadowOffset({0, 2});
                break;
            default: {
                auto label = pf::Label::make(frame);
                label->setText(std::to_string(i));
                label->setTextColor(pf::Color::white());
                label->setTextAlignment(pf::TextAlignment::Center);
                label->setFont(pf::Font::defaultFont(12));
                v = label;
            }
        }
        root->addSubview(v);
    }
    return root;
}

using uibench::compositor;
using uibench::screenFrame;

void BM_CairoFill(benchmark::State& state) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kWidth * kScale), int(kHeight * kScale));
    cairo_t* cr = cairo_create(surface);
    double shade = 0;
    for (auto _ : state) {
        shade = shade > 0.9 ? 0 : shade + 0.01;
        cairo_set_source_rgb(cr, shade, 0.5, 0.5);
        cairo_paint(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CairoFill)->Unit(benchmark::kMillisecond);

void BM_CompositorEmptyFrame(benchmark::State& state) {
    auto* c = compositor(state);
    if (!c) return;
    auto root = pf::View::make(pf::Rect::make(0, 0, kWidth, kHeight));
    for (auto _ : state) {
        auto image = c->renderImage(*root->layer(), screenFrame());
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompositorEmptyFrame)->Unit(benchmark::kMillisecond);

void BM_Compositor200ViewsCachedFrame(benchmark::State& state) {
    auto* c = compositor(state);
    if (!c) return;
    auto root = makeScreen();
    // The first frame fills the layer caches that the timed frames reuse.
    if (auto first = c->renderImage(*root->layer(), screenFrame()); !first) {
        state.SkipWithError(first.error().debugDescription().c_str());
        return;
    }
    const auto& mover = root->subviews()[57];
    double dx = 0;
    for (auto _ : state) {
        dx = dx > 20 ? 0 : dx + 1;
        mover->setCenter({200 + dx, 300});
        auto image = c->renderImage(*root->layer(), screenFrame());
        benchmark::DoNotOptimize(image);
    }
    state.counters["quads"] = c->statistics().quads;
    state.counters["bitmaps drawn"] = c->statistics().bitmapsRendered;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Compositor200ViewsCachedFrame)->Unit(benchmark::kMillisecond);

void BM_Compositor200ViewsFirstFrame(benchmark::State& state) {
    auto* c = compositor(state);
    if (!c) return;
    for (auto _ : state) {
        state.PauseTiming();
        auto root = makeScreen();
        state.ResumeTiming();
        auto image = c->renderImage(*root->layer(), screenFrame());
        benchmark::DoNotOptimize(image);
    }
    state.counters["bitmaps drawn"] = c->statistics().bitmapsRendered;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Compositor200ViewsFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace bench_ui_compositor
}  // namespace
