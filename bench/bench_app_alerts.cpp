// Presenting the application's alert, beside a reference measured in the same run: one alert
// (built from its model, presented with its dimming and slide-in transition, run to the end of
// the transition on a manual clock, drawn once by the compositor, then closed by a tap on its
// button) beside the same round of the toolkit's plain presentation of a controller showing the
// same message in a label (default slide-up transition, one drawing, dismissal). The undrawn pair
// leaves the drawing out, which the alert's blurred card dominates.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/controls/alerts/QVAlertViewController.h"
#include "app/controls/alerts/QVAlertViewTransitioning.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Label.h"

namespace {
namespace bench_app_alerts {

struct Screen {
    std::shared_ptr<pf::ManualClock> clock = std::make_shared<pf::ManualClock>(1000.0);
    pf::SharedClockScope scope{clock};
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<pf::ViewController> root = pf::ViewController::make();
    Screen() {
        window->makeKeyAndVisible();
        window->setRootViewController(root);
        pf::RunLoop::main()->runUntilIdle();
    }
    ~Screen() {
        window->setRootViewController(nullptr);
        pf::RunLoop::main()->runUntilIdle();
    }
    // Frames of the display link up to the end of a transition of `seconds`.
    void run(double seconds) {
        for (double t = 0; t < seconds + 0.05; t += 1.0 / 60) {
            clock->advance(1.0 / 60);
            pf::RunLoop::main()->runUntilIdle();
        }
    }
    bool draw() {
        auto image = window->renderImage();
        return image.ok();
    }
};

const char* const kMessage =
    "Content currently unavailable.\nPlease verify that you are connected to the internet "
    "and that your storage is not full";

void presentAlerts(benchmark::State& state, bool draw) {
    Screen screen;
    for (auto _ : state) {
        auto alert =
            QVAlertViewController::remoteResourceLoadingFailedAlertWithFeatureCategory(QVCategory(QVCategoryFilters));
        screen.root->presentViewController(alert, true);
        screen.run(QVAlertViewTransitioning::kPresentingDuration);
        if (draw && !screen.draw()) state.SkipWithError("drawing failed");
        alert->alertViewDidTapButton(*alert->alertView(), QVAlertButtonTop);
        screen.run(0);
        if (screen.root->presentedViewController()) state.SkipWithError("the alert stayed");
    }
}

void BM_PresentAlert_QVAlert(benchmark::State& state) {
    presentAlerts(state, true);
}

// The same without the final drawing: the model, the views, the transition's frames and layout.
void BM_PresentAlertUndrawn_QVAlert(benchmark::State& state) {
    presentAlerts(state, false);
}

void presentPlainControllers(benchmark::State& state, bool draw) {
    Screen screen;
    for (auto _ : state) {
        auto plain = pf::ViewController::make();
        auto label = pf::Label::make(pf::Rect::make(40, 250, 295, 120));
        label->setNumberOfLines(0);
        label->setText(kMessage);
        plain->view()->addSubview(label);
        screen.root->presentViewController(plain, true);
        screen.run(0.5);
        if (draw && !screen.draw()) state.SkipWithError("drawing failed");
        screen.root->dismissViewController(false);
        screen.run(0);
        if (screen.root->presentedViewController()) state.SkipWithError("the controller stayed");
    }
}

void BM_PresentPlainController_Toolkit(benchmark::State& state) {
    presentPlainControllers(state, true);
}

void BM_PresentPlainControllerUndrawn_Toolkit(benchmark::State& state) {
    presentPlainControllers(state, false);
}

BENCHMARK(BM_PresentAlert_QVAlert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentPlainController_Toolkit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentAlertUndrawn_QVAlert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentPlainControllerUndrawn_Toolkit)->Unit(benchmark::kMillisecond);

void reportAppAlerts(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    auto ratio = [&](const std::string& what, const std::string& of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-36s %9.3f ms = %6.2f x %s (%.3f ms)\n", what.c_str(), t[what], t[what] / t[of], of.c_str(),
                   t[of]);
    };
    r.heading("\nRatios to the reference of the same job in the same run:\n");
    ratio("BM_PresentAlert_QVAlert", "BM_PresentPlainController_Toolkit");
    ratio("BM_PresentAlertUndrawn_QVAlert", "BM_PresentPlainControllerUndrawn_Toolkit");
}

const bool appAlertsHooks = benchsupport::addFileHooks({.report = reportAppAlerts});

}  // namespace bench_app_alerts
}  // namespace
