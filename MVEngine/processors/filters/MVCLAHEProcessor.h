#pragma once

#include <memory>

#include "MVEngine/processors/framework/MVImageProcessor.h"

class MVTexture;

// Contrast-limited adaptive histogram equalisation of an image's luminance, into a one-byte
// texture: the luminance is made on the GPU (resampled to the output's size), equalised on the CPU
// by OpenCV with a clip limit of 3 over 8 × 8 tiles, straight from and into the textures' memory.
// Runs synchronously on the thread whose GL context is current.
class MVCLAHEProcessor : public MVImageProcessor {
    PF_CLASS(MVCLAHEProcessor, MVImageProcessor)

public:
    static constexpr double kClipLimit = 3.0;
    static constexpr int kTileGridSide = 8;

    // The output must be MVGLPixelFormatR8Unorm (parameter assertion).
    MVCLAHEProcessor(std::shared_ptr<MVTexture> inputTexture, std::shared_ptr<MVTexture> outputTexture);

    void process() override;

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
};
