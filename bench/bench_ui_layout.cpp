// Re-solving a constraint layout of 200 views after one constant changed (the incremental path:
// a constant shift and a few dual simplex pivots), beside solving the same layout from nothing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/layout/LayoutEngine.h"
#include "tests/platform/ui/layout/TestLayoutItem.h"

namespace {
namespace bench_ui_layout {

using pf::LayoutConstraint;
using qvtest::TestLayoutItem;

constexpr int Rows = 20;
constexpr int Columns = 10;

// A screen of 20 rows of 10 label-like views: each row spreads its views with equal gaps and
// equal widths, each view has an intrinsic size with hugging and compression resistance, a
// minimum width and a preferred height; rows stack below each other.
struct Grid {
    qvtest::TestLayoutTree tree{{750, 1334}};
    std::vector<std::shared_ptr<LayoutConstraint>> constraints;
    std::shared_ptr<LayoutConstraint> firstGap;
    std::shared_ptr<LayoutConstraint> firstMinimumWidth;

    Grid() {
        TestLayoutItem* root = tree.root;
        TestLayoutItem* above = nullptr;
        for (int r = 0; r < Rows; ++r) {
            TestLayoutItem* previous = nullptr;
            for (int c = 0; c < Columns; ++c) {
                TestLayoutItem* v = tree.add("v" + std::to_string(r) + "_" + std::to_string(c));
                v->intrinsic = {40.0 + (r * 7 + c * 13) % 30, 20.0 + (r + c) % 9};
                auto add = [&](std::shared_ptr<LayoutConstraint> k, float priority = pf::LayoutPriorityRequired) {
                    (void)k->setPriority(priority);
                    constraints.push_back(std::move(k));
                };
                if (previous) {
                    add(v->leadingAnchor().constraintEqualTo(previous->trailingAnchor(), 8));
                    add(v->widthAnchor().constraintEqualTo(previous->widthAnchor()), pf::LayoutPriorityDefaultHigh);
                    add(v->centerYAnchor().constraintEqualTo(previous->centerYAnchor()));
                } else {
                    add(v->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 16));
                    if (r == 0) firstGap = constraints.back();
                    add(above ? v->topAnchor().constraintEqualTo(above->bottomAnchor(), 6)
                              : v->topAnchor().constraintEqualTo(root->topAnchor(), 20));
                }
                if (c == Columns - 1) {
                    add(v->trailingAnchor().constraintLessThanOrEqualTo(root->trailingAnchor(), -16));
                    add(v->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -16), pf::LayoutPriorityMedium);
                }
                add(v->widthAnchor().constraintGreaterThanOrEqualToConstant(30));
                if (r == 0 && c == 0) firstMinimumWidth = constraints.back();
                add(v->heightAnchor().constraintEqualToConstant(44), pf::LayoutPriorityDefaultLow);
                previous = v;
            }
            above = previous;
        }
        (void)LayoutConstraint::activate(constraints);
        tree.layout();
    }
};

// Reference: every constraint out and back in, which solves the layout from an empty tableau.
void BM_LayoutSolveFromScratch(benchmark::State& state) {
    Grid grid;
    for (auto _ : state) {
        LayoutConstraint::deactivate(grid.constraints);
        benchmark::DoNotOptimize(LayoutConstraint::activate(grid.constraints).ok());
        grid.tree.layout();
    }
    state.counters["constraints"] = static_cast<double>(grid.tree.root->layoutEngine()->solver().constraintCount());
}
BENCHMARK(BM_LayoutSolveFromScratch)->Unit(benchmark::kMicrosecond);

// One constant (the first view's leading inset, which moves the whole first row) changes, the
// solver re-solves incrementally and the frames are applied.
void BM_LayoutResolveAfterConstantChange(benchmark::State& state) {
    Grid grid;
    double inset = 16;
    for (auto _ : state) {
        inset = inset == 16 ? 24 : 16;
        benchmark::DoNotOptimize(grid.firstGap->setConstant(inset).ok());
        grid.tree.layout();
    }
}
BENCHMARK(BM_LayoutResolveAfterConstantChange)->Unit(benchmark::kMicrosecond);

// A change that moves the optimum to another vertex: the first view's minimum width jumps past
// the width the equal-width wishes give it, so the dual simplex has to pivot.
void BM_LayoutResolveAfterBindingChange(benchmark::State& state) {
    Grid grid;
    double minimum = 30;
    for (auto _ : state) {
        minimum = minimum == 30 ? 90 : 30;
        benchmark::DoNotOptimize(grid.firstMinimumWidth->setConstant(minimum).ok());
        grid.tree.layout();
    }
    // Evidence that the change reaches the frames: the widths of the first two views at 90.
    (void)grid.firstMinimumWidth->setConstant(90);
    grid.tree.layout();
    state.counters["width0"] = grid.tree.items_[1]->layoutRect().size.width;
    state.counters["width1"] = grid.tree.items_[2]->layoutRect().size.width;
    state.counters["right9"] = grid.tree.items_[10]->layoutRect().maxX();
}
BENCHMARK(BM_LayoutResolveAfterBindingChange)->Unit(benchmark::kMicrosecond);

// The same change without applying frames: the solver's share alone.
void BM_LayoutResolveOnlyAfterConstantChange(benchmark::State& state) {
    Grid grid;
    double inset = 16;
    for (auto _ : state) {
        inset = inset == 16 ? 24 : 16;
        benchmark::DoNotOptimize(grid.firstGap->setConstant(inset).ok());
    }
}
BENCHMARK(BM_LayoutResolveOnlyAfterConstantChange)->Unit(benchmark::kMicrosecond);

}  // namespace bench_ui_layout
}  // namespace
