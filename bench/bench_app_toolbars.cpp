// One frame of a finger dragging the toolbars' pane: the touch event, the pan's step through the
// top view's track, the constraint that holds the top view where the finger put it, and the
// window's layout pass. The reference is the same frame for a plain view of the same size whose
// pan moves its centre directly (no track, no constraints), in the same run: the ratio is what
// the pane's bookkeeping costs on top of a bare drag.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/toolbars/panes/QVPaneView.h"
#include "bench/RatioReporter.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"

namespace {
namespace bench_app_toolbars {

constexpr double kPaneTop = 400, kPaneWidth = 375, kPaneHeight = 120;

// A finger down on the view, already past the pan's hysteresis, then moved up and down by 20
// points a frame so that the dragged layer never reaches the end of its track.
struct Drag {
    std::shared_ptr<pf::Window> window = pf::Window::make();
    pf::TouchSynthesizer touches{window};
    bool upward = true;

    void start() {
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        touches.touchDown(1, {180, kPaneTop + 60});
        touches.touchMove(1, {180, kPaneTop + 40});
        window->layoutIfNeeded();
    }
    void frame() {
        touches.touchMove(1, {180, kPaneTop + (upward ? 20 : 40)});
        upward = !upward;
        window->layoutIfNeeded();
    }
    void stop() { touches.touchUp(1); }
};

void BM_PaneDragFrame(benchmark::State& state) {
    Drag drag;
    auto pane = QVPaneView::make(pf::Rect::make(0, kPaneTop, kPaneWidth, kPaneHeight));
    drag.window->addSubview(pane);
    pane->slideDownAnimated(false);
    drag.start();
    if (pane->topView()->center().y >= kPaneHeight / 2) {
        state.SkipWithError("the pane's top view did not follow the finger");
        return;
    }
    for (auto _ : state) {
        drag.frame();
        benchmark::DoNotOptimize(pane->topView()->center());
    }
    drag.stop();
}
BENCHMARK(BM_PaneDragFrame);

void BM_PlainViewDragFrame(benchmark::State& state) {
    Drag drag;
    auto view = pf::View::make(pf::Rect::make(0, kPaneTop, kPaneWidth, kPaneHeight));
    drag.window->addSubview(view);
    auto pan = pf::PanGestureRecognizer::make([view](pf::GestureRecognizer& r) {
        auto& p = static_cast<pf::PanGestureRecognizer&>(r);
        view->setCenter(view->center() + p.translationInView(view->superview().get()));
        p.setTranslation({0, 0}, view->superview().get());
    });
    view->addGestureRecognizer(pan);
    const double before = view->center().y;
    drag.start();
    if (view->center().y >= before) {
        state.SkipWithError("the view did not follow the finger");
        return;
    }
    for (auto _ : state) {
        drag.frame();
        benchmark::DoNotOptimize(view->center());
    }
    drag.stop();
}
BENCHMARK(BM_PlainViewDragFrame);

void reportAppToolbars(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    if (!t.count("BM_PaneDragFrame") || !t.count("BM_PlainViewDragFrame") || t["BM_PlainViewDragFrame"] <= 0) return;
    r.heading("\nA pane drag frame beside a plain view's drag frame in the same run:\n");
    r.line("%-24s %9.2f us = %6.2f x BM_PlainViewDragFrame (%.2f us)\n", "BM_PaneDragFrame",
           t["BM_PaneDragFrame"] / 1e3, t["BM_PaneDragFrame"] / t["BM_PlainViewDragFrame"],
           t["BM_PlainViewDragFrame"] / 1e3);
}

const bool appToolbarsHooks = benchsupport::addFileHooks({
    .report = reportAppToolbars,
});

}  // namespace bench_app_toolbars
}  // namespace
