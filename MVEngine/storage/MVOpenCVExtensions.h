#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <string>

#include "MVKit/MVVector.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Result.h"

// Matrix helpers where textures and CPU algorithms meet. Half floats live in CV_16U matrices as
// IEEE 754 binary16 bit patterns.

// Writes into `output` a copy of `input` converted to `type`: equal types copy; when the channel
// counts differ, output channel k takes input channel k and channels beyond the input's are 0;
// then the depth changes as MVConvertToSameDepth does. Input and output must be different
// matrices.
void MVConvertMat(const cv::Mat& input, cv::Mat* output, int type);

// The depth step (channel counts already equal): float to half and half to float by the table
// method, half to 8 bits as the nearest integer of v × 255 (ties to even) clamped to [0, 255],
// 8 bits to float scaled by 1/255, float to 8 bits scaled by 255 (rounded and saturated), any
// other pair by OpenCV with scale 1. Half to or from any other depth fails an assertion.
void MVConvertToSameDepth(const cv::Mat& input, cv::Mat* output, int type);
// The channel step: `type`'s channel count at the input's depth, missing channels 0, extra ones
// dropped.
void MVConvertToSameChannels(const cv::Mat& input, cv::Mat* output, int type);
// The three element-wise half conversions: CV_32F to half, half to CV_32F, half to CV_8U (the
// depth of the output). Input and output buffers must differ (parameter assertion).
void MVConvertHalfFloat(const cv::Mat& input, cv::Mat* output, int depth);

// A bundle's image resource, named with its extension ("IdentityCurve.png"), as a matrix: CV_8UC1
// for gray images, CV_8UC4 (premultiplied RGBA) otherwise. A missing resource is an
// MVErrorCodeFileNotFound error naming the image and the bundle; one that cannot be read or decoded
// is the image loader's error.
pf::Result<cv::Mat> MVLoadMatFromBundle(const pf::Bundle& bundle, const std::string& name);

// A single-channel half-float matrix of a sampled two-dimensional Gaussian over [-1, 1] in the
// block from row and column 1, with zero borders; normalised, its centre samples are 1.
cv::Mat MVCreateGaussianMat(cv::Size2d size, double sigma, bool normalized);

// binary32 to binary16, dropping the mantissa bits below half precision (toward zero); values too
// large for a half become infinity, NaN stays NaN unless its payload lies only in dropped bits.
std::uint16_t MVHalfFromFloat(float value);
float MVFloatFromHalf(std::uint16_t half);

// The element at row y, column x as four floats: 8-bit channels divided by 255, float channels as
// stored, 16-bit channels as the half floats they hold, missing components 0. Reads CV_8UC1,
// CV_16UC1, CV_32FC1, CV_8UC4, CV_16UC4 and CV_32FC4; any other type fails a parameter assertion.
// The position is not checked.
MVVector4 MVPixelValueFromImage(const cv::Mat& image, std::int32_t x, std::int32_t y);
