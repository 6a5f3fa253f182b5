#pragma once

#include <opencv2/core.hpp>

#include "platform/runtime/ClassDescription.h"

// A complex matrix as two float matrices of the same size, its real and its imaginary part. The
// parts are OpenCV headers: a split matrix made from two matrices shares their storage, and the
// transforms that read and write it through `real()` and `imag()` work on that storage directly.
class MVSplitComplexMat : public pf::Object {
    PF_CLASS(MVSplitComplexMat, pf::Object)

public:
    // Both parts empty.
    MVSplitComplexMat() = default;
    MVSplitComplexMat(const cv::Mat_<float>& real, const cv::Mat_<float>& imag) : real_(real), imag_(imag) {}

    cv::Mat_<float>* real() { return &real_; }
    cv::Mat_<float>* imag() { return &imag_; }
    const cv::Mat_<float>* real() const { return &real_; }
    const cv::Mat_<float>* imag() const { return &imag_; }

private:
    cv::Mat_<float> real_;
    cv::Mat_<float> imag_;
};
