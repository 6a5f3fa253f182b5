// The frame base processor's chain (the Regular bundle with the tiled stripes pattern) on a
// 4000 × 3000 photo beside a plain copy pass of the same size, timed in the same run (the ratio is
// the chain's cost in copies): whole, and as a 1920 × 1080 screen pass of a visible rectangle;
// and a bundle change (the rebuild of the chain and its first run) beside decoding the new
// bundle's mask with OpenCV's imread.
#include <chrono>
#include <opencv2/imgcodecs.hpp>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/processors/framework/MVPassthroughProcessor.h"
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
    std::shared_ptr<MVTexture> copyOutput = MVMMTexture::makeWithPropertiesOf(*input);
    QVFrameBaseProcessor frame{input, output};
    MVPassthroughProcessor copy{input, copyOutput};
    GPUWait wait{output}, copyWait{copyOutput};

    ChainFixture() {
        frame.setPatternModelName("QVFramePatternStripes");
        frame.setPatternRotations(1);
        frame.process();
        copy.process();
        wait();
        copyWait();
    }
};

template <class Job, class Reference>
void chainBesideReference(benchmark::State& state, Job job, Reference reference, const char* referenceName) {
    using Clock = std::chrono::steady_clock;
    double jobSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        job();
        auto middle = Clock::now();
        reference();
        auto end = Clock::now();
        const double jobTime = std::chrono::duration<double>(middle - start).count();
        state.SetIterationTime(jobTime);
        jobSeconds += jobTime;
        referenceSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["ms"] = 1000 * jobSeconds / iterations;
    state.counters[std::string(referenceName) + "_ms"] = 1000 * referenceSeconds / iterations;
    state.counters["ratio"] = jobSeconds / referenceSeconds;
}

void BM_FrameChainWholeBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    ChainFixture f;
    chainBesideReference(
        state,
        [&] {
            f.frame.process();
            f.wait();
        },
        [&] {
            f.copy.process();
            f.copyWait();
        },
        "copy");
}
BENCHMARK(BM_FrameChainWholeBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FrameChainScreenBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    ChainFixture f;
    auto screen = MVMMTexture::make(cv::Size2d(kChainScreen), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    auto fbo = MVFbo::fboWithTexture(screen);
    GPUWait screenWait{screen};
    auto draw = [&](MVScreenProcessing& processor) {
        fbo->bindAndDrawOnScreen([&] {
            processor.processToFramebufferWithSize(cv::Size2d(kChainScreen), cv::Rect2d(0, 0, 1920, 1080));
        });
        screenWait();
    };
    chainBesideReference(
        state, [&] { draw(f.frame); }, [&] { draw(f.copy); }, "copy");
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
    chainBesideReference(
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
