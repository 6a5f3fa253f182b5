// The Meme feature's three costs, each beside a reference from the same run:
// - a 1080p screen frame (the photo and the two caption textures composited over it) beside a copy
//   pass of the same size;
// - rasterising one caption texture after a string change beside Cairo filling the same glyph
//   outlines into an image surface of the texture's size;
// - the accepted result at 4000 × 3000 (a copy of the photo with both captions drawn afresh) beside
//   a copy pass of that size.
#include <cairo.h>

#include "MVKit/MVCGPath.h"
#include "app/features/objects/meme/QVMemeProcessor.h"
#include "app/features/objects/meme/QVMemeText.h"
#include "bench/ProcessorBenchSupport.h"
#include "platform/ui/render/ShapeLayer.h"

namespace {
namespace bench_app_meme {

using namespace procbench;

std::shared_ptr<QVMemeProcessor> memeProcessor(cv::Size size) {
    cv::Mat photo = photoSizedImage();
    cv::Mat resized;
    cv::resize(photo, resized, size, 0, 0, cv::INTER_AREA);
    auto input = MVMMTexture::makeWithImage(resized);
    auto output = MVMMTexture::makeWithPropertiesOf(*input);
    auto processor = std::make_shared<QVMemeProcessor>(input, output);
    processor->setTopTextString("ONE DOES NOT SIMPLY");
    processor->setBottomTextString("BENCHMARK A MEME");
    return processor;
}

void BM_MemeScreenFrameBesideCopyPass(benchmark::State& state) {
    makeContextCurrent();
    const cv::Size size(1920, 1080);
    auto processor = memeProcessor(size);
    ScreenPass screen(size, cv::Rect2d(0, 0, size.width, size.height));
    CopyPass copy(processor->input());
    jobBesideReference(state, [&] { screen(*processor); }, [&] { copy(); }, "copy");
}
BENCHMARK(BM_MemeScreenFrameBesideCopyPass)->Unit(benchmark::kMillisecond)->UseManualTime();

// Cairo fills the caption's glyph outlines, placed as the texture places them.
void cairoFill(cairo_t* cr, const pf::Path& path) {
    cairo_new_path(cr);
    MVCGPathInspectWithBlock(path, [&](std::int32_t type, std::vector<pf::Point> p) {
        switch (type) {
            case 0: cairo_move_to(cr, p[0].x, p[0].y); break;
            case 1: cairo_line_to(cr, p[0].x, p[0].y); break;
            case 2: {
                double x0 = 0, y0 = 0;
                cairo_get_current_point(cr, &x0, &y0);
                cairo_curve_to(cr, x0 + 2.0 / 3 * (p[0].x - x0), y0 + 2.0 / 3 * (p[0].y - y0),
                               p[1].x + 2.0 / 3 * (p[0].x - p[1].x), p[1].y + 2.0 / 3 * (p[0].y - p[1].y), p[1].x,
                               p[1].y);
                break;
            }
            case 3: cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); break;
            default: cairo_close_path(cr); break;
        }
    });
    cairo_fill(cr);
}

void BM_MemeCaptionTextureBesideCairoFill(benchmark::State& state) {
    makeContextCurrent();
    auto processor = memeProcessor({1920, 1080});
    const auto texture = processor->topTextTexture();
    const cv::Size size(texture->width(), texture->height());
    auto caption = processor->topTextProvider()->memeText();
    const pf::Path outline = *caption->silhouetteLayer()->path();
    pf::Size render = QVMemeProcessor::sizeOfRectangularQuad(*caption->quad());
    render = processor->renderSizeFromQuadSize(render);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
    bool flip = false;
    jobBesideReference(
        state,
        [&] {
            flip = !flip;
            processor->setTopTextString(flip ? "ONE DOES NOT SIMPLY" : "ONE DOES NOT SIMPLX");
            GPUWait wait(processor->topTextTexture());
            wait();
        },
        [&] {
            cairo_t* cr = cairo_create(surface);
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_translate(cr, (size.width - render.width) / 2, (size.height - render.height) / 2);
            cairo_scale(cr, render.width, render.width);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairoFill(cr, outline);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairoFill(cr, outline);
            cairo_destroy(cr);
            cairo_surface_flush(surface);
            benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        },
        "cairo");
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_MemeCaptionTextureBesideCairoFill)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_MemeResultBesideCopyPass(benchmark::State& state) {
    makeContextCurrent();
    auto processor = memeProcessor({kWidth, kHeight});
    GPUWait wait(processor->output());
    CopyPass copy(processor->input());
    jobBesideReference(
        state,
        [&] {
            processor->process();
            wait();
        },
        [&] { copy(); }, "copy");
}
BENCHMARK(BM_MemeResultBesideCopyPass)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_app_meme
}  // namespace
