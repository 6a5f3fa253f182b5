// What a long text costs in a text view once it is laid out, beside the layout of one paragraph of
// 100 words at the same width (the least that a change of the text costs): a caret query, a
// redraw of the view and a keystroke (one character typed and deleted again) in a text of 8,000
// words. A caret query and a redraw should not lay the text out again; a keystroke lays it out
// once for each change.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/RatioReporter.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/widgets/TextView.h"

namespace {
namespace bench_ui_text_view {

constexpr double kViewWidth = 343, kViewHeight = 500;

std::string textOf(int words) {
    static const char* pool[] = {"photo", "a", "layer", "brightness", "of", "the", "contrast", "editing", "in"};
    std::string text;
    for (int i = 0; i < words; ++i) {
        if (i) text += i % 100 == 0 ? '\n' : ' ';
        text += pool[(i * 7) % 9];
    }
    return text;
}

std::shared_ptr<pf::TextView> longTextView() {
    auto view = pf::TextView::make(pf::Rect::make(0, 0, kViewWidth, kViewHeight));
    view->setFont(pf::Font::defaultFont(15));
    view->setText(textOf(8000));
    view->setSelectedRange({view->text().size() / 2, 0});
    return view;
}

void BM_TextViewParagraphLayout(benchmark::State& state) {
    auto view = longTextView();
    const pf::AttributedString paragraph(textOf(100), view->typingAttributes());
    const double width = view->textRect().width();
    for (auto _ : state) {
        pf::TextLayout layout(paragraph, width);
        benchmark::DoNotOptimize(layout.size());
    }
}
BENCHMARK(BM_TextViewParagraphLayout)->Unit(benchmark::kMillisecond);

void BM_TextViewCaretQuery8000Words(benchmark::State& state) {
    auto view = longTextView();
    const std::size_t middle = view->selectedRange().location;
    benchmark::DoNotOptimize(view->caretRectForPosition(middle));
    std::size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(view->caretRectForPosition(middle + (k++ % 64)));
}
BENCHMARK(BM_TextViewCaretQuery8000Words)->Unit(benchmark::kMillisecond);

void BM_TextViewRedraw8000Words(benchmark::State& state) {
    auto view = longTextView();
    auto context = pf::BitmapContext::make(int(kViewWidth), int(kViewHeight), pf::BitmapFormat::PremultipliedRGBA8);
    if (!context) {
        state.SkipWithError(context.error().debugDescription().c_str());
        return;
    }
    const pf::Rect bounds = view->bounds();
    view->draw(**context, bounds);
    for (auto _ : state) view->draw(**context, bounds);
}
BENCHMARK(BM_TextViewRedraw8000Words)->Unit(benchmark::kMillisecond);

void BM_TextViewKeystroke8000Words(benchmark::State& state) {
    auto view = longTextView();
    for (auto _ : state) {
        view->insertText("x");
        view->deleteBackward();
    }
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_TextViewKeystroke8000Words)->Unit(benchmark::kMillisecond);

void reportTextView(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    const char* reference = "BM_TextViewParagraphLayout";
    r.heading("\nA text view of 8,000 words, as a ratio to laying out one paragraph of 100 words:\n");
    for (const char* what : {"BM_TextViewCaretQuery8000Words", "BM_TextViewRedraw8000Words",
                             "BM_TextViewKeystroke8000Words"}) {
        if (t.count(what) && t.count(reference) && t[reference] > 0)
            r.line("%-32s %9.3f ms = %8.2f x paragraph layout (%.3f ms)\n", what, t[what], t[what] / t[reference],
                   t[reference]);
    }
}

const bool textViewHooks = benchsupport::addFileHooks({.report = reportTextView});

}  // namespace bench_ui_text_view
}  // namespace
