// One widget-drag frame of each dual-mask feature on a 4000 × 3000 photo beside a copy pass of the
// same rectangle, timed in the same run: the mask's centre moves by a pixel, the widget's three
// paths are rebuilt and placed, and the 1920 × 1080 visible rectangle is processed straight into a
// screen framebuffer (what a drag redraws). The aim is 30 frames a second on the software
// renderer. The target's mask overlay pass is timed beside the same copy.

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/processors/framework/MVPassthroughProcessor.h"
#include "app/features/tone/dualmask/QVDualMaskWidgetBehavior.h"
#include "app/features/tone/duo/QVDuoProcessor.h"
#include "app/features/tone/target/QVTargetProcessor.h"
#include "app/features/tone/tiltshift/QVTiltShiftProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_app_dualmask_drag {

using namespace procbench;

const cv::Size kDualMaskScreen(1920, 1080);
const cv::Rect2d kDualMaskVisibleRect(1000, 900, 1920, 1080);

template <class P>
struct DualMaskFixture {
    cv::Mat image = photoSizedImage();
    std::shared_ptr<MVTexture> input = MVMMTexture::makeWithImage(image);
    std::shared_ptr<MVTexture> output = MVMMTexture::makeWithPropertiesOf(*input);
    std::shared_ptr<MVTexture> copyOutput = MVMMTexture::makeWithPropertiesOf(*input);
    std::shared_ptr<MVTexture> mask = MVTexture::textureWithImage(cv::Mat(1, 1, CV_8U, cv::Scalar(255)));
    std::shared_ptr<P> feature = std::make_shared<P>(input, mask, output);
    MVPassthroughProcessor copy{input, copyOutput};
    std::shared_ptr<MVTexture> screen =
        MVMMTexture::make(cv::Size2d(kDualMaskScreen), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    std::shared_ptr<MVFbo> fbo = MVFbo::fboWithTexture(screen);
    GPUWait screenWait{screen};
    float step = 1;

    DualMaskFixture() {
        feature->setCenter({2000, 1500});
        feature->setDiameter(1200);
        feature->setMaskType(QVDualMaskType(QVDualMaskTypeRadial));
        if constexpr (std::is_same_v<P, QVTargetProcessor>) feature->setExposure(0.4);
        if constexpr (std::is_same_v<P, QVTiltShiftProcessor>) feature->setIntensity(0.5);
        feature->process();
        screenWait();
    }
    template <class R>
    void drawOnScreen(R& runner) {
        fbo->bindAndDrawOnScreen(
            [&] { runner.processToFramebufferWithSize(cv::Size2d(kDualMaskScreen), kDualMaskVisibleRect); });
        screenWait();
    }
    // The mask moves by a pixel and the widget's paths are rebuilt for it.
    void dragStep() {
        step = -step;
        MVVector2 c = feature->center();
        feature->setCenter({c.x + step, c.y});
        const QVDualMaskState state{feature->center(), feature->diameter(), feature->spread(), feature->angle()};
        const QVDualMaskType type = feature->maskType();
        const QVDualMaskWidgetMetrics metrics{2, 1, 6000};
        const pf::AffineTransform place = pf::AffineTransform::makeRotation(state.angle)
                                              .concatenating(pf::AffineTransform::makeTranslation(state.center.x / 2,
                                                                                                   state.center.y / 2));
        for (auto path : {QVDualMaskWidgetBehavior::centerHandlePathFor(type),
                          QVDualMaskWidgetBehavior::widgetBodyPathFor(type, state, metrics),
                          QVDualMaskWidgetBehavior::spreadHandlesPathFor(type, state, metrics, 0)}) {
            if (path) path->apply(place);
            benchmark::DoNotOptimize(path);
        }
    }
};

template <class P>
void dragFrameBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    DualMaskFixture<P> f;
    const auto frame = [&] {
        f.dragStep();
        f.drawOnScreen(*f.feature);
    };
    // A drag's first two frames come before the timing: they compile the programs the drag draws
    // with, once for the process.
    for (int i = 0; i < 2; ++i) frame();
    jobBesideReference(state, frame, [&] { f.drawOnScreen(f.copy); }, "copy");
}

void BM_TargetDragFrameBesideCopy(benchmark::State& state) { dragFrameBesideCopy<QVTargetProcessor>(state); }
void BM_DuoDragFrameBesideCopy(benchmark::State& state) { dragFrameBesideCopy<QVDuoProcessor>(state); }
void BM_TiltShiftDragFrameBesideCopy(benchmark::State& state) { dragFrameBesideCopy<QVTiltShiftProcessor>(state); }
BENCHMARK(BM_TargetDragFrameBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DuoDragFrameBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TiltShiftDragFrameBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_TargetOverlayPassBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    DualMaskFixture<QVTargetProcessor> f;
    const pf::Rect visible = pf::Rect::make(kDualMaskVisibleRect.x, kDualMaskVisibleRect.y,
                                            kDualMaskVisibleRect.width, kDualMaskVisibleRect.height);
    jobBesideReference(
        state,
        [&] {
            f.fbo->bindAndDrawOnScreen([&] {
                f.feature->drawOverlayOnFramebufferWithSize(pf::Size{1920, 1080}, visible);
            });
            f.screenWait();
        },
        [&] { f.drawOnScreen(f.copy); }, "copy");
}
BENCHMARK(BM_TargetOverlayPassBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_app_dualmask_drag
}  // namespace
