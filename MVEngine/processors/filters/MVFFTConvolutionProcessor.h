#pragma once

#include <memory>

#include <opencv2/core.hpp>

#include "MVEngine/processors/filters/MVFFTProcessor.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/filters/MVSplitComplexMat.h"

// The circular convolution of two real square matrices with power-of-two sides, by multiplying
// their transforms (MVFFTProcessor's convention): output[r, c] = Σ first[i, j] · second[r − i, c − j]
// with indices taken modulo the side. A fixed operand can be transformed once and handed in
// transformed, so that later convolutions transform only the other one.
class MVFFTConvolutionProcessor : public MVImageProcessor {
    PF_CLASS(MVFFTConvolutionProcessor, MVImageProcessor)

public:
    // The output belongs to the caller, who keeps it alive; it must have the operands' size. The
    // operands' storage is shared, not copied.
    MVFFTConvolutionProcessor(const cv::Mat_<float>& first, const cv::Mat_<float>& second, cv::Mat_<float>* output);
    // `firstTransformed` is the forward transform of the first operand (MVFFTProcessor's output).
    MVFFTConvolutionProcessor(std::shared_ptr<MVSplitComplexMat> firstTransformed, const cv::Mat_<float>& second,
                              cv::Mat_<float>* output);

    void createProcessors();
    // Transforms the operands (a transformed first operand is not transformed again), multiplies
    // and transforms back into the output (the real part of the inverse, scaled by 1 / N), then
    // swaps its quadrants when `shiftResult` is set.
    void process() override;
    // The element-wise complex product of the two transforms.
    std::shared_ptr<MVSplitComplexMat> multiplyTransformedMatrices() const;

    // Whether the result's quadrants are swapped, moving the zero-offset term to the centre; set
    // after creation.
    bool shiftResult() const { return shiftResult_; }
    void setShiftResult(bool shiftResult) { shiftResult_ = shiftResult; }

    const cv::Mat_<float>& first() const { return first_; }
    const cv::Mat_<float>& second() const { return second_; }
    cv::Mat_<float>* output() const { return output_; }
    const std::shared_ptr<MVFFTProcessor>& firstProcessor() const { return firstProcessor_; }
    const std::shared_ptr<MVFFTProcessor>& secondProcessor() const { return secondProcessor_; }
    const std::shared_ptr<MVSplitComplexMat>& firstOutput() const { return firstOutput_; }
    const std::shared_ptr<MVSplitComplexMat>& secondOutput() const { return secondOutput_; }

private:
    cv::Mat_<float> first_;
    cv::Mat_<float> second_;
    cv::Mat_<float>* output_ = nullptr;
    bool shiftResult_ = true;
    std::shared_ptr<MVFFTProcessor> firstProcessor_;
    std::shared_ptr<MVFFTProcessor> secondProcessor_;
    std::shared_ptr<MVSplitComplexMat> firstOutput_;
    std::shared_ptr<MVSplitComplexMat> secondOutput_;
    // Half of the Hermitian product, kept for the next run.
    MVFFTSetup::ComplexBuffer halfProduct_;
    std::size_t halfProductCapacity_ = 0;
};
