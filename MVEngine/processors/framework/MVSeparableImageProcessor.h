#pragma once

#include "MVEngine/processors/framework/MVIterativeImageProcessor.h"

// An iterative processor of a separable filter: every requested iteration is two passes, along x
// then along y. Before each pass "texelOffset" is set to one texel along the pass's axis: of the
// input for the first pass, of the first output for the others. Every separable program declares
// "texelOffset" (the class's program factory demands it).
class MVSeparableImageProcessor : public MVIterativeImageProcessor {
    PF_CLASS(MVSeparableImageProcessor, MVIterativeImageProcessor)

public:
    MVSeparableImageProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                              std::shared_ptr<MVTexture> sourceTexture, Textures outputs,
                              const MVProgramFactory& factory = *MVSeparableImageProcessor::programFactory());
    MVSeparableImageProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                              std::shared_ptr<MVTexture> sourceTexture, const UniformToTexture& auxiliaryTextures,
                              Textures outputs,
                              const MVProgramFactory& factory = *MVSeparableImageProcessor::programFactory());

    static const std::shared_ptr<MVProgramFactory>& programFactory();

    // Counts of filter iterations: the strategy runs twice as many passes, and reading gives back
    // the counts that were set.
    void setIterationsPerOutput(const std::vector<std::size_t>& iterationsPerOutput) override;
    std::vector<std::size_t> iterationsPerOutput() const override;
    void iterationStarted(std::uint64_t iteration) override;

    static std::vector<std::size_t> multiplyArray(const std::vector<std::size_t>& array, double value);

    cv::Size2d inputSize() const { return inputSize_; }
    cv::Size2d outputSize() const { return outputSize_; }

private:
    cv::Size2d inputSize_;
    cv::Size2d outputSize_;
};
