// Pyramids of a 4000 × 3000 RGBA8 input (ten levels, 2000 × 1500 down to 4 × 3), waited for,
// beside OpenCV building the same levels: bilinear resizing of each level from the one before for
// the plain pyramid, and a 3 × 3 Gaussian blur before each resize for the smooth one.
#include "MVEngine/processors/filters/MVPyramidProcessor.h"
#include "MVEngine/processors/filters/MVSmoothPyramidProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {

using namespace procbench;

template <class Pyramid>
void comparePyramid(benchmark::State& state, bool blurFirst) {
    makeContextCurrent();
    cv::Mat image = photoSizedImage();
    auto input = MVMMTexture::makeWithImage(image);
    auto levels = MVPyramidProcessor::levelsForInput(input);
    auto pyramid = std::make_shared<Pyramid>(input, levels);
    GPUWait wait(levels.back());
    std::vector<cv::Mat> cpuLevels(levels.size());
    compareWithOpenCV(
        state,
        [&] {
            pyramid->process();
            wait();
        },
        [&] {
            cv::Mat previous = image, blurred;
            for (std::size_t k = 0; k < levels.size(); ++k) {
                if (blurFirst) {
                    cv::GaussianBlur(previous, blurred, {3, 3}, 0, 0, cv::BORDER_REPLICATE);
                    previous = blurred;
                }
                cv::resize(previous, cpuLevels[k], cv::Size(levels[k]->size()), 0, 0, cv::INTER_LINEAR);
                previous = cpuLevels[k];
            }
        });
    state.counters["levels"] = static_cast<double>(levels.size());
}

void BM_PyramidBesideResize(benchmark::State& state) {
    comparePyramid<MVPyramidProcessor>(state, false);
}
BENCHMARK(BM_PyramidBesideResize)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SmoothPyramidBesideBlurAndResize(benchmark::State& state) {
    comparePyramid<MVSmoothPyramidProcessor>(state, true);
}
BENCHMARK(BM_SmoothPyramidBesideBlurAndResize)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
