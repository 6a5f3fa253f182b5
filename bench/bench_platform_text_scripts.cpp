// Text layout of a paragraph in each script beside HarfBuzz shaping the same text in the same
// faces: the layout does everything a paragraph needs (line breaking, bidirectional levels,
// scripts, a face per cluster, shaping, lines in visual order), the reference only hb_shape of
// each stretch that the layout set in one face. Each paragraph is laid out wrapped to 300 points,
// and again as one unbounded line of 10,000 characters.
#include <benchmark/benchmark.h>

#include <harfbuzz/hb.h>
#include <algorithm>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/graphics/TextLayout.h"

namespace {
namespace bench_platform_text_scripts {

struct Script {
    const char* name;
    const char* words;  // repeated up to the length
    std::size_t bytes;
    // Laid out as one line of that many characters (its words repeated up to it), not wrapped.
    std::size_t unboundedCharacters = 0;
};

constexpr std::size_t kLongLine = 10000;

const Script kScripts[] = {
    {"Latin 1200 B", "The engine and the screens draw through the platform's text layout. ", 1200},
    {"Latin 9600 B", "The engine and the screens draw through the platform's text layout. ", 9600},
    {"Hebrew", "שלום עולם, זהו משפט בעברית עם מילים רבות. ", 1200},
    {"Arabic", "مرحبا بالعالم، هذه جملة باللغة العربية. ", 1200},
    {"Devanagari", "नमस्ते दुनिया, यह हिन्दी में एक वाक्य है। ", 1200},
    {"Chinese", "中文字体排版需要在每个字之间换行。", 1200},
    {"Japanese", "日本語の文章は漢字とひらがなとカタカナで書かれています。", 1200},
    {"Korean", "안녕하세요 세계, 이것은 한국어 문장입니다. ", 1200},
    {"Ethiopic", "ሰላም ዓለም፣ ይህ በአማርኛ የተጻፈ ዓረፍተ ነገር ነው። ", 1200},
    {"Mixed", "The engine שלום עולם and مرحبا بالعالم the screens 中文字体 draw 🎉🚀 ", 1200},
    {"Emoji", "Party 🎉 family 👨\u200D👩\u200D👧 flag 🇫🇷 thumb 👍🏽 key 1\uFE0F\u20E3 ", 1200},
    {"Latin line", "The engine and the screens draw through the platform's text layout. ", 0, kLongLine},
    {"Hebrew line", "שלום עולם 2026, זהו משפט בעברית עם 15 מילים. ", 0, kLongLine},
    {"Arabic line", "مرحبا بالعالم 2026، هذه جملة باللغة العربية. ", 0, kLongLine},
    {"Devanagari ln", "नमस्ते दुनिया, यह हिन्दी में एक वाक्य है। ", 0, kLongLine},
    {"Chinese line", "中文字体排版需要在每个字之间换行。", 0, kLongLine},
    {"Japanese line", "日本語の文章は漢字とひらがなとカタカナで書かれています。", 0, kLongLine},
    {"Korean line", "안녕하세요 세계, 이것은 한국어 문장입니다. ", 0, kLongLine},
    {"Ethiopic line", "ሰላም ዓለም፣ ይህ በአማርኛ የተጻፈ ዓረፍተ ነገር ነው። ", 0, kLongLine},
    {"Mixed line", "The engine שלום עולם and مرحبا بالعالم the screens 中文字体 draw 🎉🚀 ", 0, kLongLine},
    {"Emoji line", "Party 🎉 family 👨\u200D👩\u200D👧 flag 🇫🇷 thumb 👍🏽 key 1\uFE0F\u20E3 ", 0, kLongLine},
};

bool isCharacterStart(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

std::string paragraphOf(const Script& s) {
    std::string text;
    if (s.unboundedCharacters == 0) {
        while (text.size() < s.bytes) text += s.words;
        return text;
    }
    // Whole characters up to the count.
    std::size_t characters = 0;
    for (;;)
        for (const char* c = s.words; *c; ++c) {
            if (isCharacterStart(*c) && characters++ == s.unboundedCharacters) return text;
            text += *c;
        }
}

double widthOf(const Script& s) {
    return s.unboundedCharacters ? pf::TextLayout::Unbounded : 300;
}

pf::AttributedString attributed(const Script& s) {
    pf::TextAttributes a;
    a.font = pf::Font::withName("Calibri", 14);
    return pf::AttributedString(paragraphOf(s), a);
}

// The stretches of the text that the layout set in one face, in the order of the characters.
struct Stretch {
    std::size_t start, end;
    pf::Font font;
};

std::vector<Stretch> stretchesOf(const pf::AttributedString& text) {
    const pf::TextLayout layout(text);
    std::vector<std::pair<std::size_t, pf::Font>> starts;
    for (const pf::TextLine& line : layout.lines())
        for (const pf::GlyphRun& run : line.runs)
            for (std::size_t i = 0; i < run.glyphs.size(); ++i) starts.emplace_back(run.characterIndices[i], run.font);
    std::stable_sort(starts.begin(), starts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Stretch> stretches;
    for (const auto& [at, font] : starts) {
        if (!stretches.empty() && stretches.back().font.faceIdentity() == font.faceIdentity()) continue;
        if (!stretches.empty()) stretches.back().end = at;
        stretches.push_back({at, text.length(), font});
    }
    return stretches;
}

void BM_HarfBuzzShapeScript(benchmark::State& state) {
    const pf::AttributedString text = attributed(kScripts[state.range(0)]);
    const std::vector<Stretch> stretches = stretchesOf(text);
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state) {
        for (const Stretch& s : stretches) {
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf8(buffer, text.string().data(), static_cast<int>(text.length()),
                               static_cast<unsigned>(s.start), static_cast<int>(s.end - s.start));
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(s.font.harfBuzzFont(), buffer, nullptr, 0);
            benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
        }
    }
    hb_buffer_destroy(buffer);
    state.SetLabel(kScripts[state.range(0)].name);
}

void BM_TextLayoutScript(benchmark::State& state) {
    const pf::AttributedString text = attributed(kScripts[state.range(0)]);
    const double width = widthOf(kScripts[state.range(0)]);
    const pf::TextLayout warm(text, width);  // fallback faces are found once per process
    benchmark::DoNotOptimize(warm.lines().size());
    for (auto _ : state) {
        const pf::TextLayout layout(text, width);
        benchmark::DoNotOptimize(layout.lines().size());
    }
    state.SetLabel(kScripts[state.range(0)].name);
}

// Each script's layout right after its reference, so that a change in the machine's load between
// the two weighs as little as it can on their ratio.
const bool registered = [] {
    for (std::size_t i = 0; i < std::size(kScripts); ++i) {
        benchmark::RegisterBenchmark("BM_HarfBuzzShapeScript", BM_HarfBuzzShapeScript)->Arg(static_cast<int>(i));
        benchmark::RegisterBenchmark("BM_TextLayoutScript", BM_TextLayoutScript)->Arg(static_cast<int>(i));
    }
    return true;
}();

void report(benchsupport::RatioReporter& r) {
    r.heading("\nText layout of a paragraph per script (wrapped to 300 points; a \"line\" is one unbounded line of 10,000 "
              "characters), as ratios to hb_shape of the same text in the same faces:\n");
    for (std::size_t i = 0; i < std::size(kScripts); ++i) {
        const std::string layout = "BM_TextLayoutScript/" + std::to_string(i);
        const std::string shape = "BM_HarfBuzzShapeScript/" + std::to_string(i);
        if (!r.timesByRun.count(layout) || !r.timesByRun.count(shape) || r.timesByRun[shape] <= 0) continue;
        r.line("%-14s layout %9.2f us = %6.2f x hb_shape (%.2f us)\n", kScripts[i].name, r.timesByRun[layout] / 1e3,
               r.timesByRun[layout] / r.timesByRun[shape], r.timesByRun[shape] / 1e3);
    }
}

const bool hooks = benchsupport::addFileHooks({.report = report});

}  // namespace bench_platform_text_scripts
}  // namespace
