#pragma once

#include <cstdint>
#include <opencv2/core/types.hpp>

#include "app/library/requests/QVImageRequestParameters.h"
#include "platform/foundation/Result.h"

// Request parameters for a full image bounded by a largest side and a pixel budget. The pixel
// budget applies first (each side scaled by sqrt(budget / pixels), rounded down), then the
// largest side (scaled, rounded half away from zero, at least 1); nothing is enlarged. A limit of
// 0 (or a largest side of 0 or less) is off.
class QVImageRequestSizeConstrainedParameters : public QVImageRequestParameters {
public:
    QVImageRequestSizeConstrainedParameters(double maximalDimension, std::uint64_t maximalPixelCount)
        : maximalDimension_(maximalDimension), maximalPixelCount_(maximalPixelCount) {}

    double maximalDimension() const { return maximalDimension_; }
    std::uint64_t maximalPixelCount() const { return maximalPixelCount_; }
    bool fetchThumbnail() const override { return false; }

    // A source size with a side that is not a finite positive number (NaN, infinite, zero) is
    // refused, and so is a largest side that is NaN.
    pf::Result<cv::Size> outputSizeForImageSize(cv::Size2d size) const override;

private:
    double maximalDimension_ = 0;
    std::uint64_t maximalPixelCount_ = 0;
};

// The largest texture side: the current GL context's, else the device profile's (never unlimited).
std::uint32_t qv_currentMaximalTextureSide();
// The pixel budget of the device by its physical memory (the row of the closest memory size).
std::uint64_t qv_maxPixelCount();
