// FFT convolution of a 4000 × 3000 image, zero-padded to the 4096 × 4096 the transform takes, with a
// kernel of the same size: the processor beside OpenCV's real transforms (cv::dft, mulSpectrums,
// idft) on the same padded matrices, both with the kernel transformed anew and with its transform
// computed once and reused.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <cmath>
#include <memory>

#include "MVEngine/processors/MVFFTConvolutionProcessor.h"

namespace {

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

}  // namespace

BENCHMARK_MAIN();
