// Pyramids of a 4000 × 3000 RGBA8 input (ten levels, 2000 × 1500 down to 4 × 3), waited for,
// beside OpenCV building the same levels: bilinear resizing of each level from the one before for
// the plain pyramid, and a 3 × 3 Gaussian blur before each resize for the smooth one.
#include "MVEngine/processors/filters/MVEAWProcessor.h"
#include "MVEngine/processors/filters/MVPyramidProcessor.h"
#include "MVEngine/processors/filters/MVSmoothPyramidProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_processors_pyramids {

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

// Edge-avoiding wavelets on a 64 × 64 photo, run after run as a slider drag runs them, beside
// OpenCV decomposing and rebuilding the luminance of the same photo (pyrDown to 4 × 4, pyrUp
// back with the details added). A run reuses its processors, programs and textures.
void BM_WaveletsOn64BesideOpenCVLaplacianPyramid(benchmark::State& state) {
    makeContextCurrent();
    cv::Mat image;
    cv::resize(photoSizedImage(), image, cv::Size(64, 64), 0, 0, cv::INTER_AREA);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = MVTexture::byteRGBATextureWithSize(cv::Size2d(64, 64));
    auto eaw = std::make_shared<MVEAWProcessor>(input, output);
    eaw->setCompressionFactor({0.8f, 0.8f, 0.8f, 0.8f});
    GPUWait wait(output);
    compareWithOpenCV(
        state,
        [&] {
            eaw->process();
            wait();
        },
        [&] {
            cv::Mat gray, rebuilt;
            cv::cvtColor(image, gray, cv::COLOR_RGBA2GRAY);
            std::vector<cv::Mat> levels{gray};
            while (levels.back().cols > 4) {
                cv::Mat down;
                cv::pyrDown(levels.back(), down);
                levels.push_back(down);
            }
            rebuilt = levels.back();
            for (std::size_t k = levels.size() - 1; k-- > 0;) {
                cv::Mat up, detail;
                cv::pyrUp(levels[k + 1], up, levels[k].size());
                cv::subtract(levels[k], up, detail, cv::noArray(), CV_16S);
                cv::pyrUp(rebuilt, up, levels[k].size());
                cv::add(up, detail * 0.8, rebuilt, cv::noArray(), CV_8U);
            }
        });
}
BENCHMARK(BM_WaveletsOn64BesideOpenCVLaplacianPyramid)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PyramidBesideResize(benchmark::State& state) {
    comparePyramid<MVPyramidProcessor>(state, false);
}
BENCHMARK(BM_PyramidBesideResize)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SmoothPyramidBesideBlurAndResize(benchmark::State& state) {
    comparePyramid<MVSmoothPyramidProcessor>(state, true);
}
BENCHMARK(BM_SmoothPyramidBesideBlurAndResize)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_processors_pyramids
}  // namespace
