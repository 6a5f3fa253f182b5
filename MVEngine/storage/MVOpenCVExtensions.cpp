/*
 * Converts matrices between 8-bit, half-float and float elements and between channel counts, and
 * builds, loads and samples matrices with the same helpers. Half floats are stored in CV_16U
 * matrices, so this code reads that depth as halves and not as integers. MVHalfFromFloat and
 * MVFloatFromHalf work from lookup tables that are built on first use and constant afterwards.
 * MVConvertMat is the general entry: it settles the channels first and then the depth, where
 * conversions from or to CV_16U go through MVConvertHalfFloat.
 */
#include "MVEngine/storage/MVOpenCVExtensions.h"

#include <array>
#include <cmath>
#include <cstring>

#include "MVEngine/storage/MVImage.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVBundle.h"
#include "MVKit/MVError.h"

namespace {

// The base values and shifts of the table method of float-to-half conversion, indexed by a float's
// sign and exponent bits.
struct HalfTables {
    std::array<std::uint16_t, 512> base;
    std::array<std::uint8_t, 512> shift;
};

const HalfTables& halfTables() {
    // Initialisation of a local static is thread-safe, so concurrent first calls build the table
    // once.
    static const HalfTables tables = [] {
        HalfTables t{};
        for (int i = 0; i < 256; ++i) {
            int e = i - 127;
            std::uint16_t base;
            std::uint8_t shift;
            if (e < -24) {  // too small for a half: signed zero
                base = 0x0000;
                // A shift of 24 pushes out all 23 mantissa bits, leaving the base alone.
                shift = 24;
            } else if (e < -14) {  // half subnormals
                // The implicit leading 1 becomes an explicit bit in the base. For e = -15 the base
                // is 0x0200 with shift 14, and 0x0200 steps of 2^-24 make 2^-15.
                base = static_cast<std::uint16_t>(0x0400 >> (-e - 14));
                shift = static_cast<std::uint8_t>(-e - 1);
            } else if (e <= 15) {  // normal halves
                // Rebiases the exponent from 127 to 15 and cuts the mantissa from 23 bits to 10.
                // For e = 0 this gives 0x3C00, the half 1.0.
                base = static_cast<std::uint16_t>((e + 15) << 10);
                shift = 13;
            } else if (e < 128) {  // too large: infinity
                base = 0x7C00;
                shift = 24;
            } else {  // infinity and NaN keep their kind
                base = 0x7C00;
                shift = 13;
            }
            t.base[static_cast<std::size_t>(i)] = base;
            // Index bit 0x100 is the float's sign, which becomes bit 15 of the half.
            t.base[static_cast<std::size_t>(i | 0x100)] = static_cast<std::uint16_t>(base | 0x8000);
            t.shift[static_cast<std::size_t>(i)] = shift;
            t.shift[static_cast<std::size_t>(i | 0x100)] = shift;
        }
        return t;
    }();
    return tables;
}

// Keeps the depth and copies the leading channels that both sides have. Going from 1 to 4 channels
// turns v into (v, 0, 0, 0), alpha included; going from 4 to 1 keeps the first.
void convertChannels(const cv::Mat& input, cv::Mat* output, int channels) {
    output->create(input.rows, input.cols, CV_MAKETYPE(input.depth(), channels));
    // mixChannels writes only the channels listed in the pairs, so the added ones would otherwise
    // hold uninitialised memory.
    output->setTo(cv::Scalar::all(0));
    int shared = std::min(input.channels(), channels);
    std::vector<int> pairs;
    for (int k = 0; k < shared; ++k) {
        pairs.push_back(k);
        pairs.push_back(k);
    }
    cv::mixChannels(&input, 1, output, 1, pairs.data(), static_cast<std::size_t>(shared));
}

// The published table method for half to float: a mantissa table (normalising subnormals), an
// exponent table and an offset table, indexed by the half's sign, exponent and mantissa bits.
struct FloatTables {
    std::array<std::uint32_t, 2048> mantissa;
    std::array<std::uint32_t, 64> exponent;
    std::array<std::uint16_t, 64> offset;
};

const FloatTables& floatTables() {
    static const FloatTables tables = [] {
        FloatTables t{};
        t.mantissa[0] = 0;
        // Subnormal halves are normalised by shifting until bit 23 is set, lowering the exponent
        // once per shift; `e` wraps below zero on purpose and the later addition brings it back.
        // For i = 1 ten shifts lower the exponent from 113 to 103, which is 2^-24, the smallest
        // half.
        for (std::uint32_t i = 1; i < 1024; ++i) {
            std::uint32_t m = i << 13, e = 0;
            while (!(m & 0x00800000)) {
                e -= 0x00800000;
                m <<= 1;
            }
            m &= ~0x00800000u;
            e += 0x38800000;
            t.mantissa[i] = m | e;
        }
        // 0x38000000 is 112 << 23, the difference of the biases 127 and 15.
        for (std::uint32_t i = 1024; i < 2048; ++i) t.mantissa[i] = 0x38000000 + ((i - 1024) << 13);
        t.exponent[0] = 0;
        for (std::uint32_t i = 1; i < 31; ++i) t.exponent[i] = i << 23;
        // Exponent 31 marks infinity and NaN: 143 here plus the 112 from the mantissa table gives
        // 255, the float's own mark. Entry 63 is the same with the sign bit.
        t.exponent[31] = 0x47800000;
        t.exponent[32] = 0x80000000;
        for (std::uint32_t i = 33; i < 63; ++i) t.exponent[i] = 0x80000000 + ((i - 32) << 23);
        t.exponent[63] = 0xC7800000;
        for (std::size_t i = 0; i < 64; ++i) t.offset[i] = 1024;
        // Exponent 0, of either sign, selects the subnormal half of the mantissa table; the other
        // exponents use the upper half.
        t.offset[0] = t.offset[32] = 0;
        return t;
    }();
    return tables;
}

// Applies `convert` to each element, keeping the size and the channel count. An output that
// already has the right shape and type keeps its buffer.
template <class From, class To, class Convert>
void convertElements(const cv::Mat& input, cv::Mat* output, int depth, Convert convert) {
    // Empty matrices may both have null data, so equal pointers are allowed for them.
    MVParameterAssert(input.data != output->data || input.empty(), "Input and output cannot point to the same data");
    const int type = CV_MAKETYPE(depth, input.channels());
    if (output->size() != input.size() || output->dims != input.dims || output->type() != type || !output->data)
        output->create(input.rows, input.cols, type);
    int rows = input.rows, count = input.cols * input.channels();
    // Without padding between the rows, both matrices are walked as one long row.
    if (input.isContinuous() && output->isContinuous()) {
        count *= rows;
        rows = 1;
    }
    for (int row = 0; row < rows; ++row) {
        const From* from = input.ptr<From>(row);
        To* to = output->ptr<To>(row);
        for (int i = 0; i < count; ++i) to[i] = convert(from[i]);
    }
}

}  // namespace

// Bits that do not fit are cut off, not rounded. 1.5f is 0x3FC00000: index 127 gives base 0x3C00
// and shift 13, the mantissa 0x400000 becomes 0x200, and the result is 0x3E00.
std::uint16_t MVHalfFromFloat(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const HalfTables& tables = halfTables();
    std::size_t index = (bits >> 23) & 0x1FF;
    return static_cast<std::uint16_t>(tables.base[index] + ((bits & 0x007FFFFF) >> tables.shift[index]));
}

// Each half has an exact float. For 0xC000 the index is 48: 0x38000000 + 0x88000000 = 0xC0000000,
// which is -2.
float MVFloatFromHalf(std::uint16_t half) {
    const FloatTables& tables = floatTables();
    const std::uint32_t bits =
        tables.mantissa[tables.offset[half >> 10] + (half & 0x3FF)] + tables.exponent[half >> 10];
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Handles float to half, half to float and half to 8 bits; other pairs, 8 bits to half among them,
// end in the assertion.
void MVConvertHalfFloat(const cv::Mat& input, cv::Mat* output, int depth) {
    if (input.depth() == CV_32F && depth == CV_16U)
        convertElements<float, std::uint16_t>(input, output, depth, MVHalfFromFloat);
    else if (input.depth() == CV_16U && depth == CV_32F)
        convertElements<std::uint16_t, float>(input, output, depth, MVFloatFromHalf);
    else if (input.depth() == CV_16U && depth == CV_8U)
        convertElements<std::uint16_t, std::uint8_t>(input, output, depth, [](std::uint16_t half) {
            // nearbyint follows the current rounding mode, by default ties to even: the half 0.5
            // gives 127.5 and then 128.
            const double scaled = std::nearbyint(static_cast<double>(MVFloatFromHalf(half)) * 255.0);
            // NaN compares false both ways and ends at 0.
            return static_cast<std::uint8_t>(scaled >= 255.0 ? 255 : scaled > 0.0 ? scaled : 0);
        });
    else
        MVAssert(false, "Unsupported half-float conversion: %d to %d", input.depth(), depth);
}

// Only the depth of `type` counts; the channels stay those of the input. 8-bit values 0 ... 255
// correspond to 0 ... 1 in the floating-point depths.
void MVConvertToSameDepth(const cv::Mat& input, cv::Mat* output, int type) {
    const int from = input.depth(), to = CV_MAT_DEPTH(type);
    // Tested first because convertTo would take the halves' bit patterns for integers.
    if (from == CV_16U || to == CV_16U) {
        MVConvertHalfFloat(input, output, to);
    } else if (from == CV_8U && to == CV_32F) {
        input.convertTo(*output, type, 1.0 / 255.0);
    } else if (from == CV_32F && to == CV_8U) {
        input.convertTo(*output, type, 255.0);
    } else {
        input.convertTo(*output, type, 1.0);
    }
}

void MVConvertToSameChannels(const cv::Mat& input, cv::Mat* output, int type) {
    convertChannels(input, output, CV_MAT_CN(type));
}

void MVConvertMat(const cv::Mat& input, cv::Mat* output, int type) {
    MVAssert(&input != output, "Conversion cannot be made in-place");
    if (input.type() == type) {
        input.copyTo(*output);
        return;
    }
    const cv::Mat* source = &input;
    cv::Mat channelled;
    if (input.channels() != CV_MAT_CN(type)) {
        if (input.depth() == CV_MAT_DEPTH(type)) {
            MVConvertToSameChannels(input, output, type);
            return;
        }
        // Both differ, so a temporary holds the new channels at the old depth: CV_8UC1 to CV_32FC4
        // passes through CV_8UC4.
        MVConvertToSameChannels(input, &channelled, type);
        source = &channelled;
    }
    MVConvertToSameDepth(*source, output, type);
}

pf::Result<cv::Mat> MVLoadMatFromBundle(const pf::Bundle& bundle, const std::string& name) {
    const auto path = mv_pathForResource(bundle, name);
    if (!path) return mv_missingResourceError(name);
    auto image = MVImageLoader::loadImageWithContentsOfFile(path->string());
    if (!image) return mv_damagedResourceError(*path, mv_resourceRefusalCause(image.error()));
    return MVImage::imageWithImage(*image)->mat();
}

// Samples exp(-(x² + y²) / (2 sigma²)) at element centres, with x and y running from -1 to 1
// across the interior, so sigma is measured in half-widths and not in elements. The outermost
// elements stay 0: with 8 rows hr is 3 and rows 1 ... 6 are filled.
cv::Mat MVCreateGaussianMat(cv::Size2d size, double sigma, bool normalized) {
    const int rows = static_cast<int>(size.height), cols = static_cast<int>(size.width);
    // No interior would be left inside the border, so each element is 0x3C00, the half 1.0.
    if (rows <= 2 && cols <= 2) return cv::Mat(rows, cols, CV_16UC1, cv::Scalar(0x3C00));
    cv::Mat gaussian(rows, cols, CV_16UC1, cv::Scalar(0));
    const int hr = rows / 2 - 1, hc = cols / 2 - 1;
    const double k = 1.0 / (2.0 * sigma * sigma);
    double n = 1;
    if (normalized) {
        // For even sizes this is the position of the samples nearest the centre, so dividing by
        // their value makes the peak 1.
        const double a = cols % 2 == 0 ? 0.5 / hc : 0, b = rows % 2 == 0 ? 0.5 / hr : 0;
        n = std::exp(-k * (a * a + b * b));
    }
    for (int i = 0; i < 2 * hr; ++i)
        for (int j = 0; j < 2 * hc; ++j) {
            const double y = (i - hr + 0.5) / hr, x = (j - hc + 0.5) / hc;
            gaussian.at<std::uint16_t>(i + 1, j + 1) =
                MVHalfFromFloat(static_cast<float>(std::exp(-k * (x * x + y * y)) / n));
        }
    return gaussian;
}

// Channels that the matrix lacks read as 0. at() takes the row first, hence (y, x), and checks
// bounds only in debug builds, so the caller must keep both inside the matrix.
MVVector4 MVPixelValueFromImage(const cv::Mat& image, std::int32_t x, std::int32_t y) {
    switch (image.type()) {
        case CV_8UC1:
            return {image.at<std::uint8_t>(y, x) / 255.0f, 0, 0, 0};
        case CV_32FC1:
            return {image.at<float>(y, x), 0, 0, 0};
        // Half floats, as textures of 16-bit floats give them back.
        case CV_16UC1:
            return {MVFloatFromHalf(image.at<std::uint16_t>(y, x)), 0, 0, 0};
        case CV_16UC4: {
            const auto& v = image.at<cv::Vec<std::uint16_t, 4>>(y, x);
            return {MVFloatFromHalf(v[0]), MVFloatFromHalf(v[1]), MVFloatFromHalf(v[2]), MVFloatFromHalf(v[3])};
        }
        case CV_8UC4: {
            const cv::Vec4b& v = image.at<cv::Vec4b>(y, x);
            return {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
        }
        case CV_32FC4: {
            const cv::Vec4f& v = image.at<cv::Vec4f>(y, x);
            return {v[0], v[1], v[2], v[3]};
        }
        default:
            MVParameterAssert(false, "Unsupported matrix type: %d", image.type());
    }
}
