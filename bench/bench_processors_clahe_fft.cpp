// Contrast-limited equalisation of a 4000 × 3000 RGBA texture into a one-byte texture (luminance on
// the CPU for a memory-mapped input, else on the GPU; equalisation on the CPU in the textures'
// memory) beside OpenCV's luminance conversion and CLAHE with the same clip limit and tiles on the
// same pixels in CPU memory.
//
// FFT convolution of a 4000 × 3000 image, zero-padded to the 4096 × 4096 the transform takes, with a
// kernel of the same size: the processor beside OpenCV's real transforms (cv::dft, mulSpectrums,
// idft) on the same padded matrices, both with the kernel transformed anew and with its transform
// computed once and reused.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <memory>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/filters/MVCLAHEProcessor.h"
#include "MVEngine/processors/filters/MVFFTConvolutionProcessor.h"
#include "bench/GpuBenchSupport.h"
#include "bench/RatioReporter.h"

namespace {
namespace bench_processors_clahe_fft {

constexpr int kWidth = 4000, kHeight = 3000, kSide = 4096;

// The image in the top-left corner of a zero square, and a Gaussian kernel centred on the origin
// of the circular convolution.
struct ConvolutionOperands {
    cv::Mat_<float> image = cv::Mat_<float>::zeros(kSide, kSide);
    cv::Mat_<float> kernel = cv::Mat_<float>::zeros(kSide, kSide);

    ConvolutionOperands() {
        cv::Mat_<float> photo(kHeight, kWidth);
        cv::randu(photo, 0.0f, 1.0f);
        photo.copyTo(image(cv::Rect(0, 0, kWidth, kHeight)));
        const double sigma = 8;
        for (int y = -32; y <= 32; ++y)
            for (int x = -32; x <= 32; ++x)
                kernel((y + kSide) % kSide, (x + kSide) % kSide) =
                    static_cast<float>(std::exp(-(x * x + y * y) / (2 * sigma * sigma)));
        kernel /= cv::sum(kernel)[0];
    }
};

using gpubench::makeContextCurrent;

// Smooth shading with noise and blocks of other brightness, so that the tiles' histograms differ.
const cv::Mat& photo() {
    static const cv::Mat made = [] {
        cv::Mat image(kHeight, kWidth, CV_8UC4);
        cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(64));
        for (int y = 0; y < kHeight; ++y) {
            auto* row = image.ptr<cv::Vec4b>(y);
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c) row[x][c] = cv::saturate_cast<uchar>(row[x][c] + (x + y * (c + 1)) / 40);
        }
        for (int i = 0; i < 40; ++i)
            cv::rectangle(image, cv::Rect((i * 397) % kWidth, (i * 211) % kHeight, 300, 200),
                          cv::Scalar::all((i * 53) % 256), cv::FILLED);
        image.forEach<cv::Vec4b>([](cv::Vec4b& pixel, const int*) { pixel[3] = 255; });
        return image;
    }();
    return made;
}

// Argument 1: the photo in a texture the CPU reaches (its luminance made on the CPU); 0: in GL
// storage only (luminance on the GPU, read back).
void BM_CLAHE(benchmark::State& state) {
    makeContextCurrent();
    std::shared_ptr<MVTexture> input;
    if (state.range(0))
        input = MVMMTexture::makeWithImage(photo());
    else
        input = MVGLTexture::makeWithImage(photo());
    auto output = MVTexture::byteRedTextureWithSize({kWidth, kHeight});
    auto processor = std::make_shared<MVCLAHEProcessor>(input, output);
    for (auto _ : state) processor->process();
}
BENCHMARK(BM_CLAHE)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceOpenCVLuminanceAndCLAHE(benchmark::State& state) {
    cv::Mat gray, equalised;
    for (auto _ : state) {
        cv::cvtColor(photo(), gray, cv::COLOR_RGBA2GRAY);
        cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(MVCLAHEProcessor::kClipLimit, cv::Size(8, 8));
        clahe->apply(gray, equalised);
        benchmark::DoNotOptimize(equalised.data);
    }
}
BENCHMARK(BM_ReferenceOpenCVLuminanceAndCLAHE)->Unit(benchmark::kMillisecond)->UseRealTime();

const ConvolutionOperands& operands() {
    static const ConvolutionOperands made;
    return made;
}

void BM_FFTConvolution(benchmark::State& state) {
    cv::Mat_<float> output(kSide, kSide);
    auto processor = std::make_shared<MVFFTConvolutionProcessor>(operands().kernel, operands().image, &output);
    processor->setShiftResult(false);
    for (auto _ : state) {
        processor->process();
        benchmark::DoNotOptimize(output.data);
    }
}
BENCHMARK(BM_FFTConvolution)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceOpenCVDFTConvolution(benchmark::State& state) {
    cv::Mat kernelSpectrum, imageSpectrum, product, output;
    for (auto _ : state) {
        cv::dft(operands().kernel, kernelSpectrum);
        cv::dft(operands().image, imageSpectrum);
        cv::mulSpectrums(kernelSpectrum, imageSpectrum, product, 0);
        cv::idft(product, output, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
        benchmark::DoNotOptimize(output.data);
    }
}
BENCHMARK(BM_ReferenceOpenCVDFTConvolution)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FFTConvolutionWithKernelTransformedOnce(benchmark::State& state) {
    auto kernelTransform = std::make_shared<MVSplitComplexMat>();
    std::make_shared<MVFFTProcessor>(operands().kernel, kernelTransform)->process();
    cv::Mat_<float> output(kSide, kSide);
    auto processor = std::make_shared<MVFFTConvolutionProcessor>(kernelTransform, operands().image, &output);
    processor->setShiftResult(false);
    for (auto _ : state) {
        processor->process();
        benchmark::DoNotOptimize(output.data);
    }
}
BENCHMARK(BM_FFTConvolutionWithKernelTransformedOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceOpenCVDFTConvolutionWithKernelTransformedOnce(benchmark::State& state) {
    cv::Mat kernelSpectrum, imageSpectrum, product, output;
    cv::dft(operands().kernel, kernelSpectrum);
    for (auto _ : state) {
        cv::dft(operands().image, imageSpectrum);
        cv::mulSpectrums(kernelSpectrum, imageSpectrum, product, 0);
        cv::idft(product, output, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
        benchmark::DoNotOptimize(output.data);
    }
}
BENCHMARK(BM_ReferenceOpenCVDFTConvolutionWithKernelTransformedOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

void reportProcessorsClaheFft(benchsupport::RatioReporter& r) {
    auto& t = r.timesByRun;
    auto ratio = [&](const std::string& what, const std::string& of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-48s %9.3f ms = %6.2f x %s (%.3f ms)\n", what.c_str(), t[what], t[what] / t[of], of.c_str(),
                   t[of]);
    };
    r.heading("\nRatios to OpenCV doing the same job in the same run:\n");
    ratio("BM_CLAHE/real_time", "BM_ReferenceOpenCVLuminanceAndCLAHE/real_time");
    ratio("BM_FFTConvolution/real_time", "BM_ReferenceOpenCVDFTConvolution/real_time");
    ratio("BM_FFTConvolutionWithKernelTransformedOnce/real_time",
          "BM_ReferenceOpenCVDFTConvolutionWithKernelTransformedOnce/real_time");
}

const bool processorsClaheFftHooks = benchsupport::addFileHooks({.report = reportProcessorsClaheFft});

}  // namespace bench_processors_clahe_fft
}  // namespace
