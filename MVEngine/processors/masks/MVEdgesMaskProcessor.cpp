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

std::shared_ptr<MVTexture> MVEdgesMaskProcessor::createSmoothTexture() {
    const cv::Size2d in = inputTexture_->size(), out = outputTexture_->size();
    auto smooth = MVTexture::byteRGBATextureWithSize({std::min(in.width, out.width), std::min(in.height, out.height)});
    auto filter =
        std::make_shared<MVBilateralFilterProcessor>(inputTexture_, MVIterativeImageProcessor::Textures{smooth});
    filter->setIterationsPerOutput({2});
    filter->setRangeSigma(0.2f);
    filter->process();
    return smooth;
}

void MVEdgesMaskProcessor::process() {
    auto edges = std::make_shared<MVEdgeMaskSubprocessor>(createSmoothTexture(), outputTexture_);
    edges->process();
}
