#include "MVEngine/processors/filters/MVFFTProcessor.h"

#include <algorithm>

#include "MVEngine/processors/filters/MVFFTSetup.h"
#include "MVKit/MVAssert.h"

namespace {

// The checks of creation, repeated before every run: the caller may replace the parts through the
// split matrix's pointers at any time.
void verifyTransformable(const MVSplitComplexMat& input) {
    const cv::Mat_<float>& real = *input.real();
    const cv::Mat_<float>& imag = *input.imag();
    MVParameterAssert(MVFFTProcessor::isPowerOfTwo(real.size()) && MVFFTProcessor::isPowerOfTwo(imag.size()),
                      "Both input dimensions must be a power of two");
    MVParameterAssert(real.size() == imag.size(), "Real and imaginary input matrices should be of the same size");
    MVParameterAssert(real.rows == real.cols, "Input matrices must be square, got %d x %d", real.cols, real.rows);
}

bool overlap(const cv::Mat& a, const cv::Mat& b) {
    return !a.empty() && !b.empty() && a.datastart < b.dataend && b.datastart < a.dataend;
}

void scale(cv::Mat_<float>& part, float factor) {
    for (int row = 0; row < part.rows; ++row) {
        float* values = part[row];
        for (int col = 0; col < part.cols; ++col) values[col] *= factor;
    }
}

}  // namespace

MVFFTProcessor::MVFFTProcessor(const cv::Mat_<float>& realInput, std::shared_ptr<MVSplitComplexMat> output)
    : MVFFTProcessor(std::make_shared<MVSplitComplexMat>(realInput, cv::Mat_<float>::zeros(realInput.size())),
                     std::move(output)) {}

MVFFTProcessor::MVFFTProcessor(std::shared_ptr<MVSplitComplexMat> input, std::shared_ptr<MVSplitComplexMat> output)
    : input_(std::move(input)), output_(std::move(output)) {
    MVParameterAssert(input_, "Given input cannot be nil");
    MVParameterAssert(output_, "Given output cannot be nil");
    verifyTransformable(*input_);
}

bool MVFFTProcessor::isPowerOfTwo(cv::Size size) {
    return size.width >= 0 && size.height >= 0 && (size.width & (size.width - 1)) == 0 &&
           (size.height & (size.height - 1)) == 0;
}

cv::Size MVFFTProcessor::size() const {
    return input_->real()->size();
}

std::uint64_t MVFFTProcessor::totalElements() const {
    return input_->real()->total();
}

MVFFTSetup& MVFFTProcessor::fftSetupForSize(cv::Size size) {
    MVFFTSetup& setup = MVFFTSetup::shared();
    setup.prepareForDimension(std::max(size.width, size.height));
    return setup;
}

void MVFFTProcessor::process() {
    verifyTransformable(*input_);
    const cv::Size inputSize = input_->real()->size();
    output_->real()->create(inputSize);
    output_->imag()->create(inputSize);
    runFFT();
}

void MVFFTProcessor::runFFT() {
    verifyTransformable(*input_);
    MVFFTSetup& setup = fftSetupForSize(size());

    cv::Mat_<float>& outReal = *output_->real();
    cv::Mat_<float>& outImag = *output_->imag();
    MVParameterAssert(outReal.size() == size() && outImag.size() == size(),
                      "Output matrices must have the input's size");
    const cv::Mat_<float>& inReal = *input_->real();
    const cv::Mat_<float>& inImag = *input_->imag();
    const bool forward = transformDirection_ == MVFFTTransformDirectionForward;

    // The real-to-complex route reads all of the input before it writes the output, so any sharing
    // of storage is fine there.
    if (forward && cv::countNonZero(inImag) == 0) {
        transformReal(setup, inReal, outReal, outImag);
        return;
    }

    // A plan serves both parts of a side with one row step, and runs in place only when each output
    // part is its input part: FFTW allows no other sharing of storage.
    cv::Mat_<float> writeReal = outReal, writeImag = outImag;
    if (outReal.step[0] != outImag.step[0]) {
        writeReal = cv::Mat_<float>(outReal.size());
        writeImag = cv::Mat_<float>(outImag.size());
    }
    cv::Mat_<float> readReal = inReal, readImag = inImag;
    const bool inPlace = inReal.data == writeReal.data && inImag.data == writeImag.data &&
                         inReal.step[0] == writeReal.step[0] && inImag.step[0] == writeImag.step[0];
    const bool aliased = overlap(inReal, writeReal) || overlap(inReal, writeImag) || overlap(inImag, writeReal) ||
                         overlap(inImag, writeImag);
    if (inReal.step[0] != inImag.step[0] || (aliased && !inPlace) || (inPlace && overlap(inReal, inImag))) {
        readReal = inReal.clone();
        readImag = inImag.clone();
    }
    // The inverse is the forward transform with real and imaginary parts exchanged.
    float* ri = (forward ? readReal : readImag)[0];
    float* ii = (forward ? readImag : readReal)[0];
    float* ro = (forward ? writeReal : writeImag)[0];
    float* io = (forward ? writeImag : writeReal)[0];
    const int n = readReal.rows;
    const fftwf_iodim dims[2] = {{n, static_cast<int>(readReal.step1()), static_cast<int>(writeReal.step1())},
                                 {n, 1, 1}};
    MVFFTSetup::Plan plan =
        setup.plan([&] { return fftwf_plan_guru_split_dft(2, dims, 0, nullptr, ri, ii, ro, io, FFTW_ESTIMATE); });
    fftwf_execute_split_dft(plan.get(), ri, ii, ro, io);
    if (writeReal.data != outReal.data) {
        writeReal.copyTo(outReal);
        writeImag.copyTo(outImag);
    }

    if (forward) return;
    const float factor = 1.0f / static_cast<float>(totalElements());
    if (normalization_ & MVFFTNormalizationReal) scale(outReal, factor);
    if (normalization_ & MVFFTNormalizationImaginary) scale(outImag, factor);
}

// The spectrum of a real matrix is Hermitian, X[k, l] = conj(X[−k, −l]) (indices modulo n): the
// real-to-complex transform computes columns 0 to n/2, half the work of a complex one, and the
// other columns are mirrored from them. FFTW's interleaved layout is faster than its split one, so
// the half spectrum goes through a buffer that one pass splits and mirrors into the output.
void MVFFTProcessor::transformReal(MVFFTSetup& setup, const cv::Mat_<float>& input, cv::Mat_<float>& real,
                                   cv::Mat_<float>& imag) {
    const int n = input.rows, half = n / 2 + 1;
    MVFFTSetup::reserve(halfSpectrum_, halfSpectrumCapacity_, static_cast<std::size_t>(n) * half);
    fftwf_complex* spectrum = halfSpectrum_.get();
    float* in = const_cast<float*>(input[0]);  // an out-of-place estimated plan does not write it
    const fftwf_iodim dims[2] = {{n, static_cast<int>(input.step1()), half}, {n, 1, 1}};
    MVFFTSetup::Plan plan =
        setup.plan([&] { return fftwf_plan_guru_dft_r2c(2, dims, 0, nullptr, in, spectrum, FFTW_ESTIMATE); });
    fftwf_execute_dft_r2c(plan.get(), in, spectrum);

    for (int row = 0; row < n; ++row) {
        const fftwf_complex* values = spectrum + static_cast<std::size_t>(row) * half;
        const fftwf_complex* mirror = spectrum + static_cast<std::size_t>((n - row) % n) * half;
        float* r = real[row];
        float* i = imag[row];
        for (int col = 0; col < half && col < n; ++col) {
            r[col] = values[col][0];
            i[col] = values[col][1];
        }
        for (int col = half; col < n; ++col) {
            r[col] = mirror[n - col][0];
            i[col] = -mirror[n - col][1];
        }
    }
}
