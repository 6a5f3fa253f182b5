// The one-shot passthrough processor copying a 4000 × 3000 RGBA8 texture into another, waited for,
// beside OpenCV copying the same matrix.
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_processors_oneshot {

using namespace procbench;

void BM_PassthroughProcessorBesideMatCopy(benchmark::State& state) {
    makeContextCurrent();
    cv::Mat image = photoSizedImage(), copy;
    auto input = MVMMTexture::makeWithImage(image);
    auto output = MVMMTexture::makeWithPropertiesOf(*input);
    auto processor = std::make_shared<MVPassthroughProcessor>(input, output);
    GPUWait wait(output);
    compareWithOpenCV(
        state,
        [&] {
            processor->process();
            wait();
        },
        [&] { image.copyTo(copy); });
}
BENCHMARK(BM_PassthroughProcessorBesideMatCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_processors_oneshot
}  // namespace
