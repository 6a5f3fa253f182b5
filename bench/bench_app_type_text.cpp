// A text object of the Type feature's longest text (1000 UTF-16 units, in lines as a user types
// them) made from its model, as the screen's loader makes it after a confirm: typesetting into
// glyph outlines, composing the path and building the object, beside HarfBuzz shaping the same
// string in the same face directly (what no text object can do without).
#include <benchmark/benchmark.h>

#include <hb.h>

#include <string>

#include "app/features/objects/QVTypeViewController.h"
#include "app/foundation/utilities/QVUTF16.h"
#include "app/vg/loading/QVVGObjectLoader.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/objects/QVVGObject.h"
#include "bench/RatioReporter.h"
#include "platform/graphics/Font.h"

namespace {
namespace bench_app_type_text {

// Words and line breaks up to exactly the limit of a text object.
const std::string& longestText() {
    static const std::string text = [] {
        const std::string words[] = {"Quarvel ", "sets ", "type ", "over ", "the ", "photo; ", "long ", "press\n"};
        std::string built;
        for (std::size_t i = 0; qv_utf16Length(built) < QVTypeViewController::kMaximalTextLength; ++i)
            built += words[i % 8];
        return QVTypeViewController::textWithinMaximalLength(built);
    }();
    return text;
}

void LoadTextObjectOfThousandCharacters(benchmark::State& state) {
    QVVGRegisterClasses();
    const QVVGObjectModel model(std::make_shared<QVVGTextImportModel>("Arial", longestText()), nullptr, nullptr);
    const QVVGObjectLoader loader;
    for (auto _ : state) {
        auto object = loader.vgObjectFromModel(model);
        if (!object.ok()) state.SkipWithError("the text object did not load");
        benchmark::DoNotOptimize(object->get());
    }
}
BENCHMARK(LoadTextObjectOfThousandCharacters)->Unit(benchmark::kMicrosecond);

void HarfBuzzShapeThousandCharacters(benchmark::State& state) {
    const pf::Font font = pf::Font::withName("Arial", 1);
    const std::string& text = longestText();
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state) {
        hb_buffer_reset(buffer);
        hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font.harfBuzzFont(), buffer, nullptr, 0);
        benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
    }
    hb_buffer_destroy(buffer);
}
BENCHMARK(HarfBuzzShapeThousandCharacters)->Unit(benchmark::kMicrosecond);

void reportTypeText(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    const char* what = "LoadTextObjectOfThousandCharacters";
    const char* of = "HarfBuzzShapeThousandCharacters";
    if (!t.count(what) || !t.count(of) || !(t[of] > 0)) return;
    r.heading("\nA text object of the Type feature's longest text, as a ratio to HarfBuzz shaping it:\n");
    r.line("%-36s %12.0f ns = %7.2f x %-32s (%.0f ns)\n", what, t[what], t[what] / t[of], of, t[of]);
}

const bool typeTextHooks = benchsupport::addFileHooks({.report = reportTypeText});

}  // namespace bench_app_type_text
}  // namespace
