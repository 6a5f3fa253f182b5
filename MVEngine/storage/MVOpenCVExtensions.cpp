#include "MVEngine/storage/MVOpenCVExtensions.h"

#include <array>
#include <cstring>

#include "MVKit/MVAssert.h"

namespace {

// The base values and shifts of the table method of float-to-half conversion, indexed by a float's
// sign and exponent bits.
struct HalfTables {
    std::array<std::uint16_t, 512> base;
    std::array<std::uint8_t, 512> shift;
};

const HalfTables& halfTables() {
    static const HalfTables tables = [] {
        HalfTables t{};
        for (int i = 0; i < 256; ++i) {
            int e = i - 127;
            std::uint16_t base;
            std::uint8_t shift;
            if (e < -24) {  // too small for a half: signed zero
                base = 0x0000;
                shift = 24;
            } else if (e < -14) {  // half subnormals
                base = static_cast<std::uint16_t>(0x0400 >> (-e - 14));
                shift = static_cast<std::uint8_t>(-e - 1);
            } else if (e <= 15) {  // normal halves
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
            t.base[static_cast<std::size_t>(i | 0x100)] = static_cast<std::uint16_t>(base | 0x8000);
            t.shift[static_cast<std::size_t>(i)] = shift;
            t.shift[static_cast<std::size_t>(i | 0x100)] = shift;
        }
        return t;
    }();
    return tables;
}

void convertChannels(const cv::Mat& input, cv::Mat* output, int channels) {
    output->create(input.rows, input.cols, CV_MAKETYPE(input.depth(), channels));
    output->setTo(cv::Scalar::all(0));
    int shared = std::min(input.channels(), channels);
    std::vector<int> pairs;
    for (int k = 0; k < shared; ++k) {
        pairs.push_back(k);
        pairs.push_back(k);
    }
    cv::mixChannels(&input, 1, output, 1, pairs.data(), static_cast<std::size_t>(shared));
}

void convertFloatToHalf(const cv::Mat& input, cv::Mat* output) {
    output->create(input.rows, input.cols, CV_MAKETYPE(CV_16U, input.channels()));
    const int count = input.cols * input.channels();
    for (int row = 0; row < input.rows; ++row) {
        const float* from = input.ptr<float>(row);
        std::uint16_t* to = output->ptr<std::uint16_t>(row);
        for (int i = 0; i < count; ++i) to[i] = MVHalfFromFloat(from[i]);
    }
}

}  // namespace

std::uint16_t MVHalfFromFloat(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const HalfTables& tables = halfTables();
    std::size_t index = (bits >> 23) & 0x1FF;
    return static_cast<std::uint16_t>(tables.base[index] + ((bits & 0x007FFFFF) >> tables.shift[index]));
}

float MVFloatFromHalf(std::uint16_t half) {
    std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000) << 16;
    std::uint32_t exponent = (half >> 10) & 0x1F;
    std::uint32_t mantissa = half & 0x3FF;
    std::uint32_t bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000 | (mantissa << 13);
    } else if (exponent != 0) {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        bits = sign;
    } else {  // subnormal: normalise
        exponent = 113;
        while (!(mantissa & 0x400)) {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3FF) << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void MVConvertMat(const cv::Mat& input, cv::Mat* output, int type) {
    MVAssert(&input != output, "Conversion cannot be made in-place");
    if (input.type() == type) {
        input.copyTo(*output);
        return;
    }
    int channels = CV_MAT_CN(type);
    int depth = CV_MAT_DEPTH(type);
    cv::Mat channelled;
    const cv::Mat* source = &input;
    if (input.channels() != channels) {
        if (input.depth() == depth) {
            convertChannels(input, output, channels);
            return;
        }
        convertChannels(input, &channelled, channels);
        source = &channelled;
    }
    MVAssert(source->depth() == CV_32F && depth == CV_16U, "Conversion from depth %d to depth %d is not supported",
             source->depth(), depth);
    MVAssert(source->data != output->data || source->empty(), "Input and output cannot point to the same data");
    convertFloatToHalf(*source, output);
}

MVVector4 MVPixelValueFromImage(const cv::Mat& image, std::int32_t x, std::int32_t y) {
    switch (image.type()) {
        case CV_8UC1:
            return {image.at<std::uint8_t>(y, x) / 255.0f, 0, 0, 0};
        case CV_32FC1:
            return {image.at<float>(y, x), 0, 0, 0};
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
