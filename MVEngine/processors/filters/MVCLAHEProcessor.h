#pragma once

#include <memory>
#include <opencv2/core/mat.hpp>

#include "MVEngine/processors/framework/MVImageProcessor.h"

class MVTexture;

// Contrast-limited adaptive histogram equalisation of an image's luminance, into a one-byte
// texture, equalised on the CPU by OpenCV with a clip limit of 3 over 8 × 8 tiles, straight into the
// output's memory. The luminance of an RGBA8 input whose memory the CPU reaches (MVMMTexture) at
// the output's size is made on the CPU, correctly rounded (luminanceOfImage); any other input's is
// made on the GPU, resampled to the output's size, and read back.
// Runs synchronously on the thread whose GL context is current.
class MVCLAHEProcessor : public MVImageProcessor {
    PF_CLASS(MVCLAHEProcessor, MVImageProcessor)

public:
    static constexpr double kClipLimit = 3.0;
    static constexpr int kTileGridSide = 8;

    // The output must be MVGLPixelFormatR8Unorm (parameter assertion).
    MVCLAHEProcessor(std::shared_ptr<MVTexture> inputTexture, std::shared_ptr<MVTexture> outputTexture);

    void process() override;

    // round(0.299 R + 0.587 G + 0.114 B) of every pixel of an RGBA8 image, exactly, halves up.
    static void luminanceOfImage(const cv::Mat& rgba, cv::Mat& luminance);

    const std::shared_ptr<MVTexture>& inputTexture() const { return inputTexture_; }
    void setInputTexture(std::shared_ptr<MVTexture> texture) { inputTexture_ = std::move(texture); }
    const std::shared_ptr<MVTexture>& outputTexture() const { return outputTexture_; }
    void setOutputTexture(std::shared_ptr<MVTexture> texture) { outputTexture_ = std::move(texture); }

private:
    std::shared_ptr<MVTexture> inputTexture_;
    std::shared_ptr<MVTexture> outputTexture_;
    // The luminance stage, kept from run to run while the input and the output's size stay.
    std::shared_ptr<MVTexture> luminance_;
    std::shared_ptr<MVImageProcessor> conversion_;
    std::shared_ptr<MVTexture> convertedInput_;
    cv::Mat cpuLuminance_;
};
