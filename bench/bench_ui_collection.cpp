// Scrolling a collection view of 2,000 cells (a flow layout of 80-point squares, four to a row, each
// with a coloured background and a number label) on a phone screen of 375 x 667 points at scale
// 2, 13 points per frame, beside the 16.7 ms that a frame at 60 Hz may take and beside the
// compositor's fixed cost of an empty frame of the same size, measured in the same run.
//   Layout:          moving the offset and the layout pass (cells reused, labels set).
//   LayoutAndRender: the same, then the display pass and a composited frame read back.
//   StickyHeader10000Rows: scrolling a layout of 10,000 rows whose header stays at the top, which
//                    invalidates on every scroll and names only its header in its invalidation
//                    context, beside the same layout preparing all rows again each frame.
// Run headless (EGL_PLATFORM=surfaceless, as the tests run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/RatioReporter.h"
#include "bench/UIBenchSupport.h"
#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/containers/CollectionViewFlowLayout.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/ui/containers/StickyHeaderLayout.h"

namespace {
namespace bench_ui_collection {

using uibench::kHeight;
using uibench::kScale;
using uibench::kWidth;
// At 60 frames a second, 13 points per frame is a scroll of 780 points a second. The budget works
// out at about 16.67 ms.
constexpr double kStep = 13, kBudgetMs = 1000.0 / 60;
constexpr long kItems = 2000;

// The label is created once per cell and show() only changes its content, so a reused cell gains
// no further subviews and scrolling measures reuse, not construction.
class BenchCell : public pf::CollectionViewCell {
    PF_CLASS(BenchCell, pf::CollectionViewCell)

public:
    BenchCell() {
        label_ = pf::Label::make();
        label_->setTextAlignment(pf::TextAlignment::Center);
        label_->setTextColor(pf::Color::white());
        label_->setFont(pf::Font::defaultFont(16));
        contentView()->addSubview(label_);
    }
    void show(long n) {
        // The frame is set again on every use, since the label is made in the constructor, before
        // the cell has been given its place in a layout.
        label_->setFrame(contentView()->bounds());
        label_->setText(std::to_string(n));
        // The hue runs through 24 steps and repeats: item 30 gives 6 / 24 = 0.25. The cast to
        // double is needed, as integer division would make every hue 0.
        setBackgroundColor(pf::Color::fromHSB(double(n % 24) / 24, 0.6, 0.8));
    }

private:
    std::shared_ptr<pf::Label> label_;
};

class Source : public pf::CollectionViewDataSource {
public:
    long numberOfItemsInSection(pf::CollectionView&, long) override { return kItems; }
    std::shared_ptr<pf::CollectionViewCell> cellForItemAtIndexPath(pf::CollectionView& view, pf::IndexPath p) override {
        // The static cast is unchecked, so the class registered under this name has to be
        // BenchCell. Registration must also come before the first layout pass, which is when cells
        // are first asked for.
        auto cell = std::static_pointer_cast<BenchCell>(view.dequeueReusableCell("BenchCell", p));
        cell->show(p.item);
        return cell;
    }
};

// The fixture for the two grid benchmarks. It holds the data source itself, so the source lives as
// long as the screen whatever hold the collection view takes on it.
struct Screen {
    std::shared_ptr<pf::View> root = pf::View::make(pf::Rect::make(0, 0, kWidth, kHeight));
    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<pf::CollectionView> collection;
    Screen() {
        auto layout = pf::CollectionViewFlowLayout::make();
        // Four cells fill 4 × 86 + 3 × 4 + 2 × 4 = 364 of the 375 points, and a fifth would need
        // 454, so rows hold four. Each row advances 90 points, so a step of 13 reaches a new row
        // about every seventh frame.
        layout->setItemSize({86, 86});
        layout->setMinimumInteritemSpacing(4);
        layout->setMinimumLineSpacing(4);
        layout->setSectionInset({4, 4, 4, 4});
        collection = pf::CollectionView::make(root->bounds(), layout);
        collection->registerCell<BenchCell>();
        collection->setBackgroundColor(pf::Color::white());
        collection->setDataSource(source);
        root->addSubview(collection);
        // The first layout pass runs here, so filling the initial screen with cells is not part of
        // the timed loop.
        root->layoutIfNeeded();
    }
    // Moves one step down and lays out at once, so the cost falls within the calling iteration.
    // Past the end it jumps back to the top, which lets the loop run for any number of iterations;
    // that one frame has a whole screen of cells to replace rather than a row at most.
    void scroll() {
        double y = collection->contentOffset().y + kStep;
        if (y > collection->maximumContentOffset().y) y = 0;
        collection->setContentOffset({0, y});
        root->layoutIfNeeded();
    }
};

using uibench::compositor;
using uibench::screenFrame;

// Turns the seconds the caller measured around its whole loop into a mean per frame. For example,
// 2 s over 1,000 iterations is 2 ms, a budget share of 0.12; a share above 1 misses 60 Hz. The
// lower bound of 1 avoids dividing by zero when no iteration ran.
void report(benchmark::State& state, double seconds) {
    const double ms = 1000 * seconds / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["ms_per_frame"] = ms;
    state.counters["budget_ms"] = kBudgetMs;
    state.counters["budget_share"] = ms / kBudgetMs;
}

// The root view has no subviews, so what remains is the cost of producing and reading back a frame
// at all. Subtracting it from the LayoutAndRender figure leaves roughly the part due to the cells.
void BM_CompositorEmptyFrameReference(benchmark::State& state) {
    auto* c = compositor(state);
    if (!c) return;
    auto root = pf::View::make(pf::Rect::make(0, 0, kWidth, kHeight));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(c->renderImage(*root->layer(), screenFrame()));
    report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_CompositorEmptyFrameReference)->Unit(benchmark::kMillisecond);

// Needs no compositor: labels get their new text but nothing is drawn, which keeps layout and cell
// reuse apart from rendering.
void BM_Scroll2000CellsLayout(benchmark::State& state) {
    Screen screen;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) screen.scroll();
    report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Read once after the loop, so it describes the last offset only. A screen 667 points high
    // touches eight or nine rows of 90, that is 32 or 36 cells.
    state.counters["visible_cells"] = double(screen.collection->visibleCells().size());
}
BENCHMARK(BM_Scroll2000CellsLayout)->Unit(benchmark::kMillisecond);

void BM_Scroll2000CellsLayoutAndRender(benchmark::State& state) {
    auto* c = compositor(state);
    if (!c) return;
    Screen screen;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        screen.scroll();
        // The display pass has to sit between the two: the layout has just changed the labels, and
        // the frame composited next is meant to show their new content.
        pf::RenderServer::shared().displayPendingLayers();
        benchmark::DoNotOptimize(c->renderImage(*screen.root->layer(), screenFrame()));
    }
    report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.counters["bitmaps_drawn"] = c->statistics().bitmapsRendered;
}
BENCHMARK(BM_Scroll2000CellsLayoutAndRender)->Unit(benchmark::kMillisecond);

// Serves the same cells as Source, but 10,000 of them and with a header, for the sticky header
// comparison.
class RowSource : public pf::CollectionViewDataSource {
public:
    long numberOfItemsInSection(pf::CollectionView&, long) override { return 10000; }
    std::shared_ptr<pf::CollectionViewCell> cellForItemAtIndexPath(pf::CollectionView& view, pf::IndexPath p) override {
        auto cell = std::static_pointer_cast<BenchCell>(view.dequeueReusableCell("BenchCell", p));
        cell->show(p.item);
        return cell;
    }
    std::shared_ptr<pf::CollectionReusableView> viewForSupplementaryElementOfKind(pf::CollectionView& view,
                                                                                  const std::string& kind,
                                                                                  pf::IndexPath p) override {
        // The identifier must be the one registered in runSticky. The colour is set on each
        // request because the view may be new or reused.
        auto header = view.dequeueReusableSupplementaryView(kind, "Header", p);
        header->setBackgroundColor(pf::Color::grey(0.3));
        return header;
    }
};

// Shared by both sticky header benchmarks, so they differ only in the flag given to the layout and
// the ratio between them reflects the way it invalidates. The scrolling follows the same step and
// wrap as Screen::scroll.
void runSticky(benchmark::State& state, bool headerOnly) {
    auto root = pf::View::make(pf::Rect::make(0, 0, kWidth, kHeight));
    auto source = std::make_shared<RowSource>();
    auto layout = std::make_shared<qvtest::StickyHeaderLayout>(headerOnly);
    auto collection = pf::CollectionView::make(root->bounds(), layout);
    collection->registerCell<BenchCell>();
    collection->registerSupplementaryViewClass(pf::CollectionReusableView::staticClass(),
                                               pf::CollectionElementKindSectionHeader, "Header");
    collection->setDataSource(source);
    root->addSubview(collection);
    root->layoutIfNeeded();
    for (auto _ : state) {
        double y = collection->contentOffset().y + kStep;
        if (y > collection->maximumContentOffset().y) y = 0;
        collection->setContentOffset({0, y});
        root->layoutIfNeeded();
    }
    // A plain total, not divided by the iterations, so compare it with the iteration count: it
    // shows whether the layout really was spared preparing its rows on each frame.
    state.counters["prepares"] = layout->prepares;
}

void BM_StickyHeader10000Rows(benchmark::State& state) {
    runSticky(state, true);
}
BENCHMARK(BM_StickyHeader10000Rows)->Unit(benchmark::kMillisecond);

void BM_StickyHeader10000RowsPreparedEachFrame(benchmark::State& state) {
    runSticky(state, false);
}
BENCHMARK(BM_StickyHeader10000RowsPreparedEachFrame)->Unit(benchmark::kMillisecond);

void reportUiCollection(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    const char* what = "BM_StickyHeader10000Rows";
    const char* of = "BM_StickyHeader10000RowsPreparedEachFrame";
    // Below 1, naming only the header is cheaper: 0.2 ms against 2 ms prints 0.100. Nothing is
    // printed unless both benchmarks ran.
    if (t.count(what) && t.count(of) && t[of] > 0)
        r.line("\n%s %.3f ms = %.3f x %s (%.3f ms)\n", what, t[what], t[what] / t[of], of, t[of]);
}

// Initialising this constant is what registers the report, before main begins; the value itself is
// not used here.
const bool uiCollectionHooks = benchsupport::addFileHooks({.report = reportUiCollection});

}  // namespace bench_ui_collection
}  // namespace
