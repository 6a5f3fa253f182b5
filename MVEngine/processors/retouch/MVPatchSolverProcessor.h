#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <string>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVKit/MVRotatedRect.h"

class MVRectCopyProcessor;
class MVSplitComplexMat;
class MVTexture;

// Computes the membrane of a seamless patch: the colour correction that, added to the pasted
// source, makes it meet the target along the edge of the mask. On the mask's boundary texels b it
// is target minus source; inside it is their average weighted by w(d) = 1 / (d + 0.1)^2.5 of the
// distance:
//
//     membrane(x) = Σ_b w(x − b) (t(b) − s(b)) / Σ_b w(x − b)      (red, green, blue; alpha 0)
//
// The mask, `sourceRect` of the source and `targetRect` of the target are each resampled onto the
// same working region (the output's size) at the top-left of an N × N frame, N the smallest power
// of two not below the output's longer side. Both sums are circular convolutions on a zero-bordered
// 2N × 2N grid, done with FFTs against the kernel's transform, made once. The boundary and the
// denominator are kept until the mask's contents change; the whole membrane is kept until the
// mask, the source, the target or a rect changes, so a process() with nothing new costs nothing.
class MVPatchSolverProcessor : public MVImageProcessor {
    PF_CLASS(MVPatchSolverProcessor, MVImageProcessor)

public:
    // The output must be half float (parameter assertion, checked first) and at least 1 × 1.
    MVPatchSolverProcessor(std::shared_ptr<MVTexture> mask, std::shared_ptr<MVTexture> source,
                           std::shared_ptr<MVTexture> target, std::shared_ptr<MVTexture> output);

    // Brings the membrane in the output up to date.
    void process() override;

    const std::shared_ptr<MVRotatedRect>& sourceRect() const { return sourceRect_; }
    void setSourceRect(std::shared_ptr<MVRotatedRect> rect);
    const std::shared_ptr<MVRotatedRect>& targetRect() const { return targetRect_; }
    void setTargetRect(std::shared_ptr<MVRotatedRect> rect);

    cv::Size2d workingSize() const { return workingSize_; }
    cv::Size paddedWorkingSize() const;
    cv::Rect unpaddedRect() const;
    cv::Rect2d maskWorkingRect() const;

    const std::shared_ptr<MVTexture>& mask() const { return mask_; }
    const std::shared_ptr<MVTexture>& source() const { return source_; }
    const std::shared_ptr<MVTexture>& target() const { return target_; }
    const std::shared_ptr<MVTexture>& output() const { return output_; }
    const std::shared_ptr<MVTexture>& sourceResized() const { return sourceResized_; }
    const std::shared_ptr<MVTexture>& targetResized() const { return targetResized_; }
    const std::shared_ptr<MVTexture>& maskResized() const { return maskResized_; }

    // How often the boundary and the denominator were computed, and the membrane solved.
    unsigned boundaryComputations() const { return boundaryComputations_; }
    unsigned membraneComputations() const { return membraneComputations_; }

    // --- The steps.
    // w at the distance from the centre of a 2N × 2N grid, as the convolutions use it.
    static cv::Mat_<float> kernelForPaddedSize(cv::Size size);
    const cv::Mat_<float>& boundary() const { return boundarySingle_; }
    // The denominator over the padded grid.
    const cv::Mat_<float>& paddedChi() const { return paddedChi_; }
    // T − S on boundary texels, 0 elsewhere (four channels).
    cv::Mat differenceAtBoundary(const cv::Mat& source, const cv::Mat& target) const;
    // The N × N four-channel membrane for a boundary difference.
    cv::Mat membraneForBoundaryDifference(const cv::Mat& difference) const;
    // The circular convolution with the kernel (N × N offsets centred), over the padded grid.
    cv::Mat_<float> convolveKernelWith(const cv::Mat_<float>& matrix) const;

private:
    void createTransformedKernel();
    void createResizersAndTextures();
    void setDefaultValues();
    void processMaskIfNeeded();
    void createBoundary();
    void calculateChi();
    // The identity of everything the membrane depends on.
    std::string inputsSignature() const;

    std::shared_ptr<MVTexture> mask_, source_, target_, output_;
    std::shared_ptr<MVRotatedRect> sourceRect_, targetRect_;
    cv::Size2d workingSize_;
    std::shared_ptr<MVTexture> sourceResized_, targetResized_, maskResized_;
    std::shared_ptr<MVRectCopyProcessor> sourceResizer_, targetResizer_, maskResizer_;
    std::shared_ptr<MVSplitComplexMat> paddedTransformedKernel_;
    std::string lastProcessedMaskGenerationID_;
    std::string lastSolvedSignature_;
    cv::Mat_<float> boundarySingle_;
    cv::Mat boundaryRGBA_;
    cv::Mat_<float> paddedChi_;
    unsigned boundaryComputations_ = 0;
    unsigned membraneComputations_ = 0;
};
