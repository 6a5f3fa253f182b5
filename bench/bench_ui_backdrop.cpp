// Capturing a pane's blurred backdrop (a VisualEffectView of 350 x 476 points over a screen-sized
// photo and a bar, at scale 2), as the frame that shows the pane after the photo changed does on
// the main thread: the layers behind drawn, read back, blurred, tinted and set as the backdrop's
// contents. Beside it, the reference from the same run: drawing the same area behind the pane at
// full scale and reading it back, nothing else.
// Run headless (EGL_PLATFORM=surfaceless, as the tests run).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <opencv2/imgproc.hpp>

#include "bench/RatioReporter.h"
#include "bench/UIBenchSupport.h"
#include "platform/graphics/Image.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/VisualEffectView.h"

namespace {
namespace bench_ui_backdrop {

using uibench::kHeight;
using uibench::kScale;
using uibench::kWidth;

const pf::Rect kPane = pf::Rect::make(12, 110, 350, 476);

// A window showing a screen-sized photo (smooth colour noise) under a bar, with the pane's
// backdrop on top.
struct Screen {
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<pf::View> root = pf::View::make();
    std::shared_ptr<pf::VisualEffectView> backdrop =
        pf::VisualEffectView::make(pf::BlurEffectStyle::Dark, kPane);

    Screen() {
        window->makeKeyAndVisible();
        window->setRootView(root);
        root->setBackgroundColor(pf::Color::black());
        cv::Mat pixels(int(kHeight * kScale), int(kWidth * kScale), CV_8UC4);
        cv::randu(pixels, cv::Scalar::all(0), cv::Scalar::all(255));
        cv::GaussianBlur(pixels, pixels, cv::Size(), 6);
        pixels.reshape(1, int(pixels.total())).col(3).setTo(255);
        auto photo = pf::ImageView::make(*pf::Image::withMat(pixels, kScale));
        photo->setFrame(pf::Rect::make(0, 0, kWidth, kHeight));
        root->addSubview(photo);
        auto bar = pf::View::make(pf::Rect::make(0, 0, kWidth, 64));
        bar->setBackgroundColor(pf::Color::rgba(0.1, 0.1, 0.12, 0.9));
        root->addSubview(bar);
        root->addSubview(backdrop);
        pf::RenderServer::shared().renderFrame();
    }
    ~Screen() {
        window->setRootView(nullptr);
        window->setHidden(true);
    }
};

void BM_BackdropCapture(benchmark::State& state) {
    if (!uibench::compositor(state)) return;
    Screen screen;
    for (auto _ : state) {
        screen.backdrop->setNeedsDisplay();
        screen.backdrop->layer()->displayIfNeeded();
        benchmark::DoNotOptimize(screen.backdrop->layer()->contents());
    }
    if (!screen.backdrop->layer()->contents()) state.SkipWithError("the backdrop showed no blur");
}
BENCHMARK(BM_BackdropCapture)->Unit(benchmark::kMillisecond);

void BM_BackdropAreaReadBack(benchmark::State& state) {
    auto* c = uibench::compositor(state);
    if (!c) return;
    Screen screen;
    const double margin = std::ceil(3 * pf::VisualEffectView::BlurRadius / 2);
    pf::Compositor::Frame frame;
    frame.area = kPane.insetBy(-margin, -margin);
    frame.scale = kScale;
    frame.clearColor = pf::Color::black();
    frame.stopAt = screen.backdrop->layer().get();
    for (auto _ : state) {
        frame.time = pf::RenderServer::shared().now();
        auto image = c->renderImage(*screen.window->layer(), frame);
        if (!image) {
            state.SkipWithError(image.error().debugDescription().c_str());
            break;
        }
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_BackdropAreaReadBack)->Unit(benchmark::kMillisecond);

void reportBackdrop(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    const char *what = "BM_BackdropCapture", *of = "BM_BackdropAreaReadBack";
    if (!t.count(what) || !t.count(of) || t[of] <= 0) return;
    r.heading("\nA pane's blurred backdrop beside drawing and reading back the area behind it:\n");
    r.line("%-24s %9.2f ms = %7.2f x %-24s (%.2f ms)\n", what, t[what], t[what] / t[of], of, t[of]);
}

const bool backdropHooks = benchsupport::addFileHooks({.report = reportBackdrop});

}  // namespace bench_ui_backdrop
}  // namespace
