/*
 * Runs two passes in a fixed order: the input is smoothed into an intermediate texture, from which
 * the edges are drawn into the output. The setters only store a texture, so each run first goes
 * through prepareStages(), which rebuilds the passes if a texture was replaced.
 */
#include "MVEngine/processors/masks/MVEdgesMaskProcessor.h"

#include <algorithm>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVBilateralFilterProcessor.h"
#include "MVEngine/processors/masks/MVEdgeMaskSubprocessor.h"
#include "MVKit/MVAssert.h"

MVEdgesMaskProcessor::MVEdgesMaskProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output) {
    MVParameterAssert(input, "Given input texture cannot be nil");
    MVVerifyEdgesMaskOutput(output);
    inputTexture_ = std::move(input);
    outputTexture_ = std::move(output);
}

void MVEdgesMaskProcessor::prepareStages() {
    // Pointers are compared, not pixels: new content in the same textures reuses the stages.
    if (smoothTexture_ && stagedInput_ == inputTexture_ && stagedOutput_ == outputTexture_) return;
    MVVerifyEdgesMaskOutput(outputTexture_);
    const cv::Size2d in = inputTexture_->size(), out = outputTexture_->size();
    // Each side is limited separately: an input of 4000 by 3000 with an output of 1000 by 3500 is
    // smoothed at 1000 by 3000.
    smoothTexture_ =
        MVTexture::byteRGBATextureWithSize({std::min(in.width, out.width), std::min(in.height, out.height)});
    auto filter = std::make_shared<MVBilateralFilterProcessor>(inputTexture_,
                                                               MVIterativeImageProcessor::Textures{smoothTexture_});
    filter->setIterationsPerOutput({2});
    filter->setRangeSigma(0.2f);
    smoothingFilter_ = filter;
    edgesProcessor_ = std::make_shared<MVEdgeMaskSubprocessor>(smoothTexture_, outputTexture_);
    stagedInput_ = inputTexture_;
    stagedOutput_ = outputTexture_;
}

std::shared_ptr<MVTexture> MVEdgesMaskProcessor::createSmoothTexture() {
    prepareStages();
    smoothingFilter_->process();
    return smoothTexture_;
}

void MVEdgesMaskProcessor::process() {
    createSmoothTexture();
    edgesProcessor_->process();
}
