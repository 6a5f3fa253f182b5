/*
 * Convolves two equally sized real matrices by transforming both, multiplying the spectra and
 * transforming the product back into the caller's matrix. Construction checks sizes and sets up a
 * forward transform for each operand that still needs one; the numeric work waits for process(),
 * which transforms those operands anew on each run. A first operand handed in already transformed
 * gets no processor, and its spectrum is used as it stands.
 */
#include "MVEngine/processors/filters/MVFFTConvolutionProcessor.h"

#include "MVEngine/processors/filters/MVFFTSetup.h"
#include "MVKit/MVAssert.h"

namespace {

// Exchanges the top-left quadrant with the bottom-right one and the top-right with the
// bottom-left, through one temporary block each.
void swapQuadrants(cv::Mat_<float>& matrix) {
    // On a 4 × 4 matrix w = h = 2, and the value at (0, 0) trades places with the one at (2, 2). A
    // 1 × 1 matrix has halves of 0 and stays as it is.
    const int h = matrix.rows / 2, w = matrix.cols / 2;
    if (h == 0 || w == 0) return;
    auto exchange = [&](cv::Rect a, cv::Rect b) {
        // The clone is needed because both blocks are views of one matrix: the next copy
        // overwrites a's values before b has received them.
        cv::Mat_<float> temporary = matrix(a).clone();
        matrix(b).copyTo(matrix(a));
        temporary.copyTo(matrix(b));
    };
    exchange({0, 0, w, h}, {w, h, w, h});
    exchange({w, 0, w, h}, {0, h, w, h});
}

}  // namespace

MVFFTConvolutionProcessor::MVFFTConvolutionProcessor(const cv::Mat_<float>& first, const cv::Mat_<float>& second,
                                                     cv::Mat_<float>* output) {
    MVParameterAssert(output, "Given output matrix cannot be nil");
    MVParameterAssert(first.size() == second.size() && first.size() == output->size(),
                      "Both operands and output should have the same size");
    first_ = first;
    second_ = second;
    output_ = output;
    // The transform's constructor adds the checks not made above: it refuses non-square matrices
    // and sides that are not powers of two.
    createProcessors();
}

MVFFTConvolutionProcessor::MVFFTConvolutionProcessor(std::shared_ptr<MVSplitComplexMat> firstTransformed,
                                                     const cv::Mat_<float>& second, cv::Mat_<float>* output) {
    MVParameterAssert(output, "Given output matrix cannot be nil");
    MVParameterAssert(firstTransformed, "Given transformed operand cannot be nil");
    MVParameterAssert(firstTransformed->real()->size() == second.size() &&
                          firstTransformed->imag()->size() == second.size() && second.size() == output->size(),
                      "Both operands and output should have the same size");
    // A set firstOutput_ tells createProcessors() to make no processor for the first operand, so
    // it must be assigned before that call; first_ stays empty.
    firstOutput_ = std::move(firstTransformed);
    second_ = second;
    output_ = output;
    createProcessors();
}

void MVFFTConvolutionProcessor::createProcessors() {
    if (!firstOutput_) {
        firstOutput_ = std::make_shared<MVSplitComplexMat>();
        firstProcessor_ = std::make_shared<MVFFTProcessor>(first_, firstOutput_);
    }
    secondOutput_ = std::make_shared<MVSplitComplexMat>();
    secondProcessor_ = std::make_shared<MVFFTProcessor>(second_, secondOutput_);
}

// Reads the transforms that process() leaves behind, so it needs a finished run. That run does not
// call it, as it needs only the first n/2 + 1 columns and combines them with their mirrors at
// once. For one element, (1 + 2i)(3 + 4i) gives real 3 − 8 = −5 and imaginary 4 + 6 = 10.
std::shared_ptr<MVSplitComplexMat> MVFFTConvolutionProcessor::multiplyTransformedMatrices() const {
    const cv::Mat_<float>& aReal = *firstOutput_->real();
    const cv::Mat_<float>& aImag = *firstOutput_->imag();
    const cv::Mat_<float>& bReal = *secondOutput_->real();
    const cv::Mat_<float>& bImag = *secondOutput_->imag();
    MVParameterAssert(aReal.size() == bReal.size() && aImag.size() == bReal.size() && bImag.size() == bReal.size(),
                      "Transformed operands must have the same size");
    auto product = std::make_shared<MVSplitComplexMat>(cv::Mat_<float>(bReal.size()), cv::Mat_<float>(bReal.size()));
    cv::Mat_<float>& real = *product->real();
    cv::Mat_<float>& imag = *product->imag();
    for (int row = 0; row < real.rows; ++row) {
        const float *ar = aReal[row], *ai = aImag[row], *br = bReal[row], *bi = bImag[row];
        float *pr = real[row], *pi = imag[row];
        for (int col = 0; col < real.cols; ++col) {
            pr[col] = ar[col] * br[col] - ai[col] * bi[col];
            pi[col] = ar[col] * bi[col] + ai[col] * br[col];
        }
    }
    return product;
}

// The output is the real part of the inverse transform of the product P of the transforms. That
// real part is the inverse transform of H = (P[k] + conj(P[−k])) / 2 (indices modulo n), which is
// Hermitian, so a complex-to-real transform of H's columns 0 to n/2 gives it with half the work of
// a complex inverse. For real operands P is Hermitian already and H = P.
void MVFFTConvolutionProcessor::process() {
    if (firstProcessor_) firstProcessor_->process();
    secondProcessor_->process();

    const cv::Mat_<float>& aReal = *firstOutput_->real();
    const cv::Mat_<float>& aImag = *firstOutput_->imag();
    const cv::Mat_<float>& bReal = *secondOutput_->real();
    const cv::Mat_<float>& bImag = *secondOutput_->imag();
    MVParameterAssert(aReal.size() == bReal.size() && aImag.size() == bReal.size() && bImag.size() == bReal.size(),
                      "Transformed operands must have the same size");
    // For n = 8, half is 5: columns 0 to 4 are stored, and columns 5 to 7 follow from them by
    // symmetry.
    const int n = bReal.rows, half = n / 2 + 1;
    MVFFTSetup& setup = MVFFTProcessor::fftSetupForSize(bReal.size());

    // The inverse's 1 / N goes into H, sparing a pass over the output.
    const float factor = 0.5f / static_cast<float>(bReal.total());
    MVFFTSetup::reserve(halfProduct_, halfProductCapacity_, static_cast<std::size_t>(n) * half);
    fftwf_complex* h = halfProduct_.get();
    for (int row = 0; row < n; ++row) {
        // The modulo pairs index 0 with itself: for n = 8, row 3 pairs with row 5 and row 0 with 8
        // % 8 = 0, where a plain n − row would read past the last row.
        const int mirrorRow = (n - row) % n;
        const float *ar = aReal[row], *ai = aImag[row], *br = bReal[row], *bi = bImag[row];
        const float *mar = aReal[mirrorRow], *mai = aImag[mirrorRow], *mbr = bReal[mirrorRow], *mbi = bImag[mirrorRow];
        fftwf_complex* values = h + static_cast<std::size_t>(row) * half;
        for (int col = 0; col < half; ++col) {
            const int m = (n - col) % n;
            const float pr = ar[col] * br[col] - ai[col] * bi[col];
            const float pi = ar[col] * bi[col] + ai[col] * br[col];
            const float qr = mar[m] * mbr[m] - mai[m] * mbi[m];
            const float qi = mar[m] * mbi[m] + mai[m] * mbr[m];
            // With P = 3 + 2i and 1 + 4i at the mirrored position, the sums are 4 and 2 − 4 = −2,
            // so H is 2 − i before the division by N. Subtracting the imaginary parts is what
            // conjugates the mirror.
            values[col][0] = (pr + qr) * factor;
            values[col][1] = (pi - qi) * factor;
        }
    }

    // The operands have been read in full by now, so the output may share storage with one of them
    // during this run.
    output_->create(n, n);
    cv::Mat_<float>& output = *output_;
    // Input strides count complex values and output strides count floats; step1() takes in any
    // padding at the row ends. The last dimension is given as the full n, though h stores only
    // half columns of it.
    const fftwf_iodim dims[2] = {{n, half, static_cast<int>(output.step1())}, {n, 1, 1}};
    // h is filled before planning, which works only because FFTW_ESTIMATE leaves the arrays alone;
    // a measuring plan would overwrite the product.
    MVFFTSetup::Plan plan =
        setup.plan([&] { return fftwf_plan_guru_dft_c2r(2, dims, 0, nullptr, h, output[0], FFTW_ESTIMATE); });
    // This transform may overwrite h, so the buffer is kept for its memory, not its values; each
    // run refills it.
    fftwf_execute_dft_c2r(plan.get(), h, output[0]);

    if (shiftResult_) swapQuadrants(output);
}
