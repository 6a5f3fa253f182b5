/*
 * Compares the arithmetic and masked arithmetic processors with results computed on the CPU.
 * Seeded random bytes are uploaded as textures, a processor renders into an output texture, and
 * that image is compared with OpenCV's result or with a per-pixel formula, allowing about one byte
 * level for rounding. Further tests check that mismatched sizes are refused on construction and
 * that premultiplied operands with partial alpha stay premultiplied.
 */
#include "MVEngine/processors/masks/MVArithmeticProcessor.h"

#include <functional>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/masks/MVMaskedArithmeticProcessor.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

class MVArithmeticProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVArithmeticProcessorTest);

// The upper bound of a uniform fill is exclusive, so 256 lets every byte value occur. The fixed
// seed repeats the same picture on each run.
cv::Mat randomBytes(cv::Size size, int type, unsigned seed) {
    cv::Mat m(size, type);
    cv::RNG(seed).fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

// Each operation against OpenCV's on the same bytes, read as values from 0 to 1.
TEST_P(MVArithmeticProcessorTest, ComputesEachOperationAsOpenCVDoes) {
    const cv::Size size(37, 23);
    cv::Mat a = randomBytes(size, CV_8UC4, 1), b = randomBytes(size, CV_8UC4, 2);
    // OpenCV's integer division yields 0 where the divisor is 0, so the shader has to give 0 here
    // too instead of an infinite or undefined value.
    b.at<cv::Vec4b>(0, 0) = {0, 0, 0, 0};  // a zero divisor
    auto first = MVMMTexture::makeWithImage(a), second = MVMMTexture::makeWithImage(b);
    auto output = rgbaTexture(size);
    MVArithmeticProcessor processor(first, second, output);
    EXPECT_EQ(processor.operation(), 0u);
    EXPECT_EQ(processor.objectForKeyedSubscript("operationType").doubleValue(), 0);

    using Reference = std::function<cv::Mat()>;
    // Each reference runs only when its case is reached. The last row uses a code outside the
    // named operations and expects the first operand back unchanged.
    const struct {
        std::uint64_t operation;
        Reference expected;
    } cases[] = {
        {MVArithmeticOperationAdd,
         [&] {
             cv::Mat r;
             cv::add(a, b, r);
             return r;
         }},
        {MVArithmeticOperationSubtract,
         [&] {
             cv::Mat r;
             // Byte arithmetic saturates: 50 - 80 gives 0, just as a negative shader result is
             // clipped when stored in a byte texture.
             cv::subtract(a, b, r);
             return r;
         }},
        {MVArithmeticOperationMultiply,
         [&] {
             cv::Mat r;
             // The bytes stand for values from 0 to 1, so the product of two bytes has to be
             // divided by 255 once: 128 * 128 / 255 is about 64.
             cv::multiply(a, b, r, 1.0 / 255);
             return r;
         }},
        {MVArithmeticOperationDivide,
         [&] {
             cv::Mat r;
             // The quotient of two bytes is already a ratio, so it is scaled back up by 255: 50 /
             // 100 becomes about 128, and 200 / 100 saturates at 255.
             cv::divide(a, b, r, 255);
             return r;
         }},
        {MVArithmeticOperationMinimum,
         [&] {
             cv::Mat r;
             cv::min(a, b, r);
             return r;
         }},
        {MVArithmeticOperationMaximum,
         [&] {
             cv::Mat r;
             cv::max(a, b, r);
             return r;
         }},
        {MVArithmeticOperationAbsoluteDifference,
         [&] {
             cv::Mat r;
             cv::absdiff(a, b, r);
             return r;
         }},
        {42, [&] { return a; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        processor.setOperation(c.operation);
        EXPECT_EQ(processor.operation(), c.operation);
        EXPECT_EQ(processor.objectForKeyedSubscript("operationType").doubleValue(), double(c.operation));
        processor.process();
        Difference d = difference(output->image(), c.expected());
        EXPECT_LE(d.max, 1) << d;
    }
}

TEST_P(MVArithmeticProcessorTest, MasksMixTheOperandsAndStoreTheirCodeOnly) {
    const cv::Size size(40, 30);
    cv::Mat a = randomBytes(size, CV_8UC4, 3), b = randomBytes(size, CV_8UC4, 4), m = randomBytes(size, CV_8UC1, 5);
    auto output = rgbaTexture(size);
    auto mask = MVMMTexture::makeWithImage(m);
    MVMaskedArithmeticProcessor processor(MVMMTexture::makeWithImage(a), MVMMTexture::makeWithImage(b), mask, output);
    EXPECT_EQ(processor.inputTexture(), mask);
    // The code reads back as set, but the expected picture below is a plain mix that does not
    // depend on it.
    processor.setOperation(2);
    EXPECT_EQ(processor.operation(), 2u);
    processor.process();

    cv::Mat expected(size, CV_8UC4);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            // The mask is the weight of the second operand. A mask byte of 51 gives 0.2, so 100
            // and 200 mix to 120.
            const float w = m.at<uchar>(y, x) / 255.0f;
            for (int c = 0; c < 4; ++c)
                expected.at<cv::Vec4b>(y, x)[c] =
                    cv::saturate_cast<uchar>(a.at<cv::Vec4b>(y, x)[c] * (1 - w) + b.at<cv::Vec4b>(y, x)[c] * w);
        }
    Difference d = difference(output->image(), expected);
    EXPECT_LE(d.max, 1) << d;
}

TEST_P(MVArithmeticProcessorTest, RefusesOperandsOfDifferentSizes) {
    // The sizes differ by a single row, so comparing widths alone would not be enough to refuse
    // them.
    auto square = rgbaTexture({100, 100}), taller = rgbaTexture({100, 101});
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        MVArithmeticProcessor(square, taller, rgbaTexture({100, 100}));
                    }),
                    "Operand textures must be of the same size");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        // The operands agree with each other and only the mask differs. The output
                        // has yet another size, which the expected message does not mention.
                        MVMaskedArithmeticProcessor(square, rgbaTexture({100, 100}), taller, rgbaTexture({8, 8}));
                    }),
                    "Operands and mask textures must be of the same size");
}

}  // namespace

namespace {

// Straight colours under partial alpha, stored premultiplied.
cv::Mat softEdged(cv::Size size, unsigned seed, cv::Mat* straight) {
    cv::Mat colours = randomBytes(size, CV_8UC4, seed), stored(size, CV_8UC4);
    straight->create(size, CV_32FC4);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            cv::Vec4b c = colours.at<cv::Vec4b>(y, x);
            // Keeps alpha at 40 or more, because the colour is divided by it below: zero would be
            // undefined, and a tiny alpha would leave too few levels to recover the colour.
            c[3] = static_cast<uchar>(std::max<int>(c[3], 40));
            cv::Vec4b& p = stored.at<cv::Vec4b>(y, x);
            // Adding 127 rounds to the nearest byte: 200 under alpha 200 is 156.9 and is stored as
            // 157, where plain integer division would give 156.
            for (int i = 0; i < 3; ++i) p[i] = static_cast<uchar>((c[i] * c[3] + 127) / 255);
            p[3] = c[3];
            // Taken from the stored byte and not from the random colour, so the reference carries
            // the same rounding as the texture: 157 / 200 is 0.785, while 200 / 255 is 0.784.
            for (int i = 0; i < 3; ++i) straight->at<cv::Vec4f>(y, x)[i] = p[i] / float(c[3]);
            straight->at<cv::Vec4f>(y, x)[3] = c[3] / 255.0f;
        }
    return stored;
}

TEST_P(MVArithmeticProcessorTest, SoftEdgedOperandsStayPremultiplied) {
    // Premultiplied in, premultiplied out: a product is the product of the straight colours under
    // the product of the alphas, and a masked mix is the coverage-weighted mix of the colours.
    const cv::Size size(24, 16);
    cv::Mat firstColours, secondColours;
    auto first = MVMMTexture::makeWithImage(softEdged(size, 61, &firstColours));
    auto second = MVMMTexture::makeWithImage(softEdged(size, 62, &secondColours));
    auto product = rgbaTexture(size), mixed = rgbaTexture(size);
    MVArithmeticProcessor multiply(first, second, product);
    multiply.setOperation(MVArithmeticOperationMultiply);
    multiply.process();
    const cv::Mat m = randomBytes(size, CV_8UC1, 63);
    MVMaskedArithmeticProcessor mix(first, second, MVMMTexture::makeWithImage(m), mixed);
    mix.process();
    const cv::Mat productImage = product->image(), mixedImage = mixed->image();
    double largest = 0;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const cv::Vec4f a = firstColours.at<cv::Vec4f>(y, x), b = secondColours.at<cv::Vec4f>(y, x);
            const float w = m.at<uchar>(y, x) / 255.0f;
            const float productAlpha = a[3] * b[3], mixedAlpha = (1 - w) * a[3] + w * b[3];
            const cv::Vec4b p = productImage.at<cv::Vec4b>(y, x), q = mixedImage.at<cv::Vec4b>(y, x);
            largest = std::max(largest, std::abs(p[3] - 255.0 * productAlpha));
            largest = std::max(largest, std::abs(q[3] - 255.0 * mixedAlpha));
            for (int c = 0; c < 3; ++c) {
                // A premultiplied colour can never exceed its alpha; a larger value would mean
                // that colour and alpha were combined by different rules.
                EXPECT_LE(p[c], p[3]);
                EXPECT_LE(q[c], q[3]);
                largest = std::max(largest, std::abs(p[c] - 255.0 * a[c] * b[c] * productAlpha));
                // Each side is weighted by its own alpha as well as by the mask, which equals
                // mixing the premultiplied values directly. No division by the mixed alpha
                // follows, because the output is premultiplied too.
                largest = std::max(largest, std::abs(q[c] - 255.0 * ((1 - w) * a[3] * a[c] + w * b[3] * b[c])));
            }
        }
    EXPECT_LE(largest, 1.5);
}

}  // namespace
