// What the toolkit's frames cost in three cases that used to be slow, each beside a reference
// measured in the same run (750 x 1334-pixel frames read back into an image):
//   TranslucentCards:  ten 40-point cards at alpha 0.9, each with sublayers (a group that is
//                      composited through an offscreen), against the same cards opaque.
//   PhotoBoundsAnimation: a 12-megapixel photo in an image view whose bounds animate, frame after
//                      frame, against the same photo at rest.
//   Wrap16000Words:    greedy line breaking of a 16,000-word paragraph in a label, against 16
//                      times the same for 1,000 words (the cost of breaking should grow linearly).
// Run headless (EGL_PLATFORM=surfaceless, as the tests run).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <string>

#include "bench/RatioReporter.h"
#include "bench/UIBenchSupport.h"
#include "platform/graphics/Image.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/View.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

namespace {
namespace bench_ui_costs {

using uibench::kHeight;
using uibench::kWidth;

std::shared_ptr<pf::View> makeCards(double alpha) {
    auto root = pf::View::make(pf::Rect::make(0, 0, kWidth, kHeight));
    root->setBackgroundColor(pf::Color::rgba(0.12, 0.12, 0.14));
    for (int i = 0; i < 10; ++i) {
        auto card = pf::View::make(pf::Rect::make(20 + (i % 5) * 60, 100 + (i / 5) * 80, 40, 40));
        card->setBackgroundColor(pf::Color::fromHSB(i / 10.0, 0.5, 0.9));
        card->setAlpha(alpha);
        auto badge = pf::View::make(pf::Rect::make(5, 5, 15, 15));
        badge->setBackgroundColor(pf::Color::white());
        card->addSubview(badge);
        root->addSubview(card);
    }
    return root;
}

void runCards(benchmark::State& state, double alpha) {
    auto* c = uibench::compositor(state);
    if (!c) return;
    auto root = makeCards(alpha);
    benchmark::DoNotOptimize(c->renderImage(*root->layer(), uibench::screenFrame()).ok());
    for (auto _ : state) {
        auto image = c->renderImage(*root->layer(), uibench::screenFrame());
        benchmark::DoNotOptimize(image);
    }
}

void BM_OpaqueCards(benchmark::State& state) {
    runCards(state, 1.0);
}
BENCHMARK(BM_OpaqueCards)->Unit(benchmark::kMillisecond);

void BM_TranslucentCards(benchmark::State& state) {
    runCards(state, 0.9);
}
BENCHMARK(BM_TranslucentCards)->Unit(benchmark::kMillisecond);

std::shared_ptr<pf::Image> photo() {
    static std::shared_ptr<pf::Image> image = [] {
        cv::Mat pixels(3000, 4000, CV_8UC4);
        cv::randu(pixels, cv::Scalar::all(0), cv::Scalar::all(255));
        pixels.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 255; });
        return *pf::Image::withMat(pixels, 1);
    }();
    return image;
}

void runPhoto(benchmark::State& state, bool animated) {
    auto* c = uibench::compositor(state);
    if (!c) return;
    auto root = pf::View::make(pf::Rect::make(0, 0, kWidth, kHeight));
    auto view = pf::ImageView::make(photo());
    view->setFrame(pf::Rect::make(0, 100, 375, 281));
    root->addSubview(view);
    auto frame = uibench::screenFrame();
    frame.time = pf::RenderServer::shared().now();
    benchmark::DoNotOptimize(c->renderImage(*root->layer(), frame).ok());
    if (animated) pf::View::animateWithDuration(1e6, [&] { view->setFrame(pf::Rect::make(0, 0, 375, 500)); });
    for (auto _ : state) {
        frame.time = pf::RenderServer::shared().now();
        auto image = c->renderImage(*root->layer(), frame);
        benchmark::DoNotOptimize(image);
    }
    view->layer()->removeAllAnimations();
}

void BM_PhotoAtRest(benchmark::State& state) {
    runPhoto(state, false);
}
BENCHMARK(BM_PhotoAtRest)->Unit(benchmark::kMillisecond);

void BM_PhotoBoundsAnimation(benchmark::State& state) {
    runPhoto(state, true);
}
BENCHMARK(BM_PhotoBoundsAnimation)->Unit(benchmark::kMillisecond);

std::string words(int count) {
    static const char* pool[] = {"photo", "a", "layer", "brightness", "of", "the", "contrast", "editing", "in"};
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += pool[(i * 7) % 9];
    }
    return text;
}

double wrap(const std::string& text) {
    auto label = pf::Label::make();
    label->setNumberOfLines(0);
    label->setFont(pf::Font::defaultFont(15));
    label->setText(text);
    return label->sizeThatFits({343, 1e9}).height;
}

void BM_Wrap16x1000Words(benchmark::State& state) {
    const std::string text = words(1000);
    for (auto _ : state)
        for (int i = 0; i < 16; ++i) benchmark::DoNotOptimize(wrap(text));
}
BENCHMARK(BM_Wrap16x1000Words)->Unit(benchmark::kMillisecond);

void BM_Wrap16000Words(benchmark::State& state) {
    const std::string text = words(16000);
    for (auto _ : state) benchmark::DoNotOptimize(wrap(text));
}
BENCHMARK(BM_Wrap16000Words)->Unit(benchmark::kMillisecond);

void reportUiCosts(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    auto ratio = [&](const char* what, const char* of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-24s %9.2f ms = %7.2f x %-20s (%.2f ms)\n", what, t[what], t[what] / t[of], of, t[of]);
    };
    r.heading("\n");
    ratio("BM_TranslucentCards", "BM_OpaqueCards");
    ratio("BM_PhotoBoundsAnimation", "BM_PhotoAtRest");
    ratio("BM_Wrap16000Words", "BM_Wrap16x1000Words");
}

const bool uiCostsHooks = benchsupport::addFileHooks({.report = reportUiCosts});

}  // namespace bench_ui_costs
}  // namespace
