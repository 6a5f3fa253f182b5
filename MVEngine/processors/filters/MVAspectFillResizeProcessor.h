#pragma once

#include <memory>

#include "MVEngine/processors/framework/MVImageProcessor.h"

class MVTexture;

// Resizes on the CPU: the input scaled to cover the whole output with its aspect ratio kept,
// centred, and cut where it overhangs. For byte textures of one or four channels; between equal
// channel counts OpenCV resamples the shown part (area averaging when shrinking, cubic when
// enlarging), between one and four channels 2-D drawing converts as it draws. No input model.
class MVAspectFillResizeProcessor : public MVImageProcessor {
    PF_CLASS(MVAspectFillResizeProcessor, MVImageProcessor)

public:
    MVAspectFillResizeProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);

    // Resizes at once on the calling thread, with high-quality interpolation.
    void process() override;

    const std::shared_ptr<MVTexture>& inputTexture() const { return inputTexture_; }
    void setInputTexture(std::shared_ptr<MVTexture> texture) { inputTexture_ = std::move(texture); }
    const std::shared_ptr<MVTexture>& outputTexture() const { return outputTexture_; }
    void setOutputTexture(std::shared_ptr<MVTexture> texture) { outputTexture_ = std::move(texture); }

private:
    std::shared_ptr<MVTexture> inputTexture_;
    std::shared_ptr<MVTexture> outputTexture_;
};
