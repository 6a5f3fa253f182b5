// The frame base processor's chain (the Regular bundle with the tiled stripes pattern) on a
// 4000 × 3000 photo beside a plain copy pass of the same size, timed in the same run (the ratio is
// the chain's cost in copies): whole, and as a 1920 × 1080 screen pass of a visible rectangle;
// and a bundle change (the rebuild of the chain and its first run) beside decoding the new
// bundle's mask with OpenCV's imread.
#include <opencv2/imgcodecs.hpp>

#include "app/features/common/frames/QVFrameBaseProcessor.h"
#include "bench/ProcessorBenchSupport.h"
#include "platform/foundation/Bundle.h"

namespace {
namespace bench_app_frame_chain {

using namespace procbench;

const cv::Size kChainScreen(1920, 1080);

struct ChainFixture {
    std::shared_ptr<MVTexture> input = MVMMTexture::makeWithImage(photoSizedImage());
    std::shared_ptr<MVTexture> output = MVMMTexture::makeWithPropertiesOf(*input);
    QVFrameBaseProcessor frame{input, output};
    GPUWait wait{output};
    CopyPass copy{input};

    ChainFixture() {
        frame.setPatternModelName("QVFramePatternStripes");
        frame.setPatternRotations(1);
        frame.process();
        wait();
    }
};

void BM_FrameChainWholeBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    ChainFixture f;
    jobBesideReference(
        state,
        [&] {
            f.frame.process();
            f.wait();
        },
        [&] { f.copy(); }, "copy");
}
BENCHMARK(BM_FrameChainWholeBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FrameChainScreenBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    ChainFixture f;
    ScreenPass draw(kChainScreen, cv::Rect2d(0, 0, 1920, 1080));
    jobBesideReference(
        state, [&] { draw(f.frame); }, [&] { draw(f.copy.copy); }, "copy");
}
BENCHMARK(BM_FrameChainScreenBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FrameBundleChangeBesideImread(benchmark::State& state) {
    makeContextCurrent();
    ChainFixture f;
    const auto maskPath = pf::Bundle::main().pathForResource("HeartFrameMask", "png");
    if (!maskPath) {
        state.SkipWithError("the frame masks are not in the bundle");
        return;
    }
    bool heart = false;
    jobBesideReference(
        state,
        [&] {
            heart = !heart;
            f.frame.setFrameBundleName(heart ? "QVFrameBundleHeart" : "QVFrameBundleRegular");
            f.frame.process();
            f.wait();
        },
        [&] {
            cv::Mat mask = cv::imread(maskPath->string(), cv::IMREAD_UNCHANGED);
            benchmark::DoNotOptimize(mask.data);
        },
        "imread");
}
BENCHMARK(BM_FrameBundleChangeBesideImread)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_app_frame_chain
}  // namespace
