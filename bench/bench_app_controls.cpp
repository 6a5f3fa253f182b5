// The colour picker's response to a finger, each beside a reference measured in the same run:
//   - one touch move in the box picker (tracking, the box position, the marker layers moved and
//     recoloured) beside a copy pass of the box's size in pixels (690 x 690 at scale 2) on the GPU,
//     waited for;
//   - the same touch move followed by the frame that shows it (the window composited and read
//     back, as a headless window renders) beside the same copy pass.
// The aim is one frame (16.7 ms) on llvmpipe for the second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "app/controls/QVBoxColorPickerWithHueSlider.h"
#include "bench/RatioReporter.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/views/Window.h"

namespace {
namespace bench_app_controls {

const bool kHeadless = [] {
    setenv("EGL_PLATFORM", "surfaceless", 0);
    return true;
}();

struct PickerScreen {
    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<QVBoxColorPickerWithHueSlider> picker;
    std::unique_ptr<pf::TouchSynthesizer> touches;
    bool ok = false;

    PickerScreen() {
        auto group = pf::Compositor::sharegroup();
        if (!group.ok()) return;
        context = MVGLContext::make(*group);
        MVGLContext::setCurrentContext(context);
        window = pf::Window::make();
        window->makeKeyAndVisible();
        picker = QVBoxColorPickerWithHueSlider::make(pf::Rect::make(0, 150, 375, 443), context);
        window->addSubview(picker);
        picker->setNeedsLayout();
        picker->layoutIfNeeded();
        touches = std::make_unique<pf::TouchSynthesizer>(window);
        auto first = window->renderImage();
        ok = first.ok();
    }
    // Two points of the box that the finger moves between.
    pf::Point boxPoint(int i) const {
        const pf::Size size = picker->box()->bounds().size;
        const pf::Point local =
            i % 2 ? pf::Point{size.width * 0.3, size.height * 0.6} : pf::Point{size.width * 0.7, size.height * 0.35};
        return picker->box()->convertPointToView(local, nullptr);
    }
};

PickerScreen& screen() {
    static PickerScreen s;
    return s;
}

void BM_TouchMovesMarker_BoxPicker(benchmark::State& state) {
    auto& s = screen();
    if (!s.ok) return state.SkipWithError("no GL window");
    s.touches->touchDown(1, s.boxPoint(0));
    int i = 1;
    for (auto _ : state) {
        s.touches->touchMove(1, s.boxPoint(i++));
        benchmark::DoNotOptimize(s.picker->boxMarker()->position());
    }
    s.touches->touchUp(1);
}
BENCHMARK(BM_TouchMovesMarker_BoxPicker)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TouchToFrame_BoxPicker(benchmark::State& state) {
    auto& s = screen();
    if (!s.ok) return state.SkipWithError("no GL window");
    s.touches->touchDown(1, s.boxPoint(0));
    int i = 1;
    for (auto _ : state) {
        s.touches->touchMove(1, s.boxPoint(i++));
        auto shot = s.window->renderImage();
        if (!shot.ok()) state.SkipWithError("rendering failed");
        benchmark::DoNotOptimize(shot);
    }
    s.touches->touchUp(1);
}
BENCHMARK(BM_TouchToFrame_BoxPicker)->Unit(benchmark::kMillisecond)->UseRealTime();

// A passthrough draw of a texture of the box's pixel size into another, waited for.
void BM_CopyPassOfBoxSize_Reference(benchmark::State& state) {
    auto& s = screen();
    if (!s.ok) return state.SkipWithError("no GL window");
    MVGLContext::setCurrentContext(s.context);
    const pf::Size box = s.picker->box()->bounds().size;
    const double scale = s.picker->box()->contentScaleFactor();
    const int w = int(box.width * scale), h = int(box.height * scale);
    auto source = MVMMTexture::makeWithImage(cv::Mat(h, w, CV_8UC4, cv::Scalar(10, 20, 30, 255)));
    auto target = MVMMTexture::make({double(w), double(h)}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    auto drawer = MVRectDrawer::drawerWithSourceTexture(source);
    auto fbo = MVFbo::fboWithTexture(target);
    const cv::Rect2d whole(0, 0, w, h);
    drawer->drawRect(whole, fbo, whole);
    glFinish();
    for (auto _ : state) {
        drawer->drawRect(whole, fbo, whole);
        glFinish();
    }
}
BENCHMARK(BM_CopyPassOfBoxSize_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

void reportAppControls(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    auto ratio = [&](const std::string& what, const std::string& of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-32s %10.4f ms = %7.4f x %s (%.3f ms)\n", what.c_str(), t[what], t[what] / t[of], of.c_str(),
                   t[of]);
    };
    r.heading("\nRatios to the reference of the same job in the same run:\n");
    ratio("BM_TouchMovesMarker_BoxPicker", "BM_CopyPassOfBoxSize_Reference");
    ratio("BM_TouchToFrame_BoxPicker", "BM_CopyPassOfBoxSize_Reference");
    if (t.count("BM_TouchToFrame_BoxPicker"))
        r.line("%-32s %9.3f ms = %6.2f frames of 16.7 ms\n", "BM_TouchToFrame_BoxPicker",
               t["BM_TouchToFrame_BoxPicker"], t["BM_TouchToFrame_BoxPicker"] / (1000.0 / 60));
}

void finishAppControls() {
    auto& s = screen();
    if (s.window)
        for (const auto& v : s.window->subviews()) v->removeFromSuperview();
    s.picker.reset();
    s.touches.reset();
    MVGLContext::setCurrentContext(nullptr);
}

const bool appControlsHooks = benchsupport::addFileHooks({
    .report = reportAppControls,
    .finish = finishAppControls,
});

}  // namespace bench_app_controls
}  // namespace
