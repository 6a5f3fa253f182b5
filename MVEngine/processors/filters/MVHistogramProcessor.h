#pragma once

#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

#include "MVEngine/processors/framework/MVImageProcessor.h"

class MVTexture;

// The red, green and blue histograms of a four-byte texture: 256 bins each, bin i holding (as a
// float) the number of pixels whose channel is i, with the largest count of each. Counted on the
// CPU from the texture's memory, synchronously on the thread whose GL context is current.
//
// The histogram getters share the processor's storage: a later run changes what they returned.
class MVHistogramProcessor : public MVImageProcessor {
    PF_CLASS(MVHistogramProcessor, MVImageProcessor)

public:
    // The input must be MVGLPixelFormatRGBA8Unorm (parameter assertion).
    explicit MVHistogramProcessor(std::shared_ptr<MVTexture> inputTexture);

    void setHistogramValuesToZero();
    // An input that is no longer four bytes per pixel (set since creation) leaves zeros.
    void process() override;

    cv::Mat_<float> redHistogram() const { return redHistogram_; }
    cv::Mat_<float> greenHistogram() const { return greenHistogram_; }
    cv::Mat_<float> blueHistogram() const { return blueHistogram_; }
    std::uint64_t maxRedCount() const { return maxRedCount_; }
    std::uint64_t maxGreenCount() const { return maxGreenCount_; }
    std::uint64_t maxBlueCount() const { return maxBlueCount_; }

    const std::shared_ptr<MVTexture>& inputTexture() const { return inputTexture_; }
    void setInputTexture(std::shared_ptr<MVTexture> texture) { inputTexture_ = std::move(texture); }

private:
    std::shared_ptr<MVTexture> inputTexture_;
    cv::Mat_<float> redHistogram_;
    cv::Mat_<float> greenHistogram_;
    cv::Mat_<float> blueHistogram_;
    std::uint64_t maxRedCount_ = 0;
    std::uint64_t maxGreenCount_ = 0;
    std::uint64_t maxBlueCount_ = 0;
};
