// One frame of a finger dragging the toolbars' pane: the touch event, the pan's step through the
// top view's track, the constraint that holds the top view where the finger put it, and the
// window's layout pass. The reference is the same frame for a plain view of the same size whose
// pan moves its centre directly (no track, no constraints), in the same run: the ratio is what
// the pane's bookkeeping costs on top of a bare drag. A second pair moves the top layer along its
// track from code, as the physics does after a flick: the pane of a whole toolbars controller
// (its top layer carrying a bar of cells over the category's bar, pinned as a screen pins it)
// beside a bare pane; the ratio is what the bars cost per frame. The finger cannot take the
// toolbars' top layer in the bench, since the bar of cells covering it scrolls under a finger.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Screen.h"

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

// A category whose collection item opens a top bar of eight tools.
constexpr std::string_view kToolsModel = R"({"key": "QVToolsBenchModel", "featureCategory": "QVCategoryCanvas",
  "categories": [{"key": "Tools", "items": [
    {"key": "Crop", "type": "QVFeatureItemCollection", "firstItemIsInitiallySelected": true, "items": [
      {"key": "T1"}, {"key": "T2"}, {"key": "T3"}, {"key": "T4"},
      {"key": "T5"}, {"key": "T6"}, {"key": "T7"}, {"key": "T8"}]},
    {"key": "Refit"}]}]})";

// One frame of the top layer moved along its track from code (as the pane's physics moves it
// after a flick), then the window's layout pass.
template <class Pane>
void movePaneFrames(benchmark::State& state, const Pane& pane, const std::shared_ptr<pf::Window>& window) {
    const pf::Point down = pane->topView()->center();
    bool upward = true;
    for (auto _ : state) {
        pane->topView()->setCenter({down.x, down.y - (upward ? 20 : 40)});
        upward = !upward;
        window->layoutIfNeeded();
        benchmark::DoNotOptimize(pane->topView()->center());
    }
}

void BM_PaneMoveFrame(benchmark::State& state) {
    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    auto pane = QVPaneView::make(pf::Rect::make(0, kPaneTop, kPaneWidth, kPaneHeight));
    window->addSubview(pane);
    pane->slideDownAnimated(false);
    window->layoutIfNeeded();
    movePaneFrames(state, pane, window);
}
BENCHMARK(BM_PaneMoveFrame);

void BM_ToolbarsPaneMoveFrame(benchmark::State& state) {
    QVFeatureRegisterClasses();
    auto model = QVFeature::featureFromDictionary(*pf::Json::parse(kToolsModel), "Bench.plist");
    if (!model) {
        state.SkipWithError("the bench model did not load");
        return;
    }
    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    auto toolbars = QVToolbarsViewController::withFeature(*model);
    const double height = qv_toolbarsHeight(*pf::Screen::mainScreen());
    toolbars->view()->setFrame(pf::Rect::make(0, kPaneTop - 1, window->bounds().size.width, height));
    window->addSubview(toolbars->view());
    window->layoutIfNeeded();
    toolbars->selectItem((*model)->itemForKeyPath("Tools"), false, true);
    // The top layer down at once, carrying the one top bar of the model.
    toolbars->paneView()->slideDownAnimated(false);
    window->layoutIfNeeded();
    auto topBar = toolbars->barForKey("Tools.Crop");
    if (!topBar || topBar->indexPathsForVisibleItems().empty()) {
        state.SkipWithError("the toolbars' top bar shows no cells");
        return;
    }
    movePaneFrames(state, toolbars->paneView(), window);
}
BENCHMARK(BM_ToolbarsPaneMoveFrame);

void reportAppToolbars(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    if (!t.count("BM_PaneDragFrame") || !t.count("BM_PlainViewDragFrame") || t["BM_PlainViewDragFrame"] <= 0) return;
    r.heading("\nA pane drag frame beside a plain view's drag frame in the same run:\n");
    r.line("%-24s %9.2f us = %6.2f x BM_PlainViewDragFrame (%.2f us)\n", "BM_PaneDragFrame",
           t["BM_PaneDragFrame"] / 1e3, t["BM_PaneDragFrame"] / t["BM_PlainViewDragFrame"],
           t["BM_PlainViewDragFrame"] / 1e3);
    if (!t.count("BM_ToolbarsPaneMoveFrame") || !t.count("BM_PaneMoveFrame") || t["BM_PaneMoveFrame"] <= 0) return;
    r.heading("\nThe toolbars' pane with its bars beside a bare pane, the top layer moved from code:\n");
    r.line("%-24s %9.2f us = %6.2f x BM_PaneMoveFrame (%.2f us)\n", "BM_ToolbarsPaneMoveFrame",
           t["BM_ToolbarsPaneMoveFrame"] / 1e3, t["BM_ToolbarsPaneMoveFrame"] / t["BM_PaneMoveFrame"],
           t["BM_PaneMoveFrame"] / 1e3);
}

const bool appToolbarsHooks = benchsupport::addFileHooks({
    .report = reportAppToolbars,
});

}  // namespace bench_app_toolbars
}  // namespace
