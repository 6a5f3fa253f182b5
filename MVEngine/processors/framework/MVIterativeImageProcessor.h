#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MVEngine/processors/framework/MVGPUImageProcessor.h"

class MVIterativeProcessingStrategy;
class MVRectDrawer;

// Applies one program again and again from an input texture, handing out several results of one
// run: output k holds the image after iterationsPerOutput()[k] passes (1 each by default). Each
// pass draws its whole source into its whole target with a rect drawer, so the first pass may
// resample the input to the outputs' size. The outputs share one pixel format.
class MVIterativeImageProcessor : public MVGPUImageProcessor {
    PF_CLASS(MVIterativeImageProcessor, MVGPUImageProcessor)

public:
    using Textures = std::vector<std::shared_ptr<MVTexture>>;

    MVIterativeImageProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                              std::shared_ptr<MVTexture> sourceTexture, Textures outputs,
                              const MVProgramFactory& factory = *MVGPUImageProcessor::programFactory());
    MVIterativeImageProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                              std::shared_ptr<MVTexture> sourceTexture, const UniformToTexture& auxiliaryTextures,
                              Textures outputs,
                              const MVProgramFactory& factory = *MVGPUImageProcessor::programFactory());
    ~MVIterativeImageProcessor() override;

    // The strategy over the input and the outputs (its pass hook is set by the processor).
    static std::shared_ptr<MVIterativeProcessingStrategy> createStrategyWithSourceTexture(
        const std::shared_ptr<MVTexture>& sourceTexture, const Textures& outputs);
    // Whether every texture has the pixel format of the first.
    static bool outputTexturesAreSimilar(const Textures& outputs);
    static std::vector<std::size_t> defaultIterationsPerOutputWithCount(std::size_t count);

    // Kept by the strategy; checked there.
    virtual void setIterationsPerOutput(const std::vector<std::size_t>& iterationsPerOutput);
    virtual std::vector<std::size_t> iterationsPerOutput() const;

    // Runs before every pass is drawn, with the pass's index; subclasses set per-pass uniforms here.
    virtual void iterationStarted(std::uint64_t iteration);

    const std::shared_ptr<MVTexture>& inputTexture() const { return inputTexture_; }
    const Textures& outputTextures() const { return outputTextures_; }
    const std::shared_ptr<MVIterativeProcessingStrategy>& iterativeStrategy() const { return iterativeStrategy_; }

private:
    struct Parts {
        std::shared_ptr<MVRectDrawer> drawer;
        std::shared_ptr<MVIterativeProcessingStrategy> strategy;
    };
    // The outputs are checked before the program is built.
    static Parts makeParts(const std::string& vertexSource, const std::string& fragmentSource,
                           const std::shared_ptr<MVTexture>& sourceTexture, const Textures& outputs,
                           const MVProgramFactory& factory);
    MVIterativeImageProcessor(Parts parts, std::shared_ptr<MVTexture> sourceTexture,
                              const UniformToTexture& auxiliaryTextures, Textures outputs);

    std::shared_ptr<MVTexture> inputTexture_;
    Textures outputTextures_;
    std::shared_ptr<MVIterativeProcessingStrategy> iterativeStrategy_;
};
