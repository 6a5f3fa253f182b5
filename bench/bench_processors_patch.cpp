// A circular patch draw on a 4000 × 3000 RGBA8 photo (radius 100 pixels: 1024 rim reads of the
// target, 1024 more of the source in patch mode, the membrane over the 2041 mesh vertices and one
// draw), waited for, beside two plain copies of the same 200 × 200 patch square in the same run:
// the rect copy processor drawing it from the input into the output, and cv::Mat::copyTo of the
// same bytes. One run per mode: patch (0), heal (1), clone (2).
#include <chrono>
#include <functional>

#include "MVEngine/processors/retouch/MVCircularPatchProcessor.h"
#include "MVEngine/processors/filters/MVRectCopyProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_processors_patch {

using namespace procbench;

constexpr double kRadius = 100;
const pf::Point kSource{1200, 900}, kTarget{2600, 1800};

void BM_CircularPatchBesideRectCopyOfThePatch(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    makeContextCurrent();
    cv::Mat image = photoSizedImage(), copied = image.clone();
    auto input = MVMMTexture::makeWithImage(image);
    auto output = MVMMTexture::makeWithImage(image);
    GPUWait wait(output);

    auto patch = std::make_shared<MVCircularPatchProcessor>(input, output);
    patch->setCircularPatchMode(static_cast<std::uint64_t>(state.range(0)));
    patch->setRadius(kRadius);
    patch->setSourceCenter(kSource);
    patch->setTargetCenter(kTarget);

    const pf::Rect sourceSquare = pf::Rect::make(kSource.x - kRadius, kSource.y - kRadius, 2 * kRadius, 2 * kRadius);
    const pf::Rect targetSquare = pf::Rect::make(kTarget.x - kRadius, kTarget.y - kRadius, 2 * kRadius, 2 * kRadius);
    auto rectCopy = std::make_shared<MVRectCopyProcessor>(input, output);
    rectCopy->setInputRect(MVRotatedRect::rect(sourceSquare));
    rectCopy->setOutputRect(MVRotatedRect::rect(targetSquare));
    const cv::Rect sourceRect(1100, 800, 200, 200), targetRect(2500, 1700, 200, 200);

    const auto jobs = {std::function<void()>([&] {
                           patch->process();
                           wait();
                       }),
                       std::function<void()>([&] {
                           rectCopy->process();
                           wait();
                       }),
                       std::function<void()>([&] { image(sourceRect).copyTo(copied(targetRect)); })};
    for (const auto& job : jobs) job();
    double seconds[3] = {0, 0, 0};
    for (auto _ : state) {
        int i = 0;
        for (const auto& job : jobs) {
            const auto start = Clock::now();
            job();
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            if (i == 0) state.SetIterationTime(elapsed);
            seconds[i++] += elapsed;
        }
        benchmark::DoNotOptimize(copied.data);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["patch_ms"] = 1000 * seconds[0] / iterations;
    state.counters["rectcopy_ms"] = 1000 * seconds[1] / iterations;
    state.counters["cvcopy_ms"] = 1000 * seconds[2] / iterations;
    state.counters["patch/rectcopy"] = seconds[0] / seconds[1];
    state.counters["patch/cvcopy"] = seconds[0] / seconds[2];
}
BENCHMARK(BM_CircularPatchBesideRectCopyOfThePatch)
    ->ArgName("mode")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace bench_processors_patch
}  // namespace
