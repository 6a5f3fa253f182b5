#pragma once

#include <cstdint>
#include <opencv2/core.hpp>

#include "MVKit/MVVector.h"

// Matrix helpers where textures and CPU algorithms meet. Half floats live in CV_16U matrices as
// IEEE 754 binary16 bit patterns.

// Writes into `output` a copy of `input` converted to `type`: equal types copy; when the channel
// counts differ, output channel k takes input channel k and channels beyond the input's are 0;
// then 32-bit float data becomes half floats. Other depth changes fail an assertion. Input and
// output must be different matrices.
void MVConvertMat(const cv::Mat& input, cv::Mat* output, int type);

// binary32 to binary16, dropping the mantissa bits below half precision (toward zero); values too
// large for a half become infinity, NaN stays NaN unless its payload lies only in dropped bits.
std::uint16_t MVHalfFromFloat(float value);
float MVFloatFromHalf(std::uint16_t half);

// The element at row y, column x as four floats: 8-bit channels divided by 255, float channels as
// stored, missing components 0. Reads CV_8UC1, CV_32FC1, CV_8UC4 and CV_32FC4; any other type
// fails a parameter assertion. The position is not checked.
MVVector4 MVPixelValueFromImage(const cv::Mat& image, std::int32_t x, std::int32_t y);
