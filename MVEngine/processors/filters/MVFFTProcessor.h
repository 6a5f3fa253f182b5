#pragma once

#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

#include "MVEngine/processors/filters/MVFFTSetup.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/filters/MVSplitComplexMat.h"

enum MVFFTTransformDirection : std::uint64_t {
    MVFFTTransformDirectionForward = 0,
    // Any value other than forward transforms inversely.
    MVFFTTransformDirectionInverse = 1,
};

// Which parts of an inverse transform's result are divided by the number of elements.
enum MVFFTNormalization : std::uint64_t {
    MVFFTNormalizationReal = 1 << 0,
    MVFFTNormalizationImaginary = 1 << 1,
};

// The two-dimensional discrete Fourier transform of a square split-complex float matrix whose side
// is a power of two. The convention, for an n × n input x and output X:
//
//     forward  X[k, l] = Σ x[r, c] · e^(−2πi (k·r + l·c) / n)                 (not scaled)
//     inverse  x[r, c] = s · Σ X[k, l] · e^(+2πi (k·r + l·c) / n)
//
// with s = 1 / n² for each part whose normalization bit is set (both after creation) and 1 for the
// others. Every element of the spectrum is kept (no packing): X[0, 0] is the sum of the input and
// X[k, l] sits at row k, column l, as in cv::dft with complex output. Transforms read and write the
// matrices' storage in place, with their row steps; several may run at once on different threads.
class MVFFTProcessor : public MVImageProcessor {
    PF_CLASS(MVFFTProcessor, MVImageProcessor)

public:
    // The transform of a real matrix: its imaginary part is a new matrix of zeros.
    MVFFTProcessor(const cv::Mat_<float>& realInput, std::shared_ptr<MVSplitComplexMat> output);
    // Refuses (parameter assertion) parts whose sides are not powers of two, parts of different
    // sizes and non-square parts.
    MVFFTProcessor(std::shared_ptr<MVSplitComplexMat> input, std::shared_ptr<MVSplitComplexMat> output);

    // Both sides are powers of two (0 counts as one).
    static bool isPowerOfTwo(cv::Size size);

    // Gives the output's parts the input's size (keeping their storage when they have it
    // already), then transforms.
    void process() override;
    void runFFT();

    // The process-wide set-up, prepared for the larger side of `size`; an empty size fails the
    // assertion "maximalDimension > 0".
    static MVFFTSetup& fftSetupForSize(cv::Size size);

    const std::shared_ptr<MVSplitComplexMat>& input() const { return input_; }
    void setInput(std::shared_ptr<MVSplitComplexMat> input) { input_ = std::move(input); }
    const std::shared_ptr<MVSplitComplexMat>& output() const { return output_; }
    void setOutput(std::shared_ptr<MVSplitComplexMat> output) { output_ = std::move(output); }
    std::uint64_t transformDirection() const { return transformDirection_; }
    void setTransformDirection(std::uint64_t direction) { transformDirection_ = direction; }
    std::uint64_t normalization() const { return normalization_; }
    void setNormalization(std::uint64_t normalization) { normalization_ = normalization; }

    // Of the input's real part.
    cv::Size size() const;
    std::uint64_t totalElements() const;

private:
    void transformReal(MVFFTSetup& setup, const cv::Mat_<float>& input, cv::Mat_<float>& real, cv::Mat_<float>& imag);

    std::shared_ptr<MVSplitComplexMat> input_;
    std::shared_ptr<MVSplitComplexMat> output_;
    std::uint64_t transformDirection_ = MVFFTTransformDirectionForward;
    std::uint64_t normalization_ = MVFFTNormalizationReal | MVFFTNormalizationImaginary;
    // The half spectrum of a real input, kept for the next run.
    MVFFTSetup::ComplexBuffer halfSpectrum_;
    std::size_t halfSpectrumCapacity_ = 0;
};
