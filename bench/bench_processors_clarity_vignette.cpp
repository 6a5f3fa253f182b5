// The clarity processor and the procedural vignetting on a 4000 × 3000 photo, each beside a
// reference timed in the same run:
//   - a parameter change, then the whole output (the decomposition is current): beside a plain
//     copy pass of the same size;
//   - a parameter change, then a 1920 × 1080 visible rectangle of the output drawn into a screen
//     framebuffer (what a slider drag redraws): beside a plain copy pass of the same rectangle;
//   - a drag of the clarity feature's slider on the same rectangle, drawn as the feature's screen
//     draws it (its fine factors at rest, the engine processor under the feature's mask), with
//     the program specialised to the parameters and with the full one;
//   - the clarity decomposition made anew (new input contents): beside OpenCV doing similar work on
//     the CPU (bicubic half-size resize, one bilateral filter at half size, linear resize to a
//     longer side of 64 and the 25 × 25 Gaussian);
//   - the vignette mask at the size its users render it (256 × 192) and at full size, beside a
//     copy pass of the same one-byte size.
#include <chrono>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVMaskableProgramFactory.h"
#include "MVEngine/processors/effects/MVClarityProcessor.h"
#include "MVEngine/processors/effects/MVProceduralVignetting.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_processors_clarity_vignette {

using namespace procbench;

const cv::Size kScreen(1920, 1080);
const cv::Rect2d kVisibleRect(1000, 900, 1920, 1080);

// Runs the job and the reference alternately in every iteration so that both see the same load;
// the iteration time is the job's, and the counters give both times and their ratio. The job runs
// twice before: a drag's first two frames make its programs and what the later frames keep.
template <class Job, class Reference>
void compareWithReference(benchmark::State& state, Job job, Reference reference) {
    using Clock = std::chrono::steady_clock;
    job();
    job();
    reference();
    double jobSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        job();
        auto middle = Clock::now();
        reference();
        auto end = Clock::now();
        double jobTime = std::chrono::duration<double>(middle - start).count();
        state.SetIterationTime(jobTime);
        jobSeconds += jobTime;
        referenceSeconds += std::chrono::duration<double>(end - middle).count();
    }
    auto iterations = static_cast<double>(state.iterations());
    state.counters["ms"] = 1000 * jobSeconds / iterations;
    state.counters["reference_ms"] = 1000 * referenceSeconds / iterations;
    state.counters["ratio"] = jobSeconds / referenceSeconds;
}

// A screen-sized framebuffer standing in for the canvas.
struct Screen {
    std::shared_ptr<MVTexture> texture =
        MVMMTexture::make(cv::Size2d(kScreen), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    std::shared_ptr<MVFbo> fbo = MVFbo::fboWithTexture(texture);
    GPUWait wait{texture};

    template <class Processor>
    void draw(Processor& processor) {
        fbo->bindAndDrawOnScreen([&] { processor.processToFramebufferWithSize(cv::Size2d(kScreen), kVisibleRect); });
        wait();
    }
};

struct ClarityFixture {
    cv::Mat image = photoSizedImage();
    std::shared_ptr<MVTexture> input = MVMMTexture::makeWithImage(image);
    std::shared_ptr<MVTexture> output = MVMMTexture::makeWithPropertiesOf(*input);
    MVClarityProcessor clarity{input, output};
    MVPassthroughProcessor copy{input, output};
    GPUWait wait{output};
    double sharpen = 0.5;

    ClarityFixture() {
        clarity.setFineContrast(0.4);
        clarity.setMediumContrast(0.6);
        clarity.setFlatten(0.3);
        clarity.process();
        wait();
    }
    // What a slider step does.
    void nudge() {
        sharpen = -sharpen;
        clarity.setSharpen(sharpen);
    }
};

void BM_ClarityWholeImageBesideCopyPass(benchmark::State& state) {
    makeContextCurrent();
    ClarityFixture f;
    compareWithReference(
        state,
        [&] {
            f.nudge();
            f.clarity.process();
            f.wait();
        },
        [&] {
            f.copy.process();
            f.wait();
        });
}
BENCHMARK(BM_ClarityWholeImageBesideCopyPass)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ClarityVisibleRectBesideCopyPass(benchmark::State& state) {
    makeContextCurrent();
    ClarityFixture f;
    Screen screen;
    compareWithReference(
        state,
        [&] {
            f.nudge();
            screen.draw(f.clarity);
        },
        [&] { screen.draw(f.copy); });
}
BENCHMARK(BM_ClarityVisibleRectBesideCopyPass)->Unit(benchmark::kMillisecond)->UseManualTime();

// The engine processor as the clarity feature's screen holds it: programs made by the feature's
// masking factory, which mixes with the colour the program read ("source"), and the screen's mask,
// one channel at half the photo's size, at full strength as a new screen starts it.
struct ClarityFeatureFixture {
    std::shared_ptr<MVTexture> input = MVMMTexture::makeWithImage(photoSizedImage());
    std::shared_ptr<MVTexture> output = MVMMTexture::makeWithPropertiesOf(*input);
    std::shared_ptr<MVTexture> mask = MVTexture::textureWithSize(cv::Size2d(kWidth / 2, kHeight / 2),
                                                                 MVGLPixelFormat(MVGLPixelFormatR8Unorm), true);
    MVClarityProcessor clarity{input, output, MVMaskableProgramFactory(std::string("source"))};
    MVPassthroughProcessor copy{input, output};

    ClarityFeatureFixture() {
        mask->clearWithColor({1, 1, 1, 1});
        clarity.setAuxiliaryTexture(mask, kMVMaskableProgramMaskUniformName);
    }
    // The feature's clarity c moves flatten and gain by 0.85 c and the medium contrast down by
    // 0.35 c / 0.75 (up to its knee at 0.75, where these steps stay).
    void setClarity(double c) {
        clarity.setFlatten(0.85 * c);
        clarity.setGain(0.85 * c);
        clarity.setMediumContrast(-0.35 * c / 0.75);
    }
};

// A drag of the clarity feature's slider, which moves flatten, gain and the medium contrast while
// the fine factors rest, drawn into the screen as above; Arg 1 with the program specialised to the
// parameters (as drawn), 0 with the full program.
void BM_ClarityFeatureDragVisibleRectBesideCopyPass(benchmark::State& state) {
    makeContextCurrent();
    ClarityFeatureFixture f;
    f.clarity.setSpecializesProgram(state.range(0) != 0);
    Screen screen;
    // Every step moves the slider: 0.7, 0.4, 0.7, ...
    double clarity = 0.4;
    compareWithReference(
        state,
        [&] {
            clarity = 1.1 - clarity;
            f.setClarity(clarity);
            screen.draw(f.clarity);
        },
        [&] { screen.draw(f.copy); });
}
BENCHMARK(BM_ClarityFeatureDragVisibleRectBesideCopyPass)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_ClarityDecompositionBesideOpenCV(benchmark::State& state) {
    makeContextCurrent();
    ClarityFixture f;
    cv::Mat rgb, half, bilateral, smooth;
    cv::cvtColor(f.image, rgb, cv::COLOR_RGBA2RGB);
    const cv::Size smoothSize(MVClarityProcessor::smoothSizeForOutputSize(f.output->size()));
    compareWithOpenCV(
        state,
        [&] {
            // The smooth image's mapped write waits for the GPU work before it.
            f.clarity.createImageDecomposition();
        },
        [&] {
            cv::resize(rgb, half, cv::Size(kWidth / 2, kHeight / 2), 0, 0, cv::INTER_CUBIC);
            cv::bilateralFilter(half, bilateral, 9, 0.05 * 255, 4);
            cv::resize(bilateral, smooth, smoothSize, 0, 0, cv::INTER_LINEAR);
            cv::GaussianBlur(smooth, smooth, cv::Size(25, 25), 5);
        });
}
BENCHMARK(BM_ClarityDecompositionBesideOpenCV)->Unit(benchmark::kMillisecond)->UseManualTime();

struct VignetteFixture {
    std::shared_ptr<MVTexture> output;
    std::shared_ptr<MVTexture> source;
    MVProceduralVignetting vignette;
    MVPassthroughProcessor copy;
    GPUWait wait;
    double spread = 60;

    explicit VignetteFixture(cv::Size size)
        : output(MVMMTexture::make(cv::Size2d(size), MVGLPixelFormat(MVGLPixelFormatR8Unorm))),
          source(MVMMTexture::makeWithImage(cv::Mat(size, CV_8U, cv::Scalar(90)))),
          vignette(output),
          copy(source, output),
          wait(output) {
        vignette.setTransition(0.5);
    }
    void nudge() {
        spread = 160 - spread;
        vignette.setSpread(spread);
    }
};

void vignetteBesideCopyPass(benchmark::State& state, cv::Size size) {
    makeContextCurrent();
    VignetteFixture f(size);
    compareWithReference(
        state,
        [&] {
            f.nudge();
            f.vignette.process();
            f.wait();
        },
        [&] {
            f.copy.process();
            f.wait();
        });
}

void BM_VignettingMaskSizeBesideCopyPass(benchmark::State& state) {
    vignetteBesideCopyPass(state, {256, 192});
}
BENCHMARK(BM_VignettingMaskSizeBesideCopyPass)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_VignettingWholeImageBesideCopyPass(benchmark::State& state) {
    vignetteBesideCopyPass(state, {kWidth, kHeight});
}
BENCHMARK(BM_VignettingWholeImageBesideCopyPass)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_VignettingVisibleRectBesideCopyPass(benchmark::State& state) {
    makeContextCurrent();
    VignetteFixture f({kWidth, kHeight});
    Screen screen;
    compareWithReference(
        state,
        [&] {
            f.nudge();
            screen.draw(f.vignette);
        },
        [&] { screen.draw(f.copy); });
}
BENCHMARK(BM_VignettingVisibleRectBesideCopyPass)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_processors_clarity_vignette
}  // namespace
