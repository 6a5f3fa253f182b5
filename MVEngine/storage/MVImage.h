#pragma once

#include <memory>
#include <opencv2/core.hpp>

#include "platform/runtime/Object.h"

enum MVImageDepth : unsigned { MVImageDepthGray = 0, MVImageDepthRGBA = 1 };

// The engine's CPU image: one OpenCV matrix with its pixel size (columns, rows).
class MVImage : public pf::Object {
public:
    // A deep copy of the matrix, or one that shares its pixels (reference-counted, no copy).
    static std::shared_ptr<MVImage> imageWithMat(const cv::Mat& mat, bool copy);

    const cv::Mat& mat() const { return mat_; }
    cv::Size2d size() const { return size_; }
    void setSize(cv::Size2d size) { size_ = size; }
    // Gray for one channel, RGBA for four; any other channel count fails an assertion.
    MVImageDepth depth() const;

    MVImage() = default;

private:
    cv::Mat mat_;
    cv::Size2d size_;
};
