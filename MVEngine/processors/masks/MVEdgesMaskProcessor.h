#pragma once

#include <memory>

#include "MVEngine/processors/framework/MVImageProcessor.h"

class MVTexture;

// Marks the edges of an image: smooths it with two iterations of the bilateral filter (range sigma
// 0.2) at the smaller of the input's and output's sizes, then draws the Sobel edge strength of the
// smoothed image into the output (MVEdgeMaskSubprocessor). Both stages and the smoothed texture
// are made once for the textures in use and kept from run to run.
class MVEdgesMaskProcessor : public MVImageProcessor {
    PF_CLASS(MVEdgesMaskProcessor, MVImageProcessor)

public:
    // The output must have one or four channels (parameter assertion).
    MVEdgesMaskProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);

    void process() override;
    // The four-byte texture holding the smoothed input, smoothed anew.
    std::shared_ptr<MVTexture> createSmoothTexture();

    const std::shared_ptr<MVTexture>& inputTexture() const { return inputTexture_; }
    void setInputTexture(std::shared_ptr<MVTexture> texture) { inputTexture_ = std::move(texture); }
    const std::shared_ptr<MVTexture>& outputTexture() const { return outputTexture_; }
    void setOutputTexture(std::shared_ptr<MVTexture> texture) { outputTexture_ = std::move(texture); }

private:
    // Builds the stages for the current textures unless they are built for them already.
    void prepareStages();

    std::shared_ptr<MVTexture> inputTexture_;
    std::shared_ptr<MVTexture> outputTexture_;
    // The textures the stages were built for.
    std::shared_ptr<MVTexture> stagedInput_, stagedOutput_;
    std::shared_ptr<MVTexture> smoothTexture_;
    std::shared_ptr<MVImageProcessor> smoothingFilter_;
    std::shared_ptr<MVImageProcessor> edgesProcessor_;
};
