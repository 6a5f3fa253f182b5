// The typesetter beside the platform's own layout of the same two-line string: typesetting into
// lines of glyph outlines and composing them into one path with leading, tracking and alignment,
// against TextLayout shaping and placing the same string and giving its path.
#include <benchmark/benchmark.h>

#include "MVEngine/vg/MVVGTypesetter.h"
#include "bench/RatioReporter.h"

namespace {
namespace bench_vg_typesetter {

pf::AttributedString twoLines() {
    pf::TextAttributes a;
    a.font = pf::Font::withName("Arial", 1);
    a.ligatures = false;
    a.paragraphStyle.alignment = pf::TextAlignment::Center;
    return pf::AttributedString("Long press to edit\nQuarvel typesets this", a);
}

void TypesetTwoLinesIntoPath(benchmark::State& state) {
    const pf::AttributedString text = twoLines();
    for (auto _ : state) {
        const MVVGLines lines = MVVGTypesetter::linesFromAttributedString(text);
        pf::Path path = lines.pathWithLeadingFactor(0.2, 0.05);
        benchmark::DoNotOptimize(path.elementCount());
    }
}
BENCHMARK(TypesetTwoLinesIntoPath);

// A spacing change composes a new path from the same lines without typesetting again.
void ComposeTwoLinesPath(benchmark::State& state) {
    const MVVGLines lines = MVVGTypesetter::linesFromAttributedString(twoLines());
    for (auto _ : state) {
        pf::Path path = lines.pathWithLeadingFactor(0.2, 0.05);
        benchmark::DoNotOptimize(path.elementCount());
    }
}
BENCHMARK(ComposeTwoLinesPath);

void PlatformLayoutTwoLinesPath(benchmark::State& state) {
    const pf::AttributedString text = twoLines();
    for (auto _ : state) {
        const pf::TextLayout layout(text);
        pf::Path path = layout.path();
        benchmark::DoNotOptimize(path.elementCount());
    }
}
BENCHMARK(PlatformLayoutTwoLinesPath);

void reportTypesetter(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    auto ratio = [&](const char* what, const char* of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-26s %12.0f ns = %7.2f x %-26s (%.0f ns)\n", what, t[what], t[what] / t[of], of, t[of]);
    };
    r.heading("\nTypesetting, as ratios to the platform's own layout of the same string:\n");
    ratio("TypesetTwoLinesIntoPath", "PlatformLayoutTwoLinesPath");
    ratio("ComposeTwoLinesPath", "PlatformLayoutTwoLinesPath");
}

const bool typesetterHooks = benchsupport::addFileHooks({.report = reportTypesetter});

}  // namespace bench_vg_typesetter
}  // namespace
