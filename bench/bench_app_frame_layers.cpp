// One decorative frame layer on a 4000 × 3000 photo beside a plain copy pass of the same size,
// timed in the same run (the ratio is the layer's cost in copies):
//   - the plain layer (an edge band with the marble base under its mask) and the tiled layer
//     (the stripes repeated, turned), each over the whole output;
//   - the same two drawn as a 1920 × 1080 screen pass of a visible rectangle;
// and a lookup of a pattern in the catalogue (its entry, and two new textures from its decoded
// images) beside decoding its two image files with OpenCV's imread.
#include <numbers>
#include <opencv2/imgcodecs.hpp>

#include "app/features/common/frames/QVImageTileableFrameProcessor.h"
#include "app/features/common/frames/QVPatternModels.h"
#include "bench/ProcessorBenchSupport.h"
#include "platform/foundation/Bundle.h"

namespace {
namespace bench_app_frame_layers {

using namespace procbench;

const cv::Size kFrameScreen(1920, 1080);
const cv::Rect2d kFrameVisibleRect(0, 0, 1920, 1080);

cv::Mat bandMask() {
    cv::Mat mask(256, 256, CV_8UC1);
    for (int row = 0; row < 256; ++row)
        for (int col = 0; col < 256; ++col) {
            const int d = std::min({col, 255 - col, row, 255 - row});
            mask.at<uchar>(row, col) = d < 30 ? 255 : 0;
        }
    return mask;
}

struct Fixture {
    std::shared_ptr<MVTexture> input = MVMMTexture::makeWithImage(photoSizedImage());
    std::shared_ptr<MVTexture> output = MVMMTexture::makeWithPropertiesOf(*input);
    std::shared_ptr<MVTexture> band = MVMMTexture::makeWithImage(bandMask());
    QVImageFrameProcessor plain{input, output};
    QVImageTileableFrameProcessor tiled{input, output};
    GPUWait wait{output};
    CopyPass copy{input};

    Fixture() {
        auto marble = QVPatternModels::modelForPatternName("QVFramePatternMarble");
        plain.setImageFrame(std::make_shared<QVImageFrame>(marble->baseTexture(), marble->baseMaskTexture(), band, 0));
        plain.setColor(marble->suggestedColor());
        auto stripes = QVPatternModels::modelForPatternName("QVFramePatternStripes");
        tiled.setImageFrame(std::make_shared<QVImageFrame>(stripes->baseTexture(), stripes->baseMaskTexture(), band, 0),
                            stripes->angle(), stripes->translation());
        tiled.setAdditiveAngle(-std::numbers::pi / 4);
        tiled.setColor(stripes->suggestedColor());
        plain.process();
        tiled.process();
        wait();
    }
};

template <class Processor>
void wholeLayer(benchmark::State& state, Processor Fixture::*layer) {
    makeContextCurrent();
    Fixture f;
    jobBesideReference(
        state,
        [&] {
            (f.*layer).process();
            f.wait();
        },
        [&] { f.copy(); }, "copy");
}

template <class Processor>
void screenLayer(benchmark::State& state, Processor Fixture::*layer) {
    makeContextCurrent();
    Fixture f;
    ScreenPass draw(kFrameScreen, kFrameVisibleRect);
    jobBesideReference(
        state, [&] { draw(f.*layer); }, [&] { draw(f.copy.copy); }, "copy");
}

void BM_FrameLayerWholeBesideCopy(benchmark::State& state) {
    wholeLayer(state, &Fixture::plain);
}
BENCHMARK(BM_FrameLayerWholeBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_TiledFrameLayerWholeBesideCopy(benchmark::State& state) {
    wholeLayer(state, &Fixture::tiled);
}
BENCHMARK(BM_TiledFrameLayerWholeBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FrameLayerScreenBesideCopy(benchmark::State& state) {
    screenLayer(state, &Fixture::plain);
}
BENCHMARK(BM_FrameLayerScreenBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_TiledFrameLayerScreenBesideCopy(benchmark::State& state) {
    screenLayer(state, &Fixture::tiled);
}
BENCHMARK(BM_TiledFrameLayerScreenBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PatternLookupBesideImread(benchmark::State& state) {
    makeContextCurrent();
    const auto bundle = pf::Bundle::main();
    const auto basePath = bundle.pathForResource("PatternMarble", "png");
    const auto maskPath = bundle.pathForResource("PatternMarbleMask", "png");
    if (!basePath || !maskPath) {
        state.SkipWithError("the pattern images are not in the bundle");
        return;
    }
    QVPatternModels::modelForPatternName("QVFramePatternMarble");
    jobBesideReference(
        state,
        [&] {
            auto model = QVPatternModels::modelForPatternName("QVFramePatternMarble");
            benchmark::DoNotOptimize(model->baseTexture()->name());
        },
        [&] {
            cv::Mat base = cv::imread(basePath->string(), cv::IMREAD_UNCHANGED);
            cv::Mat mask = cv::imread(maskPath->string(), cv::IMREAD_UNCHANGED);
            benchmark::DoNotOptimize(base.data);
            benchmark::DoNotOptimize(mask.data);
        },
        "imread");
}
BENCHMARK(BM_PatternLookupBesideImread)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace bench_app_frame_layers
}  // namespace
