/*
 * Pins the transform to the conventions of cv::dft and checks how the processor treats its
 * storage, its refusals and the set-up shared by its instances. A test wraps real and imaginary
 * parts in split matrices, sets direction or normalisation before process(), and compares the
 * output parts with referenceDFT through closeTo. Forward with both normalisation bits set is the
 * starting state, so an inverse has to be asked for. The set-up outlives a single test, which is
 * why its size is compared with what was found and not with a fixed number.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MVEngine/processors/filters/MVFFTProcessor.h"
#include "MVEngine/processors/filters/MVFFTSetup.h"
#include "MVKit/MVException.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

using gputest::reasonOf;

namespace {

// cv::Size is width first, so {21, 19} makes 19 rows of 21 columns.
cv::Mat_<float> randomMatrix(cv::Size size, unsigned seed) {
    cv::Mat_<float> m(size);
    cv::RNG(seed).fill(m, cv::RNG::UNIFORM, -1.0, 1.0);
    return m;
}

// cv::dft of the complex matrix, forward and unscaled or inverse and scaled by 1 / N.
std::pair<cv::Mat_<float>, cv::Mat_<float>> referenceDFT(const cv::Mat_<float>& real, const cv::Mat_<float>& imag,
                                                         bool inverse) {
    cv::Mat complex, transformed;
    // Two merged channels are what cv::dft takes as complex numbers. The result has two channels
    // as well, so the split below yields one real and one imaginary part.
    cv::merge(std::vector<cv::Mat>{real, imag}, complex);
    cv::dft(complex, transformed, inverse ? cv::DFT_INVERSE | cv::DFT_SCALE : cv::DFT_COMPLEX_OUTPUT);
    std::vector<cv::Mat> parts;
    cv::split(transformed, parts);
    return {parts[0], parts[1]};
}

// Float transforms err in proportion to the largest value of the result.
::testing::AssertionResult closeTo(const cv::Mat_<float>& actual, const cv::Mat_<float>& expected,
                                   double relative = 1e-5) {
    // The sizes are compared first because cv::norm throws on a mismatch, which would end the test
    // without this message.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size();
    // The floor of 1 keeps the bound usable for results near zero: a largest value of 200 allows
    // an error of 2e-3, one of 0.01 still allows 1e-5. Passing relative = 0 demands equal values.
    const double scale = std::max(1.0, cv::norm(expected, cv::NORM_INF));
    const double error = cv::norm(actual, expected, cv::NORM_INF);
    if (error <= relative * scale) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "largest difference " << error << " against a largest value " << scale;
}

// Keeps one transform's matrices and processor together. Members are initialised in the order
// declared, and the processor is built from input and output, so it must stay last or it would
// receive pointers not yet set. The output starts without a size and gets its values from the run.
struct Transform {
    std::shared_ptr<MVSplitComplexMat> input;
    std::shared_ptr<MVSplitComplexMat> output = std::make_shared<MVSplitComplexMat>();
    std::shared_ptr<MVFFTProcessor> processor;

    Transform(cv::Mat_<float> real, cv::Mat_<float> imag)
        : input(std::make_shared<MVSplitComplexMat>(real, imag)),
          processor(std::make_shared<MVFFTProcessor>(input, output)) {}
};

TEST(MVFFTProcessor, AForwardTransformOfARealMatrixHasItsSumAtTheOrigin) {
    const cv::Mat_<float> input = (cv::Mat_<float>(4, 4) << 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    auto output = std::make_shared<MVSplitComplexMat>();
    auto forward = std::make_shared<MVFFTProcessor>(input, output);
    EXPECT_EQ(forward->transformDirection(), MVFFTTransformDirectionForward);
    EXPECT_EQ(forward->normalization(), MVFFTNormalizationReal | MVFFTNormalizationImaginary);
    EXPECT_EQ(forward->size(), cv::Size(4, 4));
    EXPECT_EQ(forward->totalElements(), 16u);
    // A processor made from a real matrix supplies the imaginary part itself, filled with zeros.
    EXPECT_EQ(cv::countNonZero(*forward->input()->imag()), 0);
    forward->process();
    // The element at the origin is the plain sum of the input: 16 * 17 / 2 = 136.
    EXPECT_FLOAT_EQ((*output->real())(0, 0), 136);
    EXPECT_FLOAT_EQ((*output->imag())(0, 0), 0);

    auto restored = std::make_shared<MVSplitComplexMat>();
    auto inverse = std::make_shared<MVFFTProcessor>(output, restored);
    // The forward output feeds the inverse directly. The forward run is unscaled and the inverse
    // divides by 16, so the two together give the input back.
    inverse->setTransformDirection(MVFFTTransformDirectionInverse);
    inverse->process();
    EXPECT_TRUE(closeTo(*restored->real(), input));
    EXPECT_LE(cv::norm(*restored->imag(), cv::NORM_INF), 1e-5);
}

// The pinned convention: cv::dft's complex output, forward unscaled, inverse scaled by 1 / N.
TEST(MVFFTProcessor, TransformsLikeOpenCVsComplexDFTInBothDirections) {
    for (int side : {1, 2, 8, 64, 256}) {
        SCOPED_TRACE(side);
        // The side doubles as seed, and side + 1 gives the imaginary part other values, so
        // exchanged parts would be noticed.
        const cv::Mat_<float> real = randomMatrix({side, side}, side), imag = randomMatrix({side, side}, side + 1);
        Transform forward(real, imag);
        forward.processor->process();
        auto [expectedReal, expectedImag] = referenceDFT(real, imag, false);
        EXPECT_TRUE(closeTo(*forward.output->real(), expectedReal));
        EXPECT_TRUE(closeTo(*forward.output->imag(), expectedImag));

        // A real input (zero imaginary part) has the whole Hermitian spectrum, not half of it.
        const cv::Mat_<float> zeros(side, side, 0.0f);
        Transform realForward(real, zeros);
        realForward.processor->process();
        std::tie(expectedReal, expectedImag) = referenceDFT(real, zeros, false);
        EXPECT_TRUE(closeTo(*realForward.output->real(), expectedReal));
        EXPECT_TRUE(closeTo(*realForward.output->imag(), expectedImag));

        Transform inverse(real, imag);
        inverse.processor->setTransformDirection(7);  // any value but forward is inverse
        inverse.processor->process();
        std::tie(expectedReal, expectedImag) = referenceDFT(real, imag, true);
        EXPECT_TRUE(closeTo(*inverse.output->real(), expectedReal));
        EXPECT_TRUE(closeTo(*inverse.output->imag(), expectedImag));
    }
}

TEST(MVFFTProcessor, NormalizationScalesTheChosenPartsOfAnInverse) {
    const cv::Mat_<float> real = randomMatrix({16, 16}, 1), imag = randomMatrix({16, 16}, 2);
    // The reference is already divided by 16 * 16 = 256, so a part whose bit is off should come
    // out 256 times larger.
    auto [scaledReal, scaledImag] = referenceDFT(real, imag, true);
    const struct {
        std::uint64_t bits;
        float realFactor, imagFactor;
    } cases[] = {{0, 256, 256}, {MVFFTNormalizationReal, 1, 256}, {MVFFTNormalizationImaginary, 256, 1}, {3, 1, 1}};
    // Each bit acts on its own part: with only the real one set, the real factor is 1 while the
    // imaginary part keeps the factor 256.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        Transform inverse(real, imag);
        inverse.processor->setTransformDirection(MVFFTTransformDirectionInverse);
        inverse.processor->setNormalization(c.bits);
        inverse.processor->process();
        EXPECT_TRUE(closeTo(*inverse.output->real(), scaledReal * c.realFactor));
        EXPECT_TRUE(closeTo(*inverse.output->imag(), scaledImag * c.imagFactor));
    }
    // A forward transform is never scaled.
    Transform forward(real, imag);
    forward.processor->setNormalization(0);
    forward.processor->process();
    Transform normalised(real, imag);
    normalised.processor->process();
    // A tolerance of 0 asks for identical values, so the bits may not change even the rounding of
    // a forward run.
    EXPECT_TRUE(closeTo(*forward.output->real(), *normalised.output->real(), 0));
}

TEST(MVFFTProcessor, WorksOnViewsInPlaceAndKeepsItsOutputStorage) {
    // Parts that are views into larger matrices, with row steps beyond their width.
    const cv::Mat_<float> bigReal = randomMatrix({21, 19}, 3), bigImag = randomMatrix({17, 40}, 4);
    // cv::Rect takes x before y: the real view starts at row 2, column 3. Its rows are 21 floats
    // apart and those of the imaginary view 17, so neither the view's width nor one common step
    // would read both correctly.
    const cv::Mat_<float> real = bigReal(cv::Rect(3, 2, 16, 16)), imag = bigImag(cv::Rect(1, 5, 16, 16));
    // The clones are continuous, which keeps the reference independent of the row steps under
    // test.
    auto [expectedReal, expectedImag] = referenceDFT(real.clone(), imag.clone(), false);

    cv::Mat_<float> outputBig(30, 30, 0.0f);
    auto output = std::make_shared<MVSplitComplexMat>(outputBig(cv::Rect(10, 4, 16, 16)), cv::Mat_<float>(16, 16));
    // If a run allocated a new matrix, the real part would no longer be the view into outputBig;
    // this address reveals that. The second run does the same over an output that is already
    // filled.
    const float* outputData = output->real()->ptr<float>();
    auto processor = std::make_shared<MVFFTProcessor>(std::make_shared<MVSplitComplexMat>(real, imag), output);
    for (int run = 0; run < 2; ++run) {
        processor->process();
        EXPECT_EQ(output->real()->ptr<float>(), outputData);
        EXPECT_TRUE(closeTo(*output->real(), expectedReal));
        EXPECT_TRUE(closeTo(*output->imag(), expectedImag));
    }
    EXPECT_EQ(outputBig(0, 0), 0);  // outside the view, nothing was written

    // A real view (zero imaginary part) into output views of different row steps.
    auto [realSpectrumReal, realSpectrumImag] = referenceDFT(real.clone(), cv::Mat_<float>(16, 16, 0.0f), false);
    cv::Mat_<float> otherBig(20, 40, 0.0f);
    auto realOutput =
        std::make_shared<MVSplitComplexMat>(outputBig(cv::Rect(1, 1, 16, 16)), otherBig(cv::Rect(20, 2, 16, 16)));
    // This output view overlaps the earlier one in outputBig, so the earlier output's real part no
    // longer holds its result after this run.
    std::make_shared<MVFFTProcessor>(real, realOutput)->process();
    EXPECT_TRUE(closeTo(*realOutput->real(), realSpectrumReal));
    EXPECT_TRUE(closeTo(*realOutput->imag(), realSpectrumImag));

    // Input and output the same split matrix: the transform runs in place.
    auto same = std::make_shared<MVSplitComplexMat>(real.clone(), imag.clone());
    // The run overwrites its own input. Working on clones leaves real and imag unchanged for the
    // crossed case that follows.
    std::make_shared<MVFFTProcessor>(same, same)->process();
    EXPECT_TRUE(closeTo(*same->real(), expectedReal));
    EXPECT_TRUE(closeTo(*same->imag(), expectedImag));

    // An output whose real part is the input's imaginary part must not corrupt the transform.
    auto crossedInput = std::make_shared<MVSplitComplexMat>(real.clone(), imag.clone());
    auto crossedOutput = std::make_shared<MVSplitComplexMat>(*crossedInput->imag(), cv::Mat_<float>(16, 16));
    // Writing real results before all of the input is read would destroy imaginary values still
    // needed.
    std::make_shared<MVFFTProcessor>(crossedInput, crossedOutput)->process();
    EXPECT_TRUE(closeTo(*crossedOutput->real(), expectedReal));
    EXPECT_TRUE(closeTo(*crossedOutput->imag(), expectedImag));
}

TEST(MVFFTProcessor, RefusesMatricesItCannotTransform) {
    // Returns a callable, so that the constructor runs, and throws, inside reasonOf. The sizes are
    // captured by value because the inner lambda outlives the call to make.
    auto make = [](cv::Size real, cv::Size imag) {
        return [=] {
            std::make_shared<MVFFTProcessor>(
                std::make_shared<MVSplitComplexMat>(cv::Mat_<float>(real, 0.0f), cv::Mat_<float>(imag, 0.0f)),
                std::make_shared<MVSplitComplexMat>());
        };
    };
    // The second case differs in both ways, a side of 6 and unequal sizes, and expects the
    // power-of-two message, so that check comes before the equal-size one. The last case passes
    // both, since 8 and 4 are powers of two, and fails only for its shape.
    const struct {
        cv::Size real, imag;
        const char* message;
    } cases[] = {
        {{8, 6}, {8, 6}, "Both input dimensions must be a power of two"},
        {{8, 8}, {8, 6}, "Both input dimensions must be a power of two"},
        {{12, 12}, {12, 12}, "Both input dimensions must be a power of two"},
        {{8, 8}, {4, 4}, "Real and imaginary input matrices should be of the same size"},
        {{8, 4}, {8, 4}, "Input matrices must be square, got 8 x 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(make(c.real, c.imag)), c.message);
    }
    // Zero counts as a power of two here, which is what lets the empty matrix at the end of this
    // test through creation.
    EXPECT_TRUE(MVFFTProcessor::isPowerOfTwo({0, 0}));
    EXPECT_FALSE(MVFFTProcessor::isPowerOfTwo({4, 3}));
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(
                        [] { std::make_shared<MVFFTProcessor>(cv::Mat_<float>(4, 4, 0.0f), nullptr); }),
                    "Given output cannot be nil");

    // Parts replaced after creation are checked again before the run.
    Transform transform(cv::Mat_<float>(8, 8, 1.0f), cv::Mat_<float>(8, 8, 0.0f));
    *transform.input->real() = cv::Mat_<float>(8, 16, 1.0f);
    // The new real part has 8 rows and 16 columns against 8 x 8. Both sides are powers of two, so
    // the mismatch itself is reported.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { transform.processor->process(); }),
                    "Real and imaginary input matrices should be of the same size");

    // An empty matrix passes creation and fails at its run, as an empty set-up.
    Transform empty{cv::Mat_<float>(), cv::Mat_<float>()};
    // The exception type changes too: the failure is an internal inconsistency from the set-up,
    // not an invalid argument.
    EXPECT_CONTAINS(reasonOf<MVInternalInconsistencyException>([&] { empty.processor->process(); }),
                    "Requested maximal dimension for setup must be larger than 0");
}

TEST(MVFFTProcessor, SharesOneSetupThatGrowsWithTheLargestSide) {
    MVFFTSetup& setup = MVFFTProcessor::fftSetupForSize({64, 64});
    // Earlier transforms in the same process may have grown the set-up beyond 64, so the value
    // found here is the baseline.
    const int before = setup.maximalDimension();
    EXPECT_GE(before, 64);
    // The equal address shows that one object serves both requests, and a smaller request must not
    // shrink it.
    EXPECT_EQ(&MVFFTProcessor::fftSetupForSize({32, 32}), &setup);
    EXPECT_EQ(setup.maximalDimension(), before);
    // Doubling the present maximum forces growth whatever ran before. The reference taken at the
    // start has to stay valid through it, as the new size is read through that reference.
    const int larger = std::max(before, 64) * 2;
    EXPECT_EQ(&MVFFTProcessor::fftSetupForSize({larger, larger}), &setup);
    EXPECT_EQ(setup.maximalDimension(), larger);
}

// Transforms of several sizes at once on several threads, while the set-up makes plans for the
// new shapes: each must give cv::dft's result.
TEST(MVFFTProcessor, ConcurrentTransformsOfManySizesAreCorrect) {
    constexpr int kThreads = 8, kRounds = 6;
    const std::vector<int> sides{4, 8, 16, 32, 64, 128, 256, 512};
    std::vector<std::pair<cv::Mat_<float>, cv::Mat_<float>>> inputs, expected;
    // Inputs and expected results are finished before the first thread starts. The threads then
    // only read them, so the two vectors need no lock.
    for (int side : sides) {
        inputs.emplace_back(randomMatrix({side, side}, side * 3), randomMatrix({side, side}, side * 5));
        expected.push_back(referenceDFT(inputs.back().first, inputs.back().second, false));
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
                for (std::size_t i = 0; i < sides.size(); ++i) {
                    // Each thread starts at another size: thread 0 with side 4, thread 3 with side
                    // 32. All eight sizes can therefore be in use at the same moment.
                    const std::size_t k = (i + t) % sides.size();
                    // A fresh offset view each round gives plans of new steps and alignments.
                    cv::Mat_<float> padded(sides[k], sides[k] + round + t % 3, 0.0f);
                    // The view ends exactly at the last padded column: round 2 on thread 4 gives
                    // an offset of 2 + 1 = 3 in a matrix 3 columns wider than the side.
                    cv::Mat_<float> real = padded(cv::Rect(round + t % 3, 0, sides[k], sides[k]));
                    // Size and type already match, so copyTo fills the view in place and it keeps
                    // its padded row step.
                    inputs[k].first.copyTo(real);
                    Transform transform(real, inputs[k].second.clone());
                    transform.processor->process();
                    if (!closeTo(*transform.output->real(), expected[k].first) ||
                        !closeTo(*transform.output->imag(), expected[k].second))
                        ++failures;
                }
        });
    // Joining comes before the count is read and before the vectors captured by reference go out
    // of scope.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
