// Bitmap contexts and text of the platform layer, each beside a reference of the same job:
// pixel conversion beside a memcpy of the same bytes, polygon filling beside OpenCV's
// antialiased fillPoly, text layout beside HarfBuzz shaping the same string alone, and text of
// several scripts and both directions (bidi levels, fallback faces) beside Latin text of the
// same length.
#include <benchmark/benchmark.h>

#include <harfbuzz/hb.h>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/PixelConversion.h"
#include "platform/graphics/TextLayout.h"
#include "bench/RatioReporter.h"

namespace {
namespace bench_platform_graphics {

constexpr int kSide = 1024;

cv::Mat randomRGBA() {
    cv::Mat m(kSide, kSide, CV_8UC4);
    cv::randu(m, 0, 256);
    return m;
}

void BM_Memcpy(benchmark::State& state) {
    const cv::Mat src = randomRGBA();
    std::vector<std::uint8_t> dst(src.total() * 4);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data, dst.size());
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(state.iterations() * dst.size());
}
BENCHMARK(BM_Memcpy);

void BM_ConvertRGBAToCairo(benchmark::State& state) {
    const cv::Mat src = randomRGBA();
    std::vector<std::uint8_t> dst(src.total() * 4);
    for (auto _ : state) {
        pf::convertBitmapToCairo(src.data, src.step, pf::BitmapFormat::RGBA8, dst.data(), kSide * 4, kSide, kSide);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(state.iterations() * dst.size());
}
BENCHMARK(BM_ConvertRGBAToCairo);

// keepUnchanged = 1: the flush of a context where nothing was drawn (every pixel compared).
void BM_ConvertCairoToRGBA(benchmark::State& state) {
    const cv::Mat src = randomRGBA();
    std::vector<std::uint8_t> cairo(src.total() * 4);
    pf::convertBitmapToCairo(src.data, src.step, pf::BitmapFormat::RGBA8, cairo.data(), kSide * 4, kSide, kSide);
    cv::Mat dst = src.clone();
    for (auto _ : state) {
        pf::convertCairoToBitmap(cairo.data(), kSide * 4, dst.data, dst.step, pf::BitmapFormat::RGBA8, kSide, kSide,
                                 state.range(0) != 0);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetBytesProcessed(state.iterations() * cairo.size());
}
BENCHMARK(BM_ConvertCairoToRGBA)->Arg(0)->Arg(1);

std::vector<cv::Point> star() {
    std::vector<cv::Point> pts;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 200 : 500, a = i * CV_PI / 5;
        pts.emplace_back(static_cast<int>(512 + r * std::cos(a)), static_cast<int>(512 + r * std::sin(a)));
    }
    return pts;
}

void BM_OpenCVFillPolyAA(benchmark::State& state) {
    cv::Mat m = cv::Mat::zeros(kSide, kSide, CV_8UC4);
    const std::vector<std::vector<cv::Point>> polys{star()};
    for (auto _ : state) {
        cv::fillPoly(m, polys, cv::Scalar(255, 0, 0, 255), cv::LINE_AA);
        benchmark::DoNotOptimize(m.data);
    }
}
BENCHMARK(BM_OpenCVFillPolyAA);

// The drawing alone, then the whole round: a context over the memory, the fill and the flush.
void BM_ContextFillPolygon(benchmark::State& state) {
    cv::Mat m = cv::Mat::zeros(kSide, kSide, CV_8UC4);
    pf::Path path;
    for (const cv::Point& p : star())
        path.isEmpty() ? path.moveTo({p.x + 0.5, p.y + 0.5}) : path.lineTo({p.x + 0.5, p.y + 0.5});
    path.closeSubpath();
    const bool withContext = state.range(0) != 0;
    auto shared = pf::BitmapContext::withMat(m).value();
    shared->setFillColor(pf::Color::rgba(1, 0, 0));
    for (auto _ : state) {
        if (withContext) {
            auto ctx = pf::BitmapContext::withMat(m).value();
            ctx->setFillColor(pf::Color::rgba(1, 0, 0));
            ctx->fillPath(path);
        } else {
            shared->fillPath(path);
        }
        benchmark::DoNotOptimize(m.data);
    }
}
BENCHMARK(BM_ContextFillPolygon)->Arg(0)->Arg(1);

const char* kParagraph =
    "The engine and the screens draw through the platform's 2D graphics, text layout and GL context "
    "interfaces; their stand-ins here sit on Cairo, FreeType, HarfBuzz and fontconfig.";

void BM_HarfBuzzShapeOnly(benchmark::State& state) {
    const pf::Font font = pf::Font::withName("Calibri", 14);
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state) {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf8(buffer, kParagraph, -1, 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font.harfBuzzFont(), buffer, nullptr, 0);
        benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
    }
    hb_buffer_destroy(buffer);
}
BENCHMARK(BM_HarfBuzzShapeOnly);

void BM_TextLayoutWrapped(benchmark::State& state) {
    pf::TextAttributes a;
    a.font = pf::Font::withName("Calibri", 14);
    const pf::AttributedString text(kParagraph, a);
    for (auto _ : state) {
        pf::TextLayout layout(text, 200);
        benchmark::DoNotOptimize(layout.lines().size());
    }
}
BENCHMARK(BM_TextLayoutWrapped);

// As many characters as kParagraph, in Hebrew, Arabic, Chinese and emoji between Latin words:
// every piece but the Latin one needs a fallback face (looked up once, then cached).
std::string scriptsParagraph() {
    const std::string pieces[] = {"The engine ", "שלום עולם ", "and ", "مرحبا بالعالم ", "the screens ",
                                  "中文字体排版 ", "draw 🎉🚀🦄 ", "through the platform's text layout. "};
    const std::size_t target = std::string(kParagraph).size();
    std::string text;
    for (std::size_t i = 0; text.size() < target; ++i) text += pieces[i % std::size(pieces)];
    return text;
}

void BM_TextLayoutScriptsWrapped(benchmark::State& state) {
    pf::TextAttributes a;
    a.font = pf::Font::withName("Calibri", 14);
    const pf::AttributedString text(scriptsParagraph(), a);
    pf::TextLayout warm(text, 200);  // the fallback faces are found once per process
    benchmark::DoNotOptimize(warm.lines().size());
    for (auto _ : state) {
        pf::TextLayout layout(text, 200);
        benchmark::DoNotOptimize(layout.lines().size());
    }
}
BENCHMARK(BM_TextLayoutScriptsWrapped);

void reportPlatformGraphics(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    auto ratio = [&](const char* what, const char* of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-30s %9.2f us = %6.2f x %s (%.2f us)\n", what, t[what] / 1e3, t[what] / t[of], of, t[of] / 1e3);
    };
    r.heading("\nText layout, as ratios to references from the same run:\n");
    ratio("BM_TextLayoutWrapped", "BM_HarfBuzzShapeOnly");
    ratio("BM_TextLayoutScriptsWrapped", "BM_TextLayoutWrapped");
}

const bool platformGraphicsHooks = benchsupport::addFileHooks({.report = reportPlatformGraphics});

}  // namespace bench_platform_graphics
}  // namespace
