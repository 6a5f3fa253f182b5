// The Frame and Border features' processors with a moved photo: one drag frame of each drawn to a
// 1920 × 1080 screen beside a copy pass of the same size (the canvas cleared, the photo drawn into
// its quad, the frame or border over it), the accept render at 4000 × 3000 beside a copy pass,
// and a switch to another border (two tiles loaded) beside decoding both with cv::imread.
#include <opencv2/imgcodecs.hpp>

#include "app/features/compose/border/QVBorderWithTransformProcessor.h"
#include "app/features/compose/frame/QVFrameWithTransformProcessor.h"
#include "bench/ProcessorBenchSupport.h"
#include "platform/foundation/Bundle.h"

namespace {
namespace bench_app_frame_border {

using namespace procbench;

// Both the photo size and the framebuffer size of the drag benchmarks, so one photo pixel falls on
// one screen pixel.
const cv::Size kDragScreen(1920, 1080);

// The corners are fractions of the size, so the quad keeps its place relative to the photo at each
// render size. At 1920 × 1080 they are (384, 108), (1728, 216), (1536, 1026) and (192, 918), all
// inside the canvas, so some bare canvas shows on every side of the tilted photo.
std::shared_ptr<MVQuad> movedQuad(cv::Size size) {
    const double w = size.width, h = size.height;
    return std::make_shared<MVQuad>(MVQuadCorners{pf::Point{0.2 * w, 0.1 * h}, pf::Point{0.9 * w, 0.2 * h},
                                                  pf::Point{0.8 * w, 0.95 * h}, pf::Point{0.1 * w, 0.85 * h}});
}

cv::Mat imageOfSize(cv::Size size) {
    cv::Mat resized;
    cv::resize(photoSizedImage(), resized, size, 0, 0, cv::INTER_AREA);
    return resized;
}

template <class Processor>
struct MovedPhotoFixture {
    // Members are initialised in the order of their declaration below, not of this list, so the
    // textures must stay declared ahead of the processor, the wait and the copy that take them.
    explicit MovedPhotoFixture(cv::Size size)
        : input(MVMMTexture::makeWithImage(imageOfSize(size))),
          output(MVMMTexture::makeWithPropertiesOf(*input)),
          mask(MVMMTexture::makeWithImage(cv::Mat(1, 1, CV_8UC4, cv::Scalar::all(255)))),
          processor(input, mask, output),
          wait(output),
          copy(input) {
        // One render is made and waited for here, so that the processor's first run stays out of
        // the timed job.
        processor.setObjects({movedQuad(size)});
        processor.process();
        wait();
    }
    std::shared_ptr<MVTexture> input, output, mask;
    Processor processor;
    GPUWait wait;
    CopyPass copy;
};

// configure runs after the fixture's own render and before the job, so the call that sets the
// pattern or border is not timed. The visible rectangle spans the whole photo, which makes the
// draw and the copy cover the same number of pixels.
template <class Processor>
void dragFrameBesideCopy(benchmark::State& state, void (*configure)(Processor&)) {
    makeContextCurrent();
    MovedPhotoFixture<Processor> f(kDragScreen);
    configure(f.processor);
    ScreenPass draw(kDragScreen, cv::Rect2d(0, 0, kDragScreen.width, kDragScreen.height));
    jobBesideReference(
        state, [&] { draw(f.processor); }, [&] { f.copy(); }, "copy");
}

// The drag and accept benchmarks share these settings, so their figures belong to the same frame.
void configureFrame(QVFrameWithTransformProcessor& frame) {
    frame.setPatternModelName("QVFramePatternStripes");
    frame.setWidthFactor(1.5);
}

void configureBorder(QVBorderWithTransformProcessor& border) {
    border.setBorderModel(QVBorderModel::make("BorderWaves.jpg", false, "BorderDots.jpg", false));
    border.setWidth(0.8);
}

void BM_FrameDragFrameBesideCopy(benchmark::State& state) {
    dragFrameBesideCopy<QVFrameWithTransformProcessor>(state, configureFrame);
}
// With manual time the library reports the durations handed to it for each iteration instead of
// timing the loop body itself.
BENCHMARK(BM_FrameDragFrameBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_BorderDragFrameBesideCopy(benchmark::State& state) {
    dragFrameBesideCopy<QVBorderWithTransformProcessor>(state, configureBorder);
}
BENCHMARK(BM_BorderDragFrameBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

template <class Processor>
void acceptBesideCopy(benchmark::State& state, void (*configure)(Processor&)) {
    makeContextCurrent();
    MovedPhotoFixture<Processor> f(cv::Size(kWidth, kHeight));
    configure(f.processor);
    jobBesideReference(
        state,
        [&] {
            // GL calls can return before the GPU has done the work, so without the wait only the
            // submission would be timed.
            f.processor.process();
            f.wait();
        },
        [&] { f.copy(); }, "copy");
}

void BM_FrameAcceptRenderBesideCopy(benchmark::State& state) {
    acceptBesideCopy<QVFrameWithTransformProcessor>(state, configureFrame);
}
BENCHMARK(BM_FrameAcceptRenderBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_BorderAcceptRenderBesideCopy(benchmark::State& state) {
    acceptBesideCopy<QVBorderWithTransformProcessor>(state, configureBorder);
}
BENCHMARK(BM_BorderAcceptRenderBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_BorderSwitchBesideImread(benchmark::State& state) {
    makeContextCurrent();
    MovedPhotoFixture<QVBorderWithTransformProcessor> f(kDragScreen);
    // The paths are looked up once, before the job, so the reference times reading and decoding
    // alone.
    const auto waves = pf::Bundle::main().pathForResource("BorderWaves.jpg");
    const auto dots = pf::Bundle::main().pathForResource("BorderDots.jpg");
    if (!waves || !dots) {
        state.SkipWithError("the border tiles are not in the bundle");
        return;
    }
    // Alternating the model makes each run a real change: the first run sets waves then dots, the
    // second dots then waves. Both use the same two files, so the reference stays comparable.
    bool flip = false;
    jobBesideReference(
        state,
        [&] {
            flip = !flip;
            f.processor.setBorderModel(flip ? QVBorderModel::make("BorderWaves.jpg", false, "BorderDots.jpg", false)
                                            : QVBorderModel::make("BorderDots.jpg", false, "BorderWaves.jpg", false));
            f.wait();
        },
        [&] {
            cv::Mat a = cv::imread(waves->string(), cv::IMREAD_COLOR), b = cv::imread(dots->string(), cv::IMREAD_COLOR);
            benchmark::DoNotOptimize(a.data);
            benchmark::DoNotOptimize(b.data);
        },
        "imread");
}
BENCHMARK(BM_BorderSwitchBesideImread)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_app_frame_border
}  // namespace
