/*
 * Checks a circular convolution computed through Fourier transforms against independent answers:
 * the plain sum in double precision, OpenCV's own transforms, and a quadrant swap for the shifted
 * form. A test builds its operands, makes a processor that is given the output matrix by pointer,
 * and reads that matrix after process(). The shift is on from construction, so tests that compare
 * with an unshifted reference turn it off first. Other tests cover a first operand that is already
 * transformed, the refusals at construction, and several processors running at once on different
 * threads.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <atomic>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include "MVEngine/processors/filters/MVFFTConvolutionProcessor.h"
#include "MVKit/MVException.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

using gputest::reasonOf;

namespace {

// The seed fixes the contents, so a failure repeats with the same numbers on the next run.
cv::Mat_<float> randomMatrix(int side, unsigned seed) {
    cv::Mat_<float> m(side, side);
    cv::RNG(seed).fill(m, cv::RNG::UNIFORM, -1.0, 1.0);
    return m;
}

// The definition, in double precision: out[r, c] = Σ a[i, j] · b[(r − i) mod n, (c − j) mod n].
cv::Mat_<float> directCircularConvolution(const cv::Mat_<float>& a, const cv::Mat_<float>& b) {
    // Both operands must be square with the same side, since this one n bounds and wraps the
    // indices of both.
    const int n = a.rows;
    cv::Mat_<float> out(n, n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            double sum = 0;
            // Adding n before the modulo keeps the index in range, because % keeps the sign of its
            // left side: with n = 8, r = 1 and i = 3, (1 - 3 + 8) % 8 is 6, while -2 % 8 would be
            // -2. The four loops make n^4 products, about a million at side 32, so sides must stay
            // small.
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) sum += double(a(i, j)) * b((r - i + n) % n, (c - j + n) % n);
            out(r, c) = static_cast<float>(sum);
        }
    return out;
}

// The same through OpenCV's real transforms.
cv::Mat_<float> openCVCircularConvolution(const cv::Mat_<float>& a, const cv::Mat_<float>& b) {
    cv::Mat fa, fb, product, out;
    cv::dft(a, fa);
    cv::dft(b, fb);
    // cv::dft packs the spectrum of a real matrix into one channel, and mulSpectrums reads that
    // packing as long as both inputs have it. The flag 0 treats them as whole 2D spectra rather
    // than separate rows.
    cv::mulSpectrums(fa, fb, product, 0);
    // Without DFT_SCALE every value would be rows times columns too large.
    cv::idft(product, out, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
    return out;
}

// Moves the element at (0, 0) to (h, w) by exchanging diagonally opposite quadrants. The sides
// must be even: h and w round down, so an odd last row or column would stay unset in the result.
cv::Mat_<float> swappedQuadrants(const cv::Mat_<float>& m) {
    const int h = m.rows / 2, w = m.cols / 2;
    cv::Mat_<float> out(m.size());
    m(cv::Rect(0, 0, w, h)).copyTo(out(cv::Rect(w, h, w, h)));
    m(cv::Rect(w, h, w, h)).copyTo(out(cv::Rect(0, 0, w, h)));
    m(cv::Rect(w, 0, w, h)).copyTo(out(cv::Rect(0, h, w, h)));
    m(cv::Rect(0, h, w, h)).copyTo(out(cv::Rect(w, 0, w, h)));
    return out;
}

// Takes the largest absolute difference, so a single wrong element fails a comparison that an
// average could hide.
double largestDifference(const cv::Mat_<float>& a, const cv::Mat_<float>& b) {
    return cv::norm(a, b, cv::NORM_INF);
}

TEST(MVFFTConvolutionProcessor, MatchesTheDirectCircularConvolutionAndOpenCV) {
    for (int side : {2, 8, 32}) {
        SCOPED_TRACE(side);
        const cv::Mat_<float> a = randomMatrix(side, side), b = randomMatrix(side, side + 100);
        cv::Mat_<float> output(side, side, 0.0f);
        auto processor = std::make_shared<MVFFTConvolutionProcessor>(a, b, &output);
        EXPECT_TRUE(processor->shiftResult());
        processor->setShiftResult(false);
        processor->process();
        const cv::Mat_<float> direct = directCircularConvolution(a, b);
        // The bound grows with the side because each output element sums side * side products:
        // 2e-4 at side 2, 3.2e-3 at side 32.
        EXPECT_LE(largestDifference(output, direct), 1e-4 * side);
        EXPECT_LE(largestDifference(output, openCVCircularConvolution(a, b)), 1e-4 * side);

        // The same processor runs again with only the flag changed, so the flag has to be read at
        // each run and the first run must leave the operands usable.
        processor->setShiftResult(true);
        processor->process();
        EXPECT_LE(largestDifference(output, swappedQuadrants(direct)), 1e-4 * side);
    }
}

TEST(MVFFTConvolutionProcessor, AUnitImpulseGivesTheOtherOperandBack) {
    cv::Mat_<float> impulse(16, 16, 0.0f);
    // With a single 1 at (0, 0), only the term i = j = 0 of the sum survives, so out[r, c] equals
    // image[r, c].
    impulse(0, 0) = 1;
    const cv::Mat_<float> image = randomMatrix(16, 9);
    cv::Mat_<float> output(16, 16, 0.0f);
    const float* storage = output[0];
    auto processor = std::make_shared<MVFFTConvolutionProcessor>(impulse, image, &output);
    processor->setShiftResult(false);
    processor->process();
    EXPECT_EQ(output[0], storage);  // the result lands in the caller's matrix
    EXPECT_LE(largestDifference(output, image), 1e-5);

    processor->setShiftResult(true);
    processor->process();
    EXPECT_LE(largestDifference(output, swappedQuadrants(image)), 1e-5);

    // On 2 × 2 the shift exchanges the diagonal pairs.
    const cv::Mat_<float> small = (cv::Mat_<float>(2, 2) << 1, 2, 3, 4);
    cv::Mat_<float> smallImpulse = (cv::Mat_<float>(2, 2) << 1, 0, 0, 0), smallOutput(2, 2);
    // The shift is left at its default here. With h = w = 1, the 4 at (1, 1) lands at (0, 0) and
    // the 3 at (1, 0) lands at (0, 1).
    std::make_shared<MVFFTConvolutionProcessor>(smallImpulse, small, &smallOutput)->process();
    EXPECT_NEAR(smallOutput(0, 0), 4, 1e-6);
    EXPECT_NEAR(smallOutput(0, 1), 3, 1e-6);
    EXPECT_NEAR(smallOutput(1, 0), 2, 1e-6);
    EXPECT_NEAR(smallOutput(1, 1), 1, 1e-6);
}

TEST(MVFFTConvolutionProcessor, AFirstOperandGivenTransformedIsNotTransformedAgain) {
    const cv::Mat_<float> kernel = randomMatrix(32, 1);
    auto kernelTransform = std::make_shared<MVSplitComplexMat>();
    std::make_shared<MVFFTProcessor>(kernel, kernelTransform)->process();
    // Copying the matrix header alone would share its data, and the check at the end of the loop
    // would compare the matrix with itself; clone() keeps separate values.
    const cv::Mat_<float> transformCopy = kernelTransform->real()->clone();

    for (unsigned seed : {2u, 3u}) {
        const cv::Mat_<float> image = randomMatrix(32, seed);
        cv::Mat_<float> output(32, 32), expected(32, 32);
        auto reused = std::make_shared<MVFFTConvolutionProcessor>(kernelTransform, image, &output);
        // No transform is set up for the first operand and no spatial matrix is kept for it, so
        // first() is empty and firstOutput() is the very object handed in.
        EXPECT_EQ(reused->firstProcessor(), nullptr);
        EXPECT_EQ(reused->firstOutput(), kernelTransform);
        EXPECT_TRUE(reused->first().empty());
        reused->process();
        std::make_shared<MVFFTConvolutionProcessor>(kernel, image, &expected)->process();
        EXPECT_LE(largestDifference(output, expected), 1e-5);
        // The difference must be exactly 0: a run that wrote into the handed-in transform would
        // spoil the second image's convolution.
        EXPECT_EQ(largestDifference(*kernelTransform->real(), transformCopy), 0);
    }
}

// A transformed operand handed in need not be the transform of a real matrix: the output is then
// the real part of the inverse transform of the product.
TEST(MVFFTConvolutionProcessor, TheOutputIsTheRealPartOfTheInverseOfTheProduct) {
    const int side = 16;
    const cv::Mat_<float> real = randomMatrix(side, 4), imag = randomMatrix(side, 5), image = randomMatrix(side, 6);
    auto transform = std::make_shared<MVSplitComplexMat>();
    std::make_shared<MVFFTProcessor>(std::make_shared<MVSplitComplexMat>(real, imag), transform)->process();

    cv::Mat complexOperand, spectrum, imageSpectrum, product, inverse;
    cv::merge(std::vector<cv::Mat>{real, imag}, complexOperand);
    cv::dft(complexOperand, spectrum, cv::DFT_COMPLEX_OUTPUT);
    // The full complex spectrum is needed here. The default packed form has one channel and could
    // not be multiplied with the two-channel spectrum above.
    cv::dft(image, imageSpectrum, cv::DFT_COMPLEX_OUTPUT);
    cv::mulSpectrums(spectrum, imageSpectrum, product, 0);
    cv::idft(product, inverse, cv::DFT_SCALE);
    std::vector<cv::Mat> parts;
    cv::split(inverse, parts);

    cv::Mat_<float> output(side, side);
    auto processor = std::make_shared<MVFFTConvolutionProcessor>(transform, image, &output);
    processor->setShiftResult(false);
    processor->process();
    EXPECT_LE(largestDifference(output, parts[0]), 1e-4);

    // The full product, as a split matrix.
    auto full = processor->multiplyTransformedMatrices();
    // From here on parts holds the spectrum of the product, no longer the inverse transform
    // compared above.
    cv::split(product, parts);
    // Spectrum values grow with the number of elements, so the error is measured relative to the
    // largest one.
    EXPECT_LE(largestDifference(*full->real(), parts[0]) / cv::norm(parts[0], cv::NORM_INF), 1e-5);
    EXPECT_LE(largestDifference(*full->imag(), parts[1]) / cv::norm(parts[1], cv::NORM_INF), 1e-5);
}

TEST(MVFFTConvolutionProcessor, RefusesMissingOutputsAndMismatchedSizes) {
    const cv::Mat_<float> a(8, 8, 0.0f), b(8, 8, 0.0f), other(16, 16, 0.0f);
    cv::Mat_<float> output(8, 8), wrongOutput(4, 4);
    EXPECT_CONTAINS(
        reasonOf<MVInvalidArgumentException>([&] { std::make_shared<MVFFTConvolutionProcessor>(a, b, nullptr); }),
        "Given output matrix cannot be nil");
    // The first case has a 16 x 16 operand beside 8 x 8 ones, the second a 4 x 4 output. The
    // lambda copies the names with initialisers because structured bindings cannot be captured
    // directly before C++20.
    for (auto [first, second, out] : {std::tuple{&a, &other, &output}, std::tuple{&a, &b, &wrongOutput}})
        EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(
                            [&, first = first, second = second, out = out] {
                                std::make_shared<MVFFTConvolutionProcessor>(*first, *second, out);
                            }),
                        "Both operands and output should have the same size");

    // The real part matches b and the output, and only the imaginary part differs, so the refusal
    // below depends on that part being checked as well.
    auto transformed = std::make_shared<MVSplitComplexMat>(cv::Mat_<float>(8, 8), cv::Mat_<float>(4, 4));
    // The same mismatched transform gives the missing-output message here, so the output pointer
    // is checked before the sizes.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(
                        [&] { std::make_shared<MVFFTConvolutionProcessor>(transformed, b, nullptr); }),
                    "Given output matrix cannot be nil");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(
                        [&] { std::make_shared<MVFFTConvolutionProcessor>(transformed, b, &output); }),
                    "Both operands and output should have the same size");
    // Operands the transform cannot take are refused when the processors are made.
    cv::Mat_<float> rectangular(8, 4, 0.0f), rectangularOutput(8, 4);
    // Operands and output agree on 8 rows by 4 columns, and both sides are powers of two, so only
    // the shape is left to refuse.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        std::make_shared<MVFFTConvolutionProcessor>(rectangular, rectangular, &rectangularOutput);
                    }),
                    "Input matrices must be square");
}

TEST(MVFFTConvolutionProcessor, ConvolutionsOnSeveralThreadsAtOnceAreCorrect) {
    constexpr int kThreads = 6;
    // Threads only count mismatches; the expectation is made on the main thread once all have been
    // joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Sides run 8, 16, 32, 64, 8, 16 for the six threads, so equal and different sizes
            // overlap in time.
            const int side = 8 << (t % 4);
            const cv::Mat_<float> a = randomMatrix(side, 10 + t), b = randomMatrix(side, 20 + t);
            const cv::Mat_<float> expected = openCVCircularConvolution(a, b);
            cv::Mat_<float> output(side, side);
            auto processor = std::make_shared<MVFFTConvolutionProcessor>(a, b, &output);
            processor->setShiftResult(false);
            for (int round = 0; round < 10; ++round) {
                processor->process();
                if (largestDifference(output, expected) > 1e-4 * side) ++failures;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
